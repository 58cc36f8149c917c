// The session window's answers to its arrangement view: posted drops of files, devices,
// plug-ins and other projects' tracks, clips released below the lanes, the groove and clip
// commands, selection and markers, the MIDI track the add buttons make, the height-fit test
// and the header column's arrangement answers. Every call goes through the callbacks the
// window installed on its own view and column.
#include "tests/app/AppClipFixture.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "tests/support/FeedListing.h"

#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MidiClip.h"

namespace app_arrange_answers_tests
{
    // One command as the window ran it, its arguments kept as JSON on a single line so that tests
    // can search or compare them as text.
    struct Seen
    {
        juce::String key, args;
    };
}

// Runs the window with a log of its commands. Tests call the view's or the column's callbacks,
// then read the result from the edit, the window's status and selection, or this log. Drops are
// posted, so their results are awaited with pumpUntil.
class AppArrangeAnswers : public AppClipFixture
{
protected:
    std::vector<app_arrange_answers_tests::Seen> seen;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        // Drops are given in pixels, so the window gets a fixed size before lanes are measured.
        w->setSize (1400, 900);
        w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
        {
            seen.push_back ({ key, juce::JSON::toString (args, true) });
        };
    }

    juce::String lastArgsOf (const juce::String& key) const
    {
        // Searches from the newest entry back, so a command that ran several times gives its last
        // arguments. The text returned when it never ran is what the waits compare with.
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->key == key)
                return it->args;
        return "(not run)";
    }

    int laneMiddle (int lane)  { return view().laneTop (lane) + view().laneH (lane) / 2; }
    // A point 6 pixels under the last ordinary lane. A release there hits no lane and therefore
    // asks for a new track.
    int belowTheLanes()
    {
        const int o = view().ordinaryLaneCount();
        return view().laneTop (o - 1) + view().laneH (o - 1) + 6;
    }

    // Counts the edit's own audio tracks, not the view's lanes, which may be rebuilt later.
    int trackCount()    { return te::getAudioTracks (edit()).size(); }

    juce::StringArray trackNamesNow()
    {
        juce::StringArray names;
        for (auto* t : te::getAudioTracks (edit()))
            names.add (t->getName());
        return names;
    }

    void dropItem (const juce::String& description, juce::Point<int> at)
    {
        // Hands the drop to the view without a real drag, so there is no source component. The
        // description alone says what was dropped.
        view().itemDropped ({ description, nullptr, at });
    }
};

TEST_F (AppArrangeAnswers, DroppedFilesLandOnTheLaneThenOnNewTracksOfTheirNames)
{
    juce::StringArray files;
    for (auto* name : { "alpha", "beta", "gamma" })
    {
        const auto f = home().getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::sine (330.0, 0.3f, 1.0, 44100.0), 44100.0));
        files.add (f.getFullPathName());
    }

    // With snapping on, the drop time would be rounded to the grid and not match the pixel.
    view().snapOn = false;
    const int x = view().timeToX (1.0, std::max (view().viewLen, 1.0));
    // The time is read back from the whole pixel x, as 1.0 s itself may fall between two pixels.
    const double t = view().dropTimeAtX (x);
    view().filesDropped (files, x, laneMiddle (view().laneNames.indexOf ("Audio 1")));
    EXPECT_EQ (track (0).getClips().size(), 0) << "posted: nothing changes before the loop turns";

    // Starting from two tracks, alpha goes to Audio 1 while beta and gamma bring one track each,
    // so four tracks and one clip on the first mean that the drop is done.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackCount() >= 4 && track (0).getClips().size() == 1; }, 10000))
        << trackNamesNow().joinIntoString ("|");
    EXPECT_NEAR (track (0).getClips()[0]->getPosition().getStart().inSeconds(), t, 1e-6);

    // The names are looked up loosely, by the file's name without regard to case. All clips start
    // at the same drop time, on old and new tracks alike.
    for (auto* name : { "beta", "gamma" })
    {
        te::AudioTrack* made = nullptr;
        for (auto* tr : te::getAudioTracks (edit()))
            if (tr->getName().containsIgnoreCase (name))
                made = tr;
        ASSERT_NE (made, nullptr) << name << ": " << trackNamesNow().joinIntoString ("|");
        ASSERT_EQ (made->getClips().size(), 1);
        EXPECT_NEAR (made->getClips()[0]->getPosition().getStart().inSeconds(), t, 1e-6);
    }
}

