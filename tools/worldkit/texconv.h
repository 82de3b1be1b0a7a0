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

struct Options
{
    Dither dither = Dither::NONE;
    bool keyFromAlpha = false; // transparent pixels become the key colour 15
};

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
