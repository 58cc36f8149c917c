// The crash guard's files: the pedal that names the hosted plug-ins live in any window, the
// quarantine list, and the windows that stamp and refresh the pedal.
#include "AppPluginGuardSupport.h"

#include "daw/session/DawEngineBehaviour.h"
#include "tests/support/GtestFixtures.h"

using namespace plugin_guard_tests;

namespace
{
    class AppPluginGuardFiles : public qtest::TempHomeTest
    {
    protected:
        dawguard::GuardPaths paths() const   { return dawguard::defaultPaths(); }
        juce::File quarantine() const        { return dawguard::quarantineFile (paths()); }
        juce::File pedal() const             { return dawguard::pedalFile (paths()); }

        void writeGuardFile (const juce::File& f, const juce::String& text) const
        {
            f.getParentDirectory().createDirectory();
            ASSERT_TRUE (f.replaceWithText (text));
        }
    };
}

TEST_F (AppPluginGuardFiles, QuarantineNamesCompareIgnoringCaseAndAnythingButAnArrayReadsEmpty)
{
    writeGuardFile (quarantine(), "[ \"QTestGain\" ]");
    dawguard::quarantineAdd (paths(), "qtestgain");
    EXPECT_EQ (quarantine().loadFileAsString(), "[\"QTestGain\"]") << "one entry, the file written again";
    EXPECT_TRUE (dawguard::isQuarantined (paths(), "qtestgain"));

    dawguard::quarantineRemove (paths(), "QTESTGAIN");
    EXPECT_EQ (quarantine().loadFileAsString(), "[]");
    EXPECT_FALSE (dawguard::isQuarantined (paths(), "qtestgain"));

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

    writeGuardFile (quarantine(), "{\"plugins\": [\"A\"]}");
    dawguard::quarantineAdd (paths(), "X");
    EXPECT_EQ (quarantine().loadFileAsString(), "[\"X\"]");
}

