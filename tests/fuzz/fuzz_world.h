// The grid world of the renderer harnesses, rebuilt from the fuzzer's bytes
// for every input: the six tables (a base pattern, then single-entry edits,
// so that both sparse worlds with long rays and dense junk are reached), the
// sprites, which of the eleven texture slots are loaded, and the settings the
// keys can reach. Set up once: shading table, slice lists, sprite arrays,
// frame buffer, headless display in mode 13h.
#pragma once

#include "app/gl_var.h"
#include "app/mi_iface.h"
#include "assets/mi_files.h"
#include "assets/mi_map.h"
#include "platform/pf_headless.h"
#include "render/re_rcast.h"
#include "render/re_sprte.h"
#include "tests/fuzz/fuzz_common.h"
#include "video/vd_video.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
struct World
{
    std::int16_t tables[6][MAP_CELLS];
    std::int16_t ours[6][MAP_CELLS]; // the default world, base pattern 4
    std::uint8_t images[11][TEXTURE_BYTES];
};

inline World& world()
{
    static World w;
    return w;
}

// Once per process. The map view needs no shading table or slice lists;
// its harness brings sprite arrays of its own.
inline void openworld(bool renderer)
{
    quietstdout();
    pf_headless_Open();
    World& w = world();
    // The tables in the order the world's grid files are listed (m_gridfiles).
    MapTableU = w.tables[0];
    MapTableD = w.tables[1];
    MapTableR = w.tables[2];
    MapTableL = w.tables[3];
    CellTable = w.tables[4];
    FloorTable = w.tables[5];
    // The default world's grid files are kept in the grid reader's corpus.
    for (int t = 0; t < M_GRIDFILES; t++)
    {
        std::string path = std::string(FUZZ_WORLD_DIR "/data-") + m_gridfiles[t];
        m_LoadMap(uname(path), w.ours[t]);
    }
    for (int s = 0; s < 11; s++)
    {
        for (int i = 0; i < TEXTURE_BYTES; i++)
        {
            // Stripes of every colour, with key-colour texels (15) in each image.
            int v = (i * (s + 3) + (i >> 6) * 7) & 255;
            w.images[s][i] = static_cast<std::uint8_t>((i & 15) == s ? 15 : v);
        }
    }
    if (renderer)
    {
        if (m_InitRenderer() || r_Init() != 0 || !Sprite || !SSlice)
        {
            std::fprintf(stderr, "fuzz: the renderer cannot be set up\n");
            std::abort();
        }
    }
    else
    {
        static str_Sprite sprites[16];
        static str_SpriteSlice slices[16];
        Sprite = sprites;
        SSlice = slices;
        SpriteMaxN = 10;
    }
    v_InitScreenBuffer();
    v_SetMode(PF_MODE_13H);
}

namespace detail
{
inline std::uint32_t lcg(std::uint32_t& s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

constexpr std::int16_t interesting[] = {0,   1,   2,   5,    10,    -1,    -5,     -10,
                                        11,  12,  63,  64,   65,    -63,   -64,    -65,
                                        100, 255, 256, 1000, -1000, 32767, -32768, -32767};
} // namespace detail

// Fills the tables and the texture slots from the bytes, as described above.
inline void filltables(Bytes& b)
{
    World& w = world();
    std::uint8_t mode = b.u8();
    std::uint32_t seed = b.u16();
    std::uint16_t texmask = b.u16();
    for (int s = 0; s < 11; s++)
    {
        // Bit set: the slot's file was missing and the slot stays empty.
        Texture[s] = (texmask >> s) & 1 ? nullptr : w.images[s];
    }
    for (int t = 0; t < 6; t++)
    {
        for (int i = 0; i < MAP_CELLS; i++)
        {
            std::int16_t v = 0;
            int row = i / MAP_SIDE;
            int col = i % MAP_SIDE;
            switch (mode % 5)
            {
            case 0: // empty world: every ray runs to the edge
                break;
            case 1: // a closed box of solid and see-through walls, textured floor
                if (t >= 4)
                {
                    v = static_cast<std::int16_t>((row + col) % 11);
                }
                else if ((t == 0 && row == 63) || (t == 1 && row == 0) || (t == 2 && col == 0) ||
                         (t == 3 && col == 63) || (row % 8 == 4 && col % 8 == 4))
                {
                    v = static_cast<std::int16_t>((col + row) % 3 == 0 ? -(1 + (col % 10))
                                                                       : 1 + (row % 10));
                }
                break;
            case 2: // sparse values from the list of awkward ones
                if (detail::lcg(seed) % 8 == 0)
                {
                    v = detail::interesting[detail::lcg(seed) % std::size(detail::interesting)];
                }
                break;
            case 3: // any 16-bit value everywhere
                v = static_cast<std::int16_t>(detail::lcg(seed) & 0xffff);
                break;
            default: // our own world
                v = w.ours[t][i];
                break;
            }
            w.tables[t][i] = v;
        }
    }
}

// Sprites: how many (up to the arrays' room) and each one's place and slot.
inline void fillsprites(Bytes& b)
{
    SpriteN = static_cast<std::int16_t>(b.u8() % (SpriteMaxN + 1));
    for (int k = 0; k < SpriteMaxN; k++)
    {
        Sprite[k].x = b.i16();
        Sprite[k].y = b.i16();
        Sprite[k].texture = b.i16();
    }
}

// The rest of the bytes: edits of single entries, 5 bytes each.
inline void filledits(Bytes& b)
{
    World& w = world();
    while (!b.empty())
    {
        int t = b.u8() % 6;
        int i = b.u16() % MAP_CELLS;
        w.tables[t][i] = b.i16();
    }
}
} // namespace fuzz
