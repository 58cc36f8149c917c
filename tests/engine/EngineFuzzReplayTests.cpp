// Every seed of the fuzz corpora (fuzz/corpus/<entry>/) and every input that ever crashed,
// hung or blew up a parser (fuzz/crashes/<entry>/) is run through its fuzz entry by the
// replay program, one child process per entry, with its address space limited and its end
// awaited within a bound: a crash, a hang or a blow-up fails the entry's test and names the
// file it came from.
#include "tests/support/ChildRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace fuzz_replay_tests
{
    /** What one replay may use: far more than any seed needs, far less than the machine has. */
    constexpr const char* memoryLimitMb = "2048";
    /** A seed replays in milliseconds, an entry's files together in seconds: a file past the
        first bound hangs (the replay ends itself with SIGALRM), the second bounds the whole. */
    constexpr const char* secondsPerFile = "60";
    constexpr int replayLimitMs = 240000;

    juce::File fuzzFolder()  { return qtest::sourceDir().getChildFile ("fuzz"); }

    /** The entries' names, as the replay program lists them. */
    std::vector<std::string> entryNames()
    {
        const auto run = qtest::ChildRun::run (qtest::fuzzReplayProgram().getFullPathName().toStdString(), { "--list" });
        std::vector<std::string> names;
        juce::StringArray lines;
        lines.addLines (juce::String (run.out));
        for (const auto& line : lines)
            if (line.trim().isNotEmpty())
                names.push_back (line.trim().toStdString());
        return names;
    }

    /** The files of a corpus or crash folder, by name. */
    std::vector<std::string> filesIn (const juce::File& folder)
    {
        std::vector<std::string> files;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            files.push_back (f.getFullPathName().toStdString());
        std::sort (files.begin(), files.end());
        return files;
    }

    /** The file the replay had started and not finished, from its output; empty when none. */
    std::string unfinishedFile (const std::string& out)
    {
        std::string started;
        juce::StringArray lines;
        lines.addLines (juce::String (out));
        for (const auto& line : lines)
        {
            const bool summary = line.contains (" files through ")
                                 && line.substring (8).upToFirstOccurrenceOf (" ", false, false).containsOnly ("0123456789");
            if (line.startsWith ("replay: ") && ! summary)
                started = line.substring (8).toStdString();
            else if (line.startsWith ("replayed: ") && line.substring (10).toStdString() == started)
                started.clear();
        }
        return started;
    }

    std::string tail (const std::string& text, size_t n = 4000)
    {
        return text.size() <= n ? text : text.substr (text.size() - n);
    }
}

TEST (EngineFuzzReplay, EveryEntryHasSeedsAndEveryFolderNamesAnEntry)
{
    using namespace fuzz_replay_tests;
    const auto names = entryNames();
    ASSERT_EQ (names.size(), 20u) << "the replay program lists the fuzz entries";

    for (const auto& name : names)
        EXPECT_FALSE (filesIn (fuzzFolder().getChildFile ("corpus").getChildFile (name)).empty())
            << "fuzz/corpus/" << name << "/ holds no seed";

    for (const auto* kind : { "corpus", "crashes" })
        for (const auto& folder : fuzzFolder().getChildFile (kind).findChildFiles (juce::File::findDirectories, false))
            EXPECT_NE (std::find (names.begin(), names.end(), folder.getFileName().toStdString()), names.end())
                << "fuzz/" << kind << "/" << folder.getFileName() << "/ names no fuzz entry";
}

TEST (EngineFuzzReplay, TheReportNamesTheFileThatDidNotFinish)
{
    using namespace fuzz_replay_tests;
    EXPECT_EQ (unfinishedFile ("replay: /a/1\nreplayed: /a/1\nreplay: /a/2\n"), "/a/2");
    EXPECT_EQ (unfinishedFile ("replay: /a/1\nreplayed: /a/1\nreplay: 1 files through json\n"), "");

    // A file the replay program cannot read fails the run and is named.
    const auto missing = fuzzFolder().getChildFile ("corpus/json/no-such-seed").getFullPathName().toStdString();
    const auto run = qtest::ChildRun::run (qtest::fuzzReplayProgram().getFullPathName().toStdString(), { "json", missing });
    EXPECT_EQ (run.exitCode, 3);
    EXPECT_NE (run.out.find (missing), std::string::npos);
}

class EngineFuzzReplayEntry : public ::testing::TestWithParam<std::string> {};

TEST_P (EngineFuzzReplayEntry, EveryCorpusAndCrashFileIsAnsweredWithoutAFault)
{
    using namespace fuzz_replay_tests;
    const auto& name = GetParam();
    auto files = filesIn (fuzzFolder().getChildFile ("corpus").getChildFile (name));
    const auto crashes = filesIn (fuzzFolder().getChildFile ("crashes").getChildFile (name));
    files.insert (files.end(), crashes.begin(), crashes.end());
    ASSERT_FALSE (files.empty());

    std::vector<std::string> args { "--memory-mb", memoryLimitMb, "--seconds-per-file", secondsPerFile, name };
    args.insert (args.end(), files.begin(), files.end());

    const auto scratch = juce::File::createTempFile ("fuzz-replay");
    ASSERT_TRUE (scratch.createDirectory().wasOk());
    const auto run = qtest::ChildRun::run (qtest::fuzzReplayProgram().getFullPathName().toStdString(), args,
                                           { { "TMPDIR", scratch.getFullPathName().toStdString() } }, replayLimitMs);

    const auto unfinished = unfinishedFile (run.out);
    ASSERT_TRUE (run.started);
    EXPECT_FALSE (run.timedOut || run.termSignal == SIGALRM) << "hung on " << unfinished;
    EXPECT_EQ (run.termSignal, 0) << "signal " << run.termSignal << " on " << unfinished << "\n" << tail (run.err);
    EXPECT_EQ (run.exitCode, 0) << "ended on " << unfinished << "\n" << tail (run.err);
    EXPECT_NE (run.out.find ("replay: " + std::to_string (files.size()) + " files through " + name), std::string::npos)
        << tail (run.out);

    // Whatever the entries wrote stayed in their scratch folder, and went with it (the
    // framework's LV2 host leaves its own folder of specifications behind in TMPDIR).
    EXPECT_TRUE (scratch.findChildFiles (juce::File::findFilesAndDirectories, false, "quorvel-fuzz-*").isEmpty())
        << "a scratch folder was left behind";
    scratch.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (EngineFuzzEntries, EngineFuzzReplayEntry, ::testing::ValuesIn (fuzz_replay_tests::entryNames()),
                          [] (const auto& info) { return info.param; });
