// 8-bit indexed PNG files of the 320x200 picture: frames of headless runs,
// screenshots of the window. The palette is the DAC's, widened to 8 bits.
#pragma once

#include <cstdint>
#include <string>

// Writes `w`x`h` palette indices with the 6-bit DAC `dac6` (768 values).
// With `exclusive` an existing file is never overwritten (the call fails).
// On failure returns false and describes it in `error`.
bool pf_WritePng8(const std::string& path, const std::uint8_t* pixels, int w, int h,
                  const std::uint8_t* dac6, bool exclusive, std::string& error);
