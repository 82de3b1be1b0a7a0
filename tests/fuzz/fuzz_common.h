// Shared pieces of the fuzz harnesses: a reader that takes fixed-size fields
// from the fuzzer's bytes (zeros once they run out, so every input is usable),
// a private scratch folder for the readers that want a file name, and a quiet
// standard output (the loaders' messages would drown libFuzzer's).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace fuzz
{
class Bytes
{
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t u8()
    {
        return pos_ < size_ ? data_[pos_++] : 0;
    }
    std::int16_t i16()
    {
        std::uint16_t lo = u8();
        std::uint16_t hi = u8();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    std::uint16_t u16()
    {
        return static_cast<std::uint16_t>(i16());
    }
    float f32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; i++)
        {
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        }
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    bool empty() const
    {
        return pos_ >= size_;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A folder of our own under TMPDIR, removed with its files at exit.
inline const std::string& scratch()
{
    static std::string dir;
    if (dir.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tilecast-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
        {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = pattern;
        std::atexit(
            []
            {
                std::string cmd = "rm -rf '" + dir + "'";
                if (std::system(cmd.c_str()) != 0)
                {
                    // Nothing more to do: a stale scratch folder is harmless.
                }
            });
    }
    return dir;
}

// Writes `data` to `path` as it stands (no text translation).
inline void writefile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        std::perror(path.c_str());
        std::abort();
    }
    if (size && std::fwrite(data, 1, size, f) != size)
    {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(f);
}

inline void quietstdout()
{
    if (!std::freopen("/dev/null", "w", stdout))
    {
        std::perror("/dev/null");
    }
}

inline const unsigned char* uname(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.c_str());
}
} // namespace fuzz
