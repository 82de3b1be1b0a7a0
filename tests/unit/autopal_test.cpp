// The palette maker on its own: every palette it makes has the shape the
// shading needs (colour 0 black, colour 15 white and kept for the holes,
// every ramp brighter shade by shade), and a colour it is made for comes back
// at full light and, down its ramp, at every darker level the shading gives
// it, as that colour darkened.

#include "app/gl_var.h"
#include "render/re_light.h"
#include "tools/worldkit/autopal.h"
#include "tools/worldkit/texconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
double de(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

void expectShape(const mkdata::Palette& block)
{
    const texconv::Palette pal = texconv::PaletteOf(block);
    EXPECT_EQ(block[0] | block[1] | block[2], 0) << "colour 0 is black";
    EXPECT_EQ(block[45] & block[46] & block[47], 255) << "colour 15 is white";
    for (std::size_t r = 0; r < 16; r++)
    {
        for (std::size_t s = 1; s < 16; s++)
        {
            EXPECT_LT(pal.lab[r * 16 + s - 1][0], pal.lab[r * 16 + s][0])
                << "ramp " << r << " shade " << s;
        }
    }
}
} // namespace

TEST(Autopal, AColourComesBackAtEveryLightLevel)
{
    ASSERT_EQ(r_InitLightning(), 0);
    // A saturated red, a blue, and a white (which the default palette has
    // only as its key colour).
    const std::vector<std::array<double, 3>> colours = {texconv::LinearToLab(0.8, 0.1, 0.05),
                                                        texconv::LinearToLab(0.05, 0.3, 0.9),
                                                        texconv::LinearToLab(1.0, 1.0, 1.0)};
    std::vector<autopal::Sample> samples;
    for (const auto& c : colours)
    {
        samples.push_back({c, 1000});
    }
    autopal::Fit fit{};
    const mkdata::Palette block = autopal::Build(samples, fit);
    expectShape(block);
    const texconv::Palette pal = texconv::PaletteOf(block);
    EXPECT_LT(fit.full, 2.0);
    for (const auto& c : colours)
    {
        const int at = texconv::Nearest(pal, c);
        EXPECT_LT(de(pal.lab[static_cast<std::size_t>(at)], c), 2.0) << at;
        // Down its ramp, as far as the ramp goes (below it every colour is 0).
        for (int level = 1; level <= (at & 15); level++)
        {
            const int shaded = ColorShade[level * 256 + at];
            std::array<double, 3> dark = c;
            for (double& v : dark)
            {
                v *= autopal::Darkening(level);
            }
            EXPECT_LT(de(pal.lab[static_cast<std::size_t>(shaded)], dark), 6.0)
                << "colour " << at << " at level " << level;
        }
    }
}

TEST(Autopal, ShapeHoldsForAnyColours)
{
    // Many colours of one lightness (the ramps cannot all rise by taking
    // their colours alone), and nothing at all.
    std::vector<autopal::Sample> grey, none;
    for (int k = 0; k < 400; k++)
    {
        const double a = k * 0.1;
        grey.push_back({{50.0, 40 * std::cos(a), 40 * std::sin(a)}, 1.0});
    }
    autopal::Fit fit{};
    expectShape(autopal::Build(grey, fit));
    EXPECT_GT(fit.shaded, fit.full);
    const mkdata::Palette empty = autopal::Build(none, fit);
    EXPECT_EQ(empty, mkdata::MakePalette()) << "nothing to make a palette for: the default";
}
