// Test helpers: a whole file read at once, and a shell command run for its
// exit status.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

// The bytes of the file at `p`; none when it cannot be read.
inline std::vector<std::uint8_t> tc_ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// The file at `p` as a string of its bytes; empty when it cannot be read.
inline std::string tc_ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `cmd` with the shell. Its exit status, or -1 when it did not exit
// (a signal ended it, or no shell could be started).
inline int tc_Run(const std::string& cmd)
{
    const int raw = std::system(cmd.c_str());
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
