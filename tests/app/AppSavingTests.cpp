// The session window's part of a save: what it shows (folds, the arrangement's span) written
// into the edit, and its status line. The save itself (the checkpoint, the owed co-edits, a
// failed write, an export that holds the edit) is the session's and its tests are the core's
// (tests/core/CoreSavingTests.cpp); a scratch folder made a project by a save is
// tests/core/CoreProjectOpeningTests.cpp.
#include "daw/window/DawComponent.h"
#include "tests/app/AppProjectFolders.h"
#include "tests/support/GtestFixtures.h"

#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

class AppSaving : public app_project_folders::EngineHomeTest
{
};

//==============================================================================
TEST_F (AppSaving, ASaveWritesWhatTheWindowShowsIntoTheEdit)
{
    auto f = folder ("Saved");
    auto w = std::make_unique<DawComponent> (f);
    w->foldedGroups = { "Drums" };
    w->keepEditChanged = true;

    ASSERT_TRUE (w->saveSession());
    EXPECT_EQ (w->statusText, "session saved");
    EXPECT_FALSE (w->keepEditChanged) << "the keep timer's change mark is cleared";

    auto xml = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (xml, nullptr);
    // The arrangement's span and start are stored while the arrangement view exists.
    const auto view = juce::JSON::parse (xml->getStringAttribute ("pelvaronView"));
    EXPECT_GT ((double) view["span_s"], 0.05) << xml->getStringAttribute ("pelvaronView");
    EXPECT_EQ ((double) view["scroll_s"], 0.0);
    EXPECT_EQ (juce::JSON::toString (view["folded_groups"], true), R"(["Drums"])");
    EXPECT_EQ (juce::JSON::toString (view["folded_devices"], true), "[]");

    // While an export holds the edit, the save waits for it and the window says so.
    w->exportRunning = true;
    EXPECT_TRUE (w->saveSession());
    EXPECT_TRUE (w->saveAfterExport);
    EXPECT_EQ (w->statusText, "saving when the export finishes");
    w->exportRunning = false;
}