TEST_F (AppPluginGuardFiles, ThePedalReadsTrimmedNamesOnceEachAndNobodyAsNoPedal)
{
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

TEST_F (AppPluginGuardFiles, AFlushOfAnUnchangedUnionLeavesThePedalAlone)
{
    dawguard::LivePluginRegistry registry;
    registry.set ("b", { "Synth", "Verb" });
    registry.set ("a", { "Verb", "Delay" });
    registry.set ("c", {});
    EXPECT_EQ (registry.flush (paths()), juce::StringArray ("Verb", "Delay", "Synth")) << "ascending keys, each name once";
    EXPECT_EQ (pedal().loadFileAsString(), "{\"dirty\": true, \"plugins\": [\"Verb\", \"Delay\", \"Synth\"]}");

    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (pedal().setLastModificationTime (longAgo));
    registry.set ("a", { "Verb", "Delay" });
    registry.flush (paths());
    EXPECT_EQ (pedal().getLastModificationTime(), longAgo);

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

TEST_F (AppPluginGuardFiles, TheConsolePathsReplaceBothFolders)
{
    const dawguard::GuardPaths console { home().getChildFile ("g"), home().getChildFile ("l") };
    dawguard::g_pathsForConsole = &console;
    const auto used = dawguard::defaultPaths();
    dawguard::g_pathsForConsole = nullptr;

    EXPECT_EQ (used.guardDir, console.guardDir);
    EXPECT_EQ (used.logDir, console.logDir);
    EXPECT_NE (dawguard::defaultPaths().guardDir, console.guardDir);
}

TEST_F (AppPluginGuardFiles, TheActivePluginsTextStaysTerminatedWithinItsBuffer)
{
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

//==============================================================================
TEST_F (AppPluginGuardFiles, WindowsNameTheirLivePluginsOnceAndTheLastToCloseDeletesThePedal)
{
    auto first = openWindow (folderInHome ("One"));
    auto second = openWindow (folderInHome ("Two"));

    // A window hosting nothing external has no entry, and with it alone there is no pedal.
    EXPECT_TRUE (dawguard::g_livePluginRegistry.namesOf (first->pedalKey).isEmpty());
    EXPECT_FALSE (pedal().exists());
    EXPECT_EQ (activePluginsText(), "(none)");

    for (auto* w : { first.get(), second.get() })
    {
        ASSERT_NE (hostTestPlugin (*w->getEdit(), trackOf (*w->getEdit(), 0, "Keys"), "QTestGain"), nullptr);
        w->refreshPluginPedal();
    }

    const auto text = pedalText();
    EXPECT_EQ (text, "{\"dirty\": true, \"plugins\": [\"QTestGain\"]}");
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_EQ (activePluginsText(), "QTestGain");

    first.reset();
    EXPECT_EQ (pedalText(), text) << "the other window still hosts it";
    EXPECT_EQ (activePluginsText(), "QTestGain");

    second.reset();
    EXPECT_FALSE (pedal().exists());
    EXPECT_EQ (activePluginsText(), "(none)");
}

TEST_F (AppPluginGuardFiles, StampingTellsTheObserverAndLeavesQuarantinedPluginsOut)
{
    auto w = openWindow (folderInHome ("Song"));
    juce::Array<juce::StringArray> observed;
    dawguard::g_preloadStampObserver = [&observed] (const juce::StringArray& names) { observed.add (names); };

    const auto editFile = home().getChildFile ("other.tracktionedit");
    editFile.replaceWithText ("<EDIT><TRACKS><TRACK name=\"A\"><PLUGIN type=\"vst\" name=\"QTestGain\"/></TRACK></TRACKS></EDIT>");

    writeGuardFile (quarantine(), "[\"qtestgain\"]");
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&w->getEdit()->engine.getEngineBehaviour());
    ASSERT_NE (behaviour, nullptr);
    behaviour->refreshQuarantine (paths());

    w->stampPluginPedalBeforeLoad (editFile, {});
    EXPECT_FALSE (pedal().exists()) << "nothing that would load: nothing stamped";
    EXPECT_TRUE (dawguard::g_livePluginRegistry.namesOf (w->pedalKey).isEmpty());
    EXPECT_TRUE (observed.isEmpty());

    w->stampPluginPedalBeforeLoad (editFile, { "Left Open" });
    EXPECT_EQ (dawguard::readPedal (paths()), juce::StringArray ("Left Open"));
    ASSERT_EQ (observed.size(), 1);
    EXPECT_EQ (observed[0], juce::StringArray ("Left Open"));

    behaviour->refreshQuarantine ({ home().getChildFile ("none"), {} });
    w->stampPluginPedalBeforeLoad (editFile, { "Left Open", "QTestGain" });
    EXPECT_EQ (observed.getLast(), juce::StringArray ("QTestGain", "Left Open"));

    dawguard::g_preloadStampObserver = nullptr;
    w->refreshPluginPedal();
    EXPECT_FALSE (pedal().exists());
}

TEST_F (AppPluginGuardFiles, AWindowStampsEveryStoredPluginAndThenNamesTheLiveOnes)
{
    const auto folder = folderInHome ("Hosted");
    {
        te::Engine maker ("QuorvelGuardEditMaker");
        auto edit = te::createEmptyEdit (maker, folder.getChildFile ("session.tracktionedit"));
        ASSERT_NE (hostTestPlugin (*edit, trackOf (*edit, 0, "Gain"), "QTestGain"), nullptr);
        ASSERT_NE (hostTestPlugin (*edit, trackOf (*edit, 1, "Synth"), "QTestSynth"), nullptr);
        hostGonePlugin (*edit, trackOf (*edit, 2, "Gone"), "GoneVerb");
        ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (folder.getChildFile ("session.tracktionedit"), true));
    }

    juce::Array<juce::StringArray> observed;
    dawguard::g_preloadStampObserver = [&observed] (const juce::StringArray& names) { observed.add (names); };
    auto w = openWindow (folder);
    dawguard::g_preloadStampObserver = nullptr;

    ASSERT_EQ (observed.size(), 1);
    EXPECT_EQ (observed[0], juce::StringArray ("QTestGain", "QTestSynth", "GoneVerb"));
    EXPECT_EQ (dawguard::readPedal (paths()), juce::StringArray ("QTestGain", "QTestSynth"));
    EXPECT_EQ (activePluginsText(), "QTestGain, QTestSynth");

    w.reset();
    EXPECT_FALSE (pedal().exists());
    EXPECT_EQ (activePluginsText(), "(none)");
}
