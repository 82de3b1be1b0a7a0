// PCX files: 64x64 textures (run-length data after the 128-byte header) and
// the palette in the last 768 bytes of a file.
#pragma once

#include <cstdint>

constexpr int TEXTURE_SIDE = 64;
constexpr int TEXTURE_BYTES = TEXTURE_SIDE * TEXTURE_SIDE;

// The decoded 4096-byte image (caller owns it), or null when the file cannot
// be opened or the image cannot be allocated.
unsigned char* m_LoadSmallPcx(const unsigned char* name);
// 0 when the palette was sent to the display, 2 when the file cannot be opened.
std::int16_t m_SetPaletteFile(const unsigned char* name);
// Test driver: shows "wall01.pcx" until a key is pressed.
void mi_files_main();

// The image of texture slot `slot`, or, for a slot outside the 64 or one left
// empty, a built-in stand-in (a dark checkerboard of colours 0 and 8, no key
// colour), so that no view ever reads through an empty slot.
const unsigned char* m_TextureImage(std::int32_t slot);
