// The drawing surface and everything drawn on it without the renderer:
// frame buffer and presentation, clipped points, lines, rectangles, and whole
// textures scaled into boxes. All pixels are palette indices, 320x200.
#pragma once

#include <cstdint>

// Sets the PC's mode (PF_MODE_13H or PF_MODE_TEXT, platform/pf_pc.h).
void v_SetMode(std::uint8_t mode);
// Allocates the 64,000-byte frame buffer, clears it and draws into it from now
// on. 0 on success; 1 when it cannot be had (Address stays display memory).
std::int16_t v_InitScreenBuffer();
// Releases the frame buffer, if there is one, and points Address back at
// display memory.
void v_FreeScreenBuffer();
// True while the drawing surface is display memory itself.
bool v_DrawingOnDisplay();
void v_FlushScreenBuffer();
void v_ClearScreen();
void v_PutPoint(std::int16_t x, std::int16_t y, std::int16_t color);
void v_SetPalette(std::int16_t color, std::int16_t r, std::int16_t g, std::int16_t b);
std::int16_t InScreenXP(std::int16_t x);
std::int16_t InScreenYP(std::int16_t y);

void v_Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t color);
void v_LineV(std::int16_t x1, std::int16_t y1, std::int16_t y2, std::int16_t color);
void v_LineH(std::int16_t x1, std::int16_t x2, std::int16_t y1, std::int16_t color);
void v_Rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t color);

// Texture slot txm scaled into the box (x1, y1)-(x2, y2), corners included.
// The see-through form skips texels of colour 15. A slot that is empty or
// outside the 64 slots draws the stand-in image of m_TextureImage.
void v_DrawSmallTexture(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                        std::int16_t txm);
void v_DrawSmallTTexture(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::int16_t txm);

// Test driver: a clipped horizontal line, one key, back to text mode.
void v_main();
