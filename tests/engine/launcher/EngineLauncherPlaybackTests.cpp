/*
 * Drives launcher pads through the fake device and checks, to the sample, when they start, loop
 * and stop, and when the arrangement falls silent and returns. Tests put clips in slots, call
 * startPlaying(), which rebuilds the graph and plays from zero, then queue launches and stops on
 * the pad's handle and run the device on. Beats go through monotonicAt(), which reads the current
 * sync point, so it is called once playback runs. Results come mainly from the tracks' MIDI
 * recorders.
 */
#include "tests/engine/launcher/EngineLauncherSupport.h"

TEST_F (EngineLauncherPlayback, AQuantisedLaunchAndStopLandOnTheirBarsSampleForEveryBlockSize)
{
    auto handle = makePad (1, 0, 1.0, { { 0.0, 1.0 } }, 0.0, 1.0);
    startPlaying();

    for (int block : { 512, 441, 1000, 17, 2048 })
    {
        SCOPED_TRACE (block);
        recorders[1]->received.clear();
        transport().stop (false, true);
        run (512);
        transport().setPosition (lpt::TimePosition());
        transport().play (false);

        // At beat 1.3, launched for the next bar (beat 4).
        run ((int) (launcherBeat * 13 / 10), block);
        // The beat is converted anew on each pass: the edit goes back to zero every time, so its
        // distance from the monotonic count has to be read from the current sync point.
        handle->play (monotonicAt (4.0));
        // Runs from sample 31200 to 144000, the start of beat 6, so only the notes of beats 4 and
        // 5 are due.
        auto out = run ((int) (launcherBeat * 6 - launcherBeat * 13 / 10), block);

        auto ons = samplesOf (1, true);
        ASSERT_EQ (ons.size(), 2u);
        EXPECT_EQ (ons[0], 4 * launcherBeat);
        EXPECT_EQ (ons[1], 5 * launcherBeat);
        // The gate synth sounds from that sample and not one before (output index = timeline - 31200).
        const auto offset = (int) (4 * launcherBeat - launcherBeat * 13 / 10);
        EXPECT_EQ (out.getSample (0, offset - 1), 0.0f);
        EXPECT_GT (out.getSample (0, offset), 0.0f);

        // A stop queued for the next bar ends the pad, with its note-off, on beat 8's sample.
        handle->stop (monotonicAt (8.0));
        // Plays on to beat 10, two beats past the stop: the last note-on staying at beat 7 shows
        // that the loop's next note, due on the stop's own sample, is held back.
        run ((int) (launcherBeat * 4), block);
        auto offs = samplesOf (1, false);
        ASSERT_FALSE (offs.empty());
        EXPECT_EQ (offs.back(), 8 * launcherBeat);
        EXPECT_EQ (samplesOf (1, true).back(), 7 * launcherBeat);
        EXPECT_EQ (handle->getPlayingStatus(), lpt::LaunchHandle::PlayState::stopped);
    }
}

TEST_F (EngineLauncherPlayback, APlayAtOnceStartsOnTheNextPiecesFirstSample)
{
    auto handle = makePad (1, 0, 1.0, { { 0.0, 0.5 } }, 0.0, 1.0);
    startPlaying();
    // 30 blocks of 333 and a last one of 10 end at sample 10000, which is neither on a beat nor a
    // multiple of the block size.
    run (10000, 333);
    handle->play (std::nullopt);
    run (1000, 333);

    auto ons = samplesOf (1, true);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0], 10000);
}

