// The sector map file: its records and their layout, shared by the viewer
// that reads it and by everything that writes one (the map tool, tests,
// benchmarks). The file is a version-7 MAP file as far as its walls: a
// 22-byte header, the sector records, a wall count and the wall records, all
// little-endian; whatever follows (sprites) is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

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

// The header: version (not compared with anything), viewer x, y, z, heading
// (2048 to the turn), start sector, number of sectors. The wall count
// follows the sector records.
constexpr std::size_t QMAP_HEADERBYTES = 22;
constexpr std::size_t QMAP_SECTORBYTES = sizeof(sectortype);
constexpr std::size_t QMAP_WALLBYTES = sizeof(walltype);
constexpr std::size_t QMAP_COUNTBYTES = 2;
constexpr std::size_t QMAP_AT_X = 4, QMAP_AT_Y = 8, QMAP_AT_Z = 12, QMAP_AT_ANG = 16,
                      QMAP_AT_START = 18, QMAP_AT_NUMSECTORS = 20;

// The viewer's fixed start adjustment: its first frame is seen from the
// file's position moved back by (300, 700), turned by 1263 heading units.
constexpr std::int16_t QMAP_STARTTURN = 1263;
constexpr std::int32_t QMAP_STARTBACKX = 300;
constexpr std::int32_t QMAP_STARTBACKY = 700;

// What the header holds besides the counts.
struct q_MapStart
{
    std::int32_t version = 7;
    std::int32_t x = 0, y = 0, z = 0;
    std::int16_t ang = 0;
    std::int16_t sector = 0;
};

// The header that makes the viewer's first frame look from (x, y) at
// heading `ang` in sector `sect`: the start adjustment undone. The heading
// it holds may be negative; the first frame is seen at `ang` exactly.
inline q_MapStart q_StartForView(std::int32_t x, std::int32_t y, int ang, int sect)
{
    q_MapStart h;
    h.x = x + QMAP_STARTBACKX;
    h.y = y + QMAP_STARTBACKY;
    h.ang = static_cast<std::int16_t>(ang - QMAP_STARTTURN);
    h.sector = static_cast<std::int16_t>(sect);
    return h;
}

inline std::int16_t q_Le16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline std::int32_t q_Le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// One home for the field order of each record: `io` is called on every
// field in file order (the records are packed, so the sizes add up to the
// record's).
template <typename Rec, typename Io>
requires std::is_same_v<std::remove_const_t<Rec>, sectortype>
void q_EachField(Rec& s, Io&& io)
{
    io(s.wallptr);
    io(s.wallnum);
    io(s.ceilingz);
    io(s.floorz);
    io(s.ceilingstat);
    io(s.floorstat);
    io(s.ceilingpicnum);
    io(s.ceilingheinum);
    io(s.ceilingshade);
    io(s.ceilingpal);
    io(s.ceilingxpanning);
    io(s.ceilingypanning);
    io(s.floorpicnum);
    io(s.floorheinum);
    io(s.floorshade);
    io(s.floorpal);
    io(s.floorxpanning);
    io(s.floorypanning);
    io(s.visibility);
    io(s.filler);
    io(s.lotag);
    io(s.hitag);
    io(s.extra);
}

template <typename Rec, typename Io>
requires std::is_same_v<std::remove_const_t<Rec>, walltype>
void q_EachField(Rec& w, Io&& io)
{
    io(w.x);
    io(w.y);
    io(w.point2);
    io(w.nextwall);
    io(w.nextsector);
    io(w.cstat);
    io(w.picnum);
    io(w.overpicnum);
    io(w.shade);
    io(w.pal);
    io(w.xrepeat);
    io(w.yrepeat);
    io(w.xpanning);
    io(w.ypanning);
    io(w.lotag);
    io(w.hitag);
    io(w.extra);
}

// A record from its bytes in the file.
template <typename Rec> void q_DecodeRecord(const std::uint8_t* p, Rec& r)
{
    q_EachField(r,
                [&p](auto& field)
                {
                    using T = std::remove_reference_t<decltype(field)>;
                    if constexpr (sizeof(T) == 4)
                    {
                        field = q_Le32(p);
                    }
                    else if constexpr (sizeof(T) == 2)
                    {
                        field = q_Le16(p);
                    }
                    else
                    {
                        field = static_cast<T>(*p);
                    }
                    p += sizeof(T);
                });
}

inline void q_Put(std::vector<std::uint8_t>& out, std::uint32_t v, std::size_t bytes)
{
    for (std::size_t k = 0; k < bytes; k++)
    {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
    }
}

template <typename Rec> void q_EncodeRecord(const Rec& r, std::vector<std::uint8_t>& out)
{
    q_EachField(r,
                [&out](const auto& field)
                {
                    using T = std::remove_cvref_t<decltype(field)>;
                    q_Put(out, static_cast<std::uint32_t>(field), sizeof(T));
                });
}

// A whole file: the header, the records and no sprites. The counts are the
// numbers of records unless given (a test may write counts the records do
// not match).
inline std::vector<std::uint8_t> q_EncodeMap(const q_MapStart& h, const sectortype* sectors,
                                             std::size_t nsectors, const walltype* walls,
                                             std::size_t nwalls,
                                             std::optional<int> numsectors = std::nullopt,
                                             std::optional<int> numwalls = std::nullopt)
{
    std::vector<std::uint8_t> out;
    q_Put(out, static_cast<std::uint32_t>(h.version), 4);
    q_Put(out, static_cast<std::uint32_t>(h.x), 4);
    q_Put(out, static_cast<std::uint32_t>(h.y), 4);
    q_Put(out, static_cast<std::uint32_t>(h.z), 4);
    q_Put(out, static_cast<std::uint16_t>(h.ang), 2);
    q_Put(out, static_cast<std::uint16_t>(h.sector), 2);
    q_Put(out, static_cast<std::uint16_t>(numsectors.value_or(static_cast<int>(nsectors))), 2);
    for (std::size_t k = 0; k < nsectors; k++)
    {
        q_EncodeRecord(sectors[k], out);
    }
    q_Put(out, static_cast<std::uint16_t>(numwalls.value_or(static_cast<int>(nwalls))), 2);
    for (std::size_t k = 0; k < nwalls; k++)
    {
        q_EncodeRecord(walls[k], out);
    }
    q_Put(out, 0, 2); // no sprites
    return out;
}

inline std::vector<std::uint8_t> q_EncodeMap(const q_MapStart& h,
                                             const std::vector<sectortype>& sectors,
                                             const std::vector<walltype>& walls)
{
    return q_EncodeMap(h, sectors.data(), sectors.size(), walls.data(), walls.size());
}
