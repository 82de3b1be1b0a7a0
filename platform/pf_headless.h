// Headless backend: no window. Keys come from a queue (a key script or calls
// from a test); once it is empty every read gives ESC, so every view ends.
// At each key read in mode 13h the picture on display can be kept in memory
// and/or written as DIR/frame-NNNNN.png (8-bit indexed, current palette).
// The read of the scan code that follows the 0 of an extended key makes a
// frame only when the picture has changed since the read of the 0 (a view
// that redraws on the 0 alone).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct pf_Frame
{
    std::array<std::uint8_t, 64000> pixels; // palette indices, row-major
    std::array<std::uint8_t, 768> dac;      // 6-bit DAC components
};

// Makes the headless backend the current one, with an empty key queue, no
// frames kept and no frame folder.
void pf_headless_Open();

void pf_headless_QueueKey(int code);
void pf_headless_QueueKeys(const std::vector<int>& codes);
// Keys still waiting in the queue.
std::size_t pf_headless_Pending();
// Number of key reads so far (since Open).
long pf_headless_Reads();

// Keep a copy of the picture at every key read (mode 13h only).
void pf_headless_KeepFrames(bool keep);
const std::vector<pf_Frame>& pf_headless_Frames();
void pf_headless_ClearFrames();

// Write the pictures to `dir` (made if missing). Returns false with a message
// when the folder cannot be made.
bool pf_headless_SetFrameDir(const std::string& dir, std::string& error);
