// PCX files: 64x64 textures (run-length data after the 128-byte header,
// decoded until 4096 texels are out) and the palette in the last 768 bytes of
// a file. A file that is missing or not what it should be gets one line on
// standard error; the loaders then go on with what they have.
#include "assets/mi_files.h"

#include "app/gl_var.h"
#include "host/pf_file.h"
#include "host/pf_say.h"
#include "platform/pf_pc.h"
#include "video/vd_video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct MissingTexture
{
    unsigned char texels[TEXTURE_BYTES];
    MissingTexture()
    {
        for (int r = 0; r < TEXTURE_SIDE; r++)
        {
            for (int c = 0; c < TEXTURE_SIDE; c++)
            {
                texels[r * TEXTURE_SIDE + c] = ((r >> 3) + (c >> 3)) & 1 ? 8 : 0;
            }
        }
    }
};
const MissingTexture missing;

constexpr int PCX_HEADER = 128;
constexpr int PALETTE_BYTES = 768;
// A PCX byte at or above this is a count byte: the next byte is repeated
// (count byte - 192) times, 0 to 63.
constexpr int PCX_RUN = 192;

const char* text(const unsigned char* name)
{
    return reinterpret_cast<const char*>(name);
}

int word(const unsigned char* h, int at)
{
    return h[at] | (h[at + 1] << 8);
}

// The decoder takes no figure from the header: it reads the data as one plane of one
// byte per texel, 64 to a row, nothing between rows. Say so when the header
// tells of another kind of picture, since the texture will come out scrambled.
// True when a line was written; `whole` says whether all 128 bytes were read.
bool checkheader(std::FILE* f, const char* name, bool& whole)
{
    unsigned char h[PCX_HEADER];
    whole = std::fread(h, 1, PCX_HEADER, f) == PCX_HEADER;
    if (!whole)
    {
        pf_Say("%s: shorter than the 128-byte PCX header", name);
        return true;
    }
    if (h[0] != 10)
    {
        pf_Say("%s: not a PCX file (first byte %d, not 10)", name, h[0]);
        return true;
    }
    int width = word(h, 8) - word(h, 4) + 1;
    int height = word(h, 10) - word(h, 6) + 1;
    int bits = h[3];
    int planes = h[65];
    int line = word(h, 66);
    if (h[2] != 1 || width != TEXTURE_SIDE || height != TEXTURE_SIDE || bits != 8 || planes != 1 ||
        line != TEXTURE_SIDE)
    {
        pf_Say("%s: not a 64x64 8-bit single-plane run-length PCX (header: "
               "%dx%d, %d bits, %d planes, %d bytes a line, encoding %d)",
               name, width, height, bits, planes, line, h[2]);
        return true;
    }
    return false;
}
} // namespace

const unsigned char* m_TextureImage(std::int32_t slot)
{
    if (slot < 0 || slot >= TEXTURE_SLOTS || !Texture[slot])
    {
        return missing.texels;
    }
    return Texture[slot];
}

unsigned char* m_LoadSmallPcx(const unsigned char* name)
{
    std::FILE* f = pf_OpenFile(text(name), "rb");
    if (!f)
    {
        pf_Say("%s: %s", text(name), pf_OpenFailure());
        return nullptr;
    }
    auto* image = static_cast<unsigned char*>(std::malloc(TEXTURE_BYTES));
    if (!image)
    {
        std::fclose(f);
        return nullptr;
    }
    bool whole = false;
    bool warned = checkheader(f, text(name), whole);
    // After a whole header the data starts where the reading stands.
    if (!whole)
    {
        std::fseek(f, PCX_HEADER, SEEK_SET);
    }

    // Past the end every read gives EOF, which as a byte is 255: a count byte
    // of 63 whose data byte is 255 again, so the rest of the image is 255.
    // The bytes come a block at a time; a short block is the end of the data.
    int n = 0;
    int ended = -1; // texels out when the data ran out
    unsigned char block[4096];
    std::size_t at = 0, got = 0;
    bool last = false; // the block read was the last there is
    auto next = [&]() -> int
    {
        if (at == got)
        {
            got = last ? 0 : std::fread(block, 1, sizeof block, f);
            last = got < sizeof block;
            at = 0;
            if (got == 0)
            {
                if (ended < 0)
                {
                    ended = n;
                }
                return 255;
            }
        }
        return block[at++];
    };
    while (n < TEXTURE_BYTES)
    {
        int b = next();
        if (b >= PCX_RUN)
        {
            int d = next();
            // A run is cut at the end of the image.
            int k = b - PCX_RUN < TEXTURE_BYTES - n ? b - PCX_RUN : TEXTURE_BYTES - n;
            std::memset(image + n, d, static_cast<std::size_t>(k));
            n += k;
        }
        else
        {
            image[n++] = static_cast<unsigned char>(b);
        }
    }
    std::fclose(f);
    if (ended >= 0 && !warned)
    {
        pf_Say("%s: image data ends after %d of 4096 texels", text(name), ended);
    }
    return image;
}

std::int16_t m_SetPaletteFile(const unsigned char* name)
{
    std::FILE* f = pf_OpenFile(text(name), "rb");
    if (!f)
    {
        pf_Say("%s: %s", text(name), pf_OpenFailure());
        return 2;
    }
    // A file shorter than the palette cannot be sought 768 bytes back from its
    // end; then its bytes are read from the start, colour 0 first, and the
    // components past its end read as 0.
    if (std::fseek(f, -PALETTE_BYTES, SEEK_END) != 0)
    {
        pf_Say("%s: shorter than 768 bytes", text(name));
        std::fseek(f, 0, SEEK_SET);
    }
    // 8-bit components in the file, 6-bit ones in the DAC. EOF is -1, and
    // -1 / 4 truncates to 0.
    int p[PALETTE_BYTES];
    for (int& c : p)
    {
        c = std::getc(f) / 4;
    }
    for (int i = 0; i < 256; i++)
    {
        v_SetPalette(static_cast<std::int16_t>(i), static_cast<std::int16_t>(p[3 * i]),
                     static_cast<std::int16_t>(p[3 * i + 1]),
                     static_cast<std::int16_t>(p[3 * i + 2]));
    }
    std::fclose(f);
    return 0;
}

void mi_files_main()
{
    v_SetMode(PF_MODE_13H);
    unsigned char* image = m_LoadSmallPcx(reinterpret_cast<const unsigned char*>("wall01.pcx"));
    if (image)
    {
        for (int r = 0; r < TEXTURE_SIDE; r++)
        {
            for (int c = 0; c < TEXTURE_SIDE; c++)
            {
                v_PutPoint(static_cast<std::int16_t>(100 + c), static_cast<std::int16_t>(70 + r),
                           image[r * TEXTURE_SIDE + c]);
            }
        }
    }
    pf_ReadKey();
    v_SetMode(PF_MODE_TEXT);
    std::free(image);
}
