// tilecast-pcx: turns an ordinary picture into a texture of the world's
// palette, or a texture back into a picture as the program shows it.
//
//   tilecast-pcx IN OUT.pcx [--palette PAL.pcx] [--dither none|ordered|fs] [--key-from-alpha]
//                [--fit crop|pad|stretch] [--pad-colour #RRGGBB]
//   tilecast-pcx --to-png IN.pcx OUT.png [--palette PAL.pcx]
//   tilecast-pcx --palette-from IMG... OUT.pcx

#include "assets/mi_files.h"
#include "host/pf_file.h"
#include "host/pf_options.h"
#include "host/pf_png.h"
#include "host/pf_say.h"
#include "tools/generators/mkdata_art.h"
#include "tools/worldkit/autopal.h"
#include "tools/worldkit/texconv.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// What the command does, before its options, and after them.
const char* const helpHead =
    "Usage: tilecast-pcx [OPTION]... IN OUT.pcx\n"
    "  or:  tilecast-pcx --to-png [OPTION]... IN.pcx OUT.png\n"
    "  or:  tilecast-pcx --palette-from [OPTION]... IMG... OUT.pcx\n"
    "Turns a picture (PNG, JPEG, BMP, GIF or TGA) into a 64x64 texture for\n"
    "tilecast: an 8-bit PCX whose every pixel is the palette colour nearest the\n"
    "picture's (CIELAB distance), with the palette at its end. A picture of\n"
    "another size is brought to 64x64 as --fit says, with a Lanczos-3 filter\n"
    "(said on standard error). Colour 15, which see-through walls and sprites\n"
    "leave out, is used only for transparent pixels, and only with\n"
    "--key-from-alpha.\n"
    "With --to-png, shows a texture as tilecast draws it: its indices through\n"
    "the palette, as an 8-bit indexed PNG.\n"
    "With --palette-from, makes a palette for the pictures IMG... (16 ramps of 16\n"
    "shades, dark to bright, as tilecast's distance shading needs; colour 0\n"
    "black, colour 15 left to the holes) and writes it as OUT.pcx, a picture of\n"
    "its 256 colours with the palette at its end, for --palette and pal.pcx.\n"
    "\n"
    "Options:\n";
// main prints this after helpHead and the table made from options[]. The exit statuses promised
// here are those of failed() and usage(), so a change there needs one here.
const char* const helpTail =
    "\n"
    "OUT is written under a temporary name and renamed when complete, so an\n"
    "existing file is only ever replaced by a whole new one. Exit status: 0 when\n"
    "the file was written, 1 on bad input or a failed write, 2 on a usage error.\n";

// Each id ties a row of options[] to its case in takeOption; a new option needs all three.
enum Opt
{
    PALETTE,
    DITHER,
    KEY_FROM_ALPHA,
    FIT,
    PAD_COLOUR,
    TO_PNG,
    PALETTE_FROM
};

// The same table drives the parser and the --help text. A row whose third field is null is a plain
// switch, and takeOption ignores the value for it.
const pf_Option options[] = {
    PF_HELP_ROW,
    PF_VERSION_ROW,
    {"--palette", nullptr, "FILE",
     "the palette: the last 768 bytes of FILE, as tilecast reads pal.pcx (default: the default "
     "world's palette)",
     PALETTE},
    {"--dither", nullptr, "MODE",
     "none (default), ordered (an 8x8 Bayer pattern) or fs (Floyd-Steinberg error diffusion)",
     DITHER},
    {"--key-from-alpha", nullptr, nullptr, "pixels less than half opaque become colour 15",
     KEY_FROM_ALPHA},
    {"--fit", nullptr, "MODE",
     "how a picture that is not square becomes 64x64: crop (default: its largest centred "
     "square), pad (all of it, centred on the pad colour, or on colour 15 with "
     "--key-from-alpha) or stretch",
     FIT},
    {"--pad-colour", nullptr, "C", "the colour around a padded picture, #RRGGBB (default #000000)",
     PAD_COLOUR},
    {"--to-png", nullptr, nullptr, "PCX texture to PNG instead", TO_PNG},
    {"--palette-from", nullptr, nullptr, "make a palette for the pictures instead", PALETTE_FROM},
};

// Callers return the result as it is and main ends with it, so it has to differ from PF_GO_ON. The
// message goes through "%s" because it may quote a file name with a '%' in it.
int usage(const std::string& what)
{
    return pf_UsageError("tilecast-pcx", "%s", what.c_str());
}

