// Bad-input matrix: the real program, headless, in a private copy of the
// default data folder in which one file at a time is missing, empty, a folder,
// a FIFO, a device, unreadable, cut short, holds values out of range or a
// wrong header; and the key script file likewise. For each case the outcome
// is fixed: the program goes on to its normal end (or, for a sector map it
// cannot use, ends in text mode with its message; for a key script it cannot
// read, does not start), and standard error carries only our one-line
// diagnostics about that file, never a sanitizer report. Run as root, the
// cases of unreadable files run the program as the user nobody, whom the
// permission bits stop.

#include <gtest/gtest.h>

#include "tc_files.h"
#include "tc_table.h"

#include "app/mi_iface.h"
#include "sectorview/mapfile.h"
#include "sectorview/quarvel.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string binary = TC_BINARY_DIR "/tilecast";
const std::string data = TC_DATA_DIR;

// A walk in both grid views: first-person frames, the map with a zoom, the
// grid switch and the sprite task, back, then ESC.
const char* gridkeys = "{left}{up*3}F{up}f2{up}+g3{down}-{#0}{#80}1{right}{esc}";
// The sector viewer: turn, step, step back, any other key.
const char* sectorkeys = "48624x{#0}{#72}{esc}";

void put(const fs::path& p, const std::string& bytes)
{
    fs::remove_all(p);
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A sector map of one square sector of four walls, the viewer inside it;
// its fields can be changed before it is written.
// --- spoiled files

struct Quarvel
{
    int numsectors = 1;
    int cursect = 0;
    int wallptr = 0;
    int wallnum = 4;
    int numwalls = 4;
    int point2shift = 0; // added to every point2
    std::size_t cut = std::string::npos;

    std::string bytes() const
    {
        q_MapStart h;
        h.x = 512;
        h.y = 512;
        h.sector = static_cast<std::int16_t>(cursect);
        sectortype sec{};
        sec.wallptr = static_cast<std::int16_t>(wallptr);
        sec.wallnum = static_cast<std::int16_t>(wallnum);
        sec.ceilingz = -8192;
        sec.floorz = 8192;
        const std::int32_t pts[4][2] = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
        walltype walls[4];
        for (int w = 0; w < 4; w++)
        {
            walls[w] = walltype{};
            walls[w].x = pts[w][0];
            walls[w].y = pts[w][1];
            walls[w].point2 = static_cast<std::int16_t>((w + 1) % 4 + point2shift);
            walls[w].nextwall = -1;
            walls[w].nextsector = -1;
            walls[w].picnum = static_cast<std::int16_t>(w);
        }
        const std::vector<std::uint8_t> b =
            q_EncodeMap(h, &sec, numsectors > 0 ? 1 : 0, walls, 4, numsectors, numwalls);
        const std::string s(b.begin(), b.end() - 2); // no sprite count
        return cut == std::string::npos ? s : s.substr(0, cut);
    }
};

// --- the cases

struct Case
{
    std::string name; // test name
    std::string file; // the file spoiled
    std::function<void(const fs::path&)> spoil;
    int task;                         // --task
    int status;                       // expected exit status
    std::vector<std::string> stdouts; // standard output holds these in this order...
    std::string ending;               // ...and ends with this
    std::string stderrre; // one line of standard error must match; "" = standard error is empty
    bool needsuser;       // run as an unprivileged user (root reads any file)
};

TC_PRINT_BY_NAME(Case)

// Standard output of a normal run: the slice lists' message first, the
// closing message last. Before the first, only the grid loader's "Fim do
// arquivo" may come (checked for every case).
const std::string sliceinit = "r_SliceInit().\n";
const std::string okend = "m_Interface()... Ok!\n";
struct Outcome
{
    std::vector<std::string> stdouts;
    std::string ending;
};
const Outcome normalend = {{sliceinit}, okend};
const Outcome sectorend = {{sliceinit, "Duzedide.Map tem 1 sectors e 4 walls\n"}, okend};

std::string testname(std::string s)
{
    for (char& c : s)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)))
        {
            c = '_';
        }
    }
    return s;
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    auto add = [&](const std::string& file, const std::string& what,
                   std::function<void(const fs::path&)> spoil, int task, int status,
                   const Outcome& so, std::string se, bool user = false)
    {
        out.push_back({testname(file + "_" + what), file, std::move(spoil), task, status,
                       so.stdouts, so.ending, std::move(se), user});
    };
    auto missing = [](const fs::path& p) { fs::remove(p); };
    auto empty = [](const fs::path& p) { put(p, ""); };
    auto folder = [](const fs::path& p)
    {
        fs::remove(p);
        fs::create_directory(p);
    };
    auto noperm = [](const fs::path& p)
    {
        if (!fs::exists(p))
        {
            put(p, "");
        }
        fs::permissions(p, fs::perms::none);
    };
    // Files that are not regular files: a FIFO that no one writes (opening it
    // to read would wait for a writer), and devices, one endless.
    auto fifo = [](const fs::path& p)
    {
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
    };
    auto device = [](const char* dev)
    {
        return [dev](const fs::path& p)
        {
            fs::remove(p);
            fs::create_symlink(dev, p);
        };
    };
    // A file that cannot be opened as one: each kind of file takes these the
    // same way.
    auto unopenable =
        [&](const std::string& f, int task, int status, const Outcome& so, const std::string& lead)
    {
        add(f, "missing", missing, task, status, so,
            lead + "cannot open: No such file or directory");
        add(f, "folder", folder, task, status, so, lead + "cannot open: Is a directory");
        add(f, "unreadable", noperm, task, status, so, lead + "cannot open: Permission denied",
            true);
        add(f, "fifo", fifo, task, status, so, lead + "not a regular file");
        add(f, "device", device("/dev/zero"), task, status, so, lead + "not a regular file");
    };
    auto keep = [](long n)
    {
        return [n](const fs::path& p)
        {
            std::string s = tc_ReadText(p);
            put(p, s.substr(0, n < 0 ? s.size() / 2 : static_cast<std::size_t>(n)));
        };
    };
    auto text = [](std::string t) { return [t](const fs::path& p) { put(p, t); }; };
    auto patch = [](std::size_t at, std::string bytes)
    {
        return [at, bytes](const fs::path& p)
        {
            std::string s = tc_ReadText(p);
            s.replace(at, bytes.size(), bytes);
            put(p, s);
        };
    };

    for (const char* g : m_gridfiles)
    {
        std::string f = g;
        std::string lead = "tilecast: " + f + ": ";
        unopenable(f, 1, 0, normalend, lead);
        add(f, "empty", empty, 1, 0, normalend, lead + "header is not two integers.*");
        add(f, "truncated", keep(-1), 1, 0, normalend, lead + "only [0-9]+ of 4096 values");
        add(f, "header_only", text("64 64\n"), 1, 0, normalend, lead + "only 0 of 4096 values");
        add(f, "too_wide", text("65 10\n1 2 3\n"), 1, 0, normalend,
            lead + "grid of 65 x 10 is larger than 64 x 64");
        add(f, "huge_header", text("99999999999999999999 -99999999999999999999\n1\n"), 1, 0,
            normalend, lead + "grid of [0-9]+ x -[0-9]+ is larger than 64 x 64");
        add(f, "value_range", text("3 1\n99999 -40000 7\n"), 1, 0, normalend,
            lead + "value 1 of 3 is outside -32768\\.\\.32767");
        add(f, "any_values", text("4 2\n32767 -32768 64 -64\n11 -11 1000 -1\n"), 1, 0, normalend,
            "");
        add(f, "not_a_number", text("2 2\n1 x 3 4\n"), 1, 0, normalend,
            lead + "value 2 of 4 is not a number");
        add(f, "wrong_header", text("wall map\n1 2 3\n"), 1, 0, normalend,
            lead + "header is not two integers.*");
        add(f, "negative_size", text("-1 5\n1 2 3\n"), 1, 0, normalend,
            lead + "grid of -1 x 5 holds no values.*");
        add(f, "zero_size", text("0 0\n"), 1, 0, normalend,
            lead + "grid of 0 x 0 holds no values.*");
        // A whole grid of values without its header line.
        std::string bare = "2 3";
        for (int k = 2; k < 4096; k++)
        {
            bare += k % 64 ? " 0" : "\n0";
        }
        add(f, "no_header", text(bare), 1, 0, normalend,
            lead + "values follow the 2 x 3 that the header gives.*");
        add(f, "capped_size", text("99999999999 1\n1\n"), 1, 0, normalend,
            lead + "grid of 99999999999 x 1 is larger than 64 x 64");
        add(f, "binary", text(std::string("\x0a\x05\x01\x08\0\xff\xfe 7 7", 11)), 1, 0, normalend,
            lead + ".+");
    }
    for (const char* t : m_texturefiles)
    {
        std::string f = t;
        std::string lead = "tilecast: " + f + ": ";
        unopenable(f, 1, 0, normalend, lead);
        add(f, "empty", empty, 1, 0, normalend, lead + "shorter than the 128-byte PCX header");
        add(f, "header_cut", keep(100), 1, 0, normalend,
            lead + "shorter than the 128-byte PCX header");
        add(f, "truncated", keep(600), 1, 0, normalend,
            lead + "image data ends after [0-9]+ of 4096 texels");
        add(f, "wrong_header", patch(0, std::string(1, '\0')), 1, 0, normalend,
            lead + "not a PCX file \\(first byte 0, not 10\\)");
        // Width 128 in the header: the decoder takes 64x64 all the same.
        add(f, "oversize", patch(8, std::string("\x7f\x00", 2)), 1, 0, normalend,
            lead + "not a 64x64 8-bit.*");
        add(f, "junk", text(std::string(128, '\xff') + std::string(9000, '\xc0')), 1, 0, normalend,
            lead + ".+");
    }
    {
        std::string f = m_palettefile;
        std::string lead = "tilecast: " + f + ": ";
        unopenable(f, 1, 0, normalend, lead);
        add(f, "empty", empty, 1, 0, normalend, lead + "shorter than 768 bytes");
        // An empty device counts as a file that is not one, like any other.
        add(f, "dev_null", device("/dev/null"), 1, 0, normalend, lead + "not a regular file");
        add(f, "truncated", keep(500), 1, 0, normalend, lead + "shorter than 768 bytes");
        // The palette reader does not look at the header: nothing to say.
        add(f, "wrong_header", patch(0, std::string(4, '\0')), 1, 0, normalend, "");
        add(f, "exactly_768", text(std::string(768, '\xff')), 1, 0, normalend, "");
    }
    {
        // The sector map, read only by the sector viewer (--task 4). A file
        // that cannot be opened gets the system's own message on standard
        // output, a file it cannot use only the line on standard error that
        // says why; both end the program at once in text mode with status 1.
        std::string f = q_mapfile;
        std::string lead = "tilecast: " + f + ": ";
        const Outcome openfail = {{sliceinit}, "Erro na abertura do arquivo QUARVEL.MAP\n"};
        const Outcome refused = {{sliceinit}, sliceinit};
        auto map = [](Quarvel q) { return [q](const fs::path& p) { put(p, q.bytes()); }; };
        unopenable(f, 4, 1, openfail, lead);
        add(f, "good", map(Quarvel{}), 4, 0, sectorend, "");
        add(f, "empty", empty, 4, 1, refused, lead + "the file ends after 0 bytes.*");
        add(f, "truncated", keep(-1), 4, 1, refused, lead + "the file ends after.*");
        add(f, "short_walls", map(Quarvel{.cut = 22 + 40 + 2 + 32 * 3 + 5}), 4, 1, refused,
            lead + "the file ends after 165 bytes.*");
        add(f, "short_header", map(Quarvel{.cut = 21}), 4, 1, refused,
            lead + "the file ends after 21 bytes.*");
        add(f, "too_many_sectors", map(Quarvel{.numsectors = 1025}), 4, 1, refused,
            lead + "1025 sectors, more than the 1024 this viewer holds");
        add(f, "negative_sectors", map(Quarvel{.numsectors = -1}), 4, 1, refused,
            lead + "-1 sectors, a count that cannot be negative");
        add(f, "too_many_walls", map(Quarvel{.numwalls = 1025}), 4, 1, refused,
            lead + "1025 walls, more than the 1024 this viewer holds");
        add(f, "negative_walls", map(Quarvel{.numwalls = -4}), 4, 1, refused,
            lead + "-4 walls, a count that cannot be negative");
        add(f, "start_sector_outside", map(Quarvel{.cursect = 1}), 4, 1, refused,
            lead + "start sector 1 is not one of its 1 sectors");
        add(f, "start_sector_negative", map(Quarvel{.cursect = -1}), 4, 1, refused,
            lead + "start sector -1 is not one of its 1 sectors");
        // Wall numbers inside the records are not checked when the file is
        // read; the caster must not follow them outside the walls read.
        add(f, "wallptr_outside", map(Quarvel{.wallptr = 4}), 4, 0, sectorend, "");
        add(f, "wallptr_negative", map(Quarvel{.wallptr = -1}), 4, 0, sectorend, "");
        add(f, "point2_outside", map(Quarvel{.point2shift = 1000}), 4, 0, sectorend, "");
        add(f, "wallnum_huge", map(Quarvel{.wallnum = 30000}), 4, 0, sectorend, "");
        // The version is read and not tested.
        add(
            f, "wrong_version",
            [](const fs::path& p) { put(p, "\x63" + Quarvel{}.bytes().substr(1)); }, 4, 0,
            sectorend, "");
    }
    {
        // The key script file (--keys-file): one it cannot read stops the
        // program before it starts, with the reason, and status 1.
        std::string f = "keys.txt";
        const Outcome nostart = {{}, ""};
        const std::string lead = "tilecast: .*/" + f + ": ";
        unopenable(f, 1, 1, nostart, lead);
        add(f, "bad_key", text("{up*3}{nosuch\x1b}"), 1, 1, nostart,
            lead + "unknown key name '\\{nosuch\\\\x1b\\}'");
        add(f, "good", text(gridkeys), 1, 0, normalend, "");
    }
    return out;
}

