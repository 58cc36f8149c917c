/*
 * Checks what the deck reads from an edit: which pad of a track plays or is its choice, the pads'
 * stored loop and transpose values, the beats in a bar, and a text that stands for the tempo map.
 * Play states are made by calling the clips' launch handles and moving them on with advanceAt,
 * stored ones mostly by writing properties without the undo manager. Two tests also watch the undo
 * history, since the deck's own writes must not mix with the user's.
 */
#include "tests/daw/launcher/DawLauncherFixture.h"
#include "engine/model/tempo/TempoSetting.h"

TEST_F (DawLauncherModel, PlayingSlotPrefersAQueuedPlayAndIgnoresAQueuedStop)
{
    for (int i : { 1, 3 })
        fill (0, i);
    handleOf (0, 1)->play (std::nullopt);
    advanceAt (*handleOf (0, 1), 0.0);
    handleOf (0, 3)->play (te::MonotonicBeat { te::BeatPosition::fromBeats (4.0) });
    // Pad 3 still waits for beat 4 and pad 1 is the one playing, yet the waiting pad is the
    // answer.
    EXPECT_EQ (dawsession::playingSlotIndex (track (0)), 3);

    handleOf (0, 3)->stop (std::nullopt);
    EXPECT_EQ (dawsession::playingSlotIndex (track (0)), 1);
    handleOf (0, 1)->stop (te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) });
    EXPECT_EQ (dawsession::playingSlotIndex (track (0)), -1) << "its only playing clip is queued to stop";
    // The stop waits for beat 8 and no advance has reached it, so the clip is still active
    // although no slot is given as playing.
    EXPECT_TRUE (dawsession::anyLaunchedClipActive (*edit));
}

TEST_F (DawLauncherModel, ActivePadFollowsTheStoredChoice)
{
    struct Case
    {
        const char* name;
        // Runs after the slots are refilled, because setDeckAlt needs the clip in the slot to
        // store its id.
        std::function<void()> arrange;
        int expected;
    };

    const std::vector<Case> cases {
        { "nothing stored: the first filled pad", [] {}, 1 },
        { "the clip last launched, by id", [&] { dawsession::setDeckAlt (track (0), 2); }, 2 },
        { "an older edit's index", [&] { track (0).state.setProperty (storedids::deckAlt, 2, nullptr); }, 2 },
        { "an older index of an empty pad", [&] { track (0).state.setProperty (storedids::deckAlt, 0, nullptr); }, 1 },
        { "a deleted clip's id: the first filled pad", [&] {
              // Both forms are stored here: the id wins even when no clip has it, so the answer is
              // 1 and not the 2 of the index.
              track (0).state.setProperty (storedids::deckAlt, 2, nullptr);
              track (0).state.setProperty (storedids::deckAltClip, "999999", nullptr); }, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one edit, so both stored forms and the clips are cleared first.
        track (0).state.removeProperty (storedids::deckAlt, nullptr);
        track (0).state.removeProperty (storedids::deckAltClip, nullptr);
        for (int i = 0; i < 4; ++i)
            slot (0, i).setClip (nullptr);
        fill (0, 1);
        fill (0, 2);
        c.arrange();
        EXPECT_EQ (dawsession::activeAltSlot (track (0)), c.expected);
    }
}

TEST_F (DawLauncherModel, RememberingALaunchedPadAddsNoUndoStepAndDropsTheOlderIndex)
{
    fill (0, 2);
    track (0).state.setProperty (storedids::deckAlt, 2, nullptr);
    edit->getUndoManager().clearUndoHistory();
    track (0).setName ("Keys");
    // The count includes the user's rename; the deck's write must leave it unchanged.
    const auto steps = edit->getUndoManager().getNumActionsInCurrentTransaction();

    dawsession::setDeckAlt (track (0), 2);
    EXPECT_EQ (track (0).state.getProperty (storedids::deckAltClip).toString(), slot (0, 2).getClip()->itemID.toString());
    EXPECT_FALSE (track (0).state.hasProperty (storedids::deckAlt));
    EXPECT_EQ (edit->getUndoManager().getNumActionsInCurrentTransaction(), steps);

    dawsession::setDeckAlt (track (0), 3);   // an empty pad is not remembered
    EXPECT_EQ (track (0).state.getProperty (storedids::deckAltClip).toString(), slot (0, 2).getClip()->itemID.toString());
}

TEST_F (DawLauncherModel, StoredPadPropertiesReadSafely)
{
    auto& midi = fill (0, 0, 6.0);
    // A negative length reads as 0, while start and transpose come back as stored. The full loop
    // length below comes from the clip's 6 beats, not from this value.
    midi.state.setProperty (storedids::loopLenBeats, -3.0, nullptr);
    midi.state.setProperty (storedids::loopStartBeats, 2.5, nullptr);
    midi.state.setProperty (storedids::midiTranspose, 5, nullptr);
    EXPECT_EQ (dawsession::slotLoopLenOverrideBeats (midi), 0.0);
    EXPECT_EQ (dawsession::slotLoopStartBeats (midi), 2.5);
    EXPECT_EQ (dawsession::slotMidiTranspose (midi), 5);
    EXPECT_DOUBLE_EQ (dawsession::fullSlotLoopBeats (midi), 6.0);

    auto& shortClip = fill (0, 1, 0.5);
    EXPECT_DOUBLE_EQ (dawsession::fullSlotLoopBeats (shortClip), 1.0) << "at least one beat";
}

TEST_F (DawLauncherModel, BeatsPerBarFollowTheSignatureAtThePlayHead)
{
    // The answer is the signature's upper number whatever the lower one is: 7/8 gives 7, not 3.5.
    for (auto [sig, expected] : std::vector<std::pair<const char*, double>> { { "1/4", 1.0 }, { "7/8", 7.0 }, { "4/4", 4.0 }, { "3/4", 3.0 } })
    {
        SCOPED_TRACE (sig);
        edit->tempoSequence.getTimeSig (0)->setStringTimeSig (sig);
        EXPECT_EQ (dawsession::deckBeatsPerBar (*edit), expected);
    }
}

TEST_F (DawLauncherModel, AnySlotPlayingGivesTheEarliestStart)
{
    fill (0, 0);
    fill (1, 1);
    // A value that no start in this test could give, so an unwanted write would show.
    double earliest = -7.0;
    EXPECT_FALSE (dawsession::anySlotPlaying (*edit, &earliest));
    EXPECT_EQ (earliest, -7.0) << "left alone when nothing plays";
    EXPECT_FALSE (dawsession::anyLaunchedClipActive (*edit));

    // The later start is put on the first track: an answer taken from the first playing slot would
    // be 16 instead of 8.
    handleOf (0, 0)->play (te::MonotonicBeat { te::BeatPosition::fromBeats (16.0) });
    advanceAt (*handleOf (0, 0), 16.0);
    handleOf (1, 1)->play (te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) });
    advanceAt (*handleOf (1, 1), 8.0);
    EXPECT_TRUE (dawsession::anySlotPlaying (*edit, &earliest));
    EXPECT_DOUBLE_EQ (earliest, 8.0);
}

