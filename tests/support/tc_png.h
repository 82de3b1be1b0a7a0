// Test helper: an 8-bit palette PNG read back (the frames of headless runs,
// the tools' pictures), so that a test compares indices and palette exactly.
#pragma once

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The indices row by row and the 8-bit palette (3 bytes an entry, as many
// entries as the file has). False with the reason in `error`.
inline bool tc_ReadPng8(const std::string& path, std::vector<std::uint8_t>& pixels, int& w, int& h,
                        std::vector<std::uint8_t>& palette8, std::string& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string pngerror;
    auto onerror = [](png_structp png, png_const_charp msg)
    {
        *static_cast<std::string*>(png_get_error_ptr(png)) = msg;
        png_longjmp(png, 1);
    };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngerror, onerror,
                                             [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = path + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": " + pngerror;
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": not an 8-bit palette PNG";
        return false;
    }
    w = static_cast<int>(png_get_image_width(png, info));
    h = static_cast<int>(png_get_image_height(png, info));
    png_colorp pal = nullptr;
    int npal = 0;
    png_get_PLTE(png, info, &pal, &npal);
    palette8.clear();
    for (int i = 0; i < npal; i++)
    {
        palette8.insert(palette8.end(), {pal[i].red, pal[i].green, pal[i].blue});
    }
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; y++)
    {
        png_read_row(png, pixels.data() + static_cast<std::size_t>(y) * w, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
