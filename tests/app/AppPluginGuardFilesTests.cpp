// The crash guard's files and the session window: a window opening a project stamps the pedal
// with every stored plug-in before the load and then names the live ones. (The files alone and
// the sessions' entries are the core's tests: CorePluginGuardFiles, CorePluginPedal.)
#include "AppPluginGuardSupport.h"

#include "tests/support/GuardFilesFixture.h"

using namespace plugin_guard_tests;

namespace
{
    class AppPluginGuardFiles : public qtest::GuardFilesTest {};
}

//==============================================================================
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
