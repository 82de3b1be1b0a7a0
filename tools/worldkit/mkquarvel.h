// The sector plan compiler: a readable plan of convex sectors (see
// data/quarvel.txt) turned into the bytes of a version-7 MAP file with the
// portals found and the viewer's start adjustment folded in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads and checks the plan in `planPath`. On success `bytes` holds the file
// and `summary` says "N sectors, M walls" (M also in `walls`, when given);
// otherwise `error` says why, naming the plan line or sector. A plan may have
// up to `maxWalls` walls (the viewer holds 1024 unless told to hold more).
bool mkquarvel_Compile(const std::string& planPath, std::vector<std::uint8_t>& bytes,
                       std::string& summary, std::string& error, int maxWalls = 1024,
                       int* walls = nullptr);

// A word of a plan as an error message quotes it: bytes that do not print
// as themselves in hex, and a long word cut short after 32 bytes, so that
// the message stays one readable line whatever the file holds.
std::string mkquarvel_Shown(const std::string& word);
