// Animated GIF of a run's pictures (--gif): one looping 320x200 GIF, a frame
// for every picture, each shown for the same delay. A frame stores only the
// rectangle whose pixels changed since the frame before (the rest stays on
// screen), and its colours come from the palette in force for that picture:
// the first picture's palette is the file's colour table, a later palette
// that differs from it goes with its frame. Frames are written as they come.
#pragma once

#include <cstdint>
#include <string>

// Creates FILE and makes it the destination of pf_gif_Frame. `delayms` is
// rounded to hundredths of a second, what GIF keeps. With `exclusive` a
// file that exists is never opened. On failure returns false with
// "FILE: reason" in `error`.
bool pf_gif_Open(const std::string& path, int delayms, std::string& error, bool exclusive = false);

// One picture: 64,000 palette indices and the 768 6-bit DAC components,
// widened to 8 bits as the PNG frames are.
void pf_gif_Frame(const std::uint8_t* pixels, const std::uint8_t* dac6);

// Finishes the file (a run that showed no picture gets one black frame).
// A fault in writing is told on standard error once, when it happens, and
// the run goes on without the GIF.
void pf_gif_Close();
// Closes the file and removes it, for a run refused before its first picture.
void pf_gif_Discard();

// True once the GIF could not be written whole, until the next pf_gif_Open.
bool pf_gif_Failed();
