// Sector viewer (to be written).
#include "sectorview/quarvel.h"

sectortype sector[MAXSECTORS];
walltype wall[MAXWALLS];

void Cast2(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
           std::int16_t, std::int16_t) {}
void quarvel_main() {}
