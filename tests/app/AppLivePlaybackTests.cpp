// What plays live follows every edit: a session window plays into the fake device, an edit
// is made through the command interpreter while it plays, and the blocks the device pulls
// after it are compared with the offline render of the same edit at the same positions.

#include "tests/app/AppLivePlaybackFixture.h"

//==============================================================================
TEST_F (AppLivePlayback, EveryEditMadeWhilePlayingIsHeardAsItRenders)
{
    addAudioTrack ("A");
    addAudioTrack ("B");
    runOk ("clip.add", R"({"track": "B", "path": ")" + path (otherTone) + R"(", "start_s": 0})");
    playFrom (0.0);

    struct Case
    {
        const char* what;
        const char* key;
        juce::String args;
        bool undoAfter;
    };

    const std::vector<Case> cases {
        { "an audio clip dropped on an empty lane", "clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})", false },
        { "a clip moved", "clip.move", R"({"track": "A", "clip": 0, "start_s": 0.75})", true },
        { "a clip trimmed", "clip.trim", R"({"track": "A", "clip": 0, "start_s": 1.5, "end_s": 5.0})", true },
        { "an audio track muted", "track.set_mute", R"({"track": "A", "muted": true})", true },
        { "an audio track soloed", "track.solo", R"({"track": "A", "on": true})", true },
        { "another audio track soloed", "track.solo", R"({"track": "B", "on": true})", true },
        { "a device added", "device.add", R"({"track": "A", "type": "utility", "params": {"gain_db": -9, "balance": 0.5}})", false },
        { "a device switched off", "device.enable", R"({"track": "A", "device": "utility", "on": false})", true },
        { "another device added", "device.add", R"({"track": "A", "type": "utility", "params": {"gain_db": 4, "width": 0}})", true },
        { "a device removed", "device.remove", R"({"track": "A", "device": "utility"})", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runOk (c.key, c.args);
        expectHeardAsRendered (c.what);

        if (c.undoAfter)
        {
            runOk ("edit.undo", "{}");
            expectHeardAsRendered (juce::String ("the undo of ") + c.what);
        }
    }
}

TEST_F (AppLivePlayback, ASynthPutOnAMidiTrackAndItsMuteAndSoloAreHeard)
{
    addAudioTrack ("A");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    addMidiTrackWithNotes ("Keys");
    playFrom (0.0);

    // The synth's voices start their oscillators at zero and without the analog spread, so a
    // note sounds the same whatever notes the synth played before it.
    runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "synth"})");
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "voice.phase", "value": "reset"})");
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "amp.analog", "value": false})");
    edit().getUndoManager().beginNewTransaction();
    expectHeardAsRendered ("a synth put on a MIDI track", lpInstrumentTolerance);

    runOk ("track.set_mute", R"({"track": "Keys", "muted": true})");
    expectHeardAsRendered ("the MIDI track muted", lpInstrumentTolerance);
    runOk ("edit.undo", "{}");
    expectHeardAsRendered ("its mute undone", lpInstrumentTolerance);

    runOk ("track.solo", R"({"track": "A", "on": true})");
    expectHeardAsRendered ("another track soloed", lpInstrumentTolerance);
    runOk ("track.solo", R"({"track": "A", "on": false})");
    runOk ("track.solo", R"({"track": "Keys", "on": true})");
    expectHeardAsRendered ("the MIDI track soloed", lpInstrumentTolerance);
}

TEST_F (AppLivePlayback, AnAgentTurnOfFiftyCommandsIsOneRebuild)
{
    addTwoPlayingTracks();
    playFrom (0.0);

    const int before = builds();
    dawsession::agentTurnActiveFlag() = true;

    // The commands come one by one, as the brain's lines do, with the message loop between.
    for (int i = 0; i < 50; ++i)
    {
        if (i % 2 == 0)
            runOk ("track.set_mute", R"({"track": "B", "muted": )" + juce::String (i % 4 == 0 ? "true" : "false") + "}");
        else
            runOk ("clip.move", R"({"track": "A", "clip": 0, "start_s": )" + juce::String (0.01 * i) + "}");

        qtest::pumpFor (1);   // the loop runs between the commands, as it does while a turn runs
        fake->processBlock();
    }

    EXPECT_EQ (builds(), before) << "nothing is rebuilt while the turn runs";
    dawsession::agentTurnActiveFlag() = false;
    settle();
    EXPECT_EQ (builds(), before + 1) << "the turn is one rebuild";
    expectHeardAsRendered ("the turn's last state");
}