TEST_F (AppArrangeAnswers, DevicesAndPlugInsBelowTheLanesMakeTheirOwnTrack)
{
    ASSERT_NE (w->deviceView, nullptr);
    // An effect makes an audio track, numbered after the two already there. The new track is also
    // selected and focused, which is why the dock then shows its chain with the eq in it.
    dropItem ("pelbrowser:device:eq", { 300, belowTheLanes() });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackCount() == 3; }, 10000));
    EXPECT_EQ (track (2).getName(), "Audio 3");
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Audio 3"));
    EXPECT_EQ (w->focusedNode, "Audio 3");
    EXPECT_TRUE (juce::JSON::toString (w->dockHost.chainAsSet()).contains ("\"eq\"")) << juce::JSON::toString (w->dockHost.chainAsSet());

    // The arpeggiator works on notes, so its track is a MIDI one. It makes no sound alone, and the
    // status line says what to add.
    dropItem ("pelbrowser:device:arp", { 300, belowTheLanes() });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackCount() == 4; }, 10000));
    const auto made = track (3).getName();
    EXPECT_TRUE (made.startsWith ("MIDI")) << made;
    EXPECT_EQ (w->focusedNode, made);
    const auto arpLine = made + juce::String::fromUTF8 (": Arpeggiator added \xe2\x80\x94 drop a Sampler, Synth or Drum Kit onto the track to give it a sound");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText == arpLine; }, 10000)) << w->statusText;

    // A plug-in the known list does not hold is not an instrument: an audio track.
    dropItem ("pelbrowser:plugin:Nowhere Verb", { 300, belowTheLanes() });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackCount() == 5; }, 10000));
    EXPECT_TRUE (track (4).getName().startsWith ("Audio")) << track (4).getName();
    // The plug-in is loaded by a command of its own, which may run after the track appears, hence
    // the second wait. Its arguments must name the track just made.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return lastArgsOf ("plugin.add") != "(not run)"; }, 10000));
    EXPECT_TRUE (lastArgsOf ("plugin.add").contains ("\"track\": \"" + track (4).getName() + "\"")) << lastArgsOf ("plugin.add");
    EXPECT_TRUE (lastArgsOf ("plugin.add").contains ("\"name\": \"Nowhere Verb\""));
}

TEST_F (AppArrangeAnswers, AnInstrumentBelowTheLanesGetsATrackWithAFourBarClip)
{
    // The tempo is fixed so that the length can be worked out: four bars of four beats are 16
    // beats, and 16 * 60 / 120 = 8 s, the same as 960 / 120.
    setBpm (120.0);
    dropItem ("pelbrowser:instrument:sampler", { 300, belowTheLanes() });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackCount() == 3 && track (2).getClips().size() == 1; }, 10000))
        << trackNamesNow().joinIntoString ("|");
    EXPECT_TRUE (track (2).getName().startsWith ("Sampler")) << track (2).getName();
    // The clip starts at zero although the drop was at x 300: below the lanes the horizontal
    // position is not used.
    EXPECT_NEAR (track (2).getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1e-9);
    EXPECT_NEAR (track (2).getClips()[0]->getPosition().getLength().inSeconds(), 960.0 / 120.0, 1e-6);
    EXPECT_EQ (w->statusText, "Sampler added - drop a sample from the browser onto it");
    EXPECT_EQ (undoName(), "add MIDI track") << "the clip joins the track's step";
    EXPECT_EQ (w->focusedNode, track (2).getName());

    // On a lane the instrument goes to that track.
    dropItem ("pelbrowser:instrument:drums", { 300, laneMiddle (view().laneNames.indexOf ("Audio 1")) });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return lastArgsOf ("track.set_instrument") != "(not run)"; }, 10000));
    EXPECT_TRUE (lastArgsOf ("track.set_instrument").contains ("\"track\": \"Audio 1\"")) << lastArgsOf ("track.set_instrument");
    // Still three tracks: a drop on a lane changes that track's instrument and adds nothing.
    EXPECT_EQ (trackCount(), 3);
}

