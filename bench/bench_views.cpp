// Frame costs of every view on the default data set, and the yardstick: a
// plain loop doing the least a fully textured, shaded frame must do (one
// float-stepped texel and one shading lookup per pixel). Each view also
// reports its time as a ratio to the yardstick measured in the same run.

#include "bench_frames.h"

#include "host/pf_gif.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The yardstick fills these three buffers by itself, with no part of the world involved: a 64x64
// texture, 16 shading rows of 256 entries and a 320x200 picture. Each view is timed by the
// frames() template, whose ratio() divides the time per frame by yardseconds, so main must measure
// the yardstick before any benchmark runs.
std::uint8_t yardtexture[4096];
std::uint8_t yardshade[16 * 256];
std::uint8_t yardframe[64000];

void yardstickframe(float step)
{
    // u and v run on from row to row and are not reset. At a step of 0.37, u ends near 23680, well
    // within int, and the & 63 wraps it into the texture.
    float u = 0.0f, v = 0.0f;
    for (int y = 0; y < 200; y++)
    {
        // Rows cycle through the 16 shades: y = 17 takes row 1, which starts at entry 256.
        const std::uint8_t* shade = yardshade + (y & 15) * 256;
        for (int x = 0; x < 320; x++)
        {
            int tx = static_cast<int>(u) & 63;
            int ty = static_cast<int>(v) & 63;
            yardframe[y * 320 + x] = shade[yardtexture[ty * 64 + tx]];
            u += step;
            v += step * 0.5f;
        }
    }
}

// Seconds per yardstick frame, measured once before the benchmarks run.
double yardseconds = 0.0;

void measureyardstick()
{
    for (int i = 0; i < 4096; i++)
    {
        // 37 is odd, so any 256 texels in a row hold each byte value once.
        yardtexture[i] = static_cast<std::uint8_t>(i * 37);
    }
    for (int i = 0; i < 16 * 256; i++)
    {
        // Keeps the low byte, so every shading row maps a colour to itself; the lookup still costs
        // its memory read.
        yardshade[i] = static_cast<std::uint8_t>(i);
    }
    const int frames = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++)
    {
        // Eight steps from 0.37 to 0.44 take turns, 250 frames each, so the average does not rest
        // on one texture stride.
        yardstickframe(0.37f + static_cast<float>(i & 7) * 0.01f);
        benchmark::DoNotOptimize(yardframe);
    }
    auto t1 = std::chrono::steady_clock::now();
    yardseconds = std::chrono::duration<double>(t1 - t0).count() / frames;
}

void ratio(benchmark::State& state, double seconds, long frames)
{
    // Without this test an empty run or an unmeasured yardstick would divide by zero; the counter
    // is then left out. Example: 2 s for 1000 frames against a yardstick of 0.0005 s gives 4.
    if (frames > 0 && yardseconds > 0.0)
    {
        state.counters["x_yardstick"] = seconds / static_cast<double>(frames) / yardseconds;
    }
    state.SetItemsProcessed(frames);
}

// Runs `frame(i)` once per iteration and reports frames per second and the ratio.
template <typename F> void frames(benchmark::State& state, F frame)
{
    long n = 0;
    // The ratio needs elapsed seconds inside this function, so the loop is timed here as well as
    // by the library. Whatever a benchmark sets up before calling frames() stays out of both.
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        frame(n++);
        benchmark::DoNotOptimize(Address[0]);
    }
    auto t1 = std::chrono::steady_clock::now();
    ratio(state, std::chrono::duration<double>(t1 - t0).count(), n);
}

using namespace tcb;

// Its ratio should come out near 1; a value far from that means the machine's speed changed after
// yardseconds was taken, which skews the other ratios too.
void BM_Yardstick(benchmark::State& state)
{
    long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        yardstickframe(0.37f + static_cast<float>(n++ & 7) * 0.01f);
        benchmark::DoNotOptimize(yardframe);
    }
    auto t1 = std::chrono::steady_clock::now();
    ratio(state, std::chrono::duration<double>(t1 - t0).count(), n);
}
BENCHMARK(BM_Yardstick);

void BM_FirstPersonStart(benchmark::State& state)
{
    // These switches are globals shared by the benchmarks, so each one sets those it depends on
    // rather than rely on the order or filter of the run.
    adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
    frames(state, [](long) { firstperson(START_ANGLE); });
}
BENCHMARK(BM_FirstPersonStart);

void BM_FirstPersonTurn(benchmark::State& state)
{
    adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
    frames(state, [](long i) { firstperson(turn(i)); });
}
BENCHMARK(BM_FirstPersonTurn);