TEST_F (AppLivePlayback, TheAudioCallbackAllocatesNothingWhileAHundredEditsAreMade)
{
    addTwoPlayingTracks();
    playFrom (0.0);
    const int before = builds();
    long allocations = 0;

    for (int i = 0; i < 100; ++i)
    {
        if (i % 3 == 0)
            runOk ("track.set_mute", R"({"track": "B", "muted": )" + juce::String (i % 2 == 0 ? "true" : "false") + "}");
        else if (i % 3 == 1)
            runOk ("clip.move", R"({"track": "A", "clip": 0, "start_s": )" + juce::String (0.001 * i) + "}");
        else
            runOk ("track.solo", R"({"track": "A", "on": )" + juce::String (i % 2 == 0 ? "true" : "false") + "}");

        settle();

        for (int b = 0; b < 2; ++b)
        {
            qtest::ScopedAllocationCount count;
            fake->processBlock();
            allocations += count.get();
        }
    }

    EXPECT_GE (builds() - before, 100) << "every edit was heard through a graph of its own";
    EXPECT_EQ (allocations, 0);
}

TEST_F (AppLivePlayback, PlayWithNoAudioOutputSaysSoOnceAndTheClockStaysAtItsStart)
{
    addAudioTrack ("A");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the device's change notices posted ahead of this ran";

    int shown = 0;
    w->statusShownForTest = [&shown] (const juce::String& text) { shown += text == dawtransport::noOutputNotice() ? 1 : 0; };

    for (int press = 0; press < 3; ++press)
    {
        runOk ("transport.play_pause", "{}");

        // The first press shows the notice; a later one that showed it again (or played after
        // all) would have posted that ahead of this look.
        if (press == 0)
            EXPECT_TRUE (qtest::pumpUntil ([&shown] { return shown > 0; }, 5000));
        else
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));

        EXPECT_FALSE (transport().isPlaying()) << "press " << press;
        EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 0.0);
    }

    EXPECT_EQ (shown, 1) << "one notice however often Play is pressed";
    EXPECT_EQ (w->statusText, dawtransport::noOutputNotice());
    EXPECT_TRUE (w->statusText.contains ("pick a device in Preferences (Ctrl+,)"));
    ASSERT_NE (w->transportBar, nullptr);
    EXPECT_TRUE (w->transportBar->notice.contains ("Preferences (Ctrl+,)"));
    EXPECT_EQ (w->transportBar->playButton.getTooltip(), w->transportBar->notice);

    // With an output again the transport's notice goes at once, before the next Play; Play plays.
    fake = openFake();
    ASSERT_NE (fake, nullptr);
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->transportBar->notice.isEmpty(); }, 5000))
        << "the notice stays over the clock after a device was chosen";
    EXPECT_FALSE (transport().isPlaying());
    runOk ("transport.play_pause", "{}");
    EXPECT_TRUE (transport().isPlaying());
}

TEST_F (AppLivePlayback, ALauncherPadLoadedAndLaunchedWhilePlayingIsHeard)
{
    addAudioTrack ("A");
    playFrom (0.0);
    const auto before = pull (12288);
    EXPECT_EQ (qtest::audio::peak (before), 0.0f);

    runOk ("slot.set_clip", R"({"track": "A", "scene": 0, "source": ")" + path (tone) + R"("})");
    settle();
    runOk ("slot.launch", R"({"track": "A", "scene": 0})");
    settle();

    // The launch waits for the next bar at most (two seconds at 120 bpm): from then on the
    // pad's tone plays through the track.
    pull ((int) (2.2 * lpRate));
    const auto heard = pull (12288);
    const float toneRms = 0.25f / std::sqrt (2.0f);
    EXPECT_GT (qtest::audio::rms (heard), toneRms * 0.5f) << "the pad is heard";
    EXPECT_LT (qtest::audio::rms (heard), toneRms * 1.5f);
}

