/*
 * Checks the whole-file writer and two path rules of the app boundary. The writer tests read back
 * raw bytes and list the folder afterwards, so they catch wrong line endings as well as a
 * temporary file left behind by a success or a failure. The path tests are tables of plain strings
 * and touch no files.
 */
#include "daw/app/AppBoundary.h"
#include "daw/app/WholeFile.h"
#include "tests/support/GtestFixtures.h"

class DawWholeFile : public qtest::TempHomeTest
{
protected:
    // Raw bytes, so that line endings and zero bytes are compared exactly as stored.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb;
    }

    /** Every entry of the folder, hidden ones included. */
    juce::StringArray entries (const juce::File& folder)
    {
        juce::StringArray names;
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // The order in which a folder lists its entries is not fixed, so the names are sorted
        // before a comparison.
        names.sort (false);
        return names;
    }
};

TEST_F (DawWholeFile, LineEndingsAreConvertedAsAsked)
{
    struct Case { const char* text; const char* ending; std::string stored; };
    // An existing \r\n counts as one ending and is not doubled: "\n\r\n\n" holds three endings and
    // is stored as three \r\n. A lone \r is no ending and is dropped, so "a\rb\r" becomes "ab".
    // Bytes of UTF-8 characters pass through unchanged.
    const Case cases[] = {
        { "a\nb",     "\r\n", "a\r\nb" },
        { "a\r\nb",   "\r\n", "a\r\nb" },
        { "\n\r\n\n", "\r\n", "\r\n\r\n\r\n" },
        { "a\r\nb",   "\n",   "a\nb" },
        { "a\rb\r",   "\n",   "ab" },
        { "caf\xc3\xa9\n", "\n", "caf\xc3\xa9\n" },
    };

    auto target = home().getChildFile ("prefs.json");
    for (auto& c : cases)
    {
        ASSERT_TRUE (wholefile::write (target, juce::String::fromUTF8 (c.text), c.ending));
        auto mb = bytesOf (target);
        EXPECT_EQ (std::string ((const char*) mb.getData(), mb.getSize()), c.stored);
    }
}

TEST_F (DawWholeFile, ReplacesOldContentAndLeavesNoTemporaryFile)
{
    auto target = home().getChildFile ("state.json");
    // The longer text goes first, so a write that did not shorten the file would leave a visible
    // tail.
    ASSERT_TRUE (wholefile::write (target, "first, and longer than the second", "\n"));
    ASSERT_TRUE (wholefile::write (target, "second", "\n"));
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_EQ (entries (home()), juce::StringArray ("state.json"));

    // Zero bytes must empty the file, not remove it.
    ASSERT_TRUE (wholefile::writeData (target, "", 0));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (entries (home()), juce::StringArray ("state.json"));

    // Holds a zero, a byte that is not valid UTF-8 and bare line ending characters: writeData must
    // store them without conversion.
    const unsigned char raw[] = { 0, 1, 2, 0xff, '\n', '\r' };
    ASSERT_TRUE (wholefile::writeData (target, raw, sizeof (raw)));
    auto mb = bytesOf (target);
    // An ASSERT, because memcmp would read past the end of a shorter block.
    ASSERT_EQ (mb.getSize(), sizeof (raw));
    EXPECT_EQ (std::memcmp (mb.getData(), raw, sizeof (raw)), 0);
}

TEST_F (DawWholeFile, MissingFolderFailsAndCreatesNothing)
{
    // Never created: the writer must report failure and not make the parent folder itself.
    auto folder = home().getChildFile ("gone");
    auto target = folder.getChildFile ("x.json");
    EXPECT_FALSE (wholefile::write (target, "text", "\n"));
    EXPECT_FALSE (wholefile::writeData (target, "abc", 3));
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (entries (home()).isEmpty());
}

TEST_F (DawWholeFile, FailedRenameKeepsOldFileAndCleansUp)
{
    // The target is a non-empty folder: the rename over it must fail, and the
    // temporary file must not be left behind.
    auto target = home().getChildFile ("taken");
    // Creating the inner file also creates the folder "taken" around it.
    ASSERT_TRUE (target.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (wholefile::write (target, "text", "\n"));
    EXPECT_TRUE (target.isDirectory());
    // The listing is not recursive, so "taken" is the one name expected; a leftover temporary file
    // beside it would show up.
    EXPECT_EQ (entries (home()), juce::StringArray ("taken"));
}

TEST (DawBoundary, TakeFilesLieAtMostFourFoldersBelowRecordings)
{
    struct Case { const char* path; bool take; };
    // The deepest accepted path has a, b and c between "recordings" and the file; one more folder,
    // d, makes it false. The folder may also lie directly under the root.
    const Case cases[] = {
        { "/p/recordings/take.wav",                true },
        { "/p/recordings/a/b/c/take.wav",          true },   // three folders below
        { "/p/recordings/a/b/c/d/take.wav",        false },  // four folders below
        { "/p/Recordings/take.wav",                false },  // case matters
        { "/p/audio/take.wav",                     false },
        { "/recordings/take.wav",                  true },
        { "/take.wav",                             false },
    };

    for (auto& c : cases)
        EXPECT_EQ (appboundary::isTakeFile (juce::File (c.path)), c.take) << c.path;

    // An empty path is no take file.
    EXPECT_FALSE (appboundary::isTakeFile (juce::File()));
}

TEST (DawBoundary, HomeBecomesTildeOnlyAtAFolderBoundary)
{
    struct Case { const char* path; const char* home; const char* expected; };
    // A shared prefix is not enough: "/home/anaya" begins with "/home/ana", but the next character
    // is no separator, so it stays as it is. An empty home or "/" replaces nothing; otherwise "/"
    // would match every absolute path.
    const Case cases[] = {
        { "/home/ana",             "/home/ana", "~" },
        { "/home/ana/Music",       "/home/ana", "~/Music" },
        { "/home/anaya/song.wav",  "/home/ana", "/home/anaya/song.wav" },
        { "/home/ana/x",           "",          "/home/ana/x" },
        { "/home/ana/x",           "/",         "/home/ana/x" },
        { "/srv/ana/x",            "/home/ana", "/srv/ana/x" },
    };

    for (auto& c : cases)
        EXPECT_EQ (appboundary::homeAsTilde (c.path, c.home), juce::String (c.expected)) << c.path << " / " << c.home;
}
