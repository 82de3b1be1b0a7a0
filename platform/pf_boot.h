// Start-up of the platform layer from the command line: picks the backend
// (window, terminal or headless), loads the key script, prepares the frames
// folder and changes into the data folder.
#pragma once

#include "host/pf_args.h"

#include <string>

// On failure returns false with a one-line reason in `error`.
bool pf_Open(const pf_Options& opt, std::string& error);
// Closes the backend and the files the options write. False when one of
// them (a recording, the GIF, a frame) could not be written whole: the
// reason was said on standard error when it happened, and the run went on.
bool pf_Close();
