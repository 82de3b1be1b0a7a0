// Sessions: every key code written in the key script notation reads back as
// the same code; the recording holds each key as soon as it is read and
// plays back as the keys that were read; the timedemo line; the options.

#include "tc_files.h"
#include "tc_keys.h"

#include "host/pf_args.h"
#include "host/pf_keyscript.h"
#include "host/pf_session.h"
#include "platform/pf_headless.h"
#include "platform/pf_pc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Fixture for the tests that start a session: each begins with the headless platform freshly
// opened and its own scratch path to record to.
class Session : public ::testing::Test
{
  protected:
    // Members are built in declaration order, so scratch has to stay above path, which is made
    // from it.
    tc_Scratch scratch{"tilecast-session"};
    std::string path = (scratch / "session.txt").string();
    void SetUp() override
    {
        pf_headless_Open();
    }
    void TearDown() override
    {
        // gtest runs this even when an ASSERT leaves a test early, so a recording still going is
        // ended here before its file is removed. Most tests have already called it by then, so a
        // repeated call has to do nothing.
        pf_session_End();
        pf_headless_Open();
        std::remove(path.c_str());
    }
};
} // namespace

TEST(KeyScriptText, EveryCodeReadsBackAsItself)
{
    for (int code = 0; code < 256; code++)
    {
        // With false the code is a plain key and reads back as one number; with true it is a scan
        // code and reads back behind a 0, so 72 gives 0, 72.
        EXPECT_EQ(tc_Keys(pf_KeyScriptText(code, false)), std::vector<int>{code}) << code;
        EXPECT_EQ(tc_Keys(pf_KeyScriptText(code, true)), (std::vector<int>{0, code})) << code;
    }
    // Names where there are names, the character where it stands for itself.
    const std::pair<std::string, std::string> rows[] = {
        {pf_KeyScriptText('a', false), "a"},        {pf_KeyScriptText('{', false), "{lbrace}"},
        {pf_KeyScriptText(' ', false), "{space}"},  {pf_KeyScriptText(27, false), "{esc}"},
        {pf_KeyScriptText(200, false), "{#200}"},   {pf_KeyScriptText(PF_SC_UP, true), "{up}"},
        {pf_KeyScriptText(PF_SC_F1, true), "{f1}"}, {pf_KeyScriptText('H', false), "H"},
        {pf_KeyScriptText(99, true), "{#0}{#99}"},  {pf_KeyScriptText('\n', false), "{#10}"},
    };
    for (const auto& [got, want] : rows)
    {
        EXPECT_EQ(got, want);
    }
}

TEST_F(Session, EveryKeyIsInTheFileAsSoonAsItIsRead)
{
    std::string error;
    ASSERT_TRUE(pf_session_Record(path, error)) << error;
    // The mix covers named keys, plain letters, an extended key with no name (0, 200), both braces
    // and a left arrow spelled as two numbers.
    const std::vector<int> keys = tc_Keys("{up}a{#0}{#200}K{left}{{}}{space}{home}{f10}{#0}{#75}");
    pf_headless_QueueKeys(keys);
    bool prefix = false;
    for (std::size_t i = 0; i < keys.size(); i++)
    {
        pf_ReadKey();
        // An extended key is written whole once its scan code is read.
        prefix = keys[i] == 0 && !prefix;
        if (!prefix)
        {
            const std::vector<int> read(keys.begin(), keys.begin() + static_cast<long>(i) + 1);
            // The file is read while the session is still recording, so keys held back in a buffer
            // until the end would fail here.
            EXPECT_EQ(tc_Keys(tc_ReadText(path)), read) << "after key " << i;
        }
    }
    pf_ReadKey(); // the queue is empty: ESC
    pf_session_End();
    // The ESC handed out for an empty queue is recorded like a typed key.
    std::vector<int> all = keys;
    all.push_back(27);
    EXPECT_EQ(tc_Keys(tc_ReadText(path)), all);
    // The spelling is settled by the codes, not by the script they came from: {#0}{#75} comes back
    // as {left}.
    EXPECT_EQ(tc_ReadText(path),
              "{up}a{#0}{#200}K{left}{lbrace}{rbrace}{space}{home}{f10}{left}{esc}\n");
}

