// The GIF writer on giflib's streaming calls: the screen descriptor and the
// loop extension go out with the first picture, then for every picture a
// graphics control block (delay, "leave in place") and the image of its
// changed rectangle.

#include "platform/pf_gif.h"

#include "platform/pf_file.h"
#include "platform/pf_pc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <unistd.h>

namespace
{
GifFileType* gif = nullptr;
std::string gifpath;
int delaycs = 10;
bool failed = false;
long written = 0;
ColorMapObject* globalmap = nullptr;
ColorMapObject* framemap = nullptr;
std::uint8_t globaldac[768];
std::uint8_t lastpixels[PF_SCREENSIZE];
std::uint8_t lastdac[768];

void fail(int code)
{
    if (!failed)
    {
        failed = true;
        std::fprintf(stderr, "tilecast: %s: cannot write GIF: %s\n", gifpath.c_str(),
                     GifErrorString(code));
    }
}

void fillmap(ColorMapObject* map, const std::uint8_t* dac6)
{
    for (int i = 0; i < 256; i++)
    {
        map->Colors[i].Red = pf_Widen6(dac6[i * 3]);
        map->Colors[i].Green = pf_Widen6(dac6[i * 3 + 1]);
        map->Colors[i].Blue = pf_Widen6(dac6[i * 3 + 2]);
    }
}

// The header, the file's colour table (this first palette) and the
// extension that makes viewers loop the animation for ever.
bool begin(const std::uint8_t* dac6)
{
    std::memcpy(globaldac, dac6, 768);
    fillmap(globalmap, dac6);
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, PF_SCREENWIDTH, PF_SCREENHEIGHT, 8, 0, globalmap) != GIF_OK)
    {
        return false;
    }
    static const GifByteType loop[3] = {1, 0, 0}; // sub-block 1: repeat 0 = for ever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

struct Rect
{
    int left, top, right, bottom; // inclusive
};

// The pixels whose colour on screen changes: a new index, or an index whose
// palette entry is new. Nothing changed gives the single pixel at (0, 0),
// since a frame needs at least one.
Rect changed(const std::uint8_t* pixels, const std::uint8_t* dac6)
{
    bool entry[256];
    for (int i = 0; i < 256; i++)
    {
        entry[i] = std::memcmp(dac6 + i * 3, lastdac + i * 3, 3) != 0;
    }
    Rect r{PF_SCREENWIDTH, PF_SCREENHEIGHT, -1, -1};
    for (int y = 0; y < PF_SCREENHEIGHT; y++)
    {
        const std::uint8_t* row = pixels + y * PF_SCREENWIDTH;
        const std::uint8_t* last = lastpixels + y * PF_SCREENWIDTH;
        for (int x = 0; x < PF_SCREENWIDTH; x++)
        {
            if (row[x] != last[x] || entry[row[x]])
            {
                r.left = x < r.left ? x : r.left;
                r.right = x > r.right ? x : r.right;
                r.top = y < r.top ? y : r.top;
                r.bottom = y;
            }
        }
    }
    if (r.right < 0)
    {
        return Rect{0, 0, 0, 0};
    }
    return r;
}

bool putframe(const std::uint8_t* pixels, const std::uint8_t* dac6)
{
    const Rect r =
        written == 0 ? Rect{0, 0, PF_SCREENWIDTH - 1, PF_SCREENHEIGHT - 1} : changed(pixels, dac6);
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delaycs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_OK)
    {
        return false;
    }
    // A palette other than the file's own goes with the frame. giflib keeps
    // a copy of it, which it does not let go when the next frame has none.
    ColorMapObject* map = nullptr;
    if (std::memcmp(dac6, globaldac, 768) != 0)
    {
        fillmap(framemap, dac6);
        map = framemap;
    }
    else if (gif->Image.ColorMap)
    {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    if (EGifPutImageDesc(gif, r.left, r.top, w, h, false, map) != GIF_OK)
    {
        return false;
    }
    static GifPixelType line[PF_SCREENWIDTH];
    for (int y = r.top; y <= r.bottom; y++)
    {
        std::memcpy(line, pixels + y * PF_SCREENWIDTH + r.left, static_cast<std::size_t>(w));
        if (EGifPutLine(gif, line, w) != GIF_OK)
        {
            return false;
        }
    }
    std::memcpy(lastpixels, pixels, PF_SCREENSIZE);
    std::memcpy(lastdac, dac6, 768);
    written++;
    return true;
}
// After the file is closed.
void release()
{
    gif = nullptr;
    GifFreeMapObject(globalmap);
    GifFreeMapObject(framemap);
    globalmap = framemap = nullptr;
}
} // namespace

bool pf_gif_Open(const std::string& path, int delayms, std::string& error, bool exclusive)
{
    pf_gif_Close();
    const int fd = pf_CreateFile(path.c_str(), exclusive);
    if (fd < 0)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    int code = 0;
    gif = EGifOpenFileHandle(fd, &code);
    if (!gif)
    {
        ::close(fd);
        error = path + ": " + GifErrorString(code);
        return false;
    }
    globalmap = GifMakeMapObject(256, nullptr);
    framemap = GifMakeMapObject(256, nullptr);
    if (!globalmap || !framemap)
    {
        error = path + ": out of memory";
        EGifCloseFile(gif, &code);
        release();
        return false;
    }
    gifpath = path;
    delaycs = (delayms + 5) / 10;
    failed = false;
    written = 0;
    return true;
}

bool pf_gif_Failed()
{
    return failed;
}

void pf_gif_Frame(const std::uint8_t* pixels, const std::uint8_t* dac6)
{
    if (!gif || failed)
    {
        return;
    }
    if ((written == 0 && !begin(dac6)) || !putframe(pixels, dac6))
    {
        fail(gif->Error);
    }
}

void pf_gif_Close()
{
    if (!gif)
    {
        return;
    }
    if (written == 0 && !failed)
    {
        static const std::uint8_t black[PF_SCREENSIZE] = {};
        pf_gif_Frame(black, pf_GetDac());
    }
    int code = 0;
    if (EGifCloseFile(gif, &code) != GIF_OK)
    {
        fail(code);
    }
    release();
}

void pf_gif_Discard()
{
    if (!gif)
    {
        return;
    }
    int code = 0;
    EGifCloseFile(gif, &code);
    release();
    ::unlink(gifpath.c_str());
}
