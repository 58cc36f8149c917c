// The crash guard's files and the session windows: the windows that name their live plug-ins
// in the pedal, stamp it before a load and refresh it. (The files alone are the core's tests.)
#include "AppPluginGuardSupport.h"

#include "daw/session/DawEngineBehaviour.h"
#include "tests/support/GuardFilesFixture.h"

using namespace plugin_guard_tests;

namespace
{
    class AppPluginGuardFiles : public qtest::GuardFilesTest {};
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