TEST_F (AppArrangeAnswers, GrooveAndClipCommandsShowTheirFallbacks)
{
    // The answer replaces the command's own result. Left empty, it lets the command really run, as
    // the marker at the end of this test does.
    struct Case { juce::String key; std::optional<juce::var> answer; juce::String status; };
    const auto object = [] (const char* json) { return std::optional<juce::var> (juce::JSON::parse (json)); };
    // The four answers run from no object at all, through a failure without and with a reason, to
    // success. A given reason is shown as it is, and the general text is used only when there is
    // none.
    const std::vector<Case> grooves {
        { "clip.set_groove", std::optional<juce::var> (juce::var()), "could not apply that groove" },
        { "clip.set_groove", object (R"({"ok": false})"), "could not apply that groove" },
        { "clip.set_groove", object (R"({"ok": false, "error": "no such template"})"), "no such template" },
        { "clip.set_groove", object (R"({"ok": true})"), "groove: Push" },
    };

    std::optional<juce::var> answer;
    // The hook reads the variable by reference, so assigning to answer changes what the next
    // command gets.
    w->onCommandAnswer = [&answer] (const juce::String&, const juce::var&) { return answer; };

    for (auto& c : grooves)
    {
        answer = c.answer;
        // Cleared each time because the first two cases expect the same text, and the second could
        // pass on what the first left.
        w->statusText = {};
        view().onGrooveDropped ("Push", "Audio 1", 2);
        EXPECT_EQ (w->statusText, c.status);
    }

    // Compared as text, so the order of the keys counts as well: track, clip, template.
    EXPECT_EQ (lastArgsOf ("clip.set_groove"), juce::JSON::toString (juce::JSON::parse (R"({"track": "Audio 1", "clip": 2, "template": "Push"})"), true));

    answer = juce::JSON::parse (R"({"ok": false})");
    view().onExtractGroove ("Audio 1", 0);
    EXPECT_EQ (w->statusText, "extract groove failed");
    // The same answer serves both commands, so the differing texts show that each has its own
    // fallback.
    view().onTuneNotes ("Audio 1", 0);
    EXPECT_EQ (w->statusText, "tune notes failed");
    answer = juce::JSON::parse (R"({"ok": false, "error": "no notes"})");
    view().onTuneNotes ("Audio 1", 0);
    EXPECT_EQ (w->statusText, "no notes");

    // From here commands run for real again, so the marker has to be found in the edit, not just
    // in the log.
    answer.reset();
    view().onAddMarker (3.5);
    EXPECT_EQ (lastArgsOf ("marker.add"), juce::JSON::toString (juce::JSON::parse (R"({"position_s": 3.5})"), true));
    EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 1);
}

