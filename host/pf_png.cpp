// libpng glue for indexed PNG files.

#include "host/pf_png.h"

#include "host/pf_file.h"
#include "platform/pf_pc.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
struct File
{
    std::FILE* f = nullptr;
    ~File()
    {
        if (f)
        {
            std::fclose(f);
        }
    }
};

void onerror(png_structp png, png_const_charp msg)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = msg;
    png_longjmp(png, 1);
}

void onwarning(png_structp, png_const_charp) {}
} // namespace

bool pf_WritePng8(const std::string& path, const std::uint8_t* pixels, int w, int h,
                  const std::uint8_t* dac6, bool exclusive, std::string& error)
{
    // A frame's name may already be a FIFO: one that nothing reads from is
    // refused at once rather than waited on for ever.
    int fd = pf_CreateFile(path.c_str(), exclusive, 0644);
    if (fd < 0)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    File file;
    file.f = ::fdopen(fd, "wb");
    if (!file.f)
    {
        ::close(fd);
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string pngerror;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngerror, onerror, onwarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        error = path + ": out of memory";
        return false;
    }
    png_color pal[256];
    for (int i = 0; i < 256; i++)
    {
        pal[i].red = pf_Widen6(dac6[i * 3]);
        pal[i].green = pf_Widen6(dac6[i * 3 + 1]);
        pal[i].blue = pf_Widen6(dac6[i * 3 + 2]);
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        error = path + ": " + pngerror;
        return false;
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, pal, 256);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
    {
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * w));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.f) != 0)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
