// Indexed PNG files, written here with libdeflate (the tests read them back
// with libpng, tests/support/tc_png.h).

#include "host/pf_png.h"

#include "host/pf_file.h"
#include "platform/pf_pc.h"

#include <libdeflate.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

// PNG files are written here directly: signature, IHDR, PLTE, one IDAT and
// IEND, the rows unfiltered (filter type 0, what libpng picks for palette
// images too), deflated by libdeflate at its fastest level, which makes
// files a sixth larger than zlib's default level in a seventh of the time.
namespace
{
constexpr int PNG_LEVEL = 1;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A chunk: length, type, data, and the CRC of type and data. `data` of
// `length` bytes is already in place after the chunk's first 8 bytes, which
// start at `at`.
void closechunk(std::vector<std::uint8_t>& out, std::size_t at)
{
    const std::uint32_t crc = libdeflate_crc32(0, out.data() + at + 4, out.size() - at - 4);
    put32(out, crc);
}

void openchunk(std::vector<std::uint8_t>& out, std::uint32_t length, const char* type)
{
    put32(out, length);
    out.insert(out.end(), type, type + 4);
}

// Kept from file to file, so that writing frames allocates nothing after
// the first: the compressor, the unfiltered rows and the file's bytes.
libdeflate_compressor* compressor = nullptr;
std::vector<std::uint8_t> rowbytes;
std::vector<std::uint8_t> filebytes;
} // namespace

bool pf_WritePng8(const std::string& path, const std::uint8_t* pixels, int w, int h,
                  const std::uint8_t* dac6, bool exclusive, std::string& error)
{
    // One row of any width is far below 2^31 bytes, but the rows together
    // must be held in memory at once: refuse what could not be.
    if (w <= 0 || h <= 0 ||
        static_cast<std::uint64_t>(w + 1) * static_cast<std::uint64_t>(h) >
            (std::uint64_t{1} << 30))
    {
        error = path + ": image size " + std::to_string(w) + "x" + std::to_string(h) +
                " cannot be written";
        return false;
    }
    if (!compressor)
    {
        compressor = libdeflate_alloc_compressor(PNG_LEVEL);
        if (!compressor)
        {
            error = path + ": out of memory";
            return false;
        }
    }
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    rowbytes.resize(stride * static_cast<std::size_t>(h));
    for (int y = 0; y < h; y++)
    {
        std::uint8_t* row = rowbytes.data() + static_cast<std::size_t>(y) * stride;
        row[0] = 0; // filter type 0: the row as it is
        std::memcpy(row + 1, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                    static_cast<std::size_t>(w));
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, rowbytes.size());
    filebytes.clear();
    filebytes.reserve(8 + 25 + 780 + 12 + bound + 12);
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    filebytes.insert(filebytes.end(), signature, signature + 8);

    std::size_t at = filebytes.size();
    openchunk(filebytes, 13, "IHDR");
    put32(filebytes, static_cast<std::uint32_t>(w));
    put32(filebytes, static_cast<std::uint32_t>(h));
    // 8 bits, palette colour, deflate, adaptive filtering, no interlace.
    static const std::uint8_t ihdr[5] = {8, 3, 0, 0, 0};
    filebytes.insert(filebytes.end(), ihdr, ihdr + 5);
    closechunk(filebytes, at);

    at = filebytes.size();
    openchunk(filebytes, 768, "PLTE");
    for (int i = 0; i < 768; i++)
    {
        filebytes.push_back(pf_Widen6(dac6[i]));
    }
    closechunk(filebytes, at);

    at = filebytes.size();
    openchunk(filebytes, 0, "IDAT");
    const std::size_t data = filebytes.size();
    filebytes.resize(data + bound);
    const std::size_t packed = libdeflate_zlib_compress(
        compressor, rowbytes.data(), rowbytes.size(), filebytes.data() + data, bound);
    if (packed == 0)
    {
        error = path + ": cannot compress the image";
        return false;
    }
    filebytes.resize(data + packed);
    const auto length = static_cast<std::uint32_t>(packed);
    filebytes[at] = static_cast<std::uint8_t>(length >> 24);
    filebytes[at + 1] = static_cast<std::uint8_t>(length >> 16);
    filebytes[at + 2] = static_cast<std::uint8_t>(length >> 8);
    filebytes[at + 3] = static_cast<std::uint8_t>(length);
    closechunk(filebytes, at);

    at = filebytes.size();
    openchunk(filebytes, 0, "IEND");
    closechunk(filebytes, at);

    // A frame's name may already be a FIFO: one that nothing reads from is
    // refused at once rather than waited on for ever.
    int fd = pf_CreateFile(path.c_str(), exclusive, 0644);
    if (fd < 0)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    if (const int failed = pf_WriteAll(fd, filebytes.data(), filebytes.size()))
    {
        error = path + ": " + std::strerror(failed);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
