// mkicon: the program's icon, made from the default world's own art: the
// banner texture (slot 9) through the default palette, as the display shows
// it. Writes the icon theme's PNG files at the usual sizes, an SVG of the
// same 64x64 pixels, and the pixels the window hands to SDL as its icon.
//
//   mkicon OUTDIR SIZE...
//
// OUTDIR/hicolor/NxN/apps/tilecast.png   for each SIZE N (the build gives them)
// OUTDIR/hicolor/scalable/apps/tilecast.svg
// OUTDIR/tc_icon.inc                     64x64 ARGB values, row by row, as
//                                        C++ initialisers (platform/pf_sdl.cpp)
//
// Sizes below 64 average the texels each pixel covers (by area, so 48, 24
// and 22 mix neighbours in proportion); 128 and 256 repeat each texel whole.
// A size is 1 to 1024.

#include "platform/pf_pc.h"
#include "tools/generators/mkdata_art.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int ICONSLOT = 9; // the violet banner on stone: it still reads at 16x16
constexpr int SIDE = TEXTURE_SIDE;
constexpr int MAXSIZE = 1024;

using Rgb = std::array<std::uint8_t, 3>;
// Rows go to libpng as they lie in a vector of these: three bytes a pixel.
static_assert(sizeof(Rgb) == 3);

// The icon's 64x64 colours, as the window shows the texture: the palette's
// 8-bit entries are read as the program reads pal.pcx (divided by 4) and
// widened back the way the display widens its 6-bit DAC.
std::vector<Rgb> iconpixels()
{
    mkdata::Palette pal = mkdata::MakePalette();
    std::uint8_t dac6[768];
    for (int i = 0; i < 768; i++)
    {
        dac6[i] = static_cast<std::uint8_t>(pal[static_cast<std::size_t>(i)] >> 2);
    }
    std::uint32_t rgb[256];
    pf_DacToRgb(dac6, rgb);
    std::vector<Rgb> out;
    for (const mkdata::TextureFile& t : mkdata::MakeTextures())
    {
        if (t.slot != ICONSLOT)
        {
            continue;
        }
        for (std::uint8_t index : t.image)
        {
            std::uint32_t c = rgb[index];
            out.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
        }
    }
    return out;
}

// Resamples the 64x64 picture to n x n by area: in units where a texel is n
// wide and an icon pixel 64, each icon pixel is the texels it covers weighted
// by the overlap, 64 x 64 units in all.
std::vector<Rgb> resample(const std::vector<Rgb>& src, int n)
{
    std::vector<Rgb> out(static_cast<std::size_t>(n * n));
    auto overlap = [n](int d, int s)
    {
        int lo = d * SIDE > s * n ? d * SIDE : s * n;
        int hi = (d + 1) * SIDE < (s + 1) * n ? (d + 1) * SIDE : (s + 1) * n;
        return hi > lo ? hi - lo : 0;
    };
    for (int dy = 0; dy < n; dy++)
    {
        for (int dx = 0; dx < n; dx++)
        {
            int sum[3] = {0, 0, 0};
            for (int sy = dy * SIDE / n; sy < SIDE && sy * n < (dy + 1) * SIDE; sy++)
            {
                for (int sx = dx * SIDE / n; sx < SIDE && sx * n < (dx + 1) * SIDE; sx++)
                {
                    int w = overlap(dy, sy) * overlap(dx, sx);
                    const Rgb& c = src[static_cast<std::size_t>(sy * SIDE + sx)];
                    for (int k = 0; k < 3; k++)
                    {
                        sum[k] += w * c[static_cast<std::size_t>(k)];
                    }
                }
            }
            Rgb& o = out[static_cast<std::size_t>(dy * n + dx)];
            for (int k = 0; k < 3; k++)
            {
                o[static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>((sum[k] + SIDE * SIDE / 2) / (SIDE * SIDE));
            }
        }
    }
    return out;
}

bool writepng(const std::filesystem::path& path, const std::vector<Rgb>& pixels, int n)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(n), static_cast<png_uint_32>(n), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < n; y++)
    {
        png_write_row(png, pixels[static_cast<std::size_t>(y * n)].data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

std::string hex(const Rgb& c)
{
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c[0], c[1], c[2]);
    return s;
}

// The 64x64 pixels as squares: one path per colour, each run of that colour
// along a row one rectangle of it, edges kept crisp at any size.
std::string svg(const std::vector<Rgb>& pixels)
{
    std::vector<Rgb> colours;
    std::vector<std::string> paths;
    for (int y = 0; y < SIDE; y++)
    {
        for (int x = 0; x < SIDE;)
        {
            const Rgb& c = pixels[static_cast<std::size_t>(y * SIDE + x)];
            int run = 1;
            while (x + run < SIDE && pixels[static_cast<std::size_t>(y * SIDE + x + run)] == c)
            {
                run++;
            }
            std::size_t k = 0;
            while (k < colours.size() && colours[k] != c)
            {
                k++;
            }
            if (k == colours.size())
            {
                colours.push_back(c);
                paths.emplace_back();
            }
            paths[k] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                        std::to_string(run) + "v1h-" + std::to_string(run) + "z";
            x += run;
        }
    }
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!-- SPDX-License-Identifier: MIT -->\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
                    "viewBox=\"0 0 64 64\" shape-rendering=\"crispEdges\">\n";
    for (std::size_t k = 0; k < colours.size(); k++)
    {
        s += "<path fill=\"" + hex(colours[k]) + "\" d=\"" + paths[k] + "\"/>\n";
    }
    return s + "</svg>\n";
}

std::string windowpixels(const std::vector<Rgb>& pixels)
{
    std::string s = "// Made by tools/generators/mkicon.cpp: the window icon, 64x64 ARGB.\n";
    char v[16];
    for (std::size_t i = 0; i < pixels.size(); i++)
    {
        const Rgb& c = pixels[i];
        std::snprintf(v, sizeof v, "0xff%02x%02x%02xu,", c[0], c[1], c[2]);
        s += v;
        s += (i % 8 == 7) ? "\n" : " ";
    }
    return s;
}

bool writetext(const std::filesystem::path& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 2; i < argc; i++)
    {
        char* end = nullptr;
        long n = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || n < 1 || n > MAXSIZE)
        {
            sizes.clear();
            break;
        }
        sizes.push_back(static_cast<int>(n));
    }
    if (sizes.empty())
    {
        std::fprintf(stderr, "usage: mkicon OUTDIR SIZE... (each 1 to %d)\n", MAXSIZE);
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::vector<Rgb> pixels = iconpixels();
    if (pixels.size() != static_cast<std::size_t>(SIDE * SIDE))
    {
        std::fprintf(stderr, "mkicon: the default art has no texture in slot %d\n", ICONSLOT);
        return 1;
    }
    std::error_code ec;
    for (int n : sizes)
    {
        std::string size = std::to_string(n) + "x" + std::to_string(n);
        std::filesystem::path dir = out / "hicolor" / size / "apps";
        std::filesystem::create_directories(dir, ec);
        if (ec || !writepng(dir / "tilecast.png", resample(pixels, n), n))
        {
            std::fprintf(stderr, "mkicon: cannot write %s\n", (dir / "tilecast.png").c_str());
            return 1;
        }
    }
    std::filesystem::path scalable = out / "hicolor" / "scalable" / "apps";
    std::filesystem::create_directories(scalable, ec);
    if (ec || !writetext(scalable / "tilecast.svg", svg(pixels)) ||
        !writetext(out / "tc_icon.inc", windowpixels(pixels)))
    {
        std::fprintf(stderr, "mkicon: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
