// PCX loaders (to be written).
#include "assets/mi_files.h"

#include "app/gl_var.h"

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
} // namespace

const unsigned char* m_TextureImage(std::int32_t slot)
{
    if (slot < 0 || slot >= TEXTURE_SLOTS || !Texture[slot])
    {
        return missing.texels;
    }
    return Texture[slot];
}

unsigned char* m_LoadSmallPcx(const unsigned char*) { return nullptr; }
std::int16_t m_SetPaletteFile(const unsigned char*) { return 2; }
void mi_files_main() {}