int failed(const std::string& what)
{
    pf_SayAs("tilecast-pcx", "%s", what.c_str());
    return 1;
}

// --palette-from: the palette made for the pictures, written as a picture of
// its colours (as pal.pcx is) with the palette at its end.
int writePalette(const std::vector<std::string>& files, const texconv::Options& opt)
{
    // checkCommand has made sure of at least two names, so there is an output and at least one
    // picture before it.
    const std::string& out = files.back();
    std::string error;
    std::vector<autopal::Sample> samples;
    std::vector<std::string> notes;
    // Stops before the last name, the output: of three names, 0 and 1 are read. Adding to i rather
    // than subtracting from size() keeps the unsigned arithmetic from wrapping.
    for (std::size_t i = 0; i + 1 < files.size(); i++)
    {
        // main takes this branch before it reaches checkOutput, so the test against overwriting an
        // input is made here, for each picture in turn.
        if (pf_SameFile(out.c_str(), files[i].c_str()))
        {
            return failed(out + ": is one of the pictures; write to another name");
        }
        texconv::Pixels px;
        std::string note;
        if (!texconv::ImageToPixels(files[i], opt, px, note, error))
        {
            return failed(error);
        }
        if (!note.empty())
        {
            // Kept until the palette is written, so that a later failure prints its own line
            // alone.
            notes.push_back(note);
        }
        // The samples of all pictures gather in one list, so that the one palette built after the
        // loop serves them together.
        autopal::AddPixels(px, opt.keyFromAlpha, samples);
    }
    if (samples.empty())
    {
        return failed("the pictures have no opaque pixel to make a palette for");
    }
    if (!texconv::CheckTarget(out, error))
    {
        return failed(error);
    }
    autopal::Fit fit{};
    const mkdata::Palette pal = autopal::Build(samples, fit);
    const mkdata::Texture swatch = mkdata::MakeSwatch();
    // MakeSwatch takes no palette: the indices do not depend on the pictures, only the palette
    // encoded with them does.
    if (!texconv::WriteFileAtomic(out, mkdata::EncodePcx(swatch.data(), 64, 64, pal), error))
    {
        return failed(error);
    }
    for (const std::string& n : notes)
    {
        pf_SayAs("tilecast-pcx", "%s", n.c_str());
    }
    std::fprintf(stderr,
                 "tilecast-pcx: %s: a palette for %zu pictures, mean CIELAB distance %.1f at "
                 "full light, %.1f over the 16 light levels\n",
                 out.c_str(), files.size() - 1, fit.full, fit.shaded);
    return 0;
}

// A 16-bit little-endian number from a PCX header: bytes 63, 0 give 63, and 63, 1 give 63 + 256 =
// 319. Nothing checks `at`, so at + 1 must lie inside the buffer.
int word(const unsigned char* h, int at)
{
    return h[at] | (h[at + 1] << 8);
}

// A texture file tilecast can use whole: a 64x64 8-bit single-plane
// run-length PCX whose data hold all 4096 texels.
bool checkTexture(const std::string& path, std::string& error)
{
    std::FILE* f = pf_OpenFile(path.c_str(), "rb");
    if (!f)
    {
        error = path + ": " + pf_OpenFailure();
        return false;
    }
    unsigned char h[128];
    // A file shorter than the header leaves part of h unset; the test of !ok comes first below, so
    // h is not looked at then.
    bool ok = std::fread(h, 1, sizeof h, f) == sizeof h;
    if (!ok || h[0] != 10)
    {
        error = path + ": not a PCX file";
        ok = false;
    }
    else if (h[2] != 1 || h[3] != 8 || h[65] != 1 || word(h, 8) - word(h, 4) + 1 != 64 ||
             word(h, 10) - word(h, 6) + 1 != 64)
    {
        // The corners in bytes 4 to 11 include both ends, hence the + 1 in the test: 0 and 63 make
        // 64, and so do 10 and 73.
        error = path + ": not a 64x64 8-bit single-plane run-length PCX";
        ok = false;
    }
    else
    {
        // Count the texels the data hold, as the loader decodes them.
        int n = 0;
        while (n < TEXTURE_BYTES)
        {
            int b = std::getc(f);
            // A byte of 192 or more starts a run and its colour is the next byte, which the second
            // getc consumes. A run cut off before its colour counts for nothing.
            if (b == EOF || (b >= 192 && std::getc(f) == EOF))
            {
                break;
            }
            // The low six bits are the run's length: 197 stands for 5 texels, 192 for none. Any
            // smaller byte is one texel. A last run may carry n past 4096, so the test after the
            // loop asks only for too few.
            n += b >= 192 ? b - 192 : 1;
        }
        if (n < TEXTURE_BYTES)
        {
            error = path + ": image data end after " + std::to_string(n) + " of 4096 texels";
            ok = false;
        }
    }
    // Each outcome after the opening comes through here, which is why the branches above set ok
    // instead of returning.
    std::fclose(f);
    return ok;
}

