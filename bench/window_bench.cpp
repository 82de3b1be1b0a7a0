// The window's cost per key: the program's own first-person view in a real
// window (run it under a virtual X server, see bench/window_bench.sh), arrow
// keys sent through the XTEST extension at a steady pace, and for every key
// the process's CPU time and the time from sending the key to the end of the
// present that shows its picture. Prints the medians as one line.
//   window_bench [--size WxH] [--keys N] [--interval MS] [--label NAME]
// The window backend's presentation path is chosen as the program chooses it
// (TILECAST_PRESENT overrides it, see the README).

#include "tc_world.h"

#include "app/mi_iface.h"
#include "platform/pf_pc.h"
#include "platform/pf_sdl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
// Xlib and XTEST through dlopen: only their run-time libraries are needed.
// The types are those of Xlib: a Window is an XID, a KeyCode one byte.
using XDisplay = void;
using XWindow = unsigned long;
struct XApi
{
    XDisplay* (*OpenDisplay)(const char*);
    int (*CloseDisplay)(XDisplay*);
    unsigned char (*KeysymToKeycode)(XDisplay*, unsigned long);
    int (*Flush)(XDisplay*);
    int (*Sync)(XDisplay*, int);
    XWindow (*DefaultRootWindow)(XDisplay*);
    int (*QueryTree)(XDisplay*, XWindow, XWindow*, XWindow*, XWindow**, unsigned*);
    int (*FetchName)(XDisplay*, XWindow, char**);
    int (*Free)(void*);
    int (*ResizeWindow)(XDisplay*, XWindow, unsigned, unsigned);
    int (*FakeKeyEvent)(XDisplay*, unsigned, int, unsigned long);
};
XApi x;

template <typename F> bool bind(void* lib, const char* name, F& slot)
{
    void* p = lib ? ::dlsym(lib, name) : nullptr;
    slot = reinterpret_cast<F>(p);
    return p != nullptr;
}

bool loadx()
{
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    return bind(xlib, "XOpenDisplay", x.OpenDisplay) &&
           bind(xlib, "XCloseDisplay", x.CloseDisplay) &&
           bind(xlib, "XKeysymToKeycode", x.KeysymToKeycode) && bind(xlib, "XFlush", x.Flush) &&
           bind(xlib, "XSync", x.Sync) && bind(xlib, "XDefaultRootWindow", x.DefaultRootWindow) &&
           bind(xlib, "XQueryTree", x.QueryTree) && bind(xlib, "XFetchName", x.FetchName) &&
           bind(xlib, "XFree", x.Free) && bind(xlib, "XResizeWindow", x.ResizeWindow) &&
           bind(xtst, "XTestFakeKeyEvent", x.FakeKeyEvent);
}

constexpr unsigned long XK_LEFT = 0xff51, XK_ESCAPE = 0xff1b;
constexpr int MAXKEYS = 10000;

