// Pictures that cost far more to decode than their bytes suggest, made at
// run time by tests/picture_bombs.py: each is refused in one line naming the
// file and the limit, or decoded within the bound, as getrusage measures
// tilecast-pcx; formats the tools do not read are refused by name.

#include "tc_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string pcxTool = std::string(TC_BINARY_DIR) + "/tilecast-pcx";

struct Cost
{
    int status = -1;
    std::string err;
    long peakKb = 0;  // the largest resident set
    double cpu = 0.0; // user and system seconds
};

// tilecast-pcx IN OUT in `dir`, measured by the rusage of its own process.
Cost convert(const fs::path& dir, const std::string& in)
{
    const std::string inPath = (dir / in).string(), outPath = (dir / "out.pcx").string(),
                      errPath = (dir / "err.txt").string();
    const char* argv[] = {pcxTool.c_str(), inPath.c_str(), outPath.c_str(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Under AddressSanitizer freed memory is kept aside (256 MB by default)
    // to catch its use; that is the sanitizer's cost, not the program's.
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e; e++)
    {
        const std::string v = *e;
        (v.rfind(asan, 0) == 0 ? asan : env.emplace_back()) = v;
    }
    env.push_back(asan + (asan.size() > 13 ? ":" : "") + "quarantine_size_mb=16");
    std::vector<char*> envp;
    for (std::string& v : env)
    {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    Cost c;
    const int spawned = ::posix_spawn(&pid, pcxTool.c_str(), &files, nullptr,
                                      const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&files);
    int raw = 0;
    struct rusage use
    {
    };
    if (spawned != 0 || ::wait4(pid, &raw, 0, &use) != pid)
    {
        return c;
    }
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    c.err = tc_ReadText(errPath);
    c.peakKb = use.ru_maxrss;
    c.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
            static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    return c;
}
} // namespace

TEST(PictureDecoding, BombsAreRefusedOrDecodedWithinTheBound)
{
    const tc_Scratch dir("tc_picture");
    const int made = tc_Run("/usr/bin/python3 '" TC_SOURCE_DIR "/tests/picture_bombs.py' '" +
                            dir.path().string() + "'");
    if (made == 77)
    {
        GTEST_SKIP() << "no Pillow for /usr/bin/python3 to make the JPEGs with";
    }
    ASSERT_EQ(made, 0);
    // A refusal made from the header alone costs next to nothing; a picture
    // decoded, or refused once its decoding passes the memory bound (384 MiB
    // held by the decoder), stays below 512 MB all told.
    constexpr long HEADER_KB = 64L * 1024, BOUND_KB = 512L * 1024;
    const struct
    {
        const char* file;
        const char* error; // the line on standard error; null: converted
        long mostKb;
    } cases[] = {
        {"png16_interlaced.png",
         "png16_interlaced.png: 16384x4096 of 4 channels of 16 bits is 512 MiB decoded, more than "
         "the 128 MiB a picture may take",
         HEADER_KB},
        {"progressive_big.jpg",
         "progressive_big.jpg: 8192x8192 of 1 channel of 8 bits is 256 MiB decoded, more than the "
         "128 MiB a picture may take",
         HEADER_KB},
        {"scans.jpg",
         "scans.jpg: a JPEG of more than 32 scans, more than a picture needs (at most 32 are "
         "decoded)",
         HEADER_KB},
        {"radiance.hdr",
         "radiance.hdr: a Radiance HDR file; only PNG, JPEG, BMP, GIF and TGA are read", HEADER_KB},
        {"photoshop.psd",
         "photoshop.psd: a Photoshop PSD file; only PNG, JPEG, BMP, GIF and TGA are read",
         HEADER_KB},
        {"inflates.png",
         "inflates.png: cannot decode: needs more than the 384 MiB of memory a picture may take",
         BOUND_KB},
        {"progressive_ok.jpg", nullptr, BOUND_KB},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const Cost cost = convert(dir.path(), c.file);
        std::printf("%-22s %4ld MB peak, %.2f s CPU\n", c.file, cost.peakKb / 1024, cost.cpu);
        if (c.error)
        {
            EXPECT_EQ(cost.status, 1);
            EXPECT_EQ(cost.err, "tilecast-pcx: " + dir.path().string() + "/" + c.error + "\n")
                << "one line, naming the file and the limit";
            EXPECT_FALSE(fs::exists(dir / "out.pcx"));
        }
        else
        {
            EXPECT_EQ(cost.status, 0) << cost.err;
            EXPECT_TRUE(fs::exists(dir / "out.pcx"));
        }
        EXPECT_LT(cost.peakKb, c.mostKb);
        fs::remove(dir / "out.pcx");
    }
}
