// Routing made from the window while it plays, with the shipped brain planning it: returns,
// sends, group buses and outputs from each entry point, each change heard from the blocks
// the device pulls as the offline render of the same edit plays it, and each undo heard too.
// Names, colours and the window's own track keys rebuild nothing; an output move does.

#include "daw/agent/SharedBrain.h"
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppLivePlaybackFixture.h"

namespace app_routing_live_detail
{
    // Names where a track plays, for comparing in tests. A null track answers "?", so a missing
    // track fails the comparison instead of crashing it. A track routed into a bus answers the bus
    // track's full name, prefix included, such as "bus:Drums".
    juce::String routingLiveDestination (te::AudioTrack* t)
    {
        if (t == nullptr)
            return "?";

        // The destination track is asked for first: "master" and the output's own name are
        // answered only when the track feeds no other track.
        if (auto* d = t->getOutput().getDestinationTrack())
            return d->getName();

        return t->getOutput().usesDefaultAudioOut() ? "master" : t->getOutput().getOutputName();
    }
}

using namespace app_routing_live_detail;

class AppRoutingLive : public AppLivePlayback
{
protected:
    // Held by pointer so that the variable can be set late in SetUp and dropped in TearDown only
    // after the brain is discarded.
    std::unique_ptr<qtest::ScopedEnv> script;

    void SetUp() override
    {
        // The order matters: the base makes the window, the shared brain is discarded, and the
        // brain path and script variable are both set before ensureBrain asks for a new one. A
        // brain started earlier would not have this environment.
        AppLivePlayback::SetUp();
        SharedBrain::instance().discard();
        noBrain->set (qtest::standInBrain().getFullPathName());     // the shipped brain plans the routing

        // A chat turn is the Engineer's: routing commands it gives while the turn runs.
        auto file = home().getChildFile ("script.json");
        // Both requests belong to turn 1 and come into play only in the test that starts "chat".
        // The other tests send their routing commands themselves.
        ASSERT_TRUE (file.replaceWithText (R"({"methods": {"chat": {"steps": [
            {"daw_request": "return.add", "args": {"kind": "reverb"}, "turn": 1},
            {"daw_request": "group.create", "args": {"stems": ["A", "B"]}, "turn": 1}]}}})"));
        script = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", file.getFullPathName());
        ASSERT_TRUE (w->ensureBrain());
    }

    // The errand thread must end while the window still exists, since it works on the window. The
    // wait is skipped when SetUp failed before making one.
    void TearDown() override
    {
        if (w != nullptr)
            qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000);

        AppLivePlayback::TearDown();
        SharedBrain::instance().discard();
        script.reset();
    }

    /** Waits until the routing errand has ended and its answer is made real. */
    void waitForRouting (const juce::String& what, std::function<bool()> done)
    {
        // Both halves are needed. The thread can end before its answer is applied on the message
        // thread, and the change can show while the thread still runs, when a further routing
        // errand would be refused as busy. A failed assertion here leaves only this helper, so the
        // test body carries on.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && done(); }, 60000))
            << what << " never happened; status: " << w->statusText;
    }

    te::AudioTrack* track (const juce::String& name)    { return w->trackByExactName (name); }
    juce::String destinationOf (const juce::String& name) { return routingLiveDestination (track (name)); }

    // Reads the first send on the track, whichever return it feeds, so it suits tracks with a
    // single send. A missing track or send answers -100, far from the levels the tests expect.
    float sendDbOf (const juce::String& name)
    {
        if (auto* t = track (name))
            if (auto* send = t->pluginList.findFirstPluginOfType<te::AuxSendPlugin>())
                return send->getGainDb();

        return -100.0f;
    }

    // Puts the window on the desktop at a fixed size, because the simulated mouse click needs a
    // native peer and a track column that is really showing.
    void showWindow()
    {
        w->setBounds (0, 0, 1600, 1000);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackHeads != nullptr && w->trackHeads->isShowing(); }, 30000));
    }
};

