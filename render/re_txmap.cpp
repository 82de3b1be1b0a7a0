// Floor and ceiling (to be written).
#include "render/re_txmap.h"

void re_txmap_floortest(std::int16_t, std::int16_t, std::int16_t) {}