TEST_F (EngineLauncherPlayback, PadsPlayTheirLoopRegionOrOnce)
{
    struct Case
    {
        const char* name;
        double length;
        std::vector<LauncherPadNote> notes;
        double loopStart, loopLength;
        std::vector<juce::int64> expectedOnBeats;
        bool stopsByItself;
    };

    // Expected beats count from the launch, not from the clip's start. In the second case the note
    // at clip beat 2 opens the region and sounds at once, while pitch 50 at beat 0 lies outside
    // it. A loop length of 0 sets no loop range, so the last pad ends after its 2 beats.
    const std::vector<Case> cases {
        { "a looping 1-beat pad sounds on every beat", 1.0, { { 0.0, 0.5 } }, 0.0, 1.0, { 0, 1, 2, 3, 4, 5, 6, 7 }, false },
        { "the region start 2, length 1 loops the note at beat 2", 4.0, { { 0.0, 0.5, 50 }, { 2.0, 0.5, 62 } }, 2.0, 1.0,
          { 0, 1, 2, 3, 4, 5, 6, 7 }, false },
        { "a one-shot pad plays once", 2.0, { { 0.0, 0.5 }, { 1.0, 0.5 } }, 0.0, 0.0, { 0, 1 }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (auto* s : track (1).getClipSlotList().getClipSlots())
            s->setClip (nullptr);
        auto handle = makePad (1, 0, c.length, c.notes, c.loopStart, c.loopLength);
        transport().stop (false, true);
        startPlaying();
        run (256);
        recorders[1]->received.clear();
        handle->play (std::nullopt);
        const auto launch = playHeadSample();
        run ((int) (8 * launcherBeat), 500);

        std::vector<juce::int64> ons;
        for (auto& r : recorders[1]->received)
            if (r.message.isNoteOn())
            {
                ons.push_back ((r.sample - launch) / launcherBeat);
                EXPECT_EQ ((r.sample - launch) % launcherBeat, 0);
                EXPECT_NE (r.message.getNoteNumber(), 50) << "the note before the region never plays";
            }
        EXPECT_EQ (ons, c.expectedOnBeats);
        EXPECT_EQ (samplesOf (1, true).size(), samplesOf (1, false).size()) << "every note ends";
        EXPECT_EQ (handle->getPlayingStatus() == lpt::LaunchHandle::PlayState::stopped, c.stopsByItself);
        handle->stop (std::nullopt);
    }
}

TEST_F (EngineLauncherPlayback, TheArrangementGivesWayOnTheSampleAPadStarts)
{
    // Track 0's arrangement holds one long note; track 1's pad is launched for beat 4.
    makeMidiClip (track (0), 0.0, 16.0, { { 0.0, 16.0, 48 } });
    auto handle = makePad (1, 0, 1.0, { { 0.0, 0.5 } }, 0.0, 1.0);
    startPlaying();
    const auto builds = context().getNumGraphBuilds();

    run ((int) launcherBeat, 700);
    handle->play (monotonicAt (4.0));
    // Ends 2000 samples past beat 4, long before the arrangement note's own end at beat 16, so its
    // note-off has to come from the pad taking over, although that pad is on another track.
    run ((int) (3 * launcherBeat) + 2000, 700);

    // Track 0 heard its note from 0 and let it go on the pad's first sample.
    auto ons0 = samplesOf (0, true), offs0 = samplesOf (0, false);
    ASSERT_EQ (ons0.size(), 1u);
    EXPECT_EQ (ons0[0], 0);
    ASSERT_EQ (offs0.size(), 1u);
    EXPECT_EQ (offs0[0], 4 * launcherBeat);
    EXPECT_EQ (samplesOf (1, true).front(), 4 * launcherBeat);

    // In slot mode a track never plays its arrangement; the switch needs no rebuild.
    handle->stop (std::nullopt);
    transport().stop (false, true);
    run (512);
    recorders[0]->received.clear();
    track (0).playSlotClips = true;
    // Restarted step by step, since startPlaying() would rebuild the graph and change the count
    // compared below.
    transport().setPosition (lpt::TimePosition());
    transport().play (false);
    run ((int) (2 * launcherBeat), 700);
    EXPECT_TRUE (samplesOf (0, true).empty());

    EXPECT_EQ (context().getNumGraphBuilds(), builds) << "launching and slot mode never rebuild";
}

TEST_F (EngineLauncherPlayback, AnOfflineRenderPlaysNoSlotClips)
{
    // Track 0 (not in slot mode) has an arrangement note and a playing pad; track 1 is in
    // slot mode with an arrangement note of its own.
    makeMidiClip (track (0), 0.0, 4.0, { { 1.0, 1.0, 48 } });
    makeMidiClip (track (1), 0.0, 4.0, { { 1.0, 1.0, 50 } });
    auto handle = makePad (0, 0, 1.0, { { 0.0, 0.5 } }, 0.0, 1.0);
    track (1).playSlotClips = true;
    startPlaying();
    handle->play (std::nullopt);
    run (4096);
    // The pad has to be playing already, or its absence from the render would prove nothing.
    ASSERT_EQ (handle->getPlayingStatus(), lpt::LaunchHandle::PlayState::playing);
    for (auto* r : recorders)
        r->received.clear();

    lpt::EditRenderGraph::Options o;
    o.sampleRate = render_graph_test::rate;
    o.maxBlockSize = 512;
    o.isRendering = true;
    // Built from the same edit, so the recorders in its tracks receive what this graph plays. They
    // were cleared just above and the device is not run meanwhile, which keeps live notes out.
    auto offline = lpt::EditRenderGraph::build (*edit, o);
    juce::AudioBuffer<float> out (2, 512);
    for (juce::int64 s = 0; s < 2 * launcherBeat; s += 512)
        offline->process (s, 512, out);

    EXPECT_EQ (samplesOf (0, true), std::vector<juce::int64> { launcherBeat }) << "the arrangement, not the pad";
    EXPECT_TRUE (samplesOf (1, true).empty()) << "slot mode renders silent";
}

TEST_F (EngineLauncherPlayback, TheArrangementComesBackOnTheSampleTheLastPadStops)
{
    // Track 0's arrangement has a note on every beat; track 1's pad plays from beat 2 to beat 5.
    std::vector<LauncherPadNote> everyBeat;
    for (int b = 0; b < 8; ++b)
        everyBeat.push_back ({ (double) b, 0.25, 40 + b });
    makeMidiClip (track (0), 0.0, 8.0, everyBeat);
    auto handle = makePad (1, 0, 1.0, { { 0.0, 0.5 } }, 0.0, 1.0);
    startPlaying();

    for (int block : { 441, 1000, 17 })
    {
        SCOPED_TRACE (block);
        transport().stop (false, true);
        run (512);
        transport().setPosition (lpt::TimePosition());
        transport().play (false);
        // These 1000 samples take in the note of beat 0, which clearRecorders() then drops, so the
        // list below starts at beat 1.
        run (1000, block);
        clearRecorders();
        handle->play (monotonicAt (2.0));
        run ((int) (2 * launcherBeat), block);
        handle->stop (monotonicAt (5.0));   // queued once the pad plays
        // Runs from sample 49000 to 168000, the start of beat 7, whose note is therefore not
        // recorded.
        run ((int) (5 * launcherBeat) - 1000, block);

        std::vector<juce::int64> beats;
        for (auto& [sample, pitch] : noteOnsOf (0))
        {
            EXPECT_EQ (sample, (pitch - 40) * launcherBeat);
            beats.push_back (pitch - 40);
        }
        EXPECT_EQ (beats, (std::vector<juce::int64> { 1, 5, 6 })) << "silent from beat 2, back on beat 5's sample";
        EXPECT_EQ (samplesOf (1, true), (std::vector<juce::int64> { 2 * launcherBeat, 3 * launcherBeat, 4 * launcherBeat }));
    }
}