const std::vector<Case>& allcases()
{
    static const std::vector<Case> c = cases();
    return c;
}

// --- the run

class BadInput : public ::testing::TestWithParam<Case>
{
};

// The command that runs the program as the user nobody when the tests run
// as root, for whom permission bits stop nothing; "" when that cannot be
// done here. Run as anyone else, the program runs as that user.
std::string unprivileged(std::string& why)
{
    if (::geteuid() != 0)
    {
        return " ";
    }
    const struct passwd* pw = ::getpwnam("nobody");
    if (!pw)
    {
        why = "running as root and there is no user nobody";
        return "";
    }
    if (tc_Run("setpriv --version >/dev/null 2>&1") != 0)
    {
        why = "running as root and setpriv (util-linux) is not installed";
        return "";
    }
    return " setpriv --reuid=" + std::to_string(pw->pw_uid) +
           " --regid=" + std::to_string(pw->pw_gid) + " --clear-groups ";
}
} // namespace

TEST_P(BadInput, RunEndsWithItsOutcomeAndOneLineAboutTheFile)
{
    const Case& c = GetParam();
    if (!fs::exists(binary))
    {
        GTEST_SKIP() << binary << " is not built";
    }
    if (!fs::exists(fs::path(data) / "wall_u.map") ||
        (c.task == 4 && !fs::exists(fs::path(data) / q_mapfile)))
    {
        GTEST_SKIP() << "no default data set in " << data;
    }
    std::string as = " ";
    if (c.needsuser)
    {
        std::string why;
        as = unprivileged(why);
        if (as.empty())
        {
            GTEST_SKIP() << why;
        }
    }

    const tc_Scratch scratch("tilecast-bad");
    const fs::path& dir = scratch.path();
    // Readable by every user: an unprivileged run must reach every file but
    // the one spoiled.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::path world = dir / "data";
    fs::create_directory(world);
    for (const auto& e : fs::directory_iterator(data))
    {
        if (e.is_regular_file())
        {
            fs::copy_file(e.path(), world / e.path().filename());
            fs::permissions(world / e.path().filename(),
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
        }
    }
    const bool keysfile = c.file == "keys.txt";
    if (keysfile)
    {
        put(world / c.file, gridkeys);
    }
    c.spoil(world / c.file);

    // A file that blocks or never ends shows as a run that does not end:
    // every case ends in a fraction of a second.
    const std::string keys =
        keysfile ? "--keys-file '" + (world / c.file).string() + "'"
                 : std::string("--keys '") + (c.task == 4 ? sectorkeys : gridkeys) + "'";
    std::string cmd = "timeout 20" + as + "'" + binary + "' --headless --task " +
                      std::to_string(c.task) + " " + keys + " --data '" + world.string() + "' >'" +
                      (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int status = tc_Run(cmd);
    std::string out = tc_ReadText(dir / "out");
    std::string err = tc_ReadText(dir / "err");
    std::error_code ec;
    fs::permissions(world / c.file, fs::perms::owner_all, fs::perm_options::add, ec);

    EXPECT_EQ(status, c.status) << "stdout:\n" << out << "stderr:\n" << err;
    std::size_t at = 0;
    for (const std::string& want : c.stdouts)
    {
        std::size_t found = out.find(want, at);
        EXPECT_NE(found, std::string::npos) << "no '" << want << "' in stdout:\n" << out;
        if (found == std::string::npos)
        {
            break;
        }
        if (at == 0)
        {
            const std::string fim = "Fim do arquivo";
            bool onlyfim = found % fim.size() == 0;
            for (std::size_t k = 0; onlyfim && k < found; k += fim.size())
            {
                onlyfim = out.compare(k, fim.size(), fim) == 0;
            }
            EXPECT_TRUE(onlyfim) << "before '" << want << "': " << out.substr(0, found);
        }
        at = found + want.size();
    }
    if (c.stdouts.empty())
    {
        EXPECT_EQ(out, "");
    }
    if (!c.ending.empty())
    {
        EXPECT_TRUE(out.size() >= c.ending.size() &&
                    out.compare(out.size() - c.ending.size(), c.ending.size(), c.ending) == 0)
            << "stdout does not end with '" << c.ending << "':\n"
            << out;
    }
    else
    {
        EXPECT_EQ(out.find(okend), std::string::npos) << "stdout:\n" << out;
    }
    // Every line on standard error is a diagnostic about the spoiled file;
    // anything else (a sanitizer report, a message about another file) fails.
    const std::regex about("tilecast: (.*/)?" +
                           std::regex_replace(c.file, std::regex("\\."), "\\.") + ": .*");
    std::istringstream lines(err);
    std::string line;
    bool matched = false;
    while (std::getline(lines, line))
    {
        EXPECT_TRUE(std::regex_match(line, about)) << "stderr:\n" << err;
        matched =
            matched || (!c.stderrre.empty() && std::regex_match(line, std::regex(c.stderrre)));
    }
    if (c.stderrre.empty())
    {
        EXPECT_EQ(err, "");
    }
    else
    {
        EXPECT_TRUE(matched) << "no line like '" << c.stderrre << "' in stderr:\n" << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(allcases()), tc_ByName<Case>);
