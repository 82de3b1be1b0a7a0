// Picture to texture. The picture is read by stb_image as 8-bit RGBA, taken
// to linear light (alpha premultiplied) so that the resize and the error
// diffusion mix light, not gamma-coded numbers, and every pixel is matched to
// the palette entry whose displayed colour is nearest in CIELAB.

#include "tools/worldkit/texconv.h"

#include "host/pf_file.h"
#include "platform/pf_pc.h"
#include "tools/worldkit/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace texconv
{
namespace
{
constexpr int SIDE = TEXTURE_SIDE;
// Larger pictures are refused before they are decoded: a texture is 64x64,
// and a bigger source only costs memory.
constexpr int MAX_SIDE = 16384;
constexpr long MAX_PIXELS = 64L * 1024 * 1024;

double tolinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double togamma(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double labf(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

// Linear sRGB to CIELAB, D65 white.
std::array<double, 3> linearToLab(double r, double g, double b)
{
    double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    double fx = labf(x), fy = labf(y), fz = labf(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double dist2(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    double dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
    return dl * dl + da * da + db * db;
}

// The entry nearest `lab`, never the key colour.
int nearest(const Palette& pal, const std::array<double, 3>& lab)
{
    int best = -1;
    double bestd = 0;
    for (int i = 0; i < 256; i++)
    {
        if (i == TEXTURE_KEY)
        {
            continue;
        }
        double d = dist2(pal.lab[static_cast<std::size_t>(i)], lab);
        if (best < 0 || d < bestd)
        {
            best = i;
            bestd = d;
        }
    }
    return best;
}

void fillLab(Palette& p)
{
    for (std::size_t i = 0; i < 256; i++)
    {
        // What the display shows: the loader's 6-bit component, widened.
        for (std::size_t k = 0; k < 3; k++)
        {
            p.lin[i][k] =
                tolinear(pf_Widen6(static_cast<std::uint8_t>(p.block[3 * i + k] / 4)) / 255.0);
        }
        p.lab[i] = linearToLab(p.lin[i][0], p.lin[i][1], p.lin[i][2]);
    }
}

// --- resizing

double lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-12)
    {
        return 1.0;
    }
    if (x >= 3.0)
    {
        return 0.0;
    }
    constexpr double pi = 3.14159265358979323846;
    return 3.0 * std::sin(pi * x) * std::sin(pi * x / 3.0) / (pi * pi * x * x);
}

// One axis of a Lanczos-3 resize from `n` samples to `m`: for each output
// sample, the source samples it draws on and their weights (summing to 1).
// When shrinking, the filter is widened by the factor so that every source
// sample counts; edges repeat the outermost sample.
struct Taps
{
    std::vector<int> first, count;  // per output sample: first source sample, how many
    std::vector<std::size_t> start; // per output sample: where its weights begin
    std::vector<double> weight;
};

Taps taps(int n, int m)
{
    Taps t;
    double scale = static_cast<double>(n) / m;
    double widen = std::max(scale, 1.0);
    double support = 3.0 * widen;
    for (int i = 0; i < m; i++)
    {
        double centre = (i + 0.5) * scale - 0.5;
        int lo = static_cast<int>(std::floor(centre - support)) + 1;
        int hi = static_cast<int>(std::ceil(centre + support)) - 1;
        t.first.push_back(lo);
        t.count.push_back(hi - lo + 1);
        t.start.push_back(t.weight.size());
        double sum = 0;
        for (int j = lo; j <= hi; j++)
        {
            double w = lanczos3((j - centre) / widen);
            t.weight.push_back(w);
            sum += w;
        }
        for (std::size_t k = t.start.back(); k < t.weight.size(); k++)
        {
            t.weight[k] /= sum;
        }
    }
    return t;
}

// Output sample i of an axis of `n` source samples, `at(j)` being source
// sample j.
template <class At> Linear filter(const Taps& t, int i, int n, At at)
{
    auto u = static_cast<std::size_t>(i);
    Linear s{0, 0, 0, 0};
    for (int j = 0; j < t.count[u]; j++)
    {
        const Linear p = at(std::clamp(t.first[u] + j, 0, n - 1));
        double wt = t.weight[t.start[u] + static_cast<std::size_t>(j)];
        s.r += p.r * wt;
        s.g += p.g * wt;
        s.b += p.b * wt;
        s.a += p.a * wt;
    }
    return s;
}

// An 8-bit RGBA pixel in linear light, premultiplied. The transfer curve
// has only 256 inputs, so it is worked out once for all of them.
class ToLinear
{
  public:
    ToLinear()
    {
        for (std::size_t v = 0; v < curve.size(); v++)
        {
            curve[v] = tolinear(static_cast<double>(v) / 255.0);
        }
    }
    Linear operator()(const unsigned char* s) const
    {
        double a = s[3] / 255.0;
        return {curve[s[0]] * a, curve[s[1]] * a, curve[s[2]] * a, a};
    }

  private:
    std::array<double, 256> curve;
};

// The part of a picture a resize reads: w x h pixels from column x0, row y0
// of 8-bit RGBA rows `stride` pixels long.
struct Region
{
    const unsigned char* rgba;
    std::size_t stride;
    int x0, y0, w, h;
};

// The region resized to ow x oh. The pixels are taken to linear light as the
// row pass reads them: a picture held as Linear whole would cost 32 bytes a
// pixel, 2 GB for the largest.
std::vector<Linear> resize(const Region& in, int ow, int oh, const ToLinear& lin)
{
    const int w = in.w, h = in.h;
    Taps tx = taps(w, ow), ty = taps(h, oh);
    // Rows first (w -> ow), then columns (h -> oh).
    std::vector<Linear> mid(static_cast<std::size_t>(ow) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; y++)
    {
        const unsigned char* row = in.rgba + 4 * (static_cast<std::size_t>(in.y0 + y) * in.stride +
                                                  static_cast<std::size_t>(in.x0));
        for (int x = 0; x < ow; x++)
        {
            mid[static_cast<std::size_t>(y * ow + x)] = filter(
                tx, x, w, [&](int sx) { return lin(row + 4 * static_cast<std::size_t>(sx)); });
        }
    }
    std::vector<Linear> out(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh));
    for (int y = 0; y < oh; y++)
    {
        for (int x = 0; x < ow; x++)
        {
            Linear s = filter(ty, y, h,
                              [&](int sy) -> const Linear&
                              { return mid[static_cast<std::size_t>(sy * ow + x)]; });
            // The filter's negative lobes can overshoot; keep to what light can be.
            s.a = std::clamp(s.a, 0.0, 1.0);
            s.r = std::clamp(s.r, 0.0, s.a);
            s.g = std::clamp(s.g, 0.0, s.a);
            s.b = std::clamp(s.b, 0.0, s.a);
            out[static_cast<std::size_t>(y * ow + x)] = s;
        }
    }
    return out;
}

std::string size(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

std::string hex(const std::array<std::uint8_t, 3>& rgb)
{
    char s[8];
    std::snprintf(s, sizeof s, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return s;
}

// The w x h picture brought to SIDE x SIDE as `opt.fit` says; `note` says
// how, for a picture of another size.
std::vector<Linear> fitted(const unsigned char* rgba, int w, int h, const Options& opt,
                           const ToLinear& lin, std::string& note)
{
    const auto stride = static_cast<std::size_t>(w);
    const std::string from = " from " + size(w, h);
    if (w == h || opt.fit == Fit::STRETCH)
    {
        note = (w == h ? "resized" : "stretched") + from + " to 64x64 with a Lanczos-3 filter";
        return resize({rgba, stride, 0, 0, w, h}, SIDE, SIDE, lin);
    }
    const int m = std::min(w, h);
    if (opt.fit == Fit::CROP)
    {
        note = "cropped" + from + " to its centred " + size(m, m) + " square" +
               (m == SIDE ? "" : ", resized to 64x64 with a Lanczos-3 filter");
        return resize({rgba, stride, (w - m) / 2, (h - m) / 2, m, m}, SIDE, SIDE, lin);
    }
    // PAD: the longer side becomes 64, the shorter in proportion, rounded
    // (at least one texel), and the picture sits in the middle.
    const int big = std::max(w, h);
    const int small =
        std::max(1, static_cast<int>((static_cast<long long>(m) * SIDE * 2 + big) / (2LL * big)));
    const int ow = w > h ? SIDE : small, oh = w > h ? small : SIDE;
    Linear border{0, 0, 0, 0};
    if (opt.hasPad || !opt.keyFromAlpha)
    {
        const unsigned char p[4] = {opt.pad[0], opt.pad[1], opt.pad[2], 255};
        border = lin(p);
    }
    note = (big == SIDE
                ? "padded" + from
                : "resized" + from + " to " + size(ow, oh) + " with a Lanczos-3 filter, padded") +
           " to 64x64 " +
           (opt.hasPad || !opt.keyFromAlpha ? "on " + hex(opt.pad) : "with the key colour");
    std::vector<Linear> in = resize({rgba, stride, 0, 0, w, h}, ow, oh, lin);
    std::vector<Linear> out(static_cast<std::size_t>(TEXTURE_BYTES), border);
    const int x0 = (SIDE - ow) / 2, y0 = (SIDE - oh) / 2;
    for (int y = 0; y < oh; y++)
    {
        std::copy_n(in.begin() + y * ow, ow, out.begin() + (y0 + y) * SIDE + x0);
    }
    return out;
}

// The 8x8 Bayer matrix, thresholds 0..63.
constexpr int bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};
// How far the ordered pattern moves a component (gamma-coded, 0..1): about
// the step between neighbouring shades of a ramp.
constexpr double ORDERED_SPREAD = 24.0 / 255.0;
// The share of each texel's error that Floyd-Steinberg passes on. Colours
// the palette cannot reach (a saturated red) leave an error that never pays
// off; passed on whole it piles up into specks of far-off colours.
constexpr double FS_CARRY = 0.75;

void quantise(const std::vector<Linear>& px, const Palette& pal, const Options& opt,
              mkdata::Texture& out)
{
    // Floyd-Steinberg error of this row and the next, with a margin of one
    // texel on each side.
    std::vector<std::array<double, 3>> err0(SIDE + 2), err1(SIDE + 2);
    for (int y = 0; y < SIDE; y++)
    {
        std::fill(err1.begin(), err1.end(), std::array<double, 3>{0, 0, 0});
        bool backwards = opt.dither == Dither::FS && (y & 1);
        for (int i = 0; i < SIDE; i++)
        {
            int x = backwards ? SIDE - 1 - i : i;
            std::size_t at = static_cast<std::size_t>(y * SIDE + x);
            const Linear& p = px[at];
            if (p.a < 0.5 && opt.keyFromAlpha)
            {
                out[at] = TEXTURE_KEY;
                continue;
            }
            // Transparent pixels that are not keyed show what they hold over black.
            double c[3] = {p.r, p.g, p.b};
            if (opt.dither == Dither::FS)
            {
                for (std::size_t k = 0; k < 3; k++)
                {
                    c[k] = std::clamp(c[k] + err0[static_cast<std::size_t>(x + 1)][k], 0.0, 1.0);
                }
            }
            else if (opt.dither == Dither::ORDERED)
            {
                double t = (bayer[y & 7][x & 7] + 0.5) / 64.0 - 0.5;
                for (double& v : c)
                {
                    v = tolinear(std::clamp(togamma(v) + t * ORDERED_SPREAD, 0.0, 1.0));
                }
            }
            int best = nearest(pal, linearToLab(c[0], c[1], c[2]));
            out[at] = static_cast<std::uint8_t>(best);
            if (opt.dither == Dither::FS)
            {
                // 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
                int ahead = backwards ? -1 : 1;
                for (std::size_t k = 0; k < 3; k++)
                {
                    double e = (c[k] - pal.lin[static_cast<std::size_t>(best)][k]) * FS_CARRY;
                    err0[static_cast<std::size_t>(x + 1 + ahead)][k] += e * 7.0 / 16.0;
                    err1[static_cast<std::size_t>(x + 1 - ahead)][k] += e * 3.0 / 16.0;
                    err1[static_cast<std::size_t>(x + 1)][k] += e * 5.0 / 16.0;
                    err1[static_cast<std::size_t>(x + 1 + ahead)][k] += e * 1.0 / 16.0;
                }
            }
        }
        std::swap(err0, err1);
    }
}

// --- reading pictures

// The format `f` says it is by its first bytes; empty when it names none
// (TGA has no mark of its own).
std::string kindOf(std::FILE* f)
{
    unsigned char b[4] = {};
    std::rewind(f);
    std::size_t n = std::fread(b, 1, sizeof b, f);
    if (n >= 4 && std::memcmp(b, "\x89PNG", 4) == 0)
    {
        return "PNG";
    }
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
    {
        return "JPEG";
    }
    if (n >= 4 && std::memcmp(b, "GIF8", 4) == 0)
    {
        return "GIF";
    }
    if (n >= 2 && b[0] == 'B' && b[1] == 'M')
    {
        return "BMP";
    }
    return "";
}

// The size in a PNG file's header, when `f` starts like a PNG file.
bool pngSize(std::FILE* f, long long& w, long long& h)
{
    unsigned char b[24];
    std::rewind(f);
    if (std::fread(b, 1, sizeof b, f) != sizeof b || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(b + 12, "IHDR", 4) != 0)
    {
        return false;
    }
    auto be32 = [&](int at)
    { return static_cast<long long>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
    w = be32(16);
    h = be32(20);
    return true;
}

// stb_image's own reading of a FILE, which also notes a read that finds the
// file already at its end. The decoders take such a read as zeros and go on,
// so a picture whose header gives more pixels than the file holds (an
// uncompressed BMP or TGA cut short) would otherwise come out whole, the
// missing part black, with no word said. A whole file never needs one.
struct Reading
{
    std::FILE* f;
    bool starved = false;
};

int readsome(void* user, char* data, int size)
{
    auto* r = static_cast<Reading*>(user);
    const std::size_t got = std::fread(data, 1, static_cast<std::size_t>(size), r->f);
    if (got == 0 && size > 0)
    {
        r->starved = true;
    }
    return static_cast<int>(got);
}

void skipsome(void* user, int n)
{
    std::FILE* f = static_cast<Reading*>(user)->f;
    std::fseek(f, n, SEEK_CUR);
    // A read resets the end-of-file indicator, as stb_image's own skip does.
    const int ch = std::fgetc(f);
    if (ch != EOF)
    {
        std::ungetc(ch, f);
    }
}

int atend(void* user)
{
    std::FILE* f = static_cast<Reading*>(user)->f;
    return std::feof(f) || std::ferror(f);
}

const stbi_io_callbacks reading = {readsome, skipsome, atend};

// The fewest bytes an uncompressed BMP, or a TGA, of w x h pixels can be,
// from its header; 0 when `f` is neither (or its header is not one the
// bound is known for). The decoders make the whole picture before they find
// a file short, which for a header alone claiming 16384x4096 is half a
// gigabyte, so such a file is told by its size first.
long long leastBytes(std::FILE* f, int w, int h)
{
    unsigned char b[54] = {};
    std::rewind(f);
    const std::size_t n = std::fread(b, 1, sizeof b, f);
    std::rewind(f);
    auto le16 = [&](int at) { return b[at] | b[at + 1] << 8; };
    auto le32 = [&](int at)
    { return static_cast<long long>(le16(at)) | static_cast<long long>(le16(at + 2)) << 16; };
    const long long pixels = static_cast<long long>(w) * h;
    if (n >= 54 && b[0] == 'B' && b[1] == 'M')
    {
        // Rows padded to 4 bytes, but the last row's padding may be left out.
        const long long bpp = le16(28), header = le32(14), compression = le32(30);
        if (header < 40 || (compression != 0 && compression != 3) || bpp < 1 || bpp > 32)
        {
            return 0;
        }
        const long long row = (w * bpp + 7) / 8, stride = (w * bpp + 31) / 32 * 4;
        return 14 + header + stride * (h - 1) + row;
    }
    // A TGA header (stb_image reads TGA when no other format fits): 18 bytes,
    // then the image ID, then pixels of whole bytes each, or run-length
    // packets of a count byte and one pixel for up to 128 pixels.
    const int type = b[2];
    if (n >= 18 && b[1] <= 1 && le16(12) == w && le16(14) == h &&
        (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11))
    {
        const long long bytes = (b[16] + 7) / 8;
        const long long data = type < 8 ? pixels * bytes : (pixels + 127) / 128 * (1 + bytes);
        return 18 + b[0] + data;
    }
    return 0;
}
} // namespace

// --- the calls of the header

Palette DefaultPalette()
{
    return PaletteOf(mkdata::MakePalette());
}

Palette PaletteOf(const mkdata::Palette& block)
{
    Palette p;
    p.block = block;
    fillLab(p);
    return p;
}

std::array<double, 3> LinearToLab(double r, double g, double b)
{
    return linearToLab(r, g, b);
}

int Nearest(const Palette& pal, const std::array<double, 3>& lab)
{
    return nearest(pal, lab);
}

double ToGamma(double v)
{
    return togamma(v);
}

double FromGamma(double v)
{
    return tolinear(v);
}

bool ParseFit(const std::string& word, Fit& fit)
{
    if (word == "crop")
    {
        fit = Fit::CROP;
    }
    else if (word == "pad")
    {
        fit = Fit::PAD;
    }
    else if (word == "stretch")
    {
        fit = Fit::STRETCH;
    }
    else
    {
        return false;
    }
    return true;
}

bool ParseColour(const std::string& word, std::array<std::uint8_t, 3>& rgb)
{
    const std::string h = !word.empty() && word[0] == '#' ? word.substr(1) : word;
    if (h.size() != 6 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    {
        return false;
    }
    for (std::size_t k = 0; k < 3; k++)
    {
        rgb[k] = static_cast<std::uint8_t>(std::stoi(h.substr(2 * k, 2), nullptr, 16));
    }
    return true;
}

bool ReadPalette(const std::string& path, Palette& out, std::string& error)
{
    std::FILE* f = pf_OpenFile(path.c_str(), "rb");
    if (!f)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    bool ok = std::fseek(f, -768, SEEK_END) == 0 &&
              std::fread(out.block.data(), 1, out.block.size(), f) == out.block.size();
    std::fclose(f);
    if (!ok)
    {
        error = path + ": no palette (a palette file ends with 768 bytes of colours)";
        return false;
    }
    fillLab(out);
    return true;
}

bool ImageToTexture(const std::string& path, const Palette& pal, const Options& opt,
                    mkdata::Texture& out, std::string& note, std::string& error)
{
    Pixels px;
    if (!ImageToPixels(path, opt, px, note, error))
    {
        return false;
    }
    quantise(px, pal, opt, out);
    return true;
}

void PixelsToTexture(const Pixels& px, const Palette& pal, const Options& opt, mkdata::Texture& out)
{
    quantise(px, pal, opt, out);
}

bool ImageToPixels(const std::string& path, const Options& opt, Pixels& px, std::string& note,
                   std::string& error)
{
    note.clear();
    // Only a regular file: a FIFO would hold the command up for ever.
    std::FILE* f = pf_OpenFile(path.c_str(), "rb");
    if (!f)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    auto tooLarge = [&](long long w, long long h)
    {
        error = path + ": " + std::to_string(w) + "x" + std::to_string(h) +
                " is too large (at most " + std::to_string(MAX_SIDE) + " on a side and " +
                std::to_string(MAX_PIXELS) + " pixels)";
        return false;
    };
    int w = 0, h = 0, n = 0;
    if (!picture::Info(f, w, h, n))
    {
        // stb_image's reason is then that of the last format it tried, so
        // the file's own first bytes say what it is: a PNG too large for
        // the reader, or a file of a known format that is damaged or of a
        // variant it lacks (a run-length BMP).
        long long pw = 0, ph = 0;
        bool png = pngSize(f, pw, ph);
        std::string kind = kindOf(f);
        const std::string unread = picture::UnreadFormat(f);
        std::fclose(f);
        if (!unread.empty())
        {
            error = path + ": a " + unread + " file; only PNG, JPEG, BMP, GIF and TGA are read";
            return false;
        }
        if (png && (pw > MAX_SIDE || ph > MAX_SIDE))
        {
            return tooLarge(pw, ph);
        }
        error =
            path + (kind.empty() ? ": not a picture that can be read (PNG, JPEG, BMP, GIF or TGA)"
                                 : ": a " + kind +
                                       " file, but not one that can be read (damaged, or a "
                                       "variant not supported)");
        return false;
    }
    if (w < 1 || h < 1)
    {
        std::fclose(f);
        error = path + ": " + std::to_string(w) + "x" + std::to_string(h) + " has no pixels";
        return false;
    }
    if (w > MAX_SIDE || h > MAX_SIDE || static_cast<long>(w) * static_cast<long>(h) > MAX_PIXELS)
    {
        std::fclose(f);
        return tooLarge(w, h);
    }
    auto cutShort = [&]()
    {
        error = path + ": cut short: the file ends before the " + std::to_string(w) + "x" +
                std::to_string(h) + " pixels its header gives";
        return false;
    };
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && st.st_size < leastBytes(f, w, h))
    {
        std::fclose(f);
        return cutShort();
    }
    if (!picture::CheckBounds(f, path, w, h, n, error))
    {
        std::fclose(f);
        return false;
    }
    Reading in{f};
    bool cut = false;
    unsigned char* rgba = picture::LoadRgba(f, &reading, &in, w, h, cut);
    std::fclose(f);
    if (!rgba)
    {
        error = path + ": cannot decode: " + picture::FailureReason();
        return false;
    }
    if (in.starved || cut)
    {
        stbi_image_free(rgba);
        return cutShort();
    }
    const ToLinear lin;
    px.clear();
    if (w != SIDE || h != SIDE)
    {
        px = fitted(rgba, w, h, opt, lin, note);
        note = path + ": " + note;
    }
    else
    {
        px.resize(static_cast<std::size_t>(TEXTURE_BYTES));
        for (std::size_t i = 0; i < px.size(); i++)
        {
            px[i] = lin(rgba + 4 * i);
        }
    }
    stbi_image_free(rgba);
    return true;
}

bool CheckTarget(const std::string& path, std::string& error)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    {
        return true;
    }
    error = path + (S_ISDIR(st.st_mode) ? ": is a folder, not a file" : ": not a regular file");
    return false;
}

bool WriteTemp(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& temp,
               std::string& error)
{
    // The temporary file lies beside the target, so the rename never crosses
    // file systems.
    temp = path + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
    {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    temp = name.data();
    std::size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR)
        {
            continue;
        }
        if (k <= 0)
        {
            error = path + ": cannot write: " + std::strerror(k < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(k);
    }
    // mkstemp makes the file private; a texture is as readable as any file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0 || ::close(fd) != 0)
    {
        error = path + ": cannot write: " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool CommitTemp(const std::string& temp, const std::string& path, std::string& error)
{
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = path + ": cannot write: " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     std::string& error)
{
    std::string temp;
    return WriteTemp(path, bytes, temp, error) && CommitTemp(temp, path, error);
}
} // namespace texconv
