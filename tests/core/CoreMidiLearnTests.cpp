// MIDI learn on a headless session: the learnable parameters, mapping by number and by
// learning a controller that moves on a virtual MIDI input, the undo steps, the snapshot's
// learn state, the saved mappings and a fast controller's burst.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/MidiLearn.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/MidiLearnRouter.h"
#include "engine/model/MidiLearnState.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <thread>

namespace core_midi_learn_tests
{
    namespace te = tracktion::engine;

    /** "Vox" and "Bass", audio tracks with their device chains, and a virtual MIDI input. */
    class CoreMidiLearn : public qtest::SessionTest
    {
    protected:
        // Not owned here: it points at the device that the engine's device manager created in
        // SetUp.
        te::MidiInputDevice* qin = nullptr;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A failed ASSERT in the base SetUp returns from that function alone, so the failure
            // has to be asked for before engine is used.
            if (HasFatalFailure())
                return;

            qin = &engine->getDeviceManager().createVirtualMidiDevice ("QIn 1");
            makeSong();
        }

        // Starts from no tracks, so the song holds just the two named ones, whatever the base
        // fixture made.
        void makeSong()
        {
            setTrackCount (0);

            for (auto* name : { "Vox", "Bass" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);

            // Adding the tracks may leave undo steps. Clearing them lets a test compare the whole
            // undo list with the steps of its own commands.
            edit().getUndoManager().clearUndoHistory();
        }

        te::ParameterControlMappings& maps()             { return edit().getParameterControlMappings(); }
        // Dereferences the track and its plugin unchecked, so the name must be one of a track that
        // exists.
        te::VolumeAndPanPlugin& fader (const char* name) { return *trackNamed (name)->getVolumePlugin(); }
        // Null when the track has no device chain; the track itself must exist.
        te::DeviceChainPlugin* chainOf (const char* name) { return trackNamed (name)->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>(); }

        // Hands the message straight to the input on the calling thread, which lets the burst test
        // send from a thread of its own. Channels count from 1, numbers and values run from 0 to
        // 127.
        void cc (int channel, int number, int value)
        {
            qin->handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (channel, number, value));
        }

        /** Until the controller movements sent so far were handled on the message thread. */
        void settle()
        {
            auto& router = engine->getMidiLearnRouter();
            // The count is read on entry, so the movement must still be waiting then: call this
            // right after cc(), with no message pumping in between. It returns at the first rise
            // of the count and does not check how many movements were sent.
            const auto before = router.getNumMovementsHandled();
            EXPECT_TRUE (qtest::pumpUntil ([&] { return router.getNumMovementsHandled() > before; }, 2000));
        }

