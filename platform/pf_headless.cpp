// The headless backend: a key queue, and frames captured at every key read.

#include "platform/pf_headless.h"

#include "platform/pf_backend.h"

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
bool fresh = false; // a picture was presented since the last frame
void (*sink)(const std::uint8_t* pixels, const std::uint8_t* dac6) = nullptr;

void capture()
{
    fresh = false;
    if (pf_GetMode() != PF_MODE_13H || (!keep && framedir.empty() && !sink))
    {
        return;
    }
    pf_Picture picture = pf_GetPicture();
    if (keep)
    {
        pf_Frame& f = frames.emplace_back();
        std::memcpy(f.pixels.data(), picture.pixels, PF_SCREENSIZE);
        std::memcpy(f.dac.data(), picture.dac, 768);
    }
    if (sink)
    {
        sink(picture.pixels, picture.dac);
    }
    if (!framedir.empty() && !writefailed)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05ld.png", written++);
        std::string error;
        if (!pf_WritePng8(framedir + name, picture.pixels, PF_SCREENWIDTH, PF_SCREENHEIGHT,
                          picture.dac, false, error))
        {
            // Say it once; the run itself goes on.
            pf_Say("cannot write frame: %s", error.c_str());
            writefailed = true;
        }
    }
}

// A present: the picture on display now differs from the one before.
void show()
{
    fresh = true;
}

int readkey()
{
    // Every read makes a frame, except the read that completes an extended
    // key (the scan code after a 0) when nothing new was presented since the
    // read of its 0: that picture is the frame just written.
    if (!pf_ScanCodeDue() || fresh)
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
    return code;
}

const pf_Backend headless = {nullptr, show, readkey, nullptr};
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
    fresh = false;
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

bool pf_headless_FrameWriteFailed()
{
    return writefailed;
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
