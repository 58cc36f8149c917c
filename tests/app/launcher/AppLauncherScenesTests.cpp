// A row of the Rizu Vuva put into the arrangement through the session window of three
// channels ("Bass", "Keys", "Lead") and four scenes, at the playhead the arrangement holds
// while the deck plays. The rows' own edits, placing them, launching, playing and handing
// back, the loop length and the snapshots are tested headless.
#include "tests/app/AppClipFixture.h"
#include "tests/support/LauncherTestSupport.h"

#include "daw/session/DawLauncherModel.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/StatusLines.h"

namespace launcher_scenes_tests
{
    class AppLauncherScenes : public AppClipFixture
    {
    protected:
        void SetUp() override
        {
            AppClipFixture::SetUp();
            setTrackCount (3);
            track (0).setName ("Bass");
            track (1).setName ("Keys");
            track (2).setName ("Lead");
            scenes().ensureNumberOfScenes (4);
            edit().getUndoManager().clearUndoHistory();
        }

        te::SceneList& scenes()   { return edit().getSceneList(); }

        te::Clip* pad (int t, int scene)   { return launcher_test_support::padOf (track (t), scene); }

        /** A four-beat MIDI clip, named, put into a pad. */
        te::Clip& fill (int t, int scene, const juce::String& name = "pad")
        {
            return launcher_test_support::fillPad (track (t), scene, name);
        }

        bool plays (int t, int scene)   { return launcher_test_support::padPlays (track (t), scene); }
    };
}

using namespace launcher_scenes_tests;

TEST_F (AppLauncherScenes, ACopyWhileTheDeckPlaysLandsAtTheArrangementsHeldPlayheadAndSaysSo)
{
    fill (0, 0, "bass");
    fill (2, 0, "lead");
    fill (1, 1, "keys");

    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.0));
    expectOk (run ("scene.launch", R"({"scene":1})"));
    ASSERT_TRUE (w->launcherPlayback);
    const auto reply = run ("scene.to_arrangement", R"({"scene":0,"copy":true})");
    EXPECT_EQ ((int) reply["clips"], 2);
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 3.0);
    EXPECT_EQ (undoName(), "copy scene to arrangement");
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, juce::String::fromUTF8 (
        "scene placed at the playhead \xe2\x80\x94 \xe2\x87\xa4 ARRANGE (or Space) plays the arrangement")));
    EXPECT_EQ (spans (0), "3.000-5.000");
    EXPECT_NE (pad (0, 0), nullptr) << "a copy leaves the pad";
}
