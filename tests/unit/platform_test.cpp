// The stand-in PC: palette, modes, key scripts, headless frames.

#include "tc_files.h"
#include "tc_keys.h"
#include "tc_png.h"

#include "host/pf_args.h"
#include "host/pf_keyscript.h"
#include "host/pf_png.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// --- key scripts

TEST(KeyScript, Notation)
{
    struct Case
    {
        const char* script;
        std::vector<int> codes;
    } cases[] = {
        {"wW2", {'w', 'W', '2'}},
        {"{esc}", {27}},
        {"{ESC}{enter}{backspace}{tab}{space}", {27, 13, 8, 9, ' '}},
        {"{up}{down}{left}{right}", {0, 72, 0, 80, 0, 75, 0, 77}},
        {"{home}{end}{pgup}{pgdn}{ins}{del}", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
        {"{f1}{f10}", {0, 59, 0, 68}},
        {"{up*3}", {0, 72, 0, 72, 0, 72}},
        {"{a*2}b", {'a', 'a', 'b'}},
        {"{#0}{#255}{#75*2}", {0, 255, 75, 75}},
        {"{{}}", {'{', '}'}},
        {"{}}{{}", {'}', '{', '}'}},
        {"{lbrace}{rbrace}", {'{', '}'}},
        {"a\nb\r\n", {'a', 'b'}},
        {"{*}{**2}", {'*', '*', '*'}},
        {"{up*0}", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tc_Keys(c.script), c.codes) << c.script;
    }
}

TEST(KeyScript, FaultsLeaveTheListAlone)
{
    const char* bad[] = {"{esc", "{nosuch}", "{up*}", "{up*-1}", "{up*100001}", "{#256}", "{#x}"};
    for (const char* s : bad)
    {
        std::vector<int> out = {1};
        std::string error;
        EXPECT_FALSE(pf_ParseKeyScript(s, out, error)) << s;
        EXPECT_FALSE(error.empty()) << s;
        EXPECT_EQ(out, std::vector<int>{1}) << s;
    }
}

TEST(KeyScript, UnknownNamesShownWithControlBytesEscaped)
{
    std::vector<int> out;
    std::string error;
    EXPECT_FALSE(pf_ParseKeyScript(std::string("{u\x1b[2J\x07\\p}", 11), out, error));
    EXPECT_EQ(error, "unknown key name '{u\\x1b[2J\\x07\\\\p}'");
    // A braced key far longer than any name is cut short in the message.
    EXPECT_FALSE(pf_ParseKeyScript("{" + std::string(5000, 'q') + "}", out, error));
    EXPECT_EQ(error, "unknown key name '{" + std::string(40, 'q') + "...}'");
}

namespace
{
std::string scratchfile(const std::string& name, const std::string& text)
{
    static const tc_Scratch dir("tilecast-platform");
    std::filesystem::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// What the headless backend reads with `script` played as a run plays it.
std::vector<int> played(const std::string& script, std::size_t reads)
{
    pf_headless_Open();
    std::string error;
    EXPECT_TRUE(pf_PlayKeyScript(script, error)) << error;
    pf_headless_StreamKeys(pf_NextScriptKey);
    std::vector<int> got;
    for (std::size_t i = 0; i < reads; i++)
    {
        got.push_back(pf_ReadKey());
    }
    return got;
}
} // namespace

TEST(KeyScript, PlayedAsAStreamGivesTheSameKeysThenEsc)
{
    const std::string script = "{up*3}a{#0}{#75*2}\n{}}{{{f10}{x*0}";
    std::vector<int> want;
    std::string error;
    ASSERT_TRUE(pf_ParseKeyScript(script, want, error)) << error;
    std::vector<int> got = played(script, want.size() + 3);
    want.insert(want.end(), {27, 27, 27});
    EXPECT_EQ(got, want);

    // From a file, after the queue a test fills.
    std::string path = scratchfile("keys", script);
    pf_headless_Open();
    pf_headless_QueueKey('q');
    ASSERT_TRUE(pf_PlayKeyScriptFile(path, error)) << error;
    pf_headless_StreamKeys(pf_NextScriptKey);
    EXPECT_EQ(pf_ReadKey(), 'q');
    for (std::size_t i = 0; i + 3 < want.size(); i++)
    {
        EXPECT_EQ(pf_ReadKey(), want[i]) << i;
    }
    EXPECT_EQ(pf_ReadKey(), 27);
    std::filesystem::remove(path);

    // A fault anywhere in the file is found before a key is played.
    path = scratchfile("badkeys", std::string(100000, 'w') + "{nosuch}");
    EXPECT_FALSE(pf_PlayKeyScriptFile(path, error));
    EXPECT_EQ(error, path + ": unknown key name '{nosuch}'");
    std::filesystem::remove(path);
}

// Under AddressSanitizer the frames of instrumented functions may live on
// its side stacks, which it walks through call by call: their pages grow
// with the number of calls made, whatever the program holds.
#if defined(__SANITIZE_ADDRESS__)
#define TC_SIDE_STACKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TC_SIDE_STACKS 1
#endif
#endif
#ifdef TC_SIDE_STACKS
extern "C" int __asan_option_detect_stack_use_after_return;
#endif

namespace
{
// Plays the key script file `path` for `reads` key reads; true when it
// opened and every read gave `key` (then ESC once its `keys` are out).
bool playfor(const std::string& path, long reads, long keys, int key)
{
    pf_headless_Open();
    std::string error;
    if (!pf_PlayKeyScriptFile(path, error))
    {
        return false;
    }
    pf_headless_StreamKeys(pf_NextScriptKey);
    bool right = true;
    for (long i = 0; i < reads; i++)
    {
        right = pf_ReadKey() == (i < keys ? key : 27) && right;
    }
    return right;
}

long peakkib()
{
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// How far (KiB) the peak resident memory of one process rises while it
// plays `big`, above the peak it reached playing `small` just before: both
// in one child of their own, so that nothing else of the tests moves its
// memory. The child asks for no transparent huge pages, so that no part of
// its memory can grow by 2 MiB at once behind its back (the kernel's
// background merging of pages does that, more so under a sanitizer's large
// mappings), and under AddressSanitizer for no side stacks, so that only
// what the program holds is measured. -1: no figure; -2: a script did not
// play as it should.
long peakrise(const std::string& small, long smallkeys, const std::string& big, long bigkeys,
              long reads, int key)
{
    int fds[2];
    if (::pipe(fds) != 0)
    {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
#ifdef TC_SIDE_STACKS
        __asan_option_detect_stack_use_after_return = 0;
#endif
        long result = -2;
        // The short script first, twice: the second run plays on memory
        // the first has already touched, and sets the peak to beat.
        if (playfor(small, reads, smallkeys, key) && playfor(small, reads, smallkeys, key))
        {
            const long before = peakkib();
            if (playfor(big, reads, bigkeys, key))
            {
                result = peakkib() - before;
            }
        }
        ssize_t n = ::write(fds[1], &result, sizeof result);
        ::_exit(n == sizeof result ? 0 : 1);
    }
    ::close(fds[1]);
    long result = -1;
    if (pid < 0 || ::read(fds[0], &result, sizeof result) != sizeof result)
    {
        result = -1;
    }
    ::close(fds[0]);
    if (pid > 0)
    {
        ::waitpid(pid, nullptr, 0);
    }
    return result;
}
} // namespace

TEST(KeyScript, AThousandMillionKeysPlayInTheMemoryOfTen)
{
    // 10^9 keys as 10^4 repeats of 10^5, against 10 keys written out; each
    // plays its first 10^6 key reads, in the same process.
    std::string huge;
    for (int i = 0; i < 10000; i++)
    {
        huge += "{x*100000}\n";
    }
    const std::string bigpath = scratchfile("huge.keys", huge);
    const std::string smallpath = scratchfile("small.keys", "xxxxxxxxxx");
    const long rise = peakrise(smallpath, 10, bigpath, 1000000000, 1000000, 'x');
    std::filesystem::remove(bigpath);
    std::filesystem::remove(smallpath);
    ASSERT_NE(rise, -1) << "no figure from the child";
    ASSERT_NE(rise, -2) << "a script did not play its keys";
    // The 10^6 codes played, held as ints, would be 3906 KiB, and one repeat
    // of 10^5 alone 391 KiB. The rise allowed is what a memory allocator may
    // map at once for a new block (the file the long script is read from).
    // AddressSanitizer's allocator keeps freed blocks in quarantine instead of
    // handing them out again, and shadows every new page, so there the same
    // file lands on fresh memory: it rises by 256 KiB or a little more.
#ifdef TC_SIDE_STACKS
    const long allowed = 384;
#else
    const long allowed = 256;
#endif
    EXPECT_LT(rise, allowed) << "the long script raised the peak by " << rise << " KiB";
}

// --- palette

TEST(Palette, SixBitComponentsWidenExactly)
{
    for (int c = 0; c < 64; c++)
    {
        int w = pf_Widen6(static_cast<std::uint8_t>(c));
        EXPECT_EQ(w, (c << 2) | (c >> 4)) << c;
        EXPECT_LE(std::abs(w * 63 - c * 255), 63) << c; // within one step of c*255/63
    }
    EXPECT_EQ(pf_Widen6(63), 255);
    EXPECT_EQ(pf_Widen6(0), 0);
}

TEST(Palette, ModeSetLoadsTheVgaDefault)
{
    pf_headless_Open();
    pf_SetMode(PF_MODE_13H);
    const std::uint8_t* d = pf_GetDac();
    auto rgb = [&](int i) { return std::vector<int>{d[i * 3], d[i * 3 + 1], d[i * 3 + 2]}; };
    EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(1), (std::vector<int>{0, 0, 42}));
    EXPECT_EQ(rgb(6), (std::vector<int>{42, 21, 0}));
    EXPECT_EQ(rgb(15), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(rgb(16), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(31), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(rgb(32), (std::vector<int>{0, 0, 63}));
    EXPECT_EQ(rgb(40), (std::vector<int>{63, 0, 0}));
    EXPECT_EQ(rgb(44), (std::vector<int>{63, 63, 0}));
    EXPECT_EQ(rgb(48), (std::vector<int>{0, 63, 0}));
    EXPECT_EQ(rgb(104), (std::vector<int>{0, 0, 28}));
    EXPECT_EQ(rgb(247), (std::vector<int>{11, 12, 16}));
    EXPECT_EQ(rgb(248), (std::vector<int>{0, 0, 0}));
    pf_SetDacEntry(7, 255, 64, 63);
    EXPECT_EQ(rgb(7), (std::vector<int>{63, 0, 63}));
    pf_SetMode(PF_MODE_TEXT);
    EXPECT_EQ(pf_GetMode(), PF_MODE_TEXT);
}

// --- headless backend

TEST(Headless, ReadsQueueThenEscForever)
{
    pf_headless_Open();
    pf_headless_QueueKeys({'a', 0, 72});
    EXPECT_EQ(pf_ReadKey(), 'a');
    EXPECT_EQ(pf_ReadKey(), 0);
    EXPECT_EQ(pf_ReadKey(), 72);
    for (int i = 0; i < 5; i++)
    {
        EXPECT_EQ(pf_ReadKey(), 27);
    }
    EXPECT_EQ(pf_headless_Reads(), 8);
}

TEST(Headless, FramesAreTakenAtKeyReadsInGraphicsMode)
{
    pf_headless_Open();
    pf_headless_KeepFrames(true);
    pf_headless_QueueKeys({'x', 0, 75, 'y', 0, 72, 0, 0, 'z'});
    pf_ReadKey(); // text mode: no frame
    pf_SetMode(PF_MODE_13H);
    pf_vram[5] = 9;
    pf_ReadKey(); // 0: a frame
    pf_ReadKey(); // 75 completes the extended key, nothing new shown: no frame
    pf_vram[5] = 10;
    pf_ReadKey(); // 'y': a frame
    pf_ReadKey(); // 0: a frame
    pf_vram[5] = 11;
    pf_Present(); // a view that redraws on the 0 alone
    pf_ReadKey(); // 72: the picture changed since the 0, so a frame
    pf_ReadKey(); // 0: a frame
    pf_ReadKey(); // 0 as the scan code: no frame
    pf_ReadKey(); // 'z' starts a new key: a frame
    const auto& f = pf_headless_Frames();
    ASSERT_EQ(f.size(), 6u);
    const int want[] = {9, 10, 10, 11, 11, 11};
    for (std::size_t i = 0; i < f.size(); i++)
    {
        EXPECT_EQ(f[i].pixels[5], want[i]) << i;
    }
    EXPECT_EQ(f[1].dac[45], 63);
    // A blanked screen is black: indices 0 through an all-black DAC.
    pf_SetBlank(true);
    pf_ReadKey();
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[6].pixels[5], 0);
    EXPECT_EQ(std::count(f[6].dac.begin(), f[6].dac.end(), 0), 768);
    pf_SetBlank(false);
    pf_SetMode(PF_MODE_TEXT);
}

namespace
{
// A backend that counts its presents and hands over the keystrokes it is given.
std::vector<int> fakekeys;
int fakeshows = 0, fakereads = 0;
const pf_Backend fake = {nullptr, [] { fakeshows++; },
                         []
                         {
                             fakereads++;
                             int k = fakekeys.empty() ? PF_KEY_ESC : fakekeys.front();
                             if (!fakekeys.empty())
                             {
                                 fakekeys.erase(fakekeys.begin());
                             }
                             return k;
                         },
                         nullptr};
} // namespace

TEST(Present, OnlyWhenWhatTheDisplayShowsHasChanged)
{
    pf_SetBackend(&fake);
    pf_SetMode(PF_MODE_13H);
    fakeshows = 0;
    const long start = pf_Presents();
    struct Step
    {
        const char* what;
        void (*act)();
        int presents; // shows after the step
    } steps[] = {
        {"first present after a mode set", [] { pf_Present(); }, 1},
        {"nothing changed", [] { pf_Present(); }, 1},
        {"a key read with nothing new", [] { pf_ReadKey(); }, 1},
        {"display memory written", [] { pf_vram[100] = 7; }, 1},
        {"... shown at the next present", [] { pf_Present(); }, 2},
        {"written back to what is shown",
         []
         {
             pf_vram[100] = 8, pf_vram[100] = 7;
             pf_Present();
         },
         2},
        {"a DAC entry set to what it holds",
         []
         {
             pf_SetDacEntry(7, 42, 42, 42);
             pf_Present();
         },
         2},
        {"a DAC entry changed, shown by a key read",
         []
         {
             pf_SetDacEntry(7, 1, 2, 3);
             pf_ReadKey();
         },
         3},
        {"blanked",
         []
         {
             pf_SetBlank(true);
             pf_Present();
         },
         4},
        {"memory written while blanked shows nothing new",
         []
         {
             pf_vram[0] = 1;
             pf_Present();
         },
         4},
        {"unblanked",
         []
         {
             pf_SetBlank(false);
             pf_Present();
         },
         5},
        {"the backend lost the picture",
         []
         {
             pf_MarkChanged();
             pf_Present();
         },
         6},
        {"text mode presents nothing",
         []
         {
             pf_SetMode(PF_MODE_TEXT);
             pf_vram[0] = 2;
             pf_Present();
         },
         6},
        {"mode 13h again",
         []
         {
             pf_SetMode(PF_MODE_13H);
             pf_Present();
         },
         7},
    };
    for (const Step& st : steps)
    {
        st.act();
        EXPECT_EQ(fakeshows, st.presents) << st.what;
        EXPECT_EQ(pf_Presents() - start, st.presents) << st.what;
    }
    pf_SetMode(PF_MODE_TEXT);
    pf_SetBackend(nullptr);
}

TEST(Present, PictureIsTheDisplayThroughTheDac)
{
    pf_headless_Open();
    pf_SetMode(PF_MODE_13H);
    pf_SetDacEntry(9, 63, 32, 1);
    pf_Picture p = pf_GetPicture();
    EXPECT_EQ(p.pixels, pf_vram);
    EXPECT_EQ(p.rgb[9], 0xFF8204u);
    std::uint32_t rgb[256];
    pf_DacToRgb(pf_GetDac(), rgb);
    EXPECT_TRUE(std::equal(rgb, rgb + 256, p.rgb));
    pf_SetBlank(true);
    p = pf_GetPicture();
    EXPECT_EQ(std::count(p.pixels, p.pixels + PF_SCREENSIZE, 0), PF_SCREENSIZE);
    EXPECT_EQ(std::count(p.rgb, p.rgb + 256, 0u), 256);
    pf_SetBlank(false);
    pf_SetMode(PF_MODE_TEXT);
}

TEST(Present, ExtendedKeystrokeReadsAsZeroThenScanCode)
{
    pf_SetBackend(&fake);
    fakekeys = {'a', PF_EXTENDED + PF_SC_LEFT, PF_EXTENDED + 0, 0, 'b'};
    fakereads = 0;
    const int want[] = {'a', 0, PF_SC_LEFT, 0, 0, 0, 'b', PF_KEY_ESC};
    const bool due[] = {false, true, false, true, false, true, false, false};
    for (int i = 0; i < 8; i++)
    {
        EXPECT_EQ(pf_ReadKey(), want[i]) << i;
        EXPECT_EQ(pf_ScanCodeDue(), due[i]) << i;
    }
    // The backend is asked once per keystroke (five, then the ESC), not per code.
    EXPECT_EQ(fakereads, 6);
    pf_SetBackend(nullptr);
}

TEST(Headless, FramesWrittenAsIndexedPngReadBackExactly)
{
    namespace fs = std::filesystem;
    const tc_Scratch scratch("tilecast_frames_test");
    const fs::path dir = scratch / "frames";
    pf_headless_Open();
    std::string error;
    ASSERT_TRUE(pf_headless_SetFrameDir(dir.string(), error)) << error;
    pf_SetMode(PF_MODE_13H);
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        pf_vram[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    }
    pf_SetDacEntry(200, 1, 2, 3);
    pf_ReadKey();
    pf_ReadKey();
    std::vector<std::uint8_t> pixels, pal;
    int w = 0, h = 0;
    ASSERT_TRUE(tc_ReadPng8((dir / "frame-00000.png").string(), pixels, w, h, pal, error)) << error;
    ASSERT_TRUE(fs::exists(dir / "frame-00001.png"));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    ASSERT_EQ(pal.size(), 768u);
    for (int i = 0; i < PF_SCREENSIZE; i++)
    {
        ASSERT_EQ(pixels[i], pf_vram[i]) << i;
    }
    for (int i = 0; i < 768; i++)
    {
        ASSERT_EQ(pal[i], pf_Widen6(pf_GetDac()[i])) << i;
    }
    EXPECT_EQ(pal[600], pf_Widen6(1));
    pf_SetMode(PF_MODE_TEXT);
}

// --- PNG writer

TEST(Png, ExclusiveWriteNeverOverwrites)
{
    const tc_Scratch scratch("tilecast_excl");
    const std::filesystem::path p = scratch / "excl.png";
    std::uint8_t px[4] = {1, 2, 3, 4};
    std::uint8_t dac[768] = {};
    std::string error;
    EXPECT_TRUE(pf_WritePng8(p.string(), px, 2, 2, dac, true, error));
    EXPECT_FALSE(pf_WritePng8(p.string(), px, 2, 2, dac, true, error));
    EXPECT_FALSE(error.empty());
}

// --- command line

TEST(Args, OptionsAndUsageErrors)
{
    auto parse = [](std::vector<const char*> a, pf_Options& o)
    {
        a.insert(a.begin(), "tilecast");
        return pf_ParseArgs(static_cast<int>(a.size()), const_cast<char**>(a.data()), o);
    };
    pf_Options o;
    EXPECT_EQ(parse({"--headless", "--keys", "{esc}", "--frames", "f", "--task=4", "--data", "d",
                     "--scale", "3", "--fullscreen"},
                    o),
              -1);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.keys, "{esc}");
    EXPECT_TRUE(o.haskeys);
    EXPECT_EQ(o.frames, "f");
    EXPECT_EQ(o.task, 4);
    EXPECT_EQ(o.data, "d");
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    const std::vector<std::vector<const char*>> bad = {
        {"--nosuch"},      {"--keys"},       {"--task", "x"}, {"--scale", "0"},
        {"--scale", "17"}, {"--headless=1"}, {"stray"}};
    for (const auto& b : bad)
    {
        pf_Options o2;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(b, o2), 2) << b[0];
        EXPECT_NE(testing::internal::GetCapturedStderr().find("tilecast: "), std::string::npos);
    }
    std::string help = pf_HelpText();
    for (const char* opt : {"--help", "--version", "--headless", "--keys", "--keys-file",
                            "--frames", "--data", "--task", "--fullscreen", "--scale", "{up*10}"})
    {
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    }
}