TEST_F (AppArrangeAnswers, SelectionCallbacksClearTheRowFlagAndSelectLikeTheHeaders)
{
    setTrackCount (4);
    // Brings lanes and headers in line with the four tracks before names are clicked.
    w->buildTrackUI();

    // The flag is raised by hand before a callback so that its being down afterwards is the
    // callback's doing.
    w->trackFocusFlag = true;
    view().onTrackSelected ("Audio 2");
    EXPECT_FALSE (w->trackFocusFlag);
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Audio 2"));
    EXPECT_EQ (w->focusedNode, "Audio 2");

    w->trackFocusFlag = true;
    // Shift selects the range from the track chosen before, Audio 2, to the one clicked.
    view().onTrackClicked ("Audio 4", juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE (w->trackFocusFlag);
    EXPECT_EQ (w->selectedTrackNames.joinIntoString ("|"), "Audio 2|Audio 3|Audio 4");

    // Ctrl takes a selected track out and leaves the others, so the selection may have gaps.
    view().onTrackClicked ("Audio 3", juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (w->selectedTrackNames.joinIntoString ("|"), "Audio 2|Audio 4");

    // A plain click leaves Audio 1 alone in the selection. The ctrl click that follows would empty
    // it, and that is refused.
    view().onTrackClicked ("Audio 1", {});
    view().onTrackClicked ("Audio 1", juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Audio 1")) << "the last selected track stays";

    w->trackFocusFlag = true;
    view().onClipSelected();
    EXPECT_FALSE (w->trackFocusFlag);
}

TEST_F (AppArrangeAnswers, AMidiTrackIsOneStepAndSaysHowToUseIt)
{
    // The counter is shared by the whole program, so it is set to zero to read exactly one edit
    // for the new track.
    dawsession::userEditCount() = 0;
    const auto name = w->addBlankMidiTrack (false);
    ASSERT_TRUE (name.startsWith ("MIDI")) << name;
    EXPECT_EQ (undoName(), "add MIDI track");
    EXPECT_EQ (dawsession::userEditCount().load(), 1);
    EXPECT_EQ (w->statusText, "added MIDI track \"" + name + "\" " + juce::String::fromUTF8 ("\xe2\x80\x94")
                                  + " double-click the lane to add notes; drop an instrument on it to hear them");
    EXPECT_EQ (w->focusedNode, name);
    EXPECT_GE (view().laneNames.indexOf (name), 0);
    // The track must be known everywhere at once: as a lane in the view, as an entry in
    // trackedNodes and as a line in the engineer feed.
    EXPECT_NE (w->trackedNodes.find (name), w->trackedNodes.end());
    ASSERT_NE (w->engineerPanel, nullptr);
    EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).joinIntoString ("|").contains ("added MIDI track " + name))
        << qtest::feedTexts (*w->engineerPanel).joinIntoString ("|");

    // Inside a turn of the assistant the change joins the turn's step.
    edit().getUndoManager().beginNewTransaction ("turn");
    // With the flag up no step of its own is begun, so the current step keeps the name "turn". The
    // flag is lowered before the checks, as the buttons below have to act as the user's.
    dawsession::agentTurnActiveFlag() = true;
    const auto second = w->addBlankMidiTrack (false);
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_NE (second, name);
    EXPECT_EQ (undoName(), "turn");

    // The add buttons of the header column make the same tracks.
    ASSERT_NE (w->trackHeads, nullptr);
    const int before = trackCount();
    w->trackHeads->onAddMidiTrack();
    w->trackHeads->onAddAudioTrack();
    EXPECT_EQ (trackCount(), before + 2);
}

TEST_F (AppArrangeAnswers, TheDefaultMidiClipIsFourBeatsAtTheTempoOfItsStart)
{
    // This property is what makes Audio 2 a MIDI track here. It is set without an undo manager, so
    // it adds nothing to the history.
    track (1).state.setProperty ("qorTrackKind", "midi", nullptr);
    setBpm (100.0);
    edit().tempoSequence.insertTempo (te::BeatPosition::fromBeats (8.0), 150.0, 0.0f);   // 4.8 s
    view().rebuildClips();

    // The clip starts at 6.0 s, behind the tempo change at 8 * 0.6 = 4.8 s. A length of 0 asks for
    // the default, so four beats at 150 give 1.6 s; at the first tempo they would give 2.4 s.
    ASSERT_TRUE (view().onCreateMidiClip ("Audio 2", 6.0, 0.0));
    ASSERT_EQ (track (1).getClips().size(), 1);
    EXPECT_NEAR (track (1).getClips()[0]->getPosition().getLength().inSeconds(), 240.0 / 150.0, 1e-6);
    EXPECT_FALSE (view().onCreateMidiClip ("Audio 1", 6.0, 0.0)) << "an audio track gets none";
}

TEST_F (AppArrangeAnswers, ClipsReleasedOnNewRowsMakeNumberedTracks)
{
    setTrackCount (3);
    // Renaming leaves "Audio 2" free while "Audio 3" is taken, so the two new tracks have to be
    // numbered 2 and 4.
    track (1).setName ("Audio 3");
    track (2).setName ("Bass");
    auto* a = addWave (0, 0.0, 1.0);
    auto* b = addWave (0, 2.0, 3.0);
    w->buildTrackUI();
    // Rows are counted on past the last ordinary lane: o is the first new row and o + 1 the
    // second, so each clip gets a track of its own.
    const int o = view().ordinaryLaneCount();

    view().onClipsDroppedToNewTracks ({ a, b }, { o, o + 1 });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackCount() == 5; }, 10000));
    const auto names = trackNamesNow();
    EXPECT_TRUE (names.contains ("Audio 1") && names.contains ("Audio 2") && names.contains ("Audio 4")) << names.joinIntoString ("|");
    EXPECT_EQ (w->statusText, "dropped into 2 new tracks");
    const int last = view().laneNames.indexOf ("Audio 4");
    ASSERT_GE (last, 0) << "the new tracks have lanes";
    EXPECT_LT (view().laneTop (last), view().laneArea().getBottom()) << "the last ordinary track is in view";

    for (auto* made : { "Audio 2", "Audio 4" })
    {
        // Looked up by exact name, since the numbering is what is tested. Each new track holds one
        // clip and has a node that is not null.
        auto* t = w->trackByExactName (made);
        ASSERT_NE (t, nullptr) << made;
        EXPECT_EQ (t->getClips().size(), 1) << made;
        const auto node = w->trackedNodes.find (made);
        ASSERT_NE (node, w->trackedNodes.end()) << made;
        EXPECT_NE (node->second, nullptr);
    }
    // The source track is empty: the clips were moved, not copied.
    EXPECT_EQ (track (0).getClips().size(), 0);
}

