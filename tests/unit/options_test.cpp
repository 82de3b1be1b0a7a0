// The tools' option tables: what the parser hands to its handlers, the
// usage errors it ends with, and the help laid out from a table.

#include "host/pf_options.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace
{
enum
{
    FIT,
    FLAG,
    CONF,
    OUT,
    DIR
};

const pf_Option table[] = {
    PF_HELP_ROW,
    PF_VERSION_ROW,
    {"--fit", nullptr, "MODE", "crop, pad or stretch", FIT},
    {"--flag", nullptr, nullptr, "a switch", FLAG},
};

// The program's kinds of row: one taken in a first pass, arguments that name
// a file or a folder.
const pf_Option passes[] = {
    PF_HELP_ROW,
    {"--fit", nullptr, "MODE", "crop, pad or stretch", FIT},
    {"--flag", nullptr, nullptr, "a switch", FLAG},
    {"--conf", nullptr, "FILE", "read this first", CONF, PF_OPTION_FIRST},
    {"--out", nullptr, "FILE", "write here", OUT},
    {"--dir", nullptr, "DIR", "go here", DIR},
};

struct Parsed
{
    int status;
    std::string taken; // "fit=pad flag word:a ..."
    std::string out, err;
};

// What the handlers were told, in order: "name=value" or "name", "word:w",
// and "| " where the first pass ended (a value "stop" ends the run there).
Parsed parse(std::vector<std::string> words, int stopAt = -1,
             std::span<const pf_Option> rows = table)
{
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (std::string& w : words)
    {
        argv.push_back(w.data());
    }
    Parsed r{};
    const pf_OptionParser parser{
        "prog",
        "1.2",
        rows,
        [] { return std::string("HELP\n"); },
        [&](int id, const std::string& v)
        {
            for (const pf_Option& o : rows)
            {
                if (o.id == id)
                {
                    r.taken += std::string(o.name + 2) + (o.arg ? "=" + v : "") + " ";
                }
            }
            return id == stopAt ? 7 : PF_GO_ON;
        },
        [&](const std::string& w)
        {
            r.taken += "word:" + w + " ";
            return PF_GO_ON;
        },
        [&]
        {
            r.taken += "| ";
            return r.taken.find("=stop ") != std::string::npos ? 3 : PF_GO_ON;
        },
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.status = pf_ParseOptions(parser, static_cast<int>(argv.size()), argv.data());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}
} // namespace

TEST(Options, ParserHandsOnOptionsAndWordsAndEndsOnUsageErrors)
{
    const std::string tryHelp = "Try 'prog --help' for more information.\n";
    struct Case
    {
        std::vector<std::string> argv;
        int status;
        const char* taken;
        std::string err;
    };
    const Case cases[] = {
        {{"--fit", "pad", "a"}, PF_GO_ON, "fit=pad word:a ", ""},
        {{"--fit=pad"}, PF_GO_ON, "fit=pad ", ""},
        {{"--fit="}, PF_GO_ON, "fit= ", ""},
        // The argument is the next word whatever it looks like.
        {{"--fit", "--flag"}, PF_GO_ON, "fit=--flag ", ""},
        {{"-", "--flag", "b"}, PF_GO_ON, "word:- flag word:b ", ""},
        {{"a", "--fit"}, 2, "word:a ", "prog: missing argument for --fit\n" + tryHelp},
        {{"--flag=x"}, 2, "", "prog: unknown option --flag=x\n" + tryHelp},
        {{"--fi"}, 2, "", "prog: unknown option --fi\n" + tryHelp},
        {{"-x", "--help"}, 2, "", "prog: unknown option -x\n" + tryHelp},
        {{"-h=x"}, 2, "", "prog: unknown option -h=x\n" + tryHelp},
        {{"--help=x"}, 2, "", "prog: unknown option --help=x\n" + tryHelp},
    };
    for (const Case& c : cases)
    {
        Parsed r = parse(c.argv);
        SCOPED_TRACE(c.argv.front());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Options, HelpAndVersionEndTheRunWhereTheyStand)
{
    Parsed help = parse({"--flag", "-h", "--nope"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "HELP\n");
    EXPECT_EQ(help.taken, "flag ");
    EXPECT_EQ(help.err, "");
    Parsed version = parse({"--version", "--help"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "prog 1.2\n");
    // A handler's own status ends the run, and later words are not read.
    Parsed stopped = parse({"--flag", "--fit", "x", "--help"}, FLAG);
    EXPECT_EQ(stopped.status, 7);
    EXPECT_EQ(stopped.taken, "flag ");
    EXPECT_EQ(stopped.out, "");
}

TEST(Options, HelpLinesUpLongNamesAndFillsTexts)
{
    const pf_Option longOnly[] = {{"--fit", nullptr, "MODE", "crop, pad or stretch", FIT}};
    EXPECT_EQ(pf_OptionTableHelp(longOnly, 22), "  --fit MODE          crop, pad or stretch\n");
    const pf_Option wide[] = {
        {"--a-rather-long-name", nullptr, "ARG", "one two three four five six seven", FIT}};
    EXPECT_EQ(pf_OptionTableHelp(wide, 10, 40), "  --a-rather-long-name ARG one two three\n"
                                                "          four five six seven\n");
    EXPECT_EQ(pf_OptionTableHelp(table, 18), "  -h, --help      show this text and exit\n"
                                             "      --version   show the version and exit\n"
                                             "      --fit MODE  crop, pad or stretch\n"
                                             "      --flag      a switch\n");
    // The program's layout: each long name where it starts.
    EXPECT_EQ(pf_OptionTableHelp(table, 18, 79, false),
              "  -h, --help      show this text and exit\n"
              "  --version       show the version and exit\n"
              "  --fit MODE      crop, pad or stretch\n"
              "  --flag          a switch\n");
}

TEST(Options, FirstPassRowsComeBeforeEverythingAndEmptyNamesAreRefused)
{
    const std::string tryHelp = "Try 'prog --help' for more information.\n";
    struct Case
    {
        std::vector<std::string> argv;
        int status;
        const char* taken;
        std::string out, err;
    };
    const Case cases[] = {
        {{"--flag", "--conf", "c", "a"}, PF_GO_ON, "conf=c | flag word:a ", "", ""},
        {{"--conf=a", "--conf", "b"}, PF_GO_ON, "conf=a conf=b | ", "", ""},
        // Taken before a fault the second pass finds, and before --help.
        {{"--bogus", "--conf=c"}, 2, "conf=c | ", "", "prog: unknown option --bogus\n" + tryHelp},
        {{"--help", "--conf", "c"}, 0, "conf=c | ", "HELP\n", ""},
        {{"--help", "--conf", "stop"}, 3, "conf=stop | ", "", ""},
        // An option's argument is stepped over in the first pass too.
        {{"--fit", "--conf", "x"}, PF_GO_ON, "| fit=--conf word:x ", "", ""},
        {{"--conf"}, 2, "| ", "", "prog: missing argument for --conf\n" + tryHelp},
        {{"--flag=x", "--conf", "c"},
         2,
         "conf=c | ",
         "",
         "prog: unknown option --flag=x\n" + tryHelp},
        // Empty names: handed to the first pass as they are, refused in the second.
        {{"--conf="},
         2,
         "conf= | ",
         "",
         "prog: --conf needs a file name, not an empty one\n" + tryHelp},
        {{"--out", ""}, 2, "| ", "", "prog: --out needs a file name, not an empty one\n" + tryHelp},
        {{"--dir=", "--help"},
         2,
         "| ",
         "",
         "prog: --dir needs a folder name, not an empty one\n" + tryHelp},
        {{"--fit="}, PF_GO_ON, "| fit= ", "", ""},
    };
    for (const Case& c : cases)
    {
        Parsed r = parse(c.argv, -1, passes);
        SCOPED_TRACE(c.argv.front() + " " + c.argv.back());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// The numbers of the program's options and of the config file's settings.
TEST(Options, WholeNumbersAreTheWholeWordWithinTheirRange)
{
    const struct
    {
        const char* text;
        bool taken;
        int value;
    } cases[] = {
        {"7", true, 7},    {"-3", true, -3},         {"10", true, 10}, {"-5", true, -5},
        {"11", false, 0},  {"-6", false, 0},         {"", false, 0},   {"-", false, 0},
        {"+5", false, 0},  {" 5", false, 0},         {"5 ", false, 0}, {"5x", false, 0},
        {"0x5", false, 0}, {"2147483648", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int out = 99;
        EXPECT_EQ(pf_WholeNumber(c.text, -5, 10, out), c.taken);
        EXPECT_EQ(out, c.taken ? c.value : 99);
    }
}
