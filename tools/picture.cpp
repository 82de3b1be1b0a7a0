// stb_image, built with the tools' formats only and a bounded heap, and the
// header checks that keep a crafted picture from costing more than a
// picture may.

#include "tools/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
// Its message codes, after the library header they need.
#include <jerror.h>

namespace
{
// What stb_image holds now, and whether it was refused memory since the
// last decoding began. Each block carries its size in front of it.
std::size_t held = 0;
bool starved = false;
// libjpeg-turbo's reason when the last JPEG failed; empty otherwise.
std::string jpegFault;
constexpr std::size_t HEAD = 16; // keeps the blocks aligned as malloc's are

void* take(std::size_t size)
{
    if (size > picture::MAX_DECODER_BYTES - held)
    {
        starved = true;
        return nullptr;
    }
    auto* p = static_cast<unsigned char*>(std::malloc(size + HEAD));
    if (!p)
    {
        return nullptr;
    }
    std::memcpy(p, &size, sizeof size);
    held += size;
    return p + HEAD;
}

void give(void* block)
{
    if (!block)
    {
        return;
    }
    auto* p = static_cast<unsigned char*>(block) - HEAD;
    std::size_t size;
    std::memcpy(&size, p, sizeof size);
    held -= size;
    std::free(p);
}

void* retake(void* block, std::size_t size)
{
    if (!block)
    {
        return take(size);
    }
    auto* p = static_cast<unsigned char*>(block) - HEAD;
    std::size_t old;
    std::memcpy(&old, p, sizeof old);
    if (size > old && size - old > picture::MAX_DECODER_BYTES - held)
    {
        starved = true;
        return nullptr;
    }
    auto* q = static_cast<unsigned char*>(std::realloc(p, size + HEAD));
    if (!q)
    {
        return nullptr;
    }
    std::memcpy(q, &size, sizeof size);
    held = held - old + size;
    return q + HEAD;
}
} // namespace

// stb_image copies zero bytes from or to a null pointer in places (an empty
// PNG data chunk before any data), which memcpy does not allow; its copies
// go through one that does nothing for zero bytes.
namespace
{
void* copy(void* to, const void* from, std::size_t n)
{
    return n ? std::memcpy(to, from, n) : to;
}
} // namespace
#define memcpy copy

// Only the formats the tools read, JPEG aside; no float (HDR) path at all.
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MALLOC(size) take(size)
#define STBI_REALLOC(block, size) retake(block, size)
#define STBI_FREE(block) give(block)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#undef memcpy

namespace
{
// The scans of the JPEG in `f`: its markers walked from the start, each
// segment skipped by its length and each scan's entropy-coded data up to the
// next marker. Stops counting once past `most`.
int jpegScans(std::FILE* f, int most)
{
    std::rewind(f);
    if (std::getc(f) != 0xFF || std::getc(f) != 0xD8)
    {
        std::rewind(f);
        return 0;
    }
    int scans = 0;
    int c = std::getc(f);
    while (c != EOF && scans <= most)
    {
        if (c != 0xFF)
        {
            c = std::getc(f); // bytes between segments, as a decoder skips them
            continue;
        }
        int marker = std::getc(f);
        while (marker == 0xFF)
        {
            marker = std::getc(f); // fill bytes
        }
        if (marker == EOF || marker == 0xD9)
        {
            break;
        }
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7))
        {
            c = std::getc(f); // no length follows these
            continue;
        }
        const int hi = std::getc(f), lo = std::getc(f);
        if (hi == EOF || lo == EOF || (hi << 8 | lo) < 2)
        {
            break;
        }
        if (std::fseek(f, (hi << 8 | lo) - 2, SEEK_CUR) != 0)
        {
            break;
        }
        c = std::getc(f);
        if (marker != 0xDA)
        {
            continue;
        }
        scans++;
        // The scan's data: a 0xFF in it is followed by 0x00 (a stuffed byte)
        // or a restart marker; any other byte after 0xFF begins a marker.
        while (c != EOF)
        {
            if (c != 0xFF)
            {
                c = std::getc(f);
                continue;
            }
            const int next = std::getc(f);
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
            {
                if (next != EOF)
                {
                    std::ungetc(next, f);
                }
                break;
            }
            c = std::getc(f);
        }
    }
    std::rewind(f);
    return scans;
}

std::string mib(std::int64_t bytes)
{
    return std::to_string((bytes + (std::int64_t{1} << 20) - 1) >> 20) + " MiB";
}

bool isJpeg(std::FILE* f)
{
    std::rewind(f);
    const bool jpeg = std::getc(f) == 0xFF && std::getc(f) == 0xD8 && std::getc(f) == 0xFF;
    std::rewind(f);
    return jpeg;
}

// libjpeg-turbo reports a fault by calling error_exit, which must not
// return: it jumps back to where the decoding began. Warnings are counted,
// and a file that ends early is noted.
struct JpegErrors
{
    jpeg_error_mgr mgr;
    std::jmp_buf back;
    bool ended = false;
};

