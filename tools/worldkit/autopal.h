// A palette made for a world's own pictures: 16 ramps of 16 shades, dark to
// bright, so that the program's shading (one shade down its ramp per light
// level, colour 0 below the ramp) darkens every colour within its own hue.
// Colour 0 is black and colour 15, the key colour, is left to the holes.
#pragma once

#include "tools/generators/mkdata_art.h"
#include "tools/worldkit/texconv.h"

#include <array>
#include <vector>

namespace autopal
{
// The colours the palette is made for, in CIELAB, each with how many texels
// show it.
struct Sample
{
    std::array<double, 3> lab;
    double weight;
};

// The opaque pixels of a 64x64 picture (those a texture shows as colours,
// not as holes: with `keyFromAlpha` the less than half opaque ones are left
// out) ...
void AddPixels(const texconv::Pixels& px, bool keyFromAlpha, std::vector<Sample>& out);
// ... and the texels of a texture made in `pal`, the key colour left out.
void AddTexture(const mkdata::Texture& texture, const texconv::Palette& pal,
                std::vector<Sample>& out);

// How well a palette shows the samples: the mean CIE76 distance of each
// sample's nearest entry at full light, and the same mean over every light
// level (the entry the shading table gives at that level against the sample
// darkened to that level), full light weighing as much as the fifteen
// darker levels together.
struct Fit
{
    double full;
    double shaded;
};

// The palette block (8-bit components holding 6-bit values, as tilecast
// stores them) whose ramps show `samples` best, and how well.
mkdata::Palette Build(const std::vector<Sample>& samples, Fit& fit);

// How much of its CIELAB coordinates a colour keeps at light level L
// (0..15): (15 - L) / 15, as the default palette's grey ramp darkens white.
double Darkening(int level);
} // namespace autopal
