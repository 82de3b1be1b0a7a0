// The palette is found as k-means finds its centres, with the shading built
// in. Each round every sample goes to the entry nearest it at full light (the
// entry the converter will give it), and then every entry moves to the mean
// of all that the shading makes it stand for: its own samples at full light,
// and at level L the samples L shades up its ramp, darkened to that level.
// So a ramp holds one hue from dark to bright, and its lower shades are what
// its brighter ones look like further away. The rounds start from the
// default palette's ramps; an entry nothing lands on is moved to the colour
// shown worst, and the best palette of all rounds is kept.

#include "tools/worldkit/autopal.h"

#include "app/gl_var.h"
#include "platform/pf_pc.h"
#include "render/re_light.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace autopal
{
namespace
{
using Lab = std::array<double, 3>;
constexpr int LEVELS = 16;
constexpr int ROUNDS = 80;
// The rounds end early once this many in a row have made the palette better
// by less than SETTLED of its distance.
constexpr int CALM_ROUNDS = 15;
constexpr double SETTLED = 0.002;
// Full light weighs as much as the fifteen darker levels together: most of a
// frame is near walls, drawn at the first few levels.
constexpr double FULL_WEIGHT = 15.0;
// Samples closer than this (CIELAB units) are counted as one.
constexpr double BIN = 0.5;
// The key colour is white, above every other shade of ramp 0.
constexpr double KEY_LIGHTNESS = 100.0;
constexpr double RAMP0_TOP = 97.0;

double dist(const Lab& a, const Lab& b)
{
    const double dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
    return std::sqrt(dl * dl + da * da + db * db);
}

double levelWeight(int level)
{
    return level == 0 ? FULL_WEIGHT : 1.0;
}

// CIELAB (D65) to linear sRGB, unclamped.
std::array<double, 3> labToLinear(const Lab& c)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double fy = (c[0] + 16.0) / 116.0, fx = fy + c[1] / 500.0, fz = fy - c[2] / 200.0;
    auto inv = [&](double f) { return f * f * f > e ? f * f * f : (116.0 * f - 16.0) / k; };
    const double x = inv(fx) * 0.95047, y = c[0] > k * e ? fy * fy * fy : c[0] / k,
                 z = inv(fz) * 1.08883;
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

// A 6-bit component as the palette stores it (widened to 8 bits), so that
// the loader's divide by 4 gives it back.
std::uint8_t stored(int v6)
{
    return static_cast<std::uint8_t>((v6 << 2) | (v6 >> 4));
}

int sixBit(double linear)
{
    return static_cast<int>(std::lround(texconv::ToGamma(linear) * 63.0));
}

// The colour c shows at light level L, as the program's shading table has it.
int shaded(int c, int level)
{
    return ColorShade[level * 256 + c];
}

// The entries as the palette can hold them: 6 bits a component, colour 0
// black, colour 15 white, and each ramp strictly brighter shade by shade
// (a shade that rounds to no brighter than the one below is lifted a step).
mkdata::Palette realise(const std::array<Lab, 256>& entries)
{
    std::array<std::array<int, 3>, 256> v{};
    for (std::size_t i = 0; i < 256; i++)
    {
        const auto lin = labToLinear(entries[i]);
        for (std::size_t k = 0; k < 3; k++)
        {
            v[i][k] = sixBit(std::clamp(lin[k], 0.0, 1.0));
        }
    }
    v[0] = {0, 0, 0};
    v[TEXTURE_KEY] = {63, 63, 63};
    auto lightness = [&](const std::array<int, 3>& c)
    {
        double lin[3];
        for (std::size_t k = 0; k < 3; k++)
        {
            lin[k] = texconv::FromGamma(pf_Widen6(static_cast<std::uint8_t>(c[k])) / 255.0);
        }
        return texconv::LinearToLab(lin[0], lin[1], lin[2])[0];
    };
    for (std::size_t r = 0; r < 16; r++)
    {
        // Downwards first, so that a shade at the top of the range makes
        // room below it; then upwards.
        for (int s = 14; s >= 0; s--)
        {
            auto& c = v[r * 16 + static_cast<std::size_t>(s)];
            const double above = lightness(v[r * 16 + static_cast<std::size_t>(s) + 1]);
            while (lightness(c) >= above && (c[0] > 0 || c[1] > 0 || c[2] > 0))
            {
                for (int& x : c)
                {
                    x = std::max(0, x - 1);
                }
            }
        }
        for (std::size_t s = 1; s < 16; s++)
        {
            auto& c = v[r * 16 + s];
            const double below = lightness(v[r * 16 + s - 1]);
            while (lightness(c) <= below && (c[0] < 63 || c[1] < 63 || c[2] < 63))
            {
                for (int& x : c)
                {
                    x = std::min(63, x + 1);
                }
            }
        }
    }
    mkdata::Palette p{};
    for (std::size_t i = 0; i < 256; i++)
    {
        for (std::size_t k = 0; k < 3; k++)
        {
            p[3 * i + k] = stored(v[i][k]);
        }
    }
    return p;
}

Lab darkened(const Lab& c, int level)
{
    const double f = Darkening(level);
    return {c[0] * f, c[1] * f, c[2] * f};
}

// The samples with those closer than BIN merged.
std::vector<Sample> merged(const std::vector<Sample>& samples)
{
    std::map<std::tuple<long, long, long>, Sample> bins;
    for (const Sample& s : samples)
    {
        auto key = std::make_tuple(std::lround(s.lab[0] / BIN), std::lround(s.lab[1] / BIN),
                                   std::lround(s.lab[2] / BIN));
        Sample& b = bins[key];
        for (std::size_t k = 0; k < 3; k++)
        {
            b.lab[k] += s.lab[k] * s.weight;
        }
        b.weight += s.weight;
    }
    std::vector<Sample> out;
    for (auto& [key, b] : bins)
    {
        for (double& v : b.lab)
        {
            v /= b.weight;
        }
        out.push_back(b);
    }
    return out;
}

// Whether entry i is one the rounds may move: not black, not the key.
bool movable(std::size_t i)
{
    return i != 0 && i != TEXTURE_KEY;
}
} // namespace

double Darkening(int level)
{
    return (15.0 - level) / 15.0;
}

void AddPixels(const texconv::Pixels& px, bool keyFromAlpha, std::vector<Sample>& out)
{
    for (const texconv::Linear& p : px)
    {
        if (keyFromAlpha && p.a < 0.5)
        {
            continue;
        }
        out.push_back({texconv::LinearToLab(p.r, p.g, p.b), 1.0});
    }
}

void AddTexture(const mkdata::Texture& texture, const texconv::Palette& pal,
                std::vector<Sample>& out)
{
    for (std::uint8_t c : texture)
    {
        if (c != TEXTURE_KEY)
        {
            out.push_back({pal.lab[c], 1.0});
        }
    }
}

mkdata::Palette Build(const std::vector<Sample>& input, Fit& fit)
{
    if (!ColorShade)
    {
        r_InitLightning();
    }
    const std::vector<Sample> samples = merged(input);
    double total = 0;
    for (const Sample& s : samples)
    {
        total += s.weight;
    }
    if (total <= 0)
    {
        // Nothing to make a palette for: the default one, shown perfectly.
        fit = {0, 0};
        return mkdata::MakePalette();
    }
    double levels = 0;
    for (int L = 0; L < LEVELS; L++)
    {
        levels += levelWeight(L);
    }

    std::array<Lab, 256> entries;
    const texconv::Palette start = texconv::DefaultPalette();
    std::copy(start.lab.begin(), start.lab.end(), entries.begin());

    mkdata::Palette best = start.block;
    fit = {1e300, 1e300};
    std::vector<int> at(samples.size());
    int calm = 0;
    for (int round = 0; round < ROUNDS; round++)
    {
        const mkdata::Palette block = realise(entries);
        const texconv::Palette pal = texconv::PaletteOf(block);
        std::array<Lab, 256> sum{};
        std::array<double, 256> weight{};
        double full = 0, shadedErr = 0;
        std::vector<std::pair<double, std::size_t>> worst; // full-light error, sample
        for (std::size_t k = 0; k < samples.size(); k++)
        {
            const Sample& s = samples[k];
            at[k] = texconv::Nearest(pal, s.lab);
            const double d0 = dist(pal.lab[static_cast<std::size_t>(at[k])], s.lab);
            full += s.weight * d0;
            worst.push_back({s.weight * d0, k});
            for (int L = 0; L < LEVELS; L++)
            {
                const auto c = static_cast<std::size_t>(shaded(at[k], L));
                const Lab target = darkened(s.lab, L);
                const double w = s.weight * levelWeight(L);
                shadedErr += w * dist(pal.lab[c], target);
                for (std::size_t q = 0; q < 3; q++)
                {
                    sum[c][q] += w * target[q];
                }
                weight[c] += w;
            }
        }
        full /= total;
        shadedErr /= total * levels;
        if (shadedErr < fit.shaded)
        {
            if (shadedErr > fit.shaded * (1 - SETTLED))
            {
                calm++;
            }
            else
            {
                calm = 0;
            }
            fit = {full, shadedErr};
            best = block;
        }
        else if (++calm >= CALM_ROUNDS)
        {
            break;
        }
        // Each entry to the mean of what it stands for; the entries that
        // stand for nothing take the colours shown worst, one each, so that
        // no entry is wasted.
        std::sort(worst.begin(), worst.end(), std::greater<>());
        std::size_t next = 0;
        for (std::size_t i = 0; i < 256; i++)
        {
            if (!movable(i))
            {
                continue;
            }
            if (weight[i] > 0)
            {
                for (std::size_t q = 0; q < 3; q++)
                {
                    entries[i][q] = sum[i][q] / weight[i];
                }
            }
            else if (next < worst.size() && worst[next].first > 0)
            {
                entries[i] = samples[worst[next++].second].lab;
            }
        }
        // Each ramp in order of lightness, dark to bright; ramp 0 between
        // its black and the key colour.
        for (std::size_t r = 0; r < 16; r++)
        {
            auto first = entries.begin() + static_cast<long>(r * 16 + (r == 0 ? 1 : 0));
            auto last = entries.begin() + static_cast<long>(r * 16 + (r == 0 ? 15 : 16));
            std::sort(first, last, [](const Lab& a, const Lab& b) { return a[0] < b[0]; });
        }
        for (std::size_t s = 1; s < 15; s++)
        {
            entries[s][0] = std::min(entries[s][0], RAMP0_TOP);
        }
        entries[TEXTURE_KEY] = {KEY_LIGHTNESS, 0, 0};
    }
    return best;
}
} // namespace autopal