TEST_F(Session, ALongRecordingIsBrokenIntoLinesAndEndsWithAWaitingZero)
{
    std::string error;
    ASSERT_TRUE(pf_session_Record(path, error)) << error;
    // This makes 200 + 300 + 1 = 501 reads, and the last is a 0 whose scan code never arrives.
    std::vector<int> keys = tc_Keys("{up*100}{x*300}{#0}");
    pf_headless_QueueKeys(keys);
    for (std::size_t i = 0; i < keys.size(); i++)
    {
        pf_ReadKey();
    }
    // Ending the session has to write out that waiting 0, or the recording would be one key short.
    pf_session_End();
    const std::string text = tc_ReadText(path);
    EXPECT_EQ(tc_Keys(text), keys);
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line))
    {
        EXPECT_LE(line.size(), 80u);
        n++;
    }
    // The keys take about 700 characters, so lines of at most 80 need at least nine.
    EXPECT_GT(n, 5);
    EXPECT_EQ(text.substr(text.size() - 5), "{#0}\n");
}

TEST_F(Session, AFileThatCannotBeMadeIsOneLine)
{
    std::string error;
    EXPECT_FALSE(pf_session_Record("/nonexistent/folder/keys.txt", error));
    EXPECT_EQ(error, "/nonexistent/folder/keys.txt: No such file or directory");
}

TEST_F(Session, TimedemoCountsEveryPictureButNotTheScanCodes)
{
    pf_SetMode(PF_MODE_13H);
    pf_session_Timedemo("headless", nullptr);
    pf_headless_QueueKeys(tc_Keys("{up*5}abc"));
    for (int i = 0; i < 13 + 1; i++)
    {
        // 5 extended keys (10 reads, 5 pictures), 3 letters, ESC: the same
        // picture every time, presented at every read but a scan code's.
        pf_ReadKey();
    }
    // The mode is back to text before the session ends, yet the line must still say 320x200, so
    // the size cannot be taken from the mode in force at the end.
    pf_SetMode(PF_MODE_TEXT);
    // One capture spans both calls, and regex_match must match all of the text, so a second line
    // would fail the test.
    testing::internal::CaptureStderr();
    pf_session_End();
    pf_session_End(); // only the first call writes
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(
        line, std::regex("tilecast: timedemo: 9 frames in [0-9]+\\.[0-9]{3} s, [0-9]+\\.[0-9] fps, "
                         "headless 320x200\n")))
        << line;
}

TEST(SessionArgs, OptionsAndTheirFaults)
{
    // Puts the program name in front, as in a real argv, and keeps the parser's messages out of
    // the test output. The result is -1 when the options are accepted and 2 when they are refused.
    auto parse = [](std::vector<const char*> a, pf_Options& o)
    {
        a.insert(a.begin(), "tilecast");
        testing::internal::CaptureStderr();
        const int r = pf_ParseArgs(static_cast<int>(a.size()), const_cast<char**>(a.data()), o);
        testing::internal::GetCapturedStderr();
        return r;
    };
    pf_Options o;
    EXPECT_EQ(parse({"--record", "r.txt", "--timedemo", "d.txt", "--gif", "a.gif", "--gif-delay",
                     "250", "--rays"},
                    o),
              -1);
    EXPECT_EQ(o.record, "r.txt");
    EXPECT_EQ(o.timedemo, "d.txt");
    EXPECT_EQ(o.gif, "a.gif");
    EXPECT_EQ(o.gifdelay, 250);
    EXPECT_TRUE(o.rays);
    // A fresh object, so the values checked are the defaults and not left over from the parse
    // above.
    pf_Options d;
    EXPECT_EQ(parse({}, d), -1);
    EXPECT_EQ(d.gifdelay, 100);
    EXPECT_FALSE(d.rays);
    // Each row must be refused by itself: delays out of range or not a number, options that
    // exclude each other, a missing value, and empty values given both as a separate argument and
    // after an equals sign.
    const std::vector<std::vector<const char*>> bad = {{"--gif-delay", "19"},
                                                       {"--gif-delay", "655351"},
                                                       {"--gif-delay", "x"},
                                                       {"--timedemo", "d", "--keys", "x"},
                                                       {"--terminal", "--gif", "a.gif"},
                                                       {"--record"},
                                                       // an empty name, which would leave it out
                                                       {"--record", ""},
                                                       {"--record="},
                                                       {"--gif", ""},
                                                       {"--timedemo", ""},
                                                       {"--keys-file", ""},
                                                       {"--frames="},
                                                       {"--data", ""}};
    for (const auto& b : bad)
    {
        pf_Options o2;
        EXPECT_EQ(parse(b, o2), 2) << b[0] << " " << (b.size() > 1 ? b[1] : "");
    }
    const std::string help = pf_HelpText();
    for (const char* opt : {"--record", "--timedemo", "--gif", "--gif-delay", "--rays"})
    {
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    }
}