//==============================================================================
TEST_F (AppRoutingLive, AReturnAddedFromTheArrangementAndASendIntoItAreHeard)
{
    // B is muted so that the peak measured below is A's tone alone, the reference for the
    // wet-to-dry ratio.
    addTwoPlayingTracks();
    runOk ("track.set_mute", R"({"track": "B", "muted": true})");
    showWindow();
    playFrom (0.0);
    expectHeardAsRendered ("the tone alone");
    const float dryPeak = qtest::audio::peak (pull (12288));

    // A right click below the last row opens the insert-track menu; its return item is picked.
    auto& column = *w->trackHeads;
    // Rows count from 0, so row 1 is the second track. Its top plus its height is where the rows
    // end, and 12 pixels more lands in the empty space beneath.
    const int belowRows = w->laneLayout.top (1) + w->laneLayout.heightOf (1) + 12;
    qtest::PeerMouse mouse (*w);
    mouse.click (column, { 60, belowRows }, juce::ModifierKeys::rightButtonModifier);
    // The menu the click opened is closed, and its result is passed straight to the handler, so
    // the test need not find and click an item in a popup.
    juce::PopupMenu::dismissAllActiveMenus();
    column.insertTrackMenuResult (3);

    waitForRouting ("the return", [this] { return track ("return:fx") != nullptr; });
    EXPECT_EQ (w->statusText, "return added");
    // count is used because operator[] on the map would insert a null entry for a missing name.
    ASSERT_NE (w->trackedNodes.count ("return:fx"), 0u) << "the return's chain is the window's to show";

    runOk ("send.set", R"({"source": "A", "return": "fx", "gain_db": -6})");
    expectHeardAsRendered ("a send at -6 dB into the new return");
    const float wetPeak = qtest::audio::peak (pull (12288));
    // The blank return adds the same tone in phase, so the peaks add: -6 dB is a gain of
    // 10^(-6/20), about 0.501, and the expected ratio is about 1.501.
    EXPECT_NEAR (wetPeak / dryPeak, 1.0f + std::pow (10.0f, -6.0f / 20.0f), 0.02f) << "the return plays the send";

    // Another routing request keeps the return and the send the user made.
    runOk ("return.set_prefader", R"({"id": "fx", "pre_fader": false})");
    // This request adds or removes no track, so the status line is what tells that its answer has
    // been applied.
    waitForRouting ("the return update", [this] { return w->statusText == "return updated"; });
    EXPECT_NE (track ("return:fx"), nullptr);
    EXPECT_NEAR (sendDbOf ("A"), -6.0f, 0.05f);
    expectHeardAsRendered ("the send after another routing request");

    // Undone step by step (the send, then the return), each heard as it renders.
    for (int step = 0; step < 3 && track ("return:fx") != nullptr; ++step)
    {
        // Three steps are a ceiling, not an exact count. The loop stops once the return is gone,
        // so undo does not reach further back into the test's setup.
        runOk ("edit.undo", "{}");
        expectHeardAsRendered ("an undo step");
    }

    EXPECT_EQ (track ("return:fx"), nullptr) << "the undo takes the return away";
}

