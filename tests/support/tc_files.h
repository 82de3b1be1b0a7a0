// Test helpers: a whole file read at once, a shell command run for its exit
// status, and a scratch folder that goes when the test is done with it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

// A new, empty folder under the temporary directory, of this object alone
// (tests may run in parallel processes); it is removed with everything in it
// when the object goes.
class tc_Scratch
{
  public:
    explicit tc_Scratch(const std::string& stem = "tilecast")
    {
        std::string name = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!::mkdtemp(name.data()))
        {
            throw std::runtime_error("cannot make a scratch folder " + name);
        }
        dir_ = name;
    }
    ~tc_Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    tc_Scratch(const tc_Scratch&) = delete;
    tc_Scratch& operator=(const tc_Scratch&) = delete;

    const std::filesystem::path& path() const
    {
        return dir_;
    }
    std::filesystem::path operator/(const std::filesystem::path& p) const
    {
        return dir_ / p;
    }

  private:
    std::filesystem::path dir_;
};
