// PCX files: 64x64 textures (run-length data after the 128-byte header) and
// the palette in the last 768 bytes of a file.
#pragma once

#include <cstdint>

constexpr int TEXTURE_SIDE = 64;
constexpr int TEXTURE_BYTES = TEXTURE_SIDE * TEXTURE_SIDE;
// The key colour: texels of it are holes in see-through walls and sprites
// (ColorZero starts as it; the blits skip it whatever ColorZero holds), and
// no opaque texel of the default world uses it.
constexpr std::uint8_t TEXTURE_KEY = 15;

// The decoded 4096-byte image (caller owns it, std::free releases it), or null
// when the file cannot be opened or the image cannot be allocated. The header
// is not used; data that end early give texels of 255 from there on. A header
// that is not a 64x64 8-bit single-plane PCX, or data that end early, get one
// line on standard error.
unsigned char* m_LoadSmallPcx(const unsigned char* name);
// Sends the last 768 bytes of the file (red, green, blue for colours 0..255,
// each divided by 4) to the display with v_SetPalette. 0 when the palette was
// sent, 2 when the file cannot be opened. A file shorter than 768 bytes is read
// from its start, the components past its end being 0 (and said on stderr).
std::int16_t m_SetPaletteFile(const unsigned char* name);
// Test driver: shows "wall01.pcx" until a key is pressed.
void mi_files_main();

// The image of texture slot `slot`, or, for a slot outside the 64 or one left
// empty, a built-in stand-in (a dark checkerboard of colours 0 and 8, no key
// colour), so that no view ever reads through an empty slot.
const unsigned char* m_TextureImage(std::int32_t slot);