TEST_F (AppRoutingLive, AReverbReturnFromTheInterpreterCarriesItsReverbAndIsHeard)
{
    addTwoPlayingTracks();
    playFrom (0.0);

    runOk ("return.add", R"({"kind": "reverb"})");
    waitForRouting ("the reverb return", [this] { return track ("return:reverb") != nullptr; });
    EXPECT_EQ (w->statusText, "return added");
    // operator[] inserts a null pointer for an unknown name, which the assertion below then
    // catches.
    auto* node = w->trackedNodes["return:reverb"];
    ASSERT_NE (node, nullptr);
    // The track can exist before its chain is filled in, so the first entry's type is polled
    // rather than read once.
    ASSERT_TRUE (qtest::pumpUntil ([node] { return node->getChainVar()["entries"][0]["type"].toString() == "return_reverb"; }, 10000))
        << juce::JSON::toString (node->getChainVar(), true);

    // The wet level is judged by comparing two stretches of 48000 samples, one with the send at -6
    // dB and one with it at -60 dB, a gain of 0.001. The tail must be pulled away between them, or
    // leftover reverb would count as dry sound and narrow the difference.
    runOk ("send.set", R"({"source": "A", "return": "reverb", "gain_db": -6})");
    settle();
    const auto heard = pull (48000);
    runOk ("send.set", R"({"source": "A", "return": "reverb", "gain_db": -60})");
    settle();
    pull (4 * 48000);           // the tail dies away
    const auto dry = pull (48000);
    EXPECT_GT (qtest::audio::rms (heard), qtest::audio::rms (dry) * 1.05f) << "the reverb return is heard";

    // A plan that made the window deletes nothing it did not mean to: a delay beside it.
    runOk ("return.add", R"({"kind": "delay"})");
    waitForRouting ("the delay return", [this] { return track ("return:delay") != nullptr; });
    EXPECT_NE (track ("return:reverb"), nullptr);
    expectHeardAsRendered ("two returns", lpInstrumentTolerance);
}

