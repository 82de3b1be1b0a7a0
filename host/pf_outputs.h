// The files a run writes (the recording, the GIF, the frames folder's
// frames) held against the files it reads and against each other before
// anything is made, so that no output ever writes over an input or another
// output; and a recording or GIF onto a file that exists goes to the next
// free name instead, unless --overwrite asks to replace it.
#pragma once

#include "host/pf_args.h"

#include <string>
#include <vector>

// True when both names lead to one file, existing or to be made (symbolic
// links followed, also one to a file not made yet).
bool pf_SameDestination(const std::string& a, const std::string& b);

// "FILE" with "-NNNNN" before its extension: dir/session.keys, 1 gives
// dir/session-00001.keys.
std::string pf_NumberedName(const std::string& file, int n);

// Whether `opt` asks for any output that pf_CheckOutputs holds against the
// inputs: a recording, a GIF or a frames folder. Without one there is
// nothing to check, and the inputs need not be gathered.
bool pf_HasOutputs(const pf_Options& opt);

// Checks the outputs of `opt` against `inputs` (every file the run reads,
// the key script included) and each other. `record` and `gif` come in as
// the options name them and go out as the names to write: a regular file
// already there is kept, and the output takes the next free numbered name
// (not with --overwrite). `notes` gets the lines to tell once the run
// starts: each numbered name, and a frames folder that holds frames
// already. False with one line in `error` when an output would write over
// an input or another output, or a frame over a link.
bool pf_CheckOutputs(const pf_Options& opt, const std::vector<std::string>& inputs,
                     std::string& record, std::string& gif, std::vector<std::string>& notes,
                     std::string& error);