        static juce::String errorOf (const juce::var& reply)
        {
            // Success becomes a text too, so a single comparison covers both outcomes, and a
            // failing test prints the error it got instead of a bare false.
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        juce::String status() const
        {
            // The status lines are read under the host's lock, and an empty list gives an empty
            // string instead of an index of -1.
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        juce::StringArray undoSteps() { return edit().getUndoManager().getUndoDescriptions(); }

        /** The "MAP" rows stored in the edit, as "id/channel". */
        juce::String storedRows()
        {
            // Reads the edit's saved state, not the live mapping objects, so a test can tell what
            // would be stored. An edit without the mappings child gives an empty string, since an
            // invalid ValueTree has no children.
            juce::StringArray rows;

            for (const auto& row : edit().state.getChildWithName ("CONTROLLERMAPPINGS"))
                rows.add (row["id"].toString() + "/" + row["channel"].toString());

            return rows.joinIntoString (" ");
        }

        juce::var runKey (const char* key, const juce::String& args) { return run (key, args); }
    };

    /** A CoreMidiLearn whose host's clock is the test's: a learn's minute passes at once. */
    struct ClockHost : qtest::KeepingHost
    {
        // Time moves when a test changes now and at no other moment, so the timeout test neither
        // sleeps nor depends on the machine's speed.
        double clockSeconds() const override { return now; }
        double now = 1000.0;
    };

    class CoreMidiLearnClock : public qtest::SessionTestWith<ClockHost>
    {
    protected:
        te::MidiInputDevice* qin = nullptr;

        // One track is enough here; the test reaches it by its default name, "Audio 1".
        void SetUp() override
        {
            qtest::SessionTestWith<ClockHost>::SetUp();
            setTrackCount (1);
            qin = &engine->getDeviceManager().createVirtualMidiDevice ("QIn 1");
        }
    };
}

using namespace core_midi_learn_tests;

TEST_F (CoreMidiLearn, LearnableParametersAreTheChainFaderLiveTargetsAndTheVolumeAndPanPlugin)
{
    auto* chain = chainOf ("Vox");
    ASSERT_NE (chain, nullptr);
    auto& s = *session;

    // "volume" is the gain inside the device chain, while "post_volume" is the track's volume
    // plugin. The two are easily confused, so the next line also checks that "volume" is not the
    // plugin's parameter.
    EXPECT_EQ (dawcore::midiLearnParam (s, "Vox", "volume").get(), chain->scalarParamFor ("gain.gain_db").get());
    EXPECT_NE (dawcore::midiLearnParam (s, "Vox", "volume").get(), fader ("Vox").volParam.get());
    EXPECT_EQ (dawcore::midiLearnParam (s, "Vox", "post_volume").get(), fader ("Vox").volParam.get());
    EXPECT_EQ (dawcore::midiLearnParam (s, "Vox", "pan").get(), fader ("Vox").panParam.get());
    // An unavailable target and an unknown track both answer null, so callers must check before
    // dereferencing.
    EXPECT_EQ (dawcore::midiLearnParam (s, "Vox", "send:1"), nullptr);
    EXPECT_EQ (dawcore::midiLearnParam (s, "Nope", "pan"), nullptr);

    // The master differs from a track: its volume is refused as an automatable parameter, while
    // its pan is the master volume plugin's own.
    EXPECT_EQ (dawcore::automatableParam (s, "master", "volume"), nullptr);
    EXPECT_EQ (dawcore::automatableParam (s, "master", "pan").get(), edit().getMasterVolumePlugin()->panParam.get());
}

TEST_F (CoreMidiLearn, MappingAndUnmappingAreOneUndoStepEachAndClampTheirNumbers)
{
    // Each row gets one check further than the row before: first the parameter is missing, then
    // the controller number, then the parameter's name is unknown.
    const struct { const char* args; const char* error; } refusals[] {
        { R"({"track":"Vox"})", "midi_learn.map needs track + param" },
        { R"({"track":"Vox","param":"pan"})", "midi_learn.map needs cc (0-127)" },
        { R"({"track":"Vox","param":"nope.knob","cc":1})", "no automatable param: nope.knob on Vox" },
    };
    for (auto& r : refusals)
        EXPECT_EQ (errorOf (run ("midi_learn.map", r.args)), r.error) << r.args;

    // Numbers outside the range are clamped, not refused: controller 300 becomes 127 and channel 0
    // becomes 1. The reply carries the clamped values, so the caller can see what was really
    // mapped.
    const auto mapped = run ("midi_learn.map", R"({"track":"Vox","param":"pan","cc":300,"channel":0})");
    EXPECT_EQ (juce::JSON::toString (mapped, true), R"({"ok": true, "cc": 127, "channel": 1})");
    EXPECT_EQ (undoSteps().joinIntoString ("|"), "MIDI learn map");
    // The stored id is 65536 plus the controller number: 65536 + 127 = 65663. The channel is kept
    // apart, after the slash.
    EXPECT_EQ (storedRows(), "65663/1");
    EXPECT_TRUE (maps().isParameterMapped (*fader ("Vox").panParam));

    // The same controller on another parameter takes it over.
    EXPECT_EQ (errorOf (run ("midi_learn.map", R"({"track":"Bass","param":"pan","cc":127})")), "<ok>");
    EXPECT_FALSE (maps().isParameterMapped (*fader ("Vox").panParam));
    EXPECT_TRUE (maps().isParameterMapped (*fader ("Bass").panParam));
    EXPECT_EQ (storedRows(), "65663/1");

    // Drops the steps of the two maps, so the list below can hold nothing but the unmap. The
    // refused unmap comes first and must add no step of its own.
    edit().getUndoManager().clearUndoHistory();
    EXPECT_EQ (errorOf (run ("midi_learn.unmap", R"({"track":"Vox","param":"pan"})")), "not mapped");
    EXPECT_EQ (errorOf (run ("midi_learn.unmap", R"({"track":"Bass","param":"pan"})")), "<ok>");
    EXPECT_EQ (undoSteps().joinIntoString ("|"), "MIDI learn unmap");
    EXPECT_EQ (storedRows(), "");

    // Undone, the mapping acts again.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_TRUE (maps().isParameterMapped (*fader ("Bass").panParam));
    // Empty names pass the check for missing arguments and fail at the parameter lookup, which is
    // why the message has gaps where the names would be.
    EXPECT_EQ (errorOf (run ("midi_learn.unmap", R"({"track":"","param":""})")), "no automatable param:  on ");
}

TEST_F (CoreMidiLearn, ListeningReplacesItsTargetAndCancelEndsIt)
{
    const auto first = run ("midi_learn.listen", R"({"track":"Vox","param":"volume"})");
    EXPECT_EQ (errorOf (first), "<ok>");
    EXPECT_EQ (first["note"].toString(), "waiting up to a minute for a hardware control to move; nothing is mapped until one does. "
                                         "midi_learn.listen {cancel: true} stops listening; the snapshot's midi_learn_listening says whether it still is");
    // The status ends in an ellipsis character, given as its three UTF-8 bytes and decoded
    // explicitly.
    EXPECT_EQ (status(), "MIDI Learn: move a hardware knob to map Vox volume" + juce::String::fromUTF8 ("\xe2\x80\xa6"));

    // There is no cancel in between: a second listen is accepted and takes the place of the first.
    EXPECT_EQ (errorOf (run ("midi_learn.listen", R"({"track":"Bass","param":"pan"})")), "<ok>");
    // The target is held twice, by the session and by the engine's mappings. Both must move to the
    // new parameter, or the window would name one control while the engine learned another.
    EXPECT_EQ (session->midiLearn().target.get(), fader ("Bass").panParam.get());
    EXPECT_EQ (maps().getPendingLearnParameter(), fader ("Bass").panParam.get()) << "the engine learns the second";
    EXPECT_EQ (juce::JSON::toString (session->snapshot()["midi_learn_listening"], true), R"({"track": "Bass", "param": "pan"})");

    const auto cancelled = run ("midi_learn.listen", R"({"cancel":true})");
    EXPECT_EQ (juce::JSON::toString (cancelled, true), R"({"ok": true, "listening": false})");
    EXPECT_EQ (status(), "MIDI Learn cancelled");
    // Cancelling has to clear all three places: the engine's learn state, its pending parameter
    // and the snapshot's property, which is absent rather than empty when nothing listens.
    EXPECT_FALSE (engine->getMidiLearnState().isActive());
    EXPECT_EQ (maps().getPendingLearnParameter(), nullptr);
    EXPECT_FALSE (session->snapshot().hasProperty ("midi_learn_listening"));
    // With nothing left to cancel, the same request is an error, not a silent success.
    EXPECT_EQ (errorOf (run ("midi_learn.listen", R"({"cancel":true})")), "MIDI Learn is not listening");
    EXPECT_TRUE (undoSteps().isEmpty()) << "listening changes no edit";
}

TEST_F (CoreMidiLearn, AControllerMovedWhileListeningIsMappedSavedAndThenMovesThePan)
{
    ASSERT_EQ (errorOf (run ("midi_learn.listen", R"({"track":"Vox","param":"pan"})")), "<ok>");
    // This first movement is the one being learned: channel 2, controller 20.
    cc (2, 20, 64);
    // The mapping is made on the message thread, so the test pumps messages until the session lets
    // go of its target. The checks below would be too early without this wait.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return session->midiLearn().target == nullptr; }, 10000));

    EXPECT_EQ (undoSteps().joinIntoString ("|"), "MIDI learn");
    // 65536 + 20 = 65556, on the channel the movement came from.
    EXPECT_EQ (storedRows(), "65556/2");
    EXPECT_EQ (status(), "MIDI Learn: mapped");
    EXPECT_FALSE (engine->getMidiLearnState().isActive());
    EXPECT_FALSE (session->snapshot().hasProperty ("midi_learn_listening"));

    auto& pan = *fader ("Vox").panParam;
    // The pan runs from -1 to 1, so the controller's top value of 127 lands on 1 and 0 lands on
    // -1.
    cc (2, 20, 127);
    settle();
    EXPECT_FLOAT_EQ (pan.getCurrentValue(), 1.0f) << "moved to its top";
    // Sends 0 so that a mapping that ignored the channel would show itself by throwing the pan to
    // -1. The movement is still counted as handled, so settle() works for it.
    cc (3, 20, 0);
    settle();
    EXPECT_FLOAT_EQ (pan.getCurrentValue(), 1.0f) << "another channel moves nothing";

    // Saved and opened again, the controller still moves the pan.
    reopen();
    // Asserted before the movement, so a mapping lost in saving is reported as that and not as a
    // pan that failed to move.
    ASSERT_EQ (maps().getNumMappings(), 1);
    cc (2, 20, 0);
    settle();
    // The fader is looked up afresh, because the pan reference above belongs to the edit that was
    // open before.
    EXPECT_FLOAT_EQ (fader ("Vox").getPan(), -1.0f);
}

TEST_F (CoreMidiLearn, AMappedChainFaderStillMovesAfterTheProjectIsOpenedAgain)
{
    ASSERT_EQ (errorOf (run ("midi_learn.map", R"({"track":"Vox","param":"volume","cc":7,"channel":1})")), "<ok>");
    reopen();
    ASSERT_EQ (maps().getNumMappings(), 1);

    // Looked up after reopening for the same reason as in a live session: the parameter has to be
    // the new edit's. The local name hides the fixture's fader() for the rest of the test.
    auto fader = dawcore::midiLearnParam (*session, "Vox", "volume");
    ASSERT_NE (fader, nullptr);
    EXPECT_TRUE (maps().isParameterMapped (*fader)) << "the chain's fader is mapped again in the reopened edit";
    cc (1, 7, 0);
    settle();
    // Compared as a normalised value, so the test need not know the gain's range in decibels:
    // controller value 0 is the bottom of any range.
    EXPECT_FLOAT_EQ (fader->getCurrentNormalisedValue(), 0.0f);
}

TEST_F (CoreMidiLearn, ABurstOfOneControllerFromTheInputThreadEndsAtItsLastValue)
{
    ASSERT_EQ (errorOf (run ("midi_learn.map", R"({"track":"Vox","param":"pan","cc":20,"channel":2})")), "<ok>");
    auto& router = engine->getMidiLearnRouter();
    // Taken before the sender starts, to show later that no batch was handled while the message
    // thread was blocked.
    const auto batches = router.getNumBatches();
    std::atomic<bool> sent { false };

    std::thread sender ([&]
    {
        // Sweeps through 0 to 127 over and over and stops at 4999 % 128 = 7. The extra 0 after the
        // loop is therefore a value of its own, and a lost last message would leave the pan off
        // -1.
        for (int i = 0; i < 5000; ++i)
            cc (2, 20, i % 128);

        cc (2, 20, 0);
        sent = true;
    });
    sender.join();      // the message thread is held here until the sender is done

    EXPECT_TRUE (sent.load());
    // Nothing may be applied from the sending thread: the whole burst waits until this thread
    // pumps messages again.
    EXPECT_EQ (router.getNumBatches(), batches);
    // Returns as soon as the handled count rises, so the pan is expected to be at the last value
    // by then, not at some earlier one.
    settle();
    EXPECT_FLOAT_EQ (fader ("Vox").getPan(), -1.0f);
}

TEST_F (CoreMidiLearnClock, ALearnPastItsMinuteEndsAtTheNextTick)
{
    auto param = dawcore::midiLearnParam (*session, "Audio 1", "pan");
    ASSERT_NE (param, nullptr);
    // Starts the learn directly on the session, at clock time 1000, so the deadline is measured
    // from there.
    session->beginMidiLearn (*param, "Audio 1", "pan");

    // 59 seconds in, the tick must leave the learn alone.
    host.now += 59.0;
    session->tickMidiLearn();
    EXPECT_NE (session->midiLearn().target, nullptr) << "a minute is not up";

    // Now 60.5 seconds in. Moving the clock ends nothing by itself; the learn ends when
    // tickMidiLearn() next compares the times.
    host.now += 1.5;
    session->tickMidiLearn();
    EXPECT_EQ (session->midiLearn().target, nullptr);
    EXPECT_TRUE (host.saw ("MIDI Learn cancelled (no control moved)")) << host.statusText();
    EXPECT_FALSE (engine->getMidiLearnState().isActive());

    // A controller moved after the learn ended learns nothing.
    auto& router = engine->getMidiLearnRouter();
    const auto handled = router.getNumMovementsHandled();
    qin->handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (1, 5, 5));
    // The router counts a movement even when it is mapped to nothing. Waiting for the count proves
    // that the message was processed, so the zero mappings below are not just a check made too
    // early.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return router.getNumMovementsHandled() > handled; }, 2000));
    EXPECT_EQ (edit().getParameterControlMappings().getNumMappings(), 0) << "nothing learned after the learn ended";
}