TEST_F (AppRoutingLive, ABusMadeWithCtrlGIsRenamedRoutedRemovedAndEachUndoIsHeard)
{
    addTwoPlayingTracks();
    playFrom (0.0);
    // group.create is run by key press and so carries no stems list. It groups the selected tracks
    // instead.
    w->selectedTrackNames = { "A", "B" };

    const auto id = dawcmd::idForKey ("group.create");
    auto* mappings = w->commandManager.getKeyMappings();
    ASSERT_NE (mappings, nullptr);
    // The binding is checked before the key is pressed, so a changed shortcut fails here and not
    // as a bus that never appears. commandModifier is Ctrl on Windows and Linux, and Cmd on macOS.
    ASSERT_TRUE (mappings->getKeyPressesAssignedToCommand (id).contains (juce::KeyPress ('g', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (mappings->keyPressed (juce::KeyPress ('g', juce::ModifierKeys::commandModifier, 0), w.get()));

    // The bus track alone is not enough to wait for: A's output must have moved as well before the
    // sound is compared.
    waitForRouting ("the bus", [this] { return track ("bus:Bus") != nullptr && destinationOf ("A") == "bus:Bus"; });
    EXPECT_EQ (w->statusText, "bus created");
    EXPECT_EQ (destinationOf ("B"), "bus:Bus");
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("bus:Bus"));
    expectHeardAsRendered ("two tracks on a bus");

    // A fader away from unity makes the later comparisons stricter: a rename or an undone removal
    // that lost the level would have to lose it in the edit, where the render follows.
    runOk ("track.set_gain", R"({"track": "bus:Bus", "gain_db": -9})");
    expectHeardAsRendered ("the bus fader down");

    runOk ("bus.rename", R"({"bus": "Bus", "new_name": "Drums"})");
    waitForRouting ("the rename", [this] { return track ("bus:Drums") != nullptr; });
    EXPECT_EQ (w->statusText, "bus renamed");
    EXPECT_EQ (destinationOf ("A"), "bus:Drums");
    expectHeardAsRendered ("the renamed bus");

    runOk ("bus.route", R"({"bus": "Drums", "target": "master"})");
    // A new bus already plays into the master, so its destination cannot show that the errand
    // finished. The status text can.
    waitForRouting ("the route", [this] { return w->statusText == "bus routing updated"; });
    EXPECT_EQ (destinationOf ("bus:Drums"), "master");

    runOk ("bus.remove", R"({"id": "Drums"})");
    waitForRouting ("the removal", [this] { return track ("bus:Drums") == nullptr; });
    // Only the start is compared, because the status line may go on to list the routing tracks
    // that were removed.
    EXPECT_TRUE (w->statusText.startsWith ("bus removed"));
    EXPECT_EQ (destinationOf ("A"), "master");
    EXPECT_EQ (destinationOf ("B"), "master");
    expectHeardAsRendered ("the bus removed");

    runOk ("edit.undo", "{}");
    // The bus and the outputs of its members come back in the one undo step, so the members need
    // no rerouting by hand.
    waitForRouting ("the bus back", [this] { return track ("bus:Drums") != nullptr && destinationOf ("A") == "bus:Drums"; });
    EXPECT_EQ (destinationOf ("B"), "bus:Drums");
    expectHeardAsRendered ("the removal undone");
}

TEST_F (AppRoutingLive, RoutingChangedWhilePlayingIsHeardFromTheNextBar)
{
    addTwoPlayingTracks();
    addMidiTrackWithNotes ("Keys");
    runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "synth"})");
    // The live blocks are compared with a separate offline render, so the synth has to play the
    // same notes alike in both. These two parameters are set before playback starts for that
    // reason.
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "voice.phase", "value": "reset"})");
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "amp.analog", "value": false})");
    runOk ("return.add", R"({"kind": "blank"})");
    waitForRouting ("the return", [this] { return track ("return:fx") != nullptr; });
    runOk ("send.set", R"({"source": "A", "return": "fx", "gain_db": -6})");
    runOk ("route.stem", R"({"stem": "B", "bus": "new"})");
    waitForRouting ("the bus", [this] { return track ("bus:Bus") != nullptr && destinationOf ("B") == "bus:Bus"; });
    runOk ("track.set_gain", R"({"track": "bus:Bus", "gain_db": -12})");
    // Closes the setup's undo transaction, so that later edits do not join it.
    edit().getUndoManager().beginNewTransaction();
    playFrom (0.0);

    // One routing change made during playback: the command with its JSON arguments, and the
    // condition to wait for.
    struct Case
    {
        const char* what;
        const char* key;
        const char* args;
        std::function<bool()> done;     // the routing errand's change made real (none: at once)
    };

    // The order counts, as each case starts from the state the one before it left. With the send
    // at -18 dB and A's fader at -20 dB, a send after the fader delivers -38 dB, while the
    // pre_fader case brings it to -18 dB. The return is removed last because the send cases need
    // it.
    const Case cases[] = {
        { "a track moved onto the bus", "route.stem", R"({"stem": "A", "bus": "Bus"})", [this] { return destinationOf ("A") == "bus:Bus"; } },
        { "the track moved back to the master", "track.set_output", R"({"track": "A", "output": "master"})", [this] { return destinationOf ("A") == "master"; } },
        { "a send level changed", "send.set", R"({"source": "A", "return": "fx", "gain_db": -18})", nullptr },
        { "the track's fader down", "track.set_gain", R"({"track": "A", "gain_db": -20})", nullptr },
        { "the send switched before the fader", "return.set_prefader", R"({"id": "fx", "pre_fader": true})", [this] { return w->statusText == "return updated"; } },
        { "the MIDI track's output moved into a track", "track.set_output", R"({"track": "Keys", "output": "track:B"})", nullptr },
        { "the return removed while the send feeds it", "return.remove", R"({"id": "fx"})", [this] { return track ("return:fx") == nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runOk (c.key, c.args);

        // A null condition means the command has changed the edit by the time it returns. Calling
        // the empty std::function would throw.
        if (c.done != nullptr)
            waitForRouting (c.what, c.done);

        expectHeardAsRendered (c.what, lpInstrumentTolerance);
    }

    // Removing the return must also take the send plug-in off A, not just the return track.
    EXPECT_EQ (track ("A")->pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr) << "no send is left feeding nothing";
    EXPECT_EQ (destinationOf ("Keys"), "B");
}

TEST_F (AppRoutingLive, NamesColoursAndTheWindowsKeysRebuildNothingAndAnOutputMoveRebuildsOnce)
{
    addTwoPlayingTracks();
    playFrom (0.0);
    // The graph builds caused by starting playback have to finish before the count is taken, or
    // they would be blamed on the rename and colour below.
    settle();
    const int before = builds();

    runOk ("track.rename", R"({"track": "A", "name": "Lead"})");
    runOk ("track.set_colour", R"({"track": "Lead", "colour": "#3366cc"})");
    auto* lead = track ("Lead");
    ASSERT_NE (lead, nullptr);
    // The null undo manager writes these properties straight into the track's state, with no undo
    // step. The values do not matter, only that changing them causes no build.
    lead->state.setProperty (storedids::colourSlot, 5, nullptr);
    lead->state.setProperty (storedids::brainSource, home().getChildFile ("x.wav").getFullPathName(), nullptr);
    lead->state.setProperty (storedids::trackKind, "audio", nullptr);
    settle();
    // One more block is processed, so a rebuild waiting for the device would show in the count.
    fake->processBlock();
    EXPECT_EQ (builds(), before) << "a name, a colour and the window's keys are nothing the graph plays";

    runOk ("track.set_output", R"({"track": "Lead", "output": "track:B"})");
    settle();
    // Exact equality catches both a missed rebuild and a move that rebuilds twice.
    EXPECT_EQ (builds(), before + 1) << "an output move is one rebuild";
    EXPECT_EQ (destinationOf ("Lead"), "B");
    expectHeardAsRendered ("the track played into another track");
}

TEST_F (AppRoutingLive, TheEngineersRoutingQueuedDuringItsTurnLandsAfterItAndIsHeard)
{
    addTwoPlayingTracks();
    playFrom (0.0);
    ASSERT_TRUE (w->startAction ("chat"));

    // The session timer drains the queued jobs once the turn has ended.
    ASSERT_TRUE (qtest::pumpUntil ([this]
    {
        // The predicate drives the queue as well as testing it: each poll calls the timer callback
        // by hand, so a job left waiting by the turn or by the errand before it gets started.
        w->timerCallback();
        return ! w->runThread.isThreadRunning() && track ("return:reverb") != nullptr && destinationOf ("A") == "bus:Bus"
            && destinationOf ("B") == "bus:Bus";
    }, 60000)) << "status: " << w->statusText;

    // The jobs run in the order the turn asked for them, the return first and then the group, so
    // the bus has the last word in the status line.
    EXPECT_EQ (w->statusText, "bus created");
    EXPECT_EQ (w->trackedNodes["return:reverb"]->getChainVar()["entries"][0]["type"].toString(), "return_reverb");
    expectHeardAsRendered ("the Engineer's return and bus", lpInstrumentTolerance);
}

TEST_F (AppRoutingLive, ARoutingRequestTheBrainRefusesChangesNothingAndSaysWhy)
{
    addTwoPlayingTracks();
    runOk ("route.stem", R"({"stem": "A", "bus": "new"})");
    waitForRouting ("the bus", [this] { return track ("bus:Bus") != nullptr; });
    // Counted once the bus exists, so that both refusals below can be shown to add and remove no
    // track.
    const int tracks = te::getAudioTracks (edit()).size();

    runOk ("bus.remove", R"({"id": "Nope"})");
    // A refusal leaves the edit as it was, so the message is the only thing to wait for.
    waitForRouting ("the refusal", [this] { return w->statusText.contains ("no bus 'Nope'"); });
    EXPECT_TRUE (w->statusText.startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0"))) << "not \"bus removed\": " << w->statusText;

    // A bus routed into itself is the shortest possible feedback loop.
    runOk ("bus.route", R"({"bus": "Bus", "target": "Bus"})");
    waitForRouting ("the loop refused", [this] { return w->statusText.contains ("would feed back"); });
    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracks);
    EXPECT_EQ (destinationOf ("A"), "bus:Bus");
    EXPECT_EQ (destinationOf ("bus:Bus"), "master");
}

TEST_F (AppRoutingLive, AReturnRemovedWhileItsSendPlaysFadesOutInsteadOfStopping)
{
    // The tone plays through its send alone: what is heard is the return.
    addTwoPlayingTracks();
    runOk ("track.set_mute", R"({"track": "B", "muted": true})");
    runOk ("return.add", R"({"kind": "blank"})");
    waitForRouting ("the return", [this] { return track ("return:fx") != nullptr; });
    runOk ("send.set", R"({"source": "A", "return": "fx", "gain_db": 0})");
    // With its direct output gone, A reaches the master only through the send, so removing the
    // return takes away the whole sound.
    runOk ("track.set_output", R"({"track": "A", "output": "sends_only"})");
    playFrom (0.0);
    expectHeardAsRendered ("the tone through the return");

    // The largest step between neighbouring samples while the tone plays steadily.
    auto largestStep = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        // The scan starts at sample 1 or later because each step reads the sample before it. The
        // end must not exceed the buffer's length.
        float most = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = juce::jmax (1, from); i < to; ++i)
                most = juce::jmax (most, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
        return most;
    };

    const auto before = pull (12288);
    // The tone's own steepest step is the yardstick: a cut at full level would jump further than
    // the waveform does between neighbouring samples.
    const float steady = largestStep (before, 0, before.getNumSamples());
    const float level = qtest::audio::peak (before);
    // Without this guard a silent return would pass the silence check further down and prove
    // nothing.
    ASSERT_GT (level, 0.1f) << "the return plays the tone";

    runOk ("return.remove", R"({"id": "fx"})");
    // The routing answer is applied on the message thread once the errand has it: the return
    // goes then, inside the removal's undo step, and its fade waits for the next block.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning() && track ("return:fx") == nullptr; }, 60000))
        << "the return goes";

    // Blocks pulled while the playback follows, each after the message thread had its turn:
    // one sequence as heard.
    juce::AudioBuffer<float> heard (2, 0);
    auto append = [&heard] (const juce::AudioBuffer<float>& more)
    {
        const int at = heard.getNumSamples();
        // The third argument keeps the samples gathered so far while the buffer grows.
        heard.setSize (2, at + more.getNumSamples(), true);
        for (int ch = 0; ch < 2; ++ch)
            heard.copyFrom (ch, at, more, ch, 0, more.getNumSamples());
    };

    // The steady stretch goes in first, so the step across the join to the first block after the
    // removal is measured too.
    append (juce::AudioBuffer<float> (before));
    for (int b = 0; b < 64; ++b)
    {
        append (pull (lpBlock));
        // Playback follows the edit on the message thread, so it gets 2 ms between blocks. Pulling
        // all 64 in a row would give it no chance to swap the graph.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    settle();
    append (pull (12288));

    // Taken after the fade has had its time: a peak under 0.001 is below -60 dB full scale.
    const auto tail = pull (4096);
    EXPECT_LT (qtest::audio::peak (tail), 0.001f) << "the return is silent once removed";

    // No click: no step where the sound ends is larger than the tone's own steps allow.
    EXPECT_LE (largestStep (heard, before.getNumSamples() - 1, heard.getNumSamples()), steady * 1.5f)
        << "the return's sound is cut rather than faded (tone level " << level << ")";

    // Edit > Undo brings the return back, heard at its level again.
    runOk ("edit.undo", "{}");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return track ("return:fx") != nullptr; }, 10000));
    expectHeardAsRendered ("the return back after the undo");
    // A fade left on the restored return would hold the peak down. The 0.9 allows a loss of only
    // about 0.9 dB.
    EXPECT_GT (qtest::audio::peak (pull (12288)), level * 0.9f) << "the removal's fade does not outlive its undo";
}
