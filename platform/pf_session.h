// Sessions kept beyond the run. --record writes every key code the system
// reads to a file in the key script notation, as it is read, so that
// --keys-file plays the session again. --timedemo plays a key script as fast
// as the backend shows the pictures and tells how fast that was.
#pragma once

#include <string>

// Records from now on to FILE (made anew). Every key is written and flushed
// as it is read, so a run that ends by a crash or Ctrl+C leaves its keys.
// False with "FILE: reason" when the file cannot be made (with `exclusive`
// also when it exists).
bool pf_session_Record(const std::string& path, std::string& error, bool exclusive = false);

// Starts the clock and counts the presents from now on; the picture of
// every key read is presented, also where it looks like the one before. The
// closing line names `backend` and the size of its picture at the end,
// which `size` gives (null: the 320x200 of display memory).
void pf_session_Timedemo(const std::string& backend, void (*size)(int& w, int& h));

// Ends the recording (the 0 of an extended key still waiting for its scan
// code is written as {#0}) and writes the timedemo line to standard error:
// frames presented, seconds, frames per second, backend. Only the first call acts.
void pf_session_End();

// True once a recording could not be written whole (said on standard error
// when it happened), until the next pf_session_Record.
bool pf_session_RecordFailed();
