// The sector map viewer: sector and wall records of a version-7 MAP file,
// the recursive portal column caster, and the viewer loop.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct walltype
{
    std::int32_t x, y;
    std::int16_t point2, nextwall, nextsector, cstat, picnum, overpicnum;
    std::int8_t shade;
    std::uint8_t pal, xrepeat, yrepeat, xpanning, ypanning;
    std::int16_t lotag, hitag, extra;
};

struct sectortype
{
    std::int16_t wallptr, wallnum;
    std::int32_t ceilingz, floorz;
    std::int16_t ceilingstat, floorstat, ceilingpicnum, ceilingheinum;
    std::int8_t ceilingshade;
    std::uint8_t ceilingpal, ceilingxpanning, ceilingypanning;
    std::int16_t floorpicnum, floorheinum;
    std::int8_t floorshade;
    std::uint8_t floorpal, floorxpanning, floorypanning, visibility, filler;
    std::int16_t lotag, hitag, extra;
};
#pragma pack(pop)
static_assert(sizeof(walltype) == 32);
static_assert(sizeof(sectortype) == 40);

constexpr int MAXSECTORS = 1024;
constexpr int MAXWALLS = 1024;

extern sectortype sector[MAXSECTORS];
extern walltype wall[MAXWALLS];

void Cast2(std::int16_t sect, std::int16_t minX, std::int16_t maxX, std::int16_t curwall,
           std::int32_t x1, std::int32_t y1, std::int16_t Pos1, std::int16_t Tam1);
void quarvel_main();
