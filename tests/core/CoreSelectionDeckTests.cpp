// The launcher deck's pad selection as the session keeps it, on a headless session of two
// channels ("Drums", "Bass") and four scenes: slot.select and its refusals, the selection
// following its clip to another pad, and slot.launch_selected launching the pad or stopping
// the channel that sounds.
#include "daw/core/DeckSelection.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LauncherTestSupport.h"

namespace core_selection_deck_detail
{
    namespace te = tracktion::engine;

    // Track 0 is Drums and track 1 is Bass, with scenes 0 to 3. The base SetUp has to run first
    // because it provides the session that the rest works on, and the history is cleared last so
    // that this preparation cannot be undone or counted.
    class CoreSelectionDeck : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            setTrackCount (2);
            track (0).setName ("Drums");
            track (1).setName ("Bass");
            edit().getSceneList().ensureNumberOfScenes (4);
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)                   { return *te::getAudioTracks (edit())[i]; }
        dawcore::DeckSelection& selection()             { return session->deckSelection(); }
        // Two juce::var objects are equal only if they are the same object, so separate ones with
        // the same contents would differ. Comparing their JSON text avoids that.
        static juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }
    };
}

using namespace core_selection_deck_detail;

TEST_F (CoreSelectionDeck, SelectingAPadSelectsItsTrackAndReleasingLetsGo)
{
    launcher_test_support::fillPad (track (1), 2, "bass");
    // fillPad changes the edit. Without this the canUndo() check at the end would see that step
    // and could not show that selecting leaves none.
    edit().getUndoManager().clearUndoHistory();

    auto reply = ok ("slot.select", R"({"track": "Bass", "scene": 2})");
    EXPECT_EQ (json (reply["deck_selection"]), json (juce::JSON::parse (R"({"track": "Bass", "scene": 2})")));
    EXPECT_EQ (selection().channel, "Bass");
    EXPECT_EQ (selection().slot, 2);
    EXPECT_EQ (session->selection().focused, "Bass") << "the pad's track is selected with it";
    EXPECT_EQ (json (selection().toVar()), json (reply["deck_selection"]));

    struct Case { const char* args; const char* error; };
    // A scene past 511 and a missing one get the same refusal, so a scene left out is not taken as
    // 0. The texts are matched by their beginning only.
    const Case cases[] = {
        { R"({"track": "Bass", "scene": 600})", "slot.select needs a scene index in 0..511" },
        { R"({"track": "Bass"})", "slot.select needs a scene index in 0..511" },
        { R"({"track": "Nobody", "scene": 0})", "no track Nobody" },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (refused ("slot.select", c.args).startsWith (c.error)) << c.args;

    EXPECT_EQ (selection().slot, 2) << "a refusal keeps the selection";

    // With no arguments the command lets the selection go instead of refusing. The selection then
    // reads as a void var, not as an object with empty fields.
    reply = ok ("slot.select");
    EXPECT_TRUE ((bool) reply["released"]);
    EXPECT_TRUE (selection().channel.isEmpty());
    EXPECT_TRUE (selection().toVar().isVoid());
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "selecting is no edit";
}

TEST_F (CoreSelectionDeck, LaunchingTheSelectionLaunchesASilentChannelAndStopsASoundingOne)
{
    launcher_test_support::fillPad (track (1), 2, "bass");

    EXPECT_EQ (refused ("slot.launch_selected"), "no Rizu Vuva pad is selected - click one first");
    // The refusal depends on who is asking: during an active turn it names the commands to use,
    // otherwise it tells the user to click. The flag is reset afterwards so that the calls below
    // run outside a turn.
    session->turns().active() = true;
    EXPECT_EQ (refused ("slot.launch_selected"),
               "no Rizu Vuva slot is selected to launch - slot.select {track, scene} selects one, or slot.launch {track, scene} "
               "launches a slot by name");
    session->turns().active() = false;

    ok ("slot.select", R"({"track": "Bass", "scene": 2})");
    auto reply = ok ("slot.launch_selected");
    EXPECT_EQ (reply["track"].toString(), "Bass");
    EXPECT_EQ ((int) reply["scene"], 2);
    EXPECT_EQ (reply["action"].toString(), "launched");
    auto handle = launcher_test_support::padOf (track (1), 2)->getLaunchHandle();
    // A launch may wait for its moment, so a queued handle counts as launched just as a playing
    // one does.
    ASSERT_TRUE (handle->getQueuedStatus().has_value() || handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing);

    handle->play (std::nullopt);
    // The next call can only answer "stopped" if the channel counts as sounding, so this is made
    // certain first. The command and the selected pad are the same as before; the channel's state
    // alone turns the launch into a stop.
    ASSERT_EQ (dawsession::playingSlotIndex (track (1)), 2);
    reply = ok ("slot.launch_selected");
    EXPECT_EQ (reply["action"].toString(), "stopped");
}

TEST_F (CoreSelectionDeck, TheSelectionFollowsItsClipToAnotherPad)
{
    launcher_test_support::fillPad (track (0), 1, "kick");
    ok ("slot.select", R"({"track": "Drums", "scene": 1})");

    ok ("slot.move", R"({"track": "Drums", "scene": 1, "dest_scene": 3})");
    // The selection holds on to the clip and not just to a scene number, which would still say 1
    // after the move. reseat() looks the clip up again and takes over its new place, scene 3.
    EXPECT_TRUE (selection().reseat (edit()));
    EXPECT_EQ (selection().slot, 3) << "the selection went with its clip";

    ok ("slot.clear", R"({"track": "Drums", "scene": 3})");
    EXPECT_TRUE (selection().reseat (edit()));
    // With the clip gone the slot becomes -1 but the channel stays Drums. A channel alone is not
    // enough to launch, so the command refuses as if no pad had ever been selected.
    EXPECT_EQ (selection().slot, -1) << "its clip gone, no pad is selected";
    EXPECT_EQ (selection().channel, "Drums");
    EXPECT_EQ (refused ("slot.launch_selected"), "no Rizu Vuva pad is selected - click one first");
}
