// The default world's pictures, drawn by code: the 256-colour palette of
// 16 ramps x 16 shades, the ten wall/floor textures and the sprite figure,
// and the writer that stores an indexed picture as an 8-bit PCX file.
#pragma once

#include "assets/mi_files.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata
{
// The sprite picture's slot; slots 0..9 are walls, floors and ceilings.
constexpr int SPRITE_SLOT = 10;

using Palette = std::array<std::uint8_t, 768>;
using Texture = std::array<std::uint8_t, TEXTURE_BYTES>;

struct TextureFile
{
    std::string name; // file name, e.g. "wall10.pcx"
    int slot;         // texture slot the program loads it into
    Texture image;
};

// Colour c is ramp c >> 4, shade c & 15; shade 0 is the darkest of its ramp.
// Components are stored 8-bit but hold 6-bit values widened as (v<<2)|(v>>4),
// so what the display shows after the loader's divide by 4 is what we chose.
Palette MakePalette();

// The eleven pictures of slots 0..10 (slot 10 is the sprite), in slot order.
std::vector<TextureFile> MakeTextures();

// An 8-bit single-plane PCX: 128-byte header, run-length data line by line,
// 0x0C and the 768-byte palette. `width` must be even (PCX pads lines to an
// even byte count; our lines need no padding then).
std::vector<std::uint8_t> EncodePcx(const std::uint8_t* pixels, int width, int height,
                                    const Palette& palette);

// A 64x64 picture of all 256 colours, 4x4 texels each, colour 16r + s at
// block row r, block column s.
Texture MakeSwatch();
} // namespace mkdata