// OUT is free or a regular file to replace, and never the input itself:
// replacing that would lose the picture the user converts.
bool checkOutput(const std::string& in, const std::string& out, std::string& error)
{
    if (!texconv::CheckTarget(out, error))
    {
        return false;
    }
    if (pf_SameFile(out.c_str(), in.c_str()))
    {
        error = out + ": is the input file; write to another name";
        return false;
    }
    return true;
}
// --- the command line

// What the command line asks for.
struct Command
{
    // In the order given: the output is the last name and, outside --palette-from, the input is
    // the first.
    std::vector<std::string> files;
    // While this is empty, main keeps the default world's palette.
    std::string palette;
    texconv::Options opt;
    bool topng = false, palettefrom = false;
};

// Stores one option and returns PF_GO_ON, or the usage status for a bad value. Options may come in
// any order, so what may not be combined is left to checkCommand. When one is repeated, the later
// value replaces the earlier.
int takeOption(Command& c, int id, const std::string& v)
{
    switch (id)
    {
    case KEY_FROM_ALPHA:
        c.opt.keyFromAlpha = true;
        break;
    case TO_PNG:
        c.topng = true;
        break;
    case PALETTE_FROM:
        c.palettefrom = true;
        break;
    case FIT:
        if (!texconv::ParseFit(v, c.opt.fit))
        {
            return usage("--fit takes crop, pad or stretch, not " + v);
        }
        break;
    case PAD_COLOUR:
        if (!texconv::ParseColour(v, c.opt.pad))
        {
            return usage("--pad-colour takes a colour #RRGGBB, not " + v);
        }
        // Noted apart from the colour, because a given #000000 could not be told from the default
        // black.
        c.opt.hasPad = true;
        break;
    case PALETTE: // never empty, which would quietly mean the default palette
        c.palette = v;
        break;
    case DITHER:
        // The names are compared exactly: "FS" is refused.
        if (v == "none")
        {
            c.opt.dither = texconv::Dither::NONE;
        }
        else if (v == "ordered")
        {
            c.opt.dither = texconv::Dither::ORDERED;
        }
        else if (v == "fs")
        {
            c.opt.dither = texconv::Dither::FS;
        }
        else
        {
            return usage("--dither takes none, ordered or fs, not " + v);
        }
        break;
    }
    return PF_GO_ON;
}