double now(clockid_t clock)
{
    timespec t;
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Filled by the main thread (in the wrapped hooks), read by the key thread.
std::atomic<long> presents{0};
std::atomic<long> keysread{0};
long awaiting = -1; // the key whose picture the next present shows
double sent[MAXKEYS], shownat[MAXKEYS], cpuat[MAXKEYS];
std::atomic<bool> shown[MAXKEYS];

pf_Backend inner, outer;

void show()
{
    inner.show();
    if (awaiting >= 0)
    {
        shownat[awaiting] = now(CLOCK_MONOTONIC);
        cpuat[awaiting] = now(CLOCK_PROCESS_CPUTIME_ID);
        shown[awaiting].store(true, std::memory_order_release);
        awaiting = -1;
    }
    presents++;
}

int readkey()
{
    int k = inner.readkey();
    // A keystroke is complete with its scan code (or with an ordinary code).
    if (k != 0 && keysread < MAXKEYS)
    {
        awaiting = keysread++;
    }
    return k;
}

XWindow findwindow(XDisplay* d, XWindow w)
{
    char* name = nullptr;
    if (x.FetchName(d, w, &name) && name)
    {
        bool ours = std::strcmp(name, "tilecast") == 0;
        x.Free(name);
        if (ours)
        {
            return w;
        }
    }
    XWindow root, parent, *children = nullptr;
    unsigned n = 0;
    XWindow found = 0;
    if (x.QueryTree(d, w, &root, &parent, &children, &n))
    {
        for (unsigned i = 0; i < n && !found; i++)
        {
            found = findwindow(d, children[i]);
        }
        if (children)
        {
            x.Free(children);
        }
    }
    return found;
}

struct Plan
{
    int w = 1280, h = 960, keys = 300, warmup = 20;
    double interval = 60;
    std::string label = "auto";
};

double sendercpu = 0;
long measuredpresents = 0;
std::string failure;

void sender(const Plan& p)
{
    double cpu0 = now(CLOCK_THREAD_CPUTIME_ID);
    XDisplay* d = x.OpenDisplay(nullptr);
    if (!d)
    {
        failure = "cannot open the X display";
        return;
    }
    auto wait = [](auto done, double ms)
    {
        double end = now(CLOCK_MONOTONIC) + ms;
        while (!done() && now(CLOCK_MONOTONIC) < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    unsigned left = x.KeysymToKeycode(d, XK_LEFT);
    unsigned esc = x.KeysymToKeycode(d, XK_ESCAPE);
    XWindow win = 0;
    if (!wait([] { return presents > 0; }, 10000) ||
        !wait([&] { return (win = findwindow(d, x.DefaultRootWindow(d))) != 0; }, 10000))
    {
        failure = "the window did not appear";
    }
    else
    {
        x.ResizeWindow(d, win, static_cast<unsigned>(p.w), static_cast<unsigned>(p.h));
        x.Sync(d, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        int total = p.warmup + p.keys;
        double start = now(CLOCK_MONOTONIC);
        long before = 0;
        for (int i = 0; i < total; i++)
        {
            if (i == p.warmup)
            {
                before = presents;
            }
            sent[i] = now(CLOCK_MONOTONIC);
            x.FakeKeyEvent(d, left, 1, 0);
            x.FakeKeyEvent(d, left, 0, 0);
            x.Flush(d);
            double next = start + (i + 1) * p.interval;
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long>((next - now(CLOCK_MONOTONIC)) * 1e3)));
        }
        if (!wait([&] { return shown[total - 1].load(std::memory_order_acquire); }, 10000))
        {
            failure = "not every key was shown (" + std::to_string(keysread.load()) + " of " +
                      std::to_string(total) + " read)";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        measuredpresents = presents - before;
    }
    sendercpu = now(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    // ESC ends the first-person view and the program; send it until it does.
    for (int i = 0; i < 50; i++)
    {
        x.FakeKeyEvent(d, esc, 1, 0);
        x.FakeKeyEvent(d, esc, 0, 0);
        x.Flush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (presents < 0)
        {
            break;
        }
    }
    x.CloseDisplay(d);
}

double median(std::vector<double> v)
{
    if (v.empty())
    {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    Plan p;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        std::string a = argv[i];
        if (a == "--size")
        {
            std::sscanf(argv[i + 1], "%dx%d", &p.w, &p.h);
        }
        else if (a == "--keys")
        {
            p.keys = std::clamp(std::atoi(argv[i + 1]), 1, MAXKEYS - p.warmup);
        }
        else if (a == "--interval")
        {
            p.interval = std::atof(argv[i + 1]);
        }
        else if (a == "--label")
        {
            p.label = argv[i + 1];
        }
    }
    if (!loadx())
    {
        std::fprintf(stderr, "window_bench: cannot load libX11.so.6 and libXtst.so.6\n");
        return 1;
    }
    if (!tc_LoadWorld(TC_DATA_DIR) || ::chdir(TC_DATA_DIR) != 0)
    {
        std::fprintf(stderr, "window_bench: cannot load the world in %s\n", TC_DATA_DIR);
        return 1;
    }
    std::string error;
    if (!pf_sdl_Open(false, 1, error))
    {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 1;
    }
    inner = outer = *pf_GetBackend();
    outer.show = show;
    outer.readkey = readkey;
    pf_SetBackend(&outer);

    if (p.label == "auto")
    {
        p.label = std::string("auto=") + pf_sdl_PathName(); // the program's own choice
    }
    std::thread keys(sender, std::cref(p));
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout); // the system's own messages
    m_Interface();
    presents = -1;
    keys.join();
    pf_sdl_Close();
    if (!quiet || !failure.empty())
    {
        std::fprintf(stderr, "window_bench: %s\n", failure.c_str());
        return 1;
    }

    std::vector<double> cpu, latency;
    for (int i = p.warmup; i < p.warmup + p.keys; i++)
    {
        cpu.push_back(cpuat[i] - cpuat[i - 1]);
        latency.push_back(shownat[i] - sent[i]);
    }
    double perkey = sendercpu / (p.warmup + p.keys);
    std::fprintf(
        stderr,
        "%-12s %5dx%-5d %5d keys  cpu/key %7.2f ms  latency %7.2f ms  (p90 %7.2f)  "
        "presents/key %.2f\n",
        p.label.c_str(), p.w, p.h, p.keys, median(cpu) - perkey, median(latency),
        [&]
        {
            std::vector<double> v = latency;
            std::sort(v.begin(), v.end());
            return v[v.size() * 9 / 10];
        }(),
        static_cast<double>(measuredpresents) / p.keys);
    return 0;
}