TEST_F (AppLivePlayback, AReturnsMuteAndSoloAndTheSoloOfItsSourceAreHeard)
{
    addTwoPlayingTracks();

    // The return as the brain's routing step makes it: A sends into it at -6 dB.
    const auto plan = juce::JSON::parse (R"({"returns": [{"id": "R"}], "sends": {"A": {"R": -6}}})");
    edit().getUndoManager().beginNewTransaction ("agent routing");
    auto* window = w.get();
    dawsession::realizeReturns (edit(), plan, w->trackedNodes, [window] (te::AudioTrack& t) { return window->sendsLiveInEditOnly (t); }, nullptr);
    ASSERT_NE (w->trackByExactName ("return:R"), nullptr);
    edit().getUndoManager().beginNewTransaction();
    playFrom (0.0);

    struct Case { const char* what; const char* key; const char* args; };
    const Case cases[] = {
        { "the return muted", "track.set_mute", R"({"track": "return:R", "muted": true})" },
        { "the return soloed", "track.solo", R"({"track": "return:R", "on": true})" },
        { "the return's source soloed", "track.solo", R"({"track": "A", "on": true})" },
        { "another track soloed", "track.solo", R"({"track": "B", "on": true})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runOk (c.key, c.args);
        expectHeardAsRendered (c.what);
        runOk ("edit.undo", "{}");
        expectHeardAsRendered (juce::String ("the undo of ") + c.what);
    }
}

TEST_F (AppLivePlayback, AfterTheDeviceIsOpenedAgainMuteAndSoloStillAct)
{
    addTwoPlayingTracks();
    playFrom (0.0);

    // The device goes and comes back (as a switch of the device type does) while playing.
    const auto buildsBefore = builds();
    fake = openFake();
    ASSERT_NE (fake, nullptr);
    settle();
    EXPECT_GT (builds(), buildsBefore) << "the graph is built for the device that started";
    if (! transport().isPlaying())
        playFrom (transport().getPosition().inSeconds());

    runOk ("track.set_mute", R"({"track": "A", "muted": true})");
    expectHeardAsRendered ("an audio track muted after the device came back");
    runOk ("track.solo", R"({"track": "B", "on": true})");
    expectHeardAsRendered ("the other track soloed");
    runOk ("track.set_mute", R"({"track": "A", "muted": false})");
    runOk ("track.solo", R"({"track": "A", "on": true})");
    expectHeardAsRendered ("the first track unmuted and soloed as well");
}

TEST_F (AppLivePlayback, TheHeadersMuteAndSoloClickedWhilePlayingAreHeard)
{
    addAudioTrack ("A");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    addMidiTrackWithNotes ("Keys");
    runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "synth"})");
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "voice.phase", "value": "reset"})");
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "amp.analog", "value": false})");
    edit().getUndoManager().beginNewTransaction();

    w->setBounds (0, 0, 1600, 1000);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    ASSERT_NE (w->trackHeads, nullptr);
    playFrom (0.0);

    auto rowOf = [this] (const juce::String& id) -> TrackHeadColumn::Row*
    {
        const int i = w->trackHeads->orderedIds().indexOf (id);
        return i >= 0 && i < w->trackHeads->rows.size() ? w->trackHeads->rows[i] : nullptr;
    };

    // The clicks must meet the buttons: wait until the column shows the track's row.
    ASSERT_TRUE (qtest::pumpUntil ([&] { auto* row = rowOf ("Keys"); return row != nullptr && row->mute.isShowing(); }, 30000))
        << "the column never showed the track's row";
    auto* keys = rowOf ("Keys");
    qtest::PeerMouse mouse (*w);

    struct Gesture { const char* what; juce::Button* button; bool mutes, solos; };
    const Gesture gestures[] = {
        { "the MIDI track's mute clicked", &keys->mute, true, false },
        { "its mute clicked again", &keys->mute, false, false },
        { "the MIDI track's solo clicked", &keys->solo, false, true },
        { "its solo clicked again", &keys->solo, false, false },
    };

    auto* track = w->trackByExactName ("Keys");
    ASSERT_NE (track, nullptr);

    for (const auto& g : gestures)
    {
        SCOPED_TRACE (g.what);
        mouse.click (*g.button, g.button->getLocalBounds().getCentre());
        EXPECT_EQ (track->isMuted (false), g.mutes);
        EXPECT_EQ (track->isSolo (false), g.solos);
        expectHeardAsRendered (g.what, lpInstrumentTolerance);
    }

    w->removeFromDesktop();
}

