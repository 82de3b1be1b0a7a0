// Key scripts: the keys of a headless run written as text.
//   plain characters stand for themselves ("wW2" is w, W, 2); line ends are ignored;
//   {name} is a named key: esc enter backspace tab space up down left right
//          home end pgup pgdn ins del f1..f10 lbrace rbrace;
//   {c} is the single character c, {#N} the raw key code N (0..255);
//   {key*N} repeats any of these N times (N up to 100000), e.g. {up*10} or {a*3};
//   {{ and }} are literal braces.
// Extended keys (arrows, Home, F1, ...) become two codes: 0 and the scan code.
// A script is played as a stream: a repeat is a counter, never a list of
// keys, so a script of any length plays in the same small memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the key codes of `script` to `codes`. On a fault returns false,
// leaves `codes` as it was and describes the fault in `error`. For short
// scripts (tests); a run plays its script through the stream below.
bool pf_ParseKeyScript(std::string_view script, std::vector<int>& codes, std::string& error);

// The script that the run plays, checked whole first (without expanding it),
// then given out one code at a time by pf_NextScriptKey. The file must be a
// regular file (not a folder, FIFO or device); it stays open while it plays.
// On a fault returns false with one line in `error` (for a file, "FILE: "
// and the reason it cannot be read or the fault of its script).
bool pf_PlayKeyScript(std::string_view script, std::string& error);
bool pf_PlayKeyScriptFile(const std::string& path, std::string& error);
// The next code of the script being played; false once it has ended.
bool pf_NextScriptKey(int& code);

// One key in the notation: the character itself where it stands for itself,
// else its name ({esc}, {space}, {lbrace}) or {#N}. `extended`: `code` is the
// scan code read after a 0, written as its name ({up}, {f1}) or {#0}{#N}.
std::string pf_KeyScriptText(int code, bool extended);
