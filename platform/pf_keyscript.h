// Key scripts: the keys of a headless run written as text.
//   plain characters stand for themselves ("wW2" is w, W, 2); line ends are ignored;
//   {name} is a named key: esc enter backspace tab space up down left right
//          home end pgup pgdn ins del f1..f10 lbrace rbrace;
//   {c} is the single character c, {#N} the raw key code N (0..255);
//   {key*N} repeats any of these N times (N up to 100000), e.g. {up*10} or {a*3};
//   {{ and }} are literal braces.
// Extended keys (arrows, Home, F1, ...) become two codes: 0 and the scan code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the key codes of `script` to `codes`. On a fault returns false,
// leaves `codes` as it was and describes the fault in `error`.
bool pf_ParseKeyScript(std::string_view script, std::vector<int>& codes, std::string& error);
