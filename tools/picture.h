// The limits on reading a picture: stb_image built here with only the
// formats the tools take (PNG, BMP, GIF and TGA; JPEG is libjpeg-turbo's,
// with a limit on scans), a bound on the memory a decoding may hold, and the checks made on a
// file's header before any pixel is decoded, so that no file, however small or crafted, costs more
// than a few hundred megabytes or a few seconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <stb_image.h>

namespace picture
{
// A picture's decoded pixels (width x height x channels x bytes per
// channel, and at least the 4 bytes of RGBA the converter asks for) may take
// at most this much; a larger one is refused unread.
constexpr std::int64_t MAX_SAMPLE_BYTES = std::int64_t{128} << 20;
// Everything stb_image holds at once while it decodes one picture: the
// pixels, the inflated data of a PNG, a JPEG's coefficients. A PNG whose
// data inflate far past its pixels (a zip bomb) stops here.
constexpr std::size_t MAX_DECODER_BYTES = std::size_t{384} << 20;
// A JPEG is decoded once per scan: a progressive one has about ten, a file
// of thousands of tiny refinement scans would cost minutes.
constexpr int MAX_JPEG_SCANS = 32;

// The size and channels of the picture in `f`, from its header: a JPEG's
// through libjpeg-turbo, every other format's through stb_image. False when
// the file is none the tools read.
bool Info(std::FILE* f, int& w, int& h, int& channels);

// Decodes the picture in `f` (rewound) as 8-bit RGBA, w x h pixels; a JPEG
// through libjpeg-turbo, every other format through stb_image, read with
// `io` and `user`. Null on failure (FailureReason() says why). `cut` tells
// a JPEG that ended before its last pixel. Freed with stbi_image_free.
unsigned char* LoadRgba(std::FILE* f, const stbi_io_callbacks* io, void* user, int& w, int& h,
                        bool& cut);

// The checks made after the header has been read of `f` (`w` x `h`
// pixels of `channels` channels): the sample bound and, for a JPEG, the
// number of scans. False with "PATH: reason, naming the limit" in `error`.
bool CheckBounds(std::FILE* f, const std::string& path, int w, int h, int channels,
                 std::string& error);

// The name of a picture format the tools do not read, told by the file's
// first bytes ("Radiance HDR", "Photoshop PSD", ...); empty for others.
std::string UnreadFormat(std::FILE* f);

// Why the last decoding failed: stb_image's reason, or the memory bound.
std::string FailureReason();
} // namespace picture