// The options and files that cannot go together, as a usage error.
int checkCommand(const Command& c)
{
    const texconv::Options& opt = c.opt;
    const std::vector<std::string>& files = c.files;
    // Comes first, since the rules below, the number of files among them, depend on which mode is
    // chosen.
    if (c.topng && c.palettefrom)
    {
        return usage("--to-png and --palette-from cannot go together");
    }
    if (c.palettefrom ? files.size() < 2 : files.size() != 2)
    {
        // With two names or more, only the modes that take exactly two can get here, so there are
        // at least three and files[2] is the first one too many.
        return usage(files.size() < 2 ? (c.palettefrom ? "needs pictures and an output file"
                                                       : "needs an input and an output file")
                                      : "too many files: " + files[2]);
    }
    // These options are told by their values, so one given with its default, such as --dither none
    // or --fit crop, passes here.
    if (c.topng && (opt.keyFromAlpha || opt.dither != texconv::Dither::NONE ||
                    opt.fit != texconv::Fit::CROP || opt.hasPad))
    {
        return usage("--to-png takes no --dither, --key-from-alpha, --fit or --pad-colour");
    }
    // --fit, --pad-colour and --key-from-alpha stay allowed: they shape the pixels that the
    // palette is made from.
    if (c.palettefrom && (!c.palette.empty() || opt.dither != texconv::Dither::NONE))
    {
        return usage("--palette-from takes no --palette or --dither");
    }
    if (opt.hasPad && opt.fit != texconv::Fit::PAD)
    {
        return usage("--pad-colour is the colour of --fit pad");
    }
    // The output's kind is the option's, not its name's: a PNG name for a
    // PCX texture is a slip that would leave a file no viewer reads as named.
    const std::string& last = files.back();
    // Compares the last four characters in lower case, so `ext` must be four lower-case characters
    // itself: "A.PNG" matches ".png". A shorter name gives an empty tail and matches nothing.
    auto endsWith = [&](const char* ext)
    {
        std::string tail = last.size() >= 4 ? last.substr(last.size() - 4) : "";
        for (char& ch : tail)
        {
            // tolower is undefined for negative values, which a plain char above 127 may be; hence
            // the cast to unsigned char.
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        return tail == ext;
    };
    if (!c.topng && endsWith(".png"))
    {
        return usage(last + ": writes a PCX file; for a PNG picture of a texture use --to-png");
    }
    return PF_GO_ON;
}

// --- the two conversions

// A texture shown through the palette as an 8-bit PNG.
int textureToPng(const std::string& in, const std::string& out, const texconv::Palette& pal)
{
    std::string error;
    // Run before the loader, whose null result says nothing of the cause; this check can name what
    // is wrong with the file.
    if (!checkTexture(in, error))
    {
        return failed(error);
    }
    unsigned char* image = m_LoadSmallPcx(reinterpret_cast<const unsigned char*>(in.c_str()));
    if (!image)
    {
        return failed(in + ": cannot be read");
    }
    std::uint8_t dac[768];
    for (std::size_t i = 0; i < 768; i++)
    {
        // Brings 0..255 down to the 0..63 of a VGA DAC: 255 becomes 63, and 0 to 3 all become 0.
        dac[i] = static_cast<std::uint8_t>(pal.block[i] / 4);
    }
    std::string temp;
    // WriteTemp makes an empty file and sets temp to its name, the PNG is written under that name,
    // and CommitTemp puts it in place of OUT. The chain stops at the first failure, so OUT is not
    // replaced by a partial picture.
    bool ok = texconv::WriteTemp(out, {}, temp, error) &&
              pf_WritePng8(temp, image, 64, 64, dac, false, error) &&
              texconv::CommitTemp(temp, out, error);
    // Released before ok is tested, so that success and failure both free it.
    std::free(image);
    if (!ok)
    {
        // An empty name means that no temporary file was made, so there is none to remove.
        if (!temp.empty())
        {
            std::remove(temp.c_str());
        }
        // Some errors start with the output's name already; the others get it here, so that it is
        // not said twice.
        return failed(error.rfind(out, 0) == 0 ? error : out + ": " + error);
    }
    return 0;
}

// A picture as a texture of the palette.
int pictureToTexture(const std::string& in, const std::string& out, const texconv::Palette& pal,
                     const texconv::Options& opt)
{
    std::string error;
    mkdata::Texture texture{};
    std::string note;
    if (!texconv::ImageToTexture(in, pal, opt, texture, note, error))
    {
        return failed(error);
    }
    // The indices mean something only in the palette they were matched to, so the same pal goes
    // into the file.
    if (!texconv::WriteFileAtomic(out, mkdata::EncodePcx(texture.data(), 64, 64, pal.block), error))
    {
        return failed(error);
    }
    // Told once the texture is there, so that a failure stays one line.
    if (!note.empty())
    {
        pf_SayAs("tilecast-pcx", "%s", note.c_str());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Command c;
    const pf_OptionParser parser{
        "tilecast-pcx",
        TILECAST_VERSION,
        options,
        [] { return helpHead + pf_OptionTableHelp(options, 24) + helpTail; },
        [&](int id, const std::string& v) { return takeOption(c, id, v); },
        [&](const std::string& w)
        {
            c.files.push_back(w);
            return PF_GO_ON;
        },
    };
    // Fills c through the callbacks above. Any result but PF_GO_ON is the exit status, and nothing
    // is read or written after it.
    int status = pf_ParseOptions(parser, argc, argv);
    if (status == PF_GO_ON)
    {
        status = checkCommand(c);
    }
    if (status != PF_GO_ON)
    {
        return status;
    }
    // Leaves before the palette is read and before names 0 and 1 are taken as input and output,
    // since here there may be many pictures.
    if (c.palettefrom)
    {
        return writePalette(c.files, c.opt);
    }
    std::string error;
    texconv::Palette pal = texconv::DefaultPalette();
    if (!c.palette.empty() && !texconv::ReadPalette(c.palette, pal, error))
    {
        return failed(error);
    }
    const std::string& in = c.files[0];
    const std::string& out = c.files[1];
    if (!checkOutput(in, out, error))
    {
        return failed(error);
    }
    // textureToPng gets no options: checkCommand has refused those that would have no effect on
    // it.
    return c.topng ? textureToPng(in, out, pal) : pictureToTexture(in, out, pal, c.opt);
}
