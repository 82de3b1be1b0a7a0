// The headless backend: a key queue, and frames captured at every key read.

#include "platform/pf_headless.h"

#include "platform/pf_pc.h"
#include "platform/pf_png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sys/stat.h>

namespace
{
std::deque<int> queue;
bool (*stream)(int& code) = nullptr;
long reads = 0;
long written = 0;
bool keep = false;
std::vector<pf_Frame> frames;
std::string framedir;
bool writefailed = false;
bool prefix = false; // the last key read was the 0 of an extended key
void (*sink)(const std::uint8_t* pixels, const std::uint8_t* dac6) = nullptr;

void capture()
{
    if (pf_GetMode() != PF_MODE_13H || (!keep && framedir.empty() && !sink))
    {
        return;
    }
    static std::uint8_t black[PF_SCREENSIZE];
    const std::uint8_t* picture = pf_GetBlank() ? black : pf_vram;
    if (keep)
    {
        pf_Frame& f = frames.emplace_back();
        std::memcpy(f.pixels.data(), picture, PF_SCREENSIZE);
        std::memcpy(f.dac.data(), pf_GetDac(), 768);
    }
    if (sink)
    {
        sink(picture, pf_GetDac());
    }
    if (!framedir.empty() && !writefailed)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05ld.png", written++);
        std::string error;
        if (!pf_WritePng8(framedir + name, picture, PF_SCREENWIDTH, PF_SCREENHEIGHT, pf_GetDac(),
                          false, error))
        {
            // Say it once; the run itself goes on.
            std::fprintf(stderr, "tilecast: cannot write frame: %s\n", error.c_str());
            writefailed = true;
        }
    }
}

int readkey()
{
    // The read that completes an extended key (the scan code after a 0) shows
    // the same picture as the read before it, so it makes no frame of its own.
    if (!prefix)
    {
        capture();
    }
    reads++;
    int code = PF_KEY_ESC;
    if (!queue.empty())
    {
        code = queue.front();
        queue.pop_front();
    }
    else if (stream && !stream(code))
    {
        stream = nullptr;
    }
    prefix = code == 0 && !prefix;
    return code;
}

const pf_Backend headless = {nullptr, nullptr, readkey, nullptr};
} // namespace

void pf_headless_Open()
{
    queue.clear();
    stream = nullptr;
    reads = 0;
    written = 0;
    keep = false;
    frames.clear();
    framedir.clear();
    writefailed = false;
    prefix = false;
    sink = nullptr;
    pf_SetBackend(&headless);
}

void pf_headless_FrameSink(void (*to)(const std::uint8_t* pixels, const std::uint8_t* dac6))
{
    sink = to;
}

void pf_headless_QueueKey(int code)
{
    queue.push_back(code);
}

void pf_headless_QueueKeys(const std::vector<int>& codes)
{
    queue.insert(queue.end(), codes.begin(), codes.end());
}

void pf_headless_StreamKeys(bool (*next)(int& code))
{
    stream = next;
}

std::size_t pf_headless_Pending()
{
    return queue.size();
}

long pf_headless_Reads()
{
    return reads;
}

void pf_headless_KeepFrames(bool k)
{
    keep = k;
}

const std::vector<pf_Frame>& pf_headless_Frames()
{
    return frames;
}

void pf_headless_ClearFrames()
{
    frames.clear();
}

bool pf_headless_SetFrameDir(const std::string& dir, std::string& error)
{
    // The folder and any of its parents that are missing, as mkdir -p does.
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made && made != std::errc::file_exists && made != std::errc::not_a_directory)
    {
        error = dir + ": " + made.message();
        return false;
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        error = dir + ": not a folder";
        return false;
    }
    // Frames go where the folder was named, even after a change of directory.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    framedir = ec ? dir : absolute.string();
    written = 0;
    writefailed = false;
    return true;
}
