// The crash guard's files with no window: the quarantine list, the pedal that names the
// hosted plug-ins live, the registry's flush of their union, the console's paths and the
// crash report's text of the active plug-ins.
#include "daw/app/CrashReporter.h"
#include "daw/plugins/PluginGuard.h"
#include "tests/support/GuardFilesFixture.h"

#include <cstring>
#include <optional>

namespace
{
    class CorePluginGuardFiles : public qtest::GuardFilesTest
    {
    protected:
        // Reads the global buffer as a C string, so it depends on setActivePlugins having left a
        // terminator in it.
        static juce::String activePluginsText()   { return juce::String::fromUTF8 (crashreport::g_activePlugins); }
    };
}

TEST_F (CorePluginGuardFiles, QuarantineNamesCompareIgnoringCaseAndAnythingButAnArrayReadsEmpty)
{
    // The stored text has spaces inside its brackets, so the unspaced text read back shows that
    // adding a name already listed still rewrites the file. The spelling listed first is kept over
    // the one added.
    writeGuardFile (quarantine(), "[ \"QTestGain\" ]");
    dawguard::quarantineAdd (paths(), "qtestgain");
    EXPECT_EQ (quarantine().loadFileAsString(), "[\"QTestGain\"]") << "one entry, the file written again";
    EXPECT_TRUE (dawguard::isQuarantined (paths(), "qtestgain"));

    dawguard::quarantineRemove (paths(), "QTESTGAIN");
    EXPECT_EQ (quarantine().loadFileAsString(), "[]");
    EXPECT_FALSE (dawguard::isQuarantined (paths(), "qtestgain"));

    // An object, broken text and a bare string each read as an empty list. Inside an array nothing
    // is tidied: spaces and repeats stay, and the number 5 becomes the text "5".
    const struct { const char* stored; juce::StringArray expected; } reads[] = {
        { "{\"plugins\": [\"A\"]}", {} },
        { "not json", {} },
        { "\"A\"", {} },
        { "[\" A \", \"A\", \"a\", 5]", { " A ", "A", "a", "5" } },
    };

    for (auto& r : reads)
    {
        writeGuardFile (quarantine(), r.stored);
        EXPECT_EQ (dawguard::loadQuarantine (paths()), r.expected) << r.stored;
    }

    // Adding starts from what the file reads as. An object reads as empty, so "A" is not carried
    // over and the new list holds just "X".
    writeGuardFile (quarantine(), "{\"plugins\": [\"A\"]}");
    dawguard::quarantineAdd (paths(), "X");
    EXPECT_EQ (quarantine().loadFileAsString(), "[\"X\"]");
}

TEST_F (CorePluginGuardFiles, ThePedalReadsTrimmedNamesOnceEachAndNobodyAsNoPedal)
{
    // Unlike the quarantine list, names here are trimmed and blank ones dropped: " A ", "A", "a",
    // 5 gives A, a, 5, since repeats are compared with case. The dirty flag may be absent, but
    // plugins must be an array inside an object, and a pedal left with no names counts as no
    // pedal.
    const struct { const char* stored; std::optional<juce::StringArray> expected; } reads[] = {
        { "{\"dirty\": true, \"plugins\": [\"\", \"  \"]}", std::nullopt },
        { "{\"plugins\": [\"A\"]}", juce::StringArray ("A") },
        { "{\"dirty\": true, \"plugins\": [\" A \", \"A\", \"a\", 5]}", juce::StringArray ("A", "a", "5") },
        { "{\"dirty\": true, \"plugins\": \"A\"}", std::nullopt },
        { "[\"A\"]", std::nullopt },
        { "{\"dirty\": tr", std::nullopt },
    };

    for (auto& r : reads)
    {
        writeGuardFile (pedal(), r.stored);
        EXPECT_EQ (dawguard::readPedal (paths()), r.expected) << r.stored;
    }

    pedal().deleteFile();
    EXPECT_EQ (dawguard::readPedal (paths()), std::nullopt);
}

TEST_F (CorePluginGuardFiles, AFlushOfAnUnchangedUnionLeavesThePedalAlone)
{
    dawguard::LivePluginRegistry registry;
    // Keys are set out of order to show that the union follows the keys and not the calls: "a"
    // gives Verb and Delay, "b" adds just Synth, and the empty "c" adds nothing.
    registry.set ("b", { "Synth", "Verb" });
    registry.set ("a", { "Verb", "Delay" });
    registry.set ("c", {});
    EXPECT_EQ (registry.flush (paths()), juce::StringArray ("Verb", "Delay", "Synth")) << "ascending keys, each name once";
    EXPECT_EQ (pedal().loadFileAsString(), "{\"dirty\": true, \"plugins\": [\"Verb\", \"Delay\", \"Synth\"]}");

    // The backdated time reveals a rewrite even if the bytes came out the same.
    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (pedal().setLastModificationTime (longAgo));
    registry.set ("a", { "Verb", "Delay" });
    registry.flush (paths());
    EXPECT_EQ (pedal().getLastModificationTime(), longAgo);

    // "c" is still registered, but with no names. It is the empty union that deletes the pedal,
    // not an empty registry.
    registry.remove ("a");
    registry.remove ("b");
    EXPECT_TRUE (registry.flush (paths()).isEmpty());
    EXPECT_FALSE (pedal().exists());

    // The first flush of a run writes even an empty union: a stray pedal goes.
    writeGuardFile (pedal(), "{\"dirty\": true, \"plugins\": [\"Old\"]}");
    dawguard::LivePluginRegistry fresh;
    fresh.flush (paths());
    EXPECT_FALSE (pedal().exists());
}

TEST_F (CorePluginGuardFiles, TheConsolePathsReplaceBothFolders)
{
    const dawguard::GuardPaths console { home().getChildFile ("g"), home().getChildFile ("l") };
    // The global holds a bare pointer to a local, so it is set back to null before the checks and
    // before console goes out of scope. The last check relies on that reset too.
    dawguard::g_pathsForConsole = &console;
    const auto used = dawguard::defaultPaths();
    dawguard::g_pathsForConsole = nullptr;

    EXPECT_EQ (used.guardDir, console.guardDir);
    EXPECT_EQ (used.logDir, console.logDir);
    EXPECT_NE (dawguard::defaultPaths().guardDir, console.guardDir);
}

TEST_F (CorePluginGuardFiles, TheActivePluginsTextStaysTerminatedWithinItsBuffer)
{
    // Each name takes at least 9 bytes, so 200 of them far exceed the 1023 that fit. The two-byte
    // letter in each name means a cut at a fixed byte could split a character, which the UTF-8
    // check below would catch.
    juce::StringArray many;
    for (int i = 0; i < 200; ++i)
        many.add (juce::String::fromUTF8 ("Pl\xc3\xbcgin ") + juce::String (i));

    dawguard::setActivePlugins (many);
    const auto length = std::strlen (crashreport::g_activePlugins);
    EXPECT_LE (length, 1023u);
    EXPECT_EQ (crashreport::g_activePlugins[1023], '\0');
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (crashreport::g_activePlugins, (int) length));

    dawguard::setActivePlugins ({ "A", "B" });
    EXPECT_EQ (activePluginsText(), "A, B");
    dawguard::setActivePlugins ({});
    EXPECT_EQ (activePluginsText(), "(none)");
}