TEST_F (AppLivePlayback, PlayingWithTheSessionTimerTickingRebuildsNothing)
{
    addTwoPlayingTracks();
    addMidiTrackWithNotes ("Keys");
    runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "synth"})");
    playFrom (0.0);
    const int before = builds();

    // Two seconds of playback with the window's ticks between the blocks, as they come: what
    // the window writes as it plays (meters, readouts, marks) is no change of the graph.
    for (int block = 0; block < 190; ++block)
    {
        fake->processBlock();
        if (block % 3 == 2)
            w->timerCallback();
        qtest::pumpFor (0);   // one turn of the loop between blocks, as the live window has
    }

    EXPECT_EQ (builds(), before);
    EXPECT_TRUE (transport().isPlaying());
}

TEST_F (AppLivePlayback, AFreezeMadeWhilePlayingAndItsUnfreezeAreHeardAsTheyRender)
{
    addTwoPlayingTracks();
    runOk ("device.add", R"({"track": "A", "type": "utility", "params": {"gain_db": -6}})");
    playFrom (0.0);

    // The freeze renders the track (playback stops for it); played on, the freeze file plays.
    runOk ("track.freeze", R"({"track": "A", "on": true})");
    ASSERT_TRUE (qtest::pumpUntil ([this] { auto* t = w->trackByExactName ("A"); return t != nullptr && t->isFrozen (te::FreezeType::anyFreeze); }, 20000));
    if (! transport().isPlaying())
        playFrom (transport().getPosition().inSeconds());
    expectHeardAsRendered ("a track frozen");

    runOk ("track.freeze", R"({"track": "A", "on": false})");
    if (! transport().isPlaying())
        playFrom (transport().getPosition().inSeconds());
    expectHeardAsRendered ("the track unfrozen");
}

TEST_F (AppLivePlayback, AClipDraggedWhilePlayingIsOneRebuildAtTheReleaseAndHeardAsItRenders)
{
    addTwoPlayingTracks();
    w->setBounds (0, 0, 1600, 1000);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    auto* clip = te::getAudioTracks (edit())[0]->getClips().getFirst();
    ASSERT_NE (clip, nullptr);
    playFrom (0.0);

    // The commands above posted the window's rebuilds of its track views (a new view each):
    // let every message posted so far run, then wait until the view the press meets has laid
    // out the lane and made the clip's box.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE (qtest::runOnMessageThread ([] {}, 10000));
    auto* view = arrangeShowingClip (*w, clip, "A");
    ASSERT_NE (view, nullptr) << "the view never showed the clip";
    const int lane = view->laneNames.indexOf ("A");
    // Positions as the view maps them, with the length it lays its lanes out for.
    auto at = [&] (double t) { return juce::Point<int> { view->timeToX (t, std::max (view->viewLen, 1.0)), view->laneTop (lane) + 9 }; };

    qtest::PeerMouse mouse (*w);
    const int before = builds();
    // Pressed far from the playhead (which a press near it would grab), on the clip's body.
    ASSERT_LT (transport().getPosition().inSeconds(), 16.0);
    mouse.down (*view, at (20.0));
    for (double t = 20.2; t <= 22.01; t += 0.2)
    {
        mouse.drag (*view, at (t));
        qtest::pumpFor (1);   // the loop runs between the moves, as it does under a hand
        fake->processBlock();
    }

    EXPECT_EQ (builds(), before) << "the drag is held while the button is down";
    mouse.up (*view, at (22.0));
    settle();
    EXPECT_GT (clip->getPosition().getStart().inSeconds(), 0.5) << "the clip moved";
    EXPECT_EQ (builds(), before + 1) << "the whole drag is one rebuild";
    expectHeardAsRendered ("a clip dragged");
    w->removeFromDesktop();
}