TEST_F (AppArrangeAnswers, TheDropPlanSkipsGroupHeads)
{
    setTrackCount (3);
    track (2).setName ("bus:Grp");
    // Routing Audio 2 into the track named "bus:Grp" makes that one the head of a group. The
    // rebuild after it gives the head a lane.
    track (1).getOutput().setOutputToTrack (&track (2));
    w->buildTrackUI();
    const int head = view().laneNames.indexOf ("bus:Grp"), plain = view().laneNames.indexOf ("Audio 1");
    ASSERT_GE (head, 0);
    const int o = view().ordinaryLaneCount();
    // The plan keeps two lists in step with the rows asked for: an existing track to drop on, or
    // the number of a new row, with null and -1 where that does not apply. The group head gets
    // neither, so nothing lands there.
    const auto plan = view().dropPlanFor ({ head, plain, o + 2 });
    ASSERT_EQ (plan.tracks.size(), 3);
    EXPECT_EQ (plan.tracks[0], nullptr);
    EXPECT_EQ (plan.newTrackIndex[0], -1);
    EXPECT_EQ (plan.tracks[1], &track (0));
    EXPECT_EQ (plan.newTrackIndex[1], -1);
    EXPECT_EQ (plan.tracks[2], nullptr);
    // The number is the distance from the first new row, o + 2 - o = 2, and rows left empty in
    // between still count.
    EXPECT_EQ (plan.newTrackIndex[2], 2);
}

