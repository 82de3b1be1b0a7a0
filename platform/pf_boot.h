// Start-up of the platform layer from the command line: picks the backend
// (window, terminal or headless), loads the key script, prepares the frames
// folder and changes into the data folder.
#pragma once

#include "platform/pf_args.h"

#include <string>

// On failure returns false with a one-line reason in `error`.
bool pf_Open(const pf_Options& opt, std::string& error);
void pf_Close();
