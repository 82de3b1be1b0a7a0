// Ordinary pictures turned into textures of the world's palette, and back:
// reading PNG, JPEG, BMP, GIF and TGA, resizing to 64x64, picking the nearest
// palette colour by CIELAB distance (optionally dithered), and the files the
// tools write, each to a temporary name first and then renamed into place.
#pragma once

#include "tools/generators/mkdata_art.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace texconv
{
enum class Dither
{
    NONE,
    ORDERED, // 8x8 Bayer threshold pattern
    FS       // Floyd-Steinberg error diffusion, serpentine
};

// The palette a texture is made against: the 768 bytes stored at the end of
// the palette file, and the colour each entry shows on the display.
struct Palette
{
    mkdata::Palette block;                      // as stored (8-bit, 3 per entry)
    std::array<std::array<double, 3>, 256> lin; // what the display shows, in linear light
    std::array<std::array<double, 3>, 256> lab; // the same, in CIELAB
};

// The default world's palette, built in.
Palette DefaultPalette();
// The last 768 bytes of `path`, as the program reads "pal.pcx".
bool ReadPalette(const std::string& path, Palette& out, std::string& error);

// How a picture that is not square comes to the 64x64 square.
enum class Fit
{
    CROP,   // the largest centred square of it
    PAD,    // all of it, centred, on the pad colour (or the key colour)
    STRETCH // all of it, stretched to the square
};

struct Options
{
    Dither dither = Dither::NONE;
    bool keyFromAlpha = false; // transparent pixels become the key colour 15
    Fit fit = Fit::CROP;
    // PAD: the colour around the picture (8-bit sRGB). Without one, and with
    // keyFromAlpha, the border is transparent and so the key colour.
    bool hasPad = false;
    std::array<std::uint8_t, 3> pad{0, 0, 0};
};

// "crop", "pad" or "stretch"; false for any other word.
bool ParseFit(const std::string& word, Fit& fit);
// "#RRGGBB" or "RRGGBB"; false for anything else.
bool ParseColour(const std::string& word, std::array<std::uint8_t, 3>& rgb);

// A pixel in linear light, premultiplied by its alpha a.
struct Linear
{
    double r, g, b, a;
};
using Pixels = std::vector<Linear>;

// Reads `path` and brings it to 64x64 (row-major) as `opt.fit` says, with
// `note` as ImageToTexture gives it. The first half of ImageToTexture, for a
// palette made from the pictures before they are matched into it.
bool ImageToPixels(const std::string& path, const Options& opt, Pixels& out, std::string& note,
                   std::string& error);
// The second half: the 64x64 pixels matched into `pal`.
void PixelsToTexture(const Pixels& px, const Palette& pal, const Options& opt,
                     mkdata::Texture& out);

// The entry whose colour is nearest `lab` (CIE76), never the key colour: the
// one a pixel of that colour becomes.
int Nearest(const Palette& pal, const std::array<double, 3>& lab);

// The palette whose stored block is `block`, with what each entry shows.
Palette PaletteOf(const mkdata::Palette& block);
// Linear sRGB to CIELAB (D65), and a linear component to its sRGB code 0..1
// and back.
std::array<double, 3> LinearToLab(double r, double g, double b);
double ToGamma(double v);
double FromGamma(double v);

// Reads `path` and makes a 64x64 texture of `pal`'s indices. Never uses the
// key colour 15 for an opaque pixel. `note` gets a line worth telling the
// user (the resize and its filter), empty when there is none.
bool ImageToTexture(const std::string& path, const Palette& pal, const Options& opt,
                    mkdata::Texture& out, std::string& note, std::string& error);

// Whether a file may be written at `path`: nothing is there, or a regular
// file for the rename of a temporary file to replace. A folder, a device or
// a FIFO in its place is refused (renaming over /dev/null would put a file
// there), so that a rename of several files does not fail half-way.
bool CheckTarget(const std::string& path, std::string& error);

// Writes `bytes` to `path` through a temporary file in the same folder that
// is renamed over `path` only once it is complete, so an existing file is
// replaced whole or not at all.
bool WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     std::string& error);
// The two halves of that, for writing several files all or none: the
// temporary file (its name in `temp`), then the rename.
bool WriteTemp(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& temp,
               std::string& error);
bool CommitTemp(const std::string& temp, const std::string& path, std::string& error);
} // namespace texconv
