// The save of the session window: the edit, its view and the checkpoint, and a scratch folder
// made a project. A failed write and the side files that keep the brain in step are the core's
// tests (tests/core/CoreSavingTests.cpp).
#include "daw/window/DawComponent.h"
#include "tests/app/AppProjectFolders.h"
#include "tests/support/GtestFixtures.h"

#include "engine/model/AudioTrack.h"

#include <unistd.h>

namespace te = tracktion::engine;

namespace app_saving_tests
{
    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b.toString();
    }
}

class AppSaving : public app_project_folders::EngineHomeTest
{
};

//==============================================================================
TEST_F (AppSaving, ASaveWritesTheEditTheViewAndTheCheckpoint)
{
    auto f = folder ("Saved");
    auto w = std::make_unique<DawComponent> (f);
    f.getChildFile ("session.json").replaceWithText ("{\"s\":1}");
    f.getChildFile ("session.discard").replaceWithText ("declined\r\n");
    w->declineUnsavedChanges();
    w->foldedGroups = { "Drums" };

    ASSERT_TRUE (w->saveSession());
    EXPECT_EQ (w->statusText, "session saved");
    EXPECT_FALSE (w->getSession().declinedSave().declined);
    EXPECT_EQ (app_saving_tests::bytesOf (f.getChildFile ("session.saved.json")), "{\"s\":1}");
    EXPECT_EQ (app_saving_tests::bytesOf (f.getChildFile ("session.saved.coedits.json")), "[]");
    EXPECT_FALSE (f.getChildFile ("session.discard").exists());

    auto xml = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (xml, nullptr);
    // The arrangement's span and start are stored while the arrangement view exists.
    const auto view = juce::JSON::parse (xml->getStringAttribute ("pelvaronView"));
    EXPECT_GT ((double) view["span_s"], 0.05) << xml->getStringAttribute ("pelvaronView");
    EXPECT_EQ ((double) view["scroll_s"], 0.0);
    EXPECT_EQ (juce::JSON::toString (view["folded_groups"], true), R"(["Drums"])");
    EXPECT_EQ (juce::JSON::toString (view["folded_devices"], true), "[]");

    // While an export holds the edit, the save waits for it.
    w->exportRunning = true;
    EXPECT_TRUE (w->saveSession());
    EXPECT_TRUE (w->saveAfterExport);
    EXPECT_EQ (w->statusText, "saving when the export finishes");
    w->exportRunning = false;
}

TEST_F (AppSaving, SavingAScratchFolderMakesItAProjectFirst)
{
    auto f = folder ("Sketch");
    f.getChildFile ("idea.txt").replaceWithText ("words");
    auto w = std::make_unique<DawComponent> (f);
    ASSERT_TRUE (w->isScratch());

    ASSERT_TRUE (w->saveSession());
    EXPECT_FALSE (w->isScratch());
    EXPECT_EQ (w->becameProjectReason, "a save");
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));
    EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
    EXPECT_TRUE (f.getChildFile ("session.tracktionedit").existsAsFile());
}
