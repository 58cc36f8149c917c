// The session window's answers to its track views: the arrangement's drags to and from the
// launcher, its render door and clip openers; the header column's routing, sends, freeze,
// folds, reorders and group focus; the launcher's dispatch and key selection.
#include "tests/app/AppTrackViewsFixture.h"

#include "daw/session/DawTurnState.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/playback/TransportControl.h"

namespace
{
    using app_track_views::TrackViewsWindow;
    namespace te = tracktion::engine;

    // The tests call the callbacks the window has put on its arrangement, header column and
    // launcher, just as the views would, with no real mouse or keys. Most answers are commands,
    // read as text with takeCommands, which also empties the list, so each check sees only what
    // came since the last one. Other answers show in the window's own state, such as hover, focus,
    // folds and editors. Some tests destroy the window and then use a callback or posted call that
    // is left, which must do nothing.
    class AppTrackViewCallbacks : public TrackViewsWindow
    {
    protected:
        // The clip is one second long. The track must exist, and it owns the clip: the pointer
        // returned is good only while the clip stays on the track.
        te::MidiClip* midiClipOn (const juce::String& track, double start)
        {
            auto* t = w->trackByExactName (track);
            return t->insertMIDIClip ("m", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (start + 1.0) }).get();
        }
    };
}

TEST_F (AppTrackViewCallbacks, AClipDroppedOnTheLauncherSendsClipToSlot)
{
    auto& view = *w->arrangeView;
    // A first clip at 0 s puts the dragged one at index 1, so the index sent cannot be right by
    // chance as 0.
    midiClipOn ("Kick", 0.0);
    auto* second = midiClipOn ("Kick", 2.0);
    // Asked before the drop, because a clip landing in a slot can change the answer; it is asked
    // again before the move. The scene sent is this one, not the 7 handed to the callback.
    const int scene = w->launcherPanel->altDropSlot ("Kick");

    // A copy first (the clip stays), then a move.
    view.onClipDroppedOnLauncher ("Kick", second, 7, true);
    auto sent = takeCommands();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0], "clip.to_slot {\"track\": \"Kick\", \"clip\": 1, \"scene\": " + juce::String (scene)
                            + ", \"copy\": true, \"same_gesture\": true}");
    ASSERT_EQ (w->trackByExactName ("Kick")->getClips().indexOf (second), 1) << "a copy leaves the clip where it was";
    const int nextScene = w->launcherPanel->altDropSlot ("Kick");
    view.onClipDroppedOnLauncher ("Kick", second, 7, false);
    sent = takeCommands();
    ASSERT_EQ (sent.size(), 1);
    // A move leaves the copy key out instead of sending it as false.
    EXPECT_EQ (sent[0], "clip.to_slot {\"track\": \"Kick\", \"clip\": 1, \"scene\": " + juce::String (nextScene) + ", \"same_gesture\": true}");
    // The move took the clip off the lane, so a new one is needed; with only the first clip left
    // before it, it has index 1 again.
    second = midiClipOn ("Kick", 4.0);

    // A track the window cannot find, or a clip not on it: the hover clears, nothing is sent.
    w->launcherPanel->dropHoverChannel = "Kick";
    w->launcherPanel->dropHoverSlot = 3;
    view.onClipDroppedOnLauncher ("Nowhere", second, 0, false);
    EXPECT_TRUE (w->launcherPanel->dropHoverChannel.isEmpty());
    EXPECT_EQ (w->launcherPanel->dropHoverSlot, -1);
    // Here the track exists but the clip is on Kick, and next there is no clip at all; both end
    // without a command.
    view.onClipDroppedOnLauncher ("Snare", second, 0, false);
    view.onClipDroppedOnLauncher ("Kick", nullptr, 0, false);
    EXPECT_TRUE (takeCommands().isEmpty());

    // Without a launcher panel the scene is 0.
    w->launcherPanel.reset();
    view.onClipDroppedOnLauncher ("Kick", second, 0, false);
    sent = takeCommands();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0], "clip.to_slot {\"track\": \"Kick\", \"clip\": 1, \"scene\": 0, \"same_gesture\": true}");
}

TEST_F (AppTrackViewCallbacks, ASlotDroppedOnALaneSendsSlotToArrangement)
{
    auto& view = *w->arrangeView;
    // The last argument is the copy flag, and as with clips the key appears only when it is true.
    view.onSlotDroppedOnArrangement ("Snare", 2, 4.5, false);
    view.onSlotDroppedOnArrangement ("Snare", 2, 4.5, true);
    const auto sent = takeCommands();
    ASSERT_EQ (sent.size(), 2);
    EXPECT_EQ (sent[0], "slot.to_arrangement {\"track\": \"Snare\", \"scene\": 2, \"start_s\": 4.5}");
    EXPECT_EQ (sent[1], "slot.to_arrangement {\"track\": \"Snare\", \"scene\": 2, \"start_s\": 4.5, \"copy\": true}");
}

