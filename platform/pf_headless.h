// Headless backend: no window. Keys come from a queue (calls from a test),
// then from a stream (the key script being played); once both are empty
// every read gives ESC, so every view ends.
// At each key read in mode 13h the picture on display can be kept in memory
// and/or written as DIR/frame-NNNNN.png (8-bit indexed, current palette).
// The read of the scan code that follows the 0 of an extended key makes a
// frame only when the picture has changed since the read of the 0 (a view
// that redraws on the 0 alone).
#pragma once

#include "platform/pf_pc.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct pf_Frame
{
    std::array<std::uint8_t, PF_SCREENSIZE> pixels; // palette indices, row-major
    std::array<std::uint8_t, 768> dac;              // 6-bit DAC components
};

// Makes the headless backend the current one, with an empty key queue, no
// key stream, no frames kept and no frame folder.
void pf_headless_Open();

void pf_headless_QueueKey(int code);
void pf_headless_QueueKeys(const std::vector<int>& codes);
// After the queue, keys come from `next` (null: none) until it returns false.
void pf_headless_StreamKeys(bool (*next)(int& code));
// Keys still waiting in the queue (the stream not counted).
std::size_t pf_headless_Pending();
// Number of key reads so far (since Open).
long pf_headless_Reads();

// Keep a copy of the picture at every key read (mode 13h only).
void pf_headless_KeepFrames(bool keep);
const std::vector<pf_Frame>& pf_headless_Frames();
void pf_headless_ClearFrames();

// Hand every picture (with the frames above, 64,000 indices and the 768
// DAC components) to `sink` as well; null: to nobody.
void pf_headless_FrameSink(void (*sink)(const std::uint8_t* pixels, const std::uint8_t* dac6));

// Write the pictures to `dir` (made if missing). Returns false with a message
// when the folder cannot be made.
bool pf_headless_SetFrameDir(const std::string& dir, std::string& error);

// True once a frame could not be written (said on standard error then;
// later frames are not tried), until the next pf_headless_SetFrameDir.
bool pf_headless_FrameWriteFailed();