void jpegExit(j_common_ptr info)
{
    auto* e = reinterpret_cast<JpegErrors*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    jpegFault = text;
    std::longjmp(e->back, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    auto* e = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    {
        e->ended = true;
    }
}

// A progressive JPEG is read a scan at a time; more scans than a picture
// needs is refused as the scan begins, as djpeg's -maxscans does.
void jpegProgress(j_common_ptr info)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > picture::MAX_JPEG_SCANS)
    {
        jpegFault = "more than " + std::to_string(picture::MAX_JPEG_SCANS) + " scans";
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
    }
}

// The whole of a JPEG decoding between one setjmp and its longjmp: nothing
// here has a destructor for the jump to skip. `rgba` null asks the header
// alone.
bool readJpeg(std::FILE* f, int& w, int& h, int& channels, unsigned char** rgba, bool& cut)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    unsigned char* volatile out = nullptr;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpegExit;
    errors.mgr.emit_message = jpegMessage;
    errors.ended = false;
    progress.progress_monitor = jpegProgress;
    jpegFault.clear();
    if (setjmp(errors.back) != 0)
    {
        jpeg_destroy_decompress(&info);
        give(out);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    info.mem->max_memory_to_use = static_cast<long>(picture::MAX_DECODER_BYTES);
    std::rewind(f);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    w = static_cast<int>(info.image_width);
    h = static_cast<int>(info.image_height);
    channels = info.num_components;
    if (rgba)
    {
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        out = static_cast<unsigned char*>(take(row * static_cast<std::size_t>(h)));
        if (!out)
        {
            jpegFault = "out of memory";
            jpeg_destroy_decompress(&info);
            return false;
        }
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW line = out + row * info.output_scanline;
            jpeg_read_scanlines(&info, &line, 1);
        }
        jpeg_finish_decompress(&info);
        *rgba = out;
    }
    cut = errors.ended;
    jpeg_destroy_decompress(&info);
    std::rewind(f);
    return true;
}
} // namespace

namespace picture
{
bool Info(std::FILE* f, int& w, int& h, int& channels)
{
    bool cut = false;
    starved = false;
    return isJpeg(f) ? readJpeg(f, w, h, channels, nullptr, cut)
                     : stbi_info_from_file(f, &w, &h, &channels) != 0;
}

unsigned char* LoadRgba(std::FILE* f, const stbi_io_callbacks* io, void* user, int& w, int& h,
                        bool& cut)
{
    cut = false;
    jpegFault.clear();
    if (isJpeg(f))
    {
        unsigned char* rgba = nullptr;
        int channels = 0;
        return readJpeg(f, w, h, channels, &rgba, cut) ? rgba : nullptr;
    }
    int n = 0;
    return stbi_load_from_callbacks(io, user, &w, &h, &n, 4);
}

bool CheckBounds(std::FILE* f, const std::string& path, int w, int h, int channels,
                 std::string& error)
{
    starved = false;
    const int depth = stbi_is_16_bit_from_file(f) ? 2 : 1;
    std::rewind(f);
    const std::int64_t perPixel = std::max<std::int64_t>(4, std::int64_t{channels} * depth);
    const std::int64_t bytes = std::int64_t{w} * h * perPixel;
    if (bytes > MAX_SAMPLE_BYTES)
    {
        error = path + ": " + std::to_string(w) + "x" + std::to_string(h) + " of " +
                std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " of " +
                std::to_string(depth * 8) + " bits is " + mib(bytes) + " decoded, more than the " +
                mib(MAX_SAMPLE_BYTES) + " a picture may take";
        return false;
    }
    const int scans = jpegScans(f, MAX_JPEG_SCANS);
    if (scans > MAX_JPEG_SCANS)
    {
        error = path + ": a JPEG of more than " + std::to_string(MAX_JPEG_SCANS) +
                " scans, more than a picture needs (at most " + std::to_string(MAX_JPEG_SCANS) +
                " are decoded)";
        return false;
    }
    return true;
}

std::string UnreadFormat(std::FILE* f)
{
    char b[12] = {};
    std::rewind(f);
    const std::size_t n = std::fread(b, 1, sizeof b, f);
    std::rewind(f);
    const std::string head(b, n);
    if (head.rfind("#?RADIANCE", 0) == 0 || head.rfind("#?RGBE", 0) == 0)
    {
        return "Radiance HDR";
    }
    if (head.rfind("8BPS", 0) == 0)
    {
        return "Photoshop PSD";
    }
    return "";
}

std::string FailureReason()
{
    if (starved)
    {
        return "needs more than the " + mib(static_cast<std::int64_t>(MAX_DECODER_BYTES)) +
               " of memory a picture may take";
    }
    if (!jpegFault.empty())
    {
        return jpegFault;
    }
    // stb_image names an unknown PNG chunk by its four bytes, whatever they
    // are: those that do not print are shown in hex, so the line stays one.
    std::string said;
    for (const char* c = stbi_failure_reason(); c && *c; c++)
    {
        const auto b = static_cast<unsigned char>(*c);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        said += b >= ' ' && b <= '~' ? std::string(1, *c) : std::string(hex);
    }
    return said.empty() ? "unknown fault" : said;
}
} // namespace picture