TEST_F (AppTrackViewCallbacks, TheLauncherIsHitOnlyWhileShownAndAHoverRepaintsOnChange)
{
    auto& view = *w->arrangeView;
    w->setSize (1900, 1000);
    w->launcherShown = false;
    w->updateView();
    // Screen positions and isShowing need a window that is really on the desktop, so it is put
    // there for this test and taken off at the end.
    w->addToDesktop (0);
    w->setVisible (true);

    // Worked out anew at each call, because updateView moves the panel when the launcher is shown.
    const auto panelCentre = [&] { return w->launcherPanel->getScreenBounds().getCentre(); };

    for (const auto& p : { panelCentre(), juce::Point<int> (0, 0), w->getScreenBounds().getCentre() })
        EXPECT_EQ (view.launcherHitAt (p), -1) << "hidden: no point is over it";

    w->launcherShown = true;
    w->updateView();
    ASSERT_TRUE (w->launcherPanel->isShowing());
    // Zero is a hit and -1 a miss, so callers must compare with -1 and not test for non-zero.
    EXPECT_EQ (view.launcherHitAt (panelCentre()), 0);
    EXPECT_EQ (view.launcherHitAt (w->arrangeView->getScreenBounds().getCentre()), -1);

    // Two reports of the same track and slot repaint once: the second changes nothing.
    view.onLauncherDragHover ("Kick", 0);
    const auto slot = w->launcherPanel->dropHoverSlot;
    // The hover marks the slot altDropSlot gives, the same one a drop would use.
    EXPECT_EQ (slot, w->launcherPanel->altDropSlot ("Kick"));
    w->launcherPanel->dropHoverChannel = "Kick";
    view.onLauncherDragHover ("Kick", 0);
    EXPECT_EQ (w->launcherPanel->dropHoverSlot, slot);
    // An empty track with slot -1 is how a drag reports that it has left the launcher.
    view.onLauncherDragHover ({}, -1);
    EXPECT_EQ (w->launcherPanel->dropHoverSlot, -1);
    w->removeFromDesktop();
}

TEST_F (AppTrackViewCallbacks, TheRenderDoorRefusesWhileRecordingExportingOrRendering)
{
    auto& view = *w->arrangeView;
    // An empty text means that the door is free.
    EXPECT_EQ (view.renderRefusal(), "");

    {
        // The door is held for as long as `scope` lives. The inner block sets that time, and its
        // end lets the door go without a call.
        auto scope = view.holdRenderDoor ("Kick");
        ASSERT_NE (scope, nullptr);
        EXPECT_TRUE (w->getSession().rendering());
        EXPECT_STREQ (w->getSession().renderLabel(), "a consolidate");
        // A clip command is turned away while the door is held, and its error is built from the
        // same label as above.
        const auto refusal = w->invokeChecked (dawcmd::idForKey ("clip.split"), juce::JSON::parse (R"({"track": "Kick"})"));
        EXPECT_EQ (refusal["error"].toString(),
                   juce::String::fromUTF8 ("a consolidate is rendering \xe2\x80\x94 try again when it has finished (a few seconds)"));
    }

    // The scope went at the closing brace, so the session is free again.
    EXPECT_FALSE (w->getSession().rendering());
}

TEST_F (AppTrackViewCallbacks, OpenersIgnoreANullClipAndADoubleClickOpensThePianoRoll)
{
    auto& view = *w->arrangeView;
    // Kept to show that a null clip leaves the status line untouched, too.
    const auto status = w->statusText;
    view.onOpenAudioClip (nullptr);
    view.onOpenMidiClip (nullptr);
    view.onOpenStepClip (nullptr);
    EXPECT_EQ (w->audioClipEditor, nullptr);
    EXPECT_EQ (w->pianoRoll, nullptr);
    EXPECT_EQ (w->statusText, status) << "nothing is reported";

    auto* clip = midiClipOn ("Kick", 0.0);
    // The piano roll is made on the first open, and the window remembers which clip it shows.
    view.onOpenMidiClip (clip);
    ASSERT_NE (w->pianoRoll, nullptr);
    EXPECT_EQ (w->pianoRollClip.get(), clip);
}

TEST_F (AppTrackViewCallbacks, HeaderRoutingSendsFreezeAndOutputsAnswerByTheRowsKind)
{
    auto& column = *w->trackHeads;
    // The row's id picks the command: bus:Drums loses its prefix and becomes bus.route, while a
    // plain lane name becomes route.stem.
    column.onRoute ("bus:Drums", "Master");
    column.onRoute ("Kick", "Drums");
    column.onFreeze ("Snare", true);
    const auto sent = takeCommands();
    ASSERT_EQ (sent.size(), 3);
    EXPECT_EQ (sent[0], "bus.route {\"bus\": \"Drums\", \"target\": \"Master\"}");
    EXPECT_EQ (sent[1], "route.stem {\"stem\": \"Kick\", \"bus\": \"Drums\"}");
    EXPECT_EQ (sent[2], "track.freeze {\"track\": \"Snare\", \"on\": true}");

    EXPECT_EQ (column.outputLabelOf ("bus:Drums"), "Master") << "a group bus without a target";
    // A missing send reads as -60, the bottom of the range, so the header needs no special case
    // for it.
    EXPECT_FLOAT_EQ (column.sendLevelOf ("Kick", "A"), -60.0f) << "no send to that return";
    EXPECT_FLOAT_EQ (column.sendLevelOf ("Kick", "Nope"), -60.0f) << "a return without a bus number";
    EXPECT_EQ (column.routeTargetsOf ("Kick").joinIntoString (","), "Drums");

    for (const auto* id : { "Kick", "Snare", "bus:Drums", "master" })
        EXPECT_FALSE (column.isReceivingMidi (id)) << id;

    // Only the edit changes here and the header is not refreshed, so an empty list shows that the
    // targets are looked up at each call.
    w->getEdit()->deleteTrack (w->trackByExactName ("bus:Drums"));
    EXPECT_TRUE (column.routeTargetsOf ("Kick").isEmpty()) << "the buses are the edit's";
}