void BM_FirstPersonTurnPasses(benchmark::State& state)
{
    adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
    frames(state, [](long i) { firstpersonpasses(turn(i)); });
}
BENCHMARK(BM_FirstPersonTurnPasses);

void BM_FirstPersonTurnNoFloor(benchmark::State& state)
{
    adj_drawceilfloor = 0;
    adj_drawwall = adj_drawsprite = 1;
    frames(state, [](long i) { firstperson(turn(i)); });
    // Put back for benchmarks that do not set the floor switch themselves.
    adj_drawceilfloor = 1;
}
BENCHMARK(BM_FirstPersonTurnNoFloor);

void BM_FloorCeiling(benchmark::State& state)
{
    frames(state, [](long i) { re_txmap_floortest(START_X, START_Y, turn(i)); });
}
BENCHMARK(BM_FloorCeiling);

void BM_Caster(benchmark::State& state)
{
    frames(state, [](long i) { r_rcast_maptype1(START_X, START_Y, turn(i)); });
}
BENCHMARK(BM_Caster);

void BM_Composition(benchmark::State& state)
{
    // No floor pass runs here, so walls and sprites go over what the buffer already holds.
    adj_drawwall = adj_drawsprite = 1;
    frames(state, [](long i) { r_rcast(START_X, START_Y, turn(i)); });
}
BENCHMARK(BM_Composition);

void BM_MapStart(benchmark::State& state)
{
    mapwindow(0);
    frames(state, [](long) { mapframe(); });
}
BENCHMARK(BM_MapStart);

void BM_MapZoomIn3(benchmark::State& state)
{
    mapwindow(3);
    frames(state, [](long) { mapframe(); });
}
BENCHMARK(BM_MapZoomIn3);

void BM_MapZoomOut10(benchmark::State& state)
{
    mapwindow(-10);
    frames(state, [](long) { mapframe(); });
}
BENCHMARK(BM_MapZoomOut10);

void BM_SectorDefault(benchmark::State& state)
{
    // Loading also records the start heading that sectorframe() turns from, so it has to come
    // first.
    if (!loadsector(std::string(TC_DATA_DIR) + "/QUARVEL.MAP"))
    {
        state.SkipWithError("cannot load the default sector map");
        return;
    }
    frames(state, [](long i) { sectorframe(i); });
}
BENCHMARK(BM_SectorDefault);

void BM_SectorKensig(benchmark::State& state)
{
    if (!loadsector(tc_Fixture("kensig.map").string()))
    {
        state.SkipWithError("cannot load kensig.map");
        return;
    }
    // Frame 0 every time: the start heading, with no turn.
    frames(state, [](long) { sectorframe(0); });
}
BENCHMARK(BM_SectorKensig);

// The GIF writer alone (pf_gif_Frame, into /dev/null) over the pictures of
// the first-person turn, drawn beforehand: what --gif adds a frame, less the
// writing.
void BM_GifTurn(benchmark::State& state)
{
    adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
    static std::vector<std::uint8_t> pictures;
    // The library may call this function several times with different iteration counts; the static
    // pictures are drawn only once.
    if (pictures.empty())
    {
        for (long i = 0; i < 360; i++)
        {
            firstperson(turn(i));
            // Copied out because the next frame is drawn into the same buffer.
            pictures.insert(pictures.end(), Address, Address + PF_SCREENSIZE);
        }
    }
    std::string error;
    if (!pf_gif_Open("/dev/null", 100, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    long n = 0;
    for (auto _ : state)
    {
        // Wraps after a full turn: n = 361 writes picture 1. This loop bypasses frames(), so no
        // yardstick ratio is reported.
        pf_gif_Frame(&pictures[static_cast<std::size_t>(n++ % 360) * PF_SCREENSIZE], pf_GetDac());
    }
    pf_gif_Close();
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_GifTurn);

#ifdef TC_HAVE_WINDOW
void BM_Convert(benchmark::State& state)
{
    adj_drawceilfloor = adj_drawwall = adj_drawsprite = 1;
    // One picture is drawn up front; the loop then converts that same picture each time.
    firstperson(START_ANGLE);
    frames(state,
           [](long)
           {
               convertframe();
               benchmark::DoNotOptimize(argb[0]);
           });
}
BENCHMARK(BM_Convert);
#endif
} // namespace

int main(int argc, char** argv)
{
    if (!setup())
    {
        return 1;
    }
    // Must follow setup() and precede the runs: while yardseconds is 0, ratio() reports no ratio.
    measureyardstick();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
