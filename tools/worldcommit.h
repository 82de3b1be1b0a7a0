// Writing a world folder whole or not at all. The new world is made in a
// folder of its own beside DIR (".DIR.tilecast-new-XXXXXX"), the user's own
// files in DIR are linked into it, and one atomic exchange of the two folders
// puts it in place; the old world is then removed. A lock on a file beside
// DIR (".DIR.tilecast-lock", there while a run holds it) makes a second run
// wait for the first. A run
// killed at any point leaves the old world or the new one in DIR, and at most
// a temporary folder beside it, which the next run clears away, moving any
// file it alone holds back into DIR.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace worldcommit
{
using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Replaces the folder `dir` by one holding `files` and every file of `dir`
// that is not the world's. `worldNames` lists every name a world may hold
// (also those this one does not write): such files in `dir`, and leftovers
// "NAME.tmp-XXXXXX" of an earlier writer, belong to the old world. `tell`
// gets the lines worth saying on the way (waiting for another run, a file
// put back). False with one line in `error` and `dir` as it was.
bool Commit(const std::string& dir, const Files& files, const std::vector<std::string>& worldNames,
            void (*tell)(const std::string& line), std::string& error);
} // namespace worldcommit
