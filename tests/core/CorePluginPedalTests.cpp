// The sessions' entries in the plug-in crash guard's pedal with no window: each session names
// the hosted plug-ins it has live, the pedal holds their union and the last session to close
// deletes it; stamping before a load names what the file stores but the quarantined, and a
// session opening a project stamps before the load and names the live ones after it.
#include "daw/app/CrashReporter.h"
#include "daw/core/PluginPedal.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/core/Session.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProgramEngine.h"

namespace core_plugin_pedal_tests
{
    namespace te = tracktion::engine;

    // The pedal file and the two globals, `g_livePluginRegistry` and `g_activePlugins`, are shared
    // by every session in the process. The fixture's own `session` is open beside those a test
    // opens, so it counts towards what the pedal holds as well.
    class CorePluginPedal : public qtest::SessionTest
    {
    protected:
        /** The program's engine hooks: the quarantine list the guard keeps. */
        std::unique_ptr<te::Engine> makeEngine() override
        {
            return qtest::programEngine();
        }

        static dawguard::GuardPaths paths()         { return dawguard::defaultPaths(); }
        static juce::File pedal()                   { return dawguard::pedalFile (paths()); }
        static juce::File quarantine()              { return dawguard::quarantineFile (paths()); }
        // A missing file also reads as empty text, so the tests check `exists()` when they mean
        // that the pedal is gone.
        static juce::String pedalText()             { return pedal().loadFileAsString(); }
        static juce::String activePluginsText()     { return juce::String::fromUTF8 (crashreport::g_activePlugins); }

        static void writeGuardFile (const juce::File& f, const juce::String& text)
        {
            // The write fails if the folder is not there. A failed ASSERT leaves only this helper:
            // the calling test records the failure and runs on.
            f.getParentDirectory().createDirectory();
            ASSERT_TRUE (f.replaceWithText (text));
        }

        /** QTestGain hosted on the edit's first audio track. */
        te::ExternalPlugin* hostGainOn (te::Edit& edit)
        {
            // A new edit may have no audio track, and index 0 below needs one. The result is null
            // when the engine cannot describe QTestGain, so callers check it.
            edit.ensureNumberOfAudioTracks (1);
            const auto gain = hosted_test::describeTestPlugin (*engine, "QTestGain");
            return gain.has_value() ? hosted_test::host (edit, *te::getAudioTracks (edit)[0], *gain) : nullptr;
        }

        /** Another session on a folder of the home, with the fixture's host. */
        std::unique_ptr<dawcore::Session> openSession (const juce::String& name)
        {
            // The caller owns the session. Resetting the pointer closes it, and that takes its
            // names out of the pedal.
            return dawcore::Session::open (*engine, home().getChildFile (name), host);
        }
    };
}

using namespace core_plugin_pedal_tests;

//==============================================================================
TEST_F (CorePluginPedal, SessionsNameTheirLivePluginsOnceAndTheLastToCloseDeletesThePedal)
{
    auto first = openSession ("One");
    auto second = openSession ("Two");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // A session hosting nothing external has no entry, and with it alone there is no pedal.
    EXPECT_TRUE (dawguard::g_livePluginRegistry.namesOf (first->pluginPedal().key()).isEmpty());
    // Distinct keys keep the entries apart: one session's refresh or close must not touch the
    // names of the other, even when both host the same plug-in.
    EXPECT_NE (first->pluginPedal().key(), second->pluginPedal().key());
    EXPECT_FALSE (pedal().exists());

    for (auto* s : { first.get(), second.get() })
    {
        ASSERT_NE (hostGainOn (*s->edit()), nullptr);
        // The refresh takes the names from the edit as it is now, so it has to follow the hosting.
        s->pluginPedal().refresh (s->edit());
    }

    const auto text = pedalText();
    // Two entries of QTestGain each make a union of one name, not two.
    EXPECT_EQ (text, "{\"dirty\": true, \"plugins\": [\"QTestGain\"]}");
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_EQ (activePluginsText(), "QTestGain");

    first.reset();
    EXPECT_EQ (pedalText(), text) << "the other session still hosts it";
    EXPECT_EQ (activePluginsText(), "QTestGain");

    // The fixture's session is still open here, but it hosts nothing external, so the union is
    // empty and the pedal goes.
    second.reset();
    EXPECT_FALSE (pedal().exists());
    EXPECT_EQ (activePluginsText(), "(none)");
}