TEST_F (AppArrangeAnswers, TheHeightFitTestReadsTheSharedLayout)
{
    // This is the window's live layout, not a copy, so the cases write straight into what the
    // header column reads as well.
    auto& layout = w->laneLayout;
    const auto saved = layout;
    // Pinned lanes are the last entries of heights. They stand at the bottom of the area, and what
    // is left above them is the room the other lanes must fit in.
    struct Case { std::vector<int> heights; int pinned, scroll, top, bottom; bool fitted; };
    // One pixel over is allowed. With 60 pinned the room is 390 - 50 = 340: lanes of 200 + 141 =
    // 341 still fit, 342 do not. With the band cut to 45 the room is 55, so 56 fits and 57 does
    // not. Any scroll counts as not fitted.
    const std::vector<Case> cases {
        { { 100, 100 }, 0, 0, 50, 250, true },
        { { 100, 100 }, 0, 0, 50, 249, true },      // one pixel below
        { { 100, 100 }, 0, 0, 50, 248, false },
        { { 100, 100 }, 0, 10, 50, 900, false },    // scrolled, though it would fit
        // Pinned 60 px of a 400 px area (cap 180): the region starts at 390.
        { { 100, 100, 60 }, 1, 0, 50, 450, true },
        { { 200, 141, 60 }, 1, 0, 50, 450, true },
        { { 200, 142, 60 }, 1, 0, 50, 450, false },
        // A pinned band taller than its cap: 0.45 × 100 = 45 px.
        { { 10, 10, 200 }, 1, 0, 0, 100, true },
        { { 30, 26, 200 }, 1, 0, 0, 100, true },
        { { 30, 27, 200 }, 1, 0, 0, 100, false },
    };

    for (auto& c : cases)
    {
        layout.heights = c.heights;
        layout.pinnedCount = c.pinned;
        layout.scroll = c.scroll;
        layout.lanesTop = c.top;
        layout.lanesBottom = c.bottom;
        EXPECT_EQ (w->isHeightFitted(), c.fitted) << c.heights.size() << " lanes, bottom " << c.bottom;
        // The header column's button must agree with the window, so both are asked in each case.
        EXPECT_EQ (w->trackHeads->isFitHeight(), c.fitted);
    }

    // Puts back the layout the window had made, since the cases left heights that match no tracks.
    layout = saved;
}

TEST_F (AppArrangeAnswers, TheHeaderColumnsAnswersComeFromTheArrangement)
{
    ASSERT_NE (w->trackHeads, nullptr);
    auto& column = *w->trackHeads;
    // The column keeps no copy of these answers: it must say what the view says at the moment it
    // is asked.
    EXPECT_EQ (column.autoTargetLabelOf ("Audio 1"), view().friendlyActiveTarget ("Audio 1"));
    EXPECT_EQ (column.isFitWidth(), view().fitWidthActive());

    column.onFitWidth();
    EXPECT_EQ (seen.back().key, "arrange.fit_width");
    // These commands take no arguments, so the log holds the JSON text of an empty var.
    EXPECT_EQ (seen.back().args, juce::JSON::toString (juce::var(), true));
    column.onFitHeight();
    EXPECT_EQ (seen.back().key, "arrange.fit_height");
    column.onAddReturnTrack();
    EXPECT_EQ (seen.back().key, "return.add");
    EXPECT_EQ (seen.back().args, juce::JSON::toString (juce::var(), true));

    // Without an arrangement the label is the volume's.
    w->arrangeView.reset();
    EXPECT_EQ (column.autoTargetLabelOf ("Audio 1"), "Volume");
    EXPECT_FALSE (column.isFitWidth());
    EXPECT_FALSE (column.isFitHeight());
}

TEST_F (AppArrangeAnswers, AnImportDroppedWhileAnErrandRunsSaysSo)
{
    const auto other = home().getChildFile ("Other");
    ASSERT_TRUE (other.createDirectory());

    // The errand thread is held in its chat drain, which waits for this lock.
    w->currentErrand = "drain_chat";
    {
        // Taken before the thread starts. Were it taken later, the errand could be over before the
        // drop arrives, and nothing would be busy.
        const juce::ScopedLock hold (w->pendingChatLock);
        w->runThread.startThread();
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->runThread.isThreadRunning(); }, 10000));
        // Emptied so that the busy line can only come from this drop.
        w->statusText = {};
        // The description carries the other project's folder and, after a line break, the name of
        // the track to bring in.
        dropItem ("pelbrowser:xtrack:" + other.getFullPathName() + "\nBass", { 300, laneMiddle (0) });
        // The command is logged even though it is turned down, which makes it a sign that the drop
        // was handled. The status is then read with the lock still held.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return lastArgsOf ("project.import_track") != "(not run)"; }, 10000));
        EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment"));
    }

    // Leaving the block frees the lock and lets the errand finish. The errand's name is cleared
    // only after the thread has ended, so the two do not touch it at once.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 10000));
    w->currentErrand = {};
    EXPECT_TRUE (lastArgsOf ("project.import_track").contains ("\"track\": \"Bass\""));
}
