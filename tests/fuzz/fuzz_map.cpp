// Fuzz target: the grid table reader. Any bytes become a grid file; the load
// must stay inside the table and give 0, 2 or 3; when the header reads as two
// plain numbers it must give 0 or 3 and write only the entries the header
// covers (none at all when it asks for more than 64 values a row or more than
// 64 rows).

#include "assets/mi_map.h"
#include "tests/fuzz/fuzz_common.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr std::int16_t SENTINEL = 0x5a5a;

// One header number as "%d" sees it: white space, a sign, digits. Only
// numbers that fit an int are used for the checks; false otherwise.
bool headernumber(const std::uint8_t*& p, const std::uint8_t* end, long long& out)
{
    while (p < end && std::isspace(*p))
    {
        p++;
    }
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-'))
    {
        neg = *p == '-';
        p++;
    }
    if (p >= end || !std::isdigit(*p))
    {
        return false;
    }
    long long v = 0;
    while (p < end && std::isdigit(*p))
    {
        v = v * 10 + (*p - '0');
        if (v > 2147483647LL)
        {
            return false;
        }
        p++;
    }
    out = neg ? -v : v;
    return true;
}

[[noreturn]] void fail(const char* what, long long a, long long b)
{
    std::fprintf(stderr, "fuzz_map: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietstdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::scratch() + "/grid.map";
    fuzz::writefile(path, data, size);

    static std::int16_t table[MAP_CELLS];
    for (std::int16_t& e : table)
    {
        e = SENTINEL;
    }
    std::int16_t result = m_LoadMap(fuzz::uname(path), table);
    if (result != 0 && result != 2 && result != 3)
    {
        fail("result is not 0, 2 or 3", result, 0);
    }

    const std::uint8_t* p = data;
    long long cx = 0;
    long long cy = 0;
    if (!headernumber(p, data + size, cx) || !headernumber(p, data + size, cy))
    {
        return 0; // a header that is not two numbers: the reader's own choice
    }
    if (result == 2)
    {
        fail("a file that exists, with a header of two numbers, gave 2", cx, cy);
    }
    bool toolarge = cx > MAP_SIDE || cy > MAP_SIDE;
    if (toolarge && result != 3)
    {
        fail("a header above 64 is not refused with 3", cx, cy);
    }
    for (int i = 0; i < MAP_CELLS; i++)
    {
        if (table[i] == SENTINEL)
        {
            continue;
        }
        int row = i / MAP_SIDE;
        int col = i % MAP_SIDE;
        bool covered = !toolarge && col < cx && MAP_SIDE - 1 - row < cy;
        if (!covered)
        {
            fail("entry written outside what the header covers: row, column", row, col);
        }
    }
    return 0;
}
