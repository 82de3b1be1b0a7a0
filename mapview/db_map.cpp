// Map from above (to be written).
#include "mapview/db_map.h"

#include "app/gl_var.h"

namespace
{
// cxmap and cymap start from their ini values before main runs.
const bool cellsize_initialised = (cxmap = cxmapini, cymap = cymapini, true);
} // namespace

void d_PlayerPositionMap(std::int16_t*, std::int16_t*) {}
void d_DrawEaglesView(float, float, float, float) {}
void d_DrawPlayerEaglesView(std::int16_t, std::int16_t, std::int16_t) {}
void d_DebugMapping(std::int16_t) {}
void d_main() {}