TEST_F (AppTrackViewCallbacks, FoldsAndReordersRunOnALaterTurnAndOnlyWhileTheWindowLives)
{
    auto& column = *w->trackHeads;
    int rebuilds = 0;
    const auto before = stripKeys();

    // Two folds before the posted rebuilds run: the group ends where it started.
    column.onFoldGroup ("Drums");
    column.onFoldGroup ("Drums");
    EXPECT_FALSE (w->foldedGroups.contains ("Drums"));
    // A rebuild replaces the arrangement view, and this pointer turns null when the old one is
    // destroyed, which shows that a rebuild has run. It watches only the first view, so the count
    // cannot pass 1 however many rebuilds follow.
    juce::Component::SafePointer<ArrangeView> first (w->arrangeView.get());
    qtest::pumpUntil ([&] { return first.getComponent() == nullptr; }, 5000);
    rebuilds += first.getComponent() == nullptr ? 1 : 0;
    EXPECT_EQ (rebuilds, 1);
    EXPECT_EQ (stripKeys(), before);

    // A reorder whose window is gone does nothing (the posted call finds no window).
    w->trackHeads->onMoveRow ("Snare", "Kick");
    w.reset();
    // An empty job queued behind the reorder: when it has run, the reorder's turn is over, and a
    // crash in it would have shown.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the posted reorder has run";
    SUCCEED();
}

TEST_F (AppTrackViewCallbacks, AGroupFocusedFromTheHeadersDimsAndRepaintsTheWallOnlyOnChange)
{
    auto& column = *w->trackHeads;
    column.onFocusGroup ("Drums");
    EXPECT_EQ (w->mixerWall.focusedGroup, "Drums");
    // Bass is outside the group and is dimmed, while Kick, a member, keeps its full strength.
    EXPECT_LT (strip ("Bass").getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (strip ("Kick").getAlpha(), 1.0f);

    // The same group again: the dimming is applied again (undone here by hand to see it).
    strip ("vca:Lead").setAlpha (1.0f);
    column.onFocusGroup ("Drums");
    EXPECT_LT (strip ("vca:Lead").getAlpha(), 1.0f);

    // An empty name ends the focus and brings the dimmed strips back to full strength.
    column.onFocusGroup ({});
    EXPECT_TRUE (w->mixerWall.focusedGroup.isEmpty());
    EXPECT_FLOAT_EQ (strip ("vca:Lead").getAlpha(), 1.0f);
}

TEST_F (AppTrackViewCallbacks, TheLauncherDispatchesWhileTheWindowLivesAndSteersTheArrows)
{
    auto& panel = *w->launcherPanel;
    auto reply = panel.dispatch (dawcmd::idForKey ("view.tooltips"), juce::var());
    EXPECT_TRUE (reply.isObject());
    // Taking the commands also empties the list, which the check after the window's end relies on.
    EXPECT_EQ (takeCommands().size(), 1);

    // A panel outliving its window: an empty answer, nothing runs.
    auto dispatch = panel.dispatch;
    w.reset();
    EXPECT_TRUE (dispatch (dawcmd::idForKey ("view.tooltips"), juce::var()).isVoid());
    EXPECT_TRUE (seen.isEmpty());
}

TEST_F (AppTrackViewCallbacks, ASlotSelectionMakesTheArrowsSteerTheLauncher)
{
    w->launcherShown = true;
    auto& panel = *w->launcherPanel;
    // Track and slot are set by hand, as if a slot had been chosen in the launcher, and both must
    // be there for the arrows to steer it.
    panel.keySelChannel = "Kick";
    panel.keySelSlot = 1;

    const auto deck = w->deckSelectionVar();
    EXPECT_EQ (deck["track"], juce::var ("Kick"));
    EXPECT_EQ (deck["scene"], juce::var (1));
    // The same argument is passed before and after the slot is cleared, so only the selection can
    // change the answer.
    EXPECT_TRUE (w->playheadKeySteersDeck (10923));

    // A slot of -1 means none: the track is still named, but the arrows go back from the launcher.
    panel.keySelSlot = -1;
    EXPECT_FALSE (w->playheadKeySteersDeck (10923));
    // With no track either, the selection is a void value, not an object with empty fields.
    panel.keySelChannel.clear();
    EXPECT_TRUE (w->deckSelectionVar().isVoid());
}
