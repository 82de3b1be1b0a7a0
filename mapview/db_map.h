// The grid world seen from above: cells with wall edges, fills and floor
// textures, grid lines, the player's arrow, and a small inspection loop.
#pragma once

#include <cstdint>

// Largest cell size on the screen, pixels, that a zoom step may reach. With
// cells no larger than this, every cell and sprite square that overlaps the
// screen, and every line of the player's arrow that crosses it, keeps its
// screen coordinates inside the safe range below, so clamping never changes
// a visible pixel.
constexpr float D_MAPCELLMAX = 8192.0f;
// Every screen coordinate the map hands to the drawing operations is held in
// this range: line end points then differ by at most 16 bits.
constexpr std::int16_t D_SCREENMIN = -16384;
constexpr std::int16_t D_SCREENMAX = 16383;

// The map's colours (palette indices): wall edges and grid lines, the fill of
// cells closed on all four sides, the player's arrow. Cleared pixels are 0.
constexpr std::int16_t D_COLOR_EDGE = 15;
constexpr std::int16_t D_COLOR_FILL = 3;
constexpr std::int16_t D_COLOR_PLAYER = 142;

void d_PlayerPositionMap(std::int16_t* x, std::int16_t* y);
// World point to screen point with the current map window, held in
// D_SCREENMIN..D_SCREENMAX; the point may fall between whole units (where a
// ray meets a wall).
void d_WorldToScreen(double wx, double wy, std::int16_t& sx, std::int16_t& sy);
// The same point unrounded and unlimited, for lines that must keep their
// direction however far beyond the screen they reach.
void d_WorldToScreenExact(double wx, double wy, double& sx, double& sy);
void d_DrawEaglesView(float xmap1, float ymap1, float cxmap1, float cymap1);
void d_DrawPlayerEaglesView(std::int16_t x, std::int16_t y, std::int16_t angle);
void d_DebugMapping(std::int16_t mode);
void d_main();

// One zoom step about screen point (160, 100), shared by the map view task
// and the inspection loop; each returns false when the step is refused and
// nothing changed. Zooming out is refused once a cell is narrower or lower
// than one pixel, zooming in once a cell would pass D_MAPCELLMAX.
bool d_ZoomIn();
bool d_ZoomOut();
// The panning arrows, shared the same way: the map moves 4 pixels for the
// arrow with this scan code. False for any other code.
bool d_PanMap(int scancode);
// The map window moved so that world point (x, y), the player, lies at
// screen point (160, 100), as the map view keeps it while following.
void d_FollowPlayer(std::int16_t x, std::int16_t y);