TEST_F (CorePluginPedal, StampingTellsTheObserverAndLeavesQuarantinedPluginsOut)
{
    juce::Array<juce::StringArray> observed;
    dawguard::g_preloadStampObserver = [&observed] (const juce::StringArray& names) { observed.add (names); };
    auto& entry = session->pluginPedal();

    const auto editFile = home().getChildFile ("other.tracktionedit");
    // Stamping reads the names from the stored XML without loading the edit, so one bare PLUGIN
    // element is enough.
    editFile.replaceWithText ("<EDIT><TRACKS><TRACK name=\"A\"><PLUGIN type=\"vst\" name=\"QTestGain\"/></TRACK></TRACKS></EDIT>");

    // Lower case on purpose: the entry has to match the stored "QTestGain" whatever its case.
    writeGuardFile (quarantine(), "[\"qtestgain\"]");
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine->getEngineBehaviour());
    ASSERT_NE (behaviour, nullptr);
    // The behaviour keeps the list in memory, so the file just written counts only after this
    // refresh.
    behaviour->refreshQuarantine (paths());

    entry.stampBeforeLoad (*engine, editFile, {});
    EXPECT_FALSE (pedal().exists()) << "nothing that would load: nothing stamped";
    EXPECT_TRUE (dawguard::g_livePluginRegistry.namesOf (entry.key()).isEmpty());
    EXPECT_TRUE (observed.isEmpty());

    // The last argument adds names to those of the file. QTestGain is still quarantined, which
    // leaves "Left Open" alone.
    entry.stampBeforeLoad (*engine, editFile, { "Left Open" });
    EXPECT_EQ (dawguard::readPedal (paths()), juce::StringArray ("Left Open"));
    ASSERT_EQ (observed.size(), 1);
    EXPECT_EQ (observed[0], juce::StringArray ("Left Open"));

    // A folder without a quarantine file empties the list, so QTestGain may be stamped again.
    behaviour->refreshQuarantine ({ home().getChildFile ("none"), {} });
    entry.stampBeforeLoad (*engine, editFile, { "Left Open", "QTestGain" });
    // The file's names come first, then the added ones not yet present: QTestGain, given by both,
    // appears once.
    EXPECT_EQ (observed.getLast(), juce::StringArray ("QTestGain", "Left Open"));

    dawguard::g_preloadStampObserver = nullptr;
    // Refreshing replaces the stamped names with the live ones. This edit hosts none, so the pedal
    // is deleted.
    entry.refresh (session->edit());
    EXPECT_FALSE (pedal().exists());
}

TEST_F (CorePluginPedal, ASessionOpeningAProjectStampsEveryStoredPluginAndThenNamesTheLiveOnes)
{
    const auto folder = folderInHome ("Hosted");
    {
        // The edit is declared after its engine and so is destroyed before it. The block ends both
        // before the project is opened below.
        te::Engine maker ("QuorvelGuardEditMaker");
        auto made = te::createEmptyEdit (maker, folder.getChildFile ("session.tracktionedit"));
        made->ensureNumberOfAudioTracks (3);
        const auto tracks = te::getAudioTracks (*made);
        const char* names[] = { "Gain", "Synth", "Gone" };
        for (int i = 0; i < 3; ++i)
            tracks[i]->setName (names[i]);

        for (auto [index, name] : { std::pair { 0, "QTestGain" }, std::pair { 1, "QTestSynth" } })
        {
            const auto d = hosted_test::describeTestPlugin (maker, name);
            ASSERT_TRUE (d.has_value()) << name;
            ASSERT_NE (hosted_test::host (*made, *tracks[index], *d), nullptr) << name;
        }

        // A plug-in that cannot be loaded is still stored by name, which makes the stamped names
        // differ from the live ones.
        hosted_test::hostGone (*made, *tracks[2], "GoneVerb", "VST3", {});
        ASSERT_TRUE (te::EditFileOperations (*made).saveAs (folder.getChildFile ("session.tracktionedit"), true));
    }

    juce::Array<juce::StringArray> observed;
    // The stamp happens inside `open`, so the observer has to be in place before that call.
    dawguard::g_preloadStampObserver = [&observed] (const juce::StringArray& names) { observed.add (names); };
    auto opened = dawcore::Session::open (*engine, folder, host);
    // Cleared ahead of the first assertion: a failed ASSERT returns from the test, and the lambda
    // refers to the local array.
    dawguard::g_preloadStampObserver = nullptr;
    ASSERT_NE (opened, nullptr);

    ASSERT_EQ (observed.size(), 1);
    EXPECT_EQ (observed[0], juce::StringArray ("QTestGain", "QTestSynth", "GoneVerb"));
    // GoneVerb was in the stamp, but no instance of it runs, so the refresh after the load drops
    // it: three names become two.
    EXPECT_EQ (dawguard::readPedal (paths()), juce::StringArray ("QTestGain", "QTestSynth"));
    EXPECT_EQ (activePluginsText(), "QTestGain, QTestSynth");

    opened.reset();
    session.reset();
    EXPECT_FALSE (pedal().exists());
    EXPECT_EQ (activePluginsText(), "(none)");
}
