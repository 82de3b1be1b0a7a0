// Where the program's own files are: the folders, next to the running
// program, that may hold the world it was built or installed with.
#pragma once

#include <string>
#include <vector>

// The folders to look in, in order: "data" beside the program (the build
// tree) and "../share/tilecast" from the program's folder (an install into
// PREFIX/bin). Empty when the program's own path cannot be found.
std::vector<std::string> pf_DefaultWorldDirs();
