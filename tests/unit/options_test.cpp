// The tools' option tables: what the parser hands to its handlers, the
// usage errors it ends with, and the help laid out from a table.

#include "host/pf_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum
{
    FIT,
    FLAG
};

const pf_Option table[] = {
    {"--help", "-h", nullptr, "show this text and exit", PF_OPTION_HELP},
    {"--version", nullptr, nullptr, "show the version and exit", PF_OPTION_VERSION},
    {"--fit", nullptr, "MODE", "crop, pad or stretch", FIT},
    {"--flag", nullptr, nullptr, "a switch", FLAG},
};

struct Parsed
{
    int status;
    std::string taken; // "fit=pad flag word:a ..."
    std::string out, err;
};

Parsed parse(std::vector<std::string> words, int stopAt = -1)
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
        table,
        "HELP\n",
        [&](int id, const std::string& v)
        {
            r.taken += id == FIT ? "fit=" + v + " " : "flag ";
            return id == stopAt ? 7 : PF_GO_ON;
        },
        [&](const std::string& w)
        {
            r.taken += "word:" + w + " ";
            return PF_GO_ON;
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
}
