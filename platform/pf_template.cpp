// The template backend (see pf_backend.h for the contract it fills in). A
// real backend keeps the same shape: its state file-local, the hooks in a
// const pf_Backend, an Open that installs it.

#include "platform/pf_template.h"

#include "platform/pf_backend.h"

namespace
{
const char* keys = "";
long shown = 0;
int firstpixel = -1;

// The mode has changed: a window would show itself in mode 13h and hide in
// text mode. Nothing to do here.
void setmode(std::uint8_t) {}

// Put the picture on screen: a real backend turns the indices into colours
// through picture.rgb and copies them out, without allocating.
void show()
{
    pf_Picture picture = pf_GetPicture();
    firstpixel = picture.pixels[0];
    shown++;
}

// Block for the next keystroke. Once the keys have run out every read is
// ESC, so every view ends.
int readkey()
{
    if (*keys == '\0')
    {
        return PF_KEY_ESC;
    }
    return static_cast<unsigned char>(*keys++);
}

// A real backend waits for its screen's refresh here.
void retrace() {}

const pf_Backend backend = {setmode, show, readkey, retrace};
} // namespace

void pf_template_Open(const char* k)
{
    keys = k ? k : "";
    shown = 0;
    firstpixel = -1;
    pf_SetBackend(&backend);
}

long pf_template_Shown()
{
    return shown;
}

int pf_template_FirstPixel()
{
    return firstpixel;
}