TEST_F (DawLauncherModel, TheDeckGivesTracksAndTheLoopBackWithoutUndoSteps)
{
    // The user's rename is the last undo step; the deck's writes must not join it.
    auto& transport = edit->getTransport();
    for (int t = 0; t < 2; ++t)
        track (t).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    // Looping starts as false and outside the undo history, so a true further down comes from the
    // release.
    transport.state.setProperty (te::IDs::looping, false, nullptr);
    edit->getUndoManager().clearUndoHistory();
    edit->getUndoManager().beginNewTransaction();
    track (0).setName ("Renamed");
    // A deck write made through the undo manager would land in this new transaction, and the undo
    // below would take that back instead of the rename.
    edit->getUndoManager().beginNewTransaction();

    EXPECT_EQ (dawsession::slotModeTrackCount (*edit), 2);
    EXPECT_FALSE (dawsession::releaseLoopBraceForDeck (*edit)) << "the loop is not held";
    transport.state.setProperty (storedids::deckLoopHeld, false, nullptr);
    EXPECT_FALSE (dawsession::releaseLoopBraceForDeck (*edit)) << "a mark of false holds nothing";
    transport.state.setProperty (storedids::deckLoopHeld, true, nullptr);
    EXPECT_TRUE (dawsession::releaseLoopBraceForDeck (*edit));
    EXPECT_TRUE ((bool) transport.state.getProperty (te::IDs::looping));
    EXPECT_EQ (dawsession::backToArrangement (*edit, nullptr), 2);
    EXPECT_EQ (dawsession::slotModeTrackCount (*edit), 0);

    // Undo takes back the rename only.
    ASSERT_TRUE (edit->getUndoManager().undo());
    EXPECT_NE (track (0).getName(), "Renamed");
    EXPECT_EQ (dawsession::slotModeTrackCount (*edit), 0);
    EXPECT_TRUE ((bool) transport.state.getProperty (te::IDs::looping));
    EXPECT_TRUE (edit->getUndoManager().canRedo());
}

TEST_F (DawLauncherModel, TheTempoMapSignatureSeesOnlyTheMap)
{
    const auto before = dawsession::LoopBarsAcrossUndo::mapOf (*edit);
    // Position, tempo and curve of the tempo setting, then position and signature of the time
    // signature; a new edit has 120 with curve 1, in 4/4.
    EXPECT_EQ (before, "0.000000:120.000000:1.0000;0.000000=4/4;");
    EXPECT_EQ (dawsession::LoopBarsAcrossUndo::mapOf (*edit), before) << "nothing changed";

    track (0).setName ("Bass");
    EXPECT_EQ (dawsession::LoopBarsAcrossUndo::mapOf (*edit), before);

    // Position and tempo stay as they were, so a text that left out the curve would miss this
    // change.
    edit->tempoSequence.getTempo (0)->setCurve (0.5f);
    EXPECT_NE (dawsession::LoopBarsAcrossUndo::mapOf (*edit), before) << "only the curve changed";
}
