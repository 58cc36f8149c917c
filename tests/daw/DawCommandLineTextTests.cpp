// The program's arguments reach the framework as checked text: clean UTF-8 byte for byte,
// anything else with each bad sequence replaced by U+FFFD.
#include "daw/app/CommandLineText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Builds an argv like the one main receives, passes it through checkedArguments and compares each
// result with its expected bytes, the program name included.
TEST (DawCommandLineText, CleanArgumentsStayByteForByteAndBadOnesAreReplaced)
{
    const std::string replacement ("\xEF\xBF\xBD");
    struct Case { const char* name; std::string in, out; };
    // Neither byte of the overlong slash can belong to a valid sequence, so each gets its own
    // replacement, while the three bytes of a cut-off character share one. "b" is a separate
    // literal because it would otherwise extend the hex escape.
    const std::vector<Case> cases {
        { "plain option",           "--self-check",              "--self-check" },
        { "accented folder",        "/home/u/Caf\xC3\xA9 Song",  "/home/u/Caf\xC3\xA9 Song" },
        { "empty",                  "",                          "" },
        { "Latin-1 byte",           "/tmp/caf\xE9",              "/tmp/caf" + replacement },
        { "overlong slash",         "a\xC0\xAF" "b",             "a" + replacement + replacement + "b" },
        { "cut at the end",         "x\xF0\x9F\x8E",             "x" + replacement },
    };

    // Holds pointers into the strings of cases, which must stay unchanged until the check is done.
    std::vector<const char*> argv { "Quorvel" };
    for (auto& c : cases)
        argv.push_back (c.in.c_str());
    // The closing null is not counted, hence the size minus one below.
    argv.push_back (nullptr);

    const auto checked = commandline::checkedArguments ((int) argv.size() - 1, argv.data());
    // Fatal on failure, because the loop indexes checked by position.
    ASSERT_EQ (checked.size(), cases.size() + 1);
    EXPECT_EQ (checked[0], "Quorvel");

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (checked[i + 1], cases[i].out) << cases[i].name;
}
