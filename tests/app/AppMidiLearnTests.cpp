// MIDI learn in the session window: the learnable parameters, mapping by number and by
// learning a controller that moves on a virtual MIDI input, the undo steps, the snapshot's
// learn state, the learn's time-out, the saved mappings and a fast controller's burst.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MidiLearnRouter.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppMidiWindowFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <thread>

namespace
{
    namespace te = tracktion::engine;

    class AppMidiLearn : public AppMidiWindowTest
    {
    protected:
        te::MidiInputDevice* qin = nullptr;

        void SetUp() override
        {
            AppMidiWindowTest::SetUp();
            open();
            makeSong();
        }

        void open()
        {
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qin = &w->getEngine().getDeviceManager().createVirtualMidiDevice ("QIn 1");
        }

        /** "Vox" and "Bass", audio tracks with their device chains registered. */
        void makeSong()
        {
            auto& e = edit();
            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());

            for (auto* name : { "Vox", "Bass" })
            {
                te::DeviceChainPlugin* chain = nullptr;
                dawsession::addBlankAudioTrack (e, name, &chain);
                w->trackedNodes[name] = chain;
            }

            e.getUndoManager().clearUndoHistory();
        }

        te::ParameterControlMappings& maps()    { return edit().getParameterControlMappings(); }
        te::VolumeAndPanPlugin& fader (const char* name) { return *w->trackById (name)->getVolumePlugin(); }

        void cc (int channel, int number, int value)    { sendCC (*qin, channel, number, value); }

        /** Until the controller movements sent so far were handled on the message thread. */
        void settle()
        {
            auto& router = w->getEngine().getMidiLearnRouter();
            const auto before = router.getNumMovementsHandled();
            qtest::pumpUntil ([&] { return router.getNumMovementsHandled() > before; }, 2000);
            qtest::pumpFor (5);
        }

        juce::StringArray undoSteps() { return edit().getUndoManager().getUndoDescriptions(); }

        /** The "MAP" rows stored in the edit, as "id/channel". */
        juce::String storedRows()
        {
            juce::StringArray rows;

            for (const auto& row : edit().state.getChildWithName ("CONTROLLERMAPPINGS"))
                rows.add (row["id"].toString() + "/" + row["channel"].toString());

            return rows.joinIntoString (" ");
        }
    };
}

TEST_F (AppMidiLearn, LearnableParametersAreTheChainFaderLiveTargetsAndTheVolumeAndPanPlugin)
{
    auto* chain = w->nodeForTrack ("Vox");
    ASSERT_NE (chain, nullptr);

    EXPECT_EQ (w->midiLearnParam ("Vox", "volume").get(), chain->scalarParamFor ("gain.gain_db").get());
    EXPECT_NE (w->midiLearnParam ("Vox", "volume").get(), fader ("Vox").volParam.get());
    EXPECT_EQ (w->midiLearnParam ("Vox", "post_volume").get(), fader ("Vox").volParam.get());
    EXPECT_EQ (w->midiLearnParam ("Vox", "pan").get(), fader ("Vox").panParam.get());
    EXPECT_EQ (w->midiLearnParam ("Vox", "send:1"), nullptr);
    EXPECT_EQ (w->midiLearnParam ("Nope", "pan"), nullptr);

    EXPECT_EQ (w->automatableParam ("master", "volume"), nullptr);
    EXPECT_EQ (w->automatableParam ("master", "pan").get(), edit().getMasterVolumePlugin()->panParam.get());
}

TEST_F (AppMidiLearn, MappingAndUnmappingAreOneUndoStepEachAndClampTheirNumbers)
{
    const struct { const char* args; const char* error; } refusals[] {
        { R"({"track":"Vox"})", "midi_learn.map needs track + param" },
        { R"({"track":"Vox","param":"pan"})", "midi_learn.map needs cc (0-127)" },
        { R"({"track":"Vox","param":"nope.knob","cc":1})", "no automatable param: nope.knob on Vox" },
    };
    for (auto& r : refusals)
        EXPECT_EQ (errorOf (run ("midi_learn.map", r.args)), r.error) << r.args;

    const auto mapped = run ("midi_learn.map", R"({"track":"Vox","param":"pan","cc":300,"channel":0})");
    EXPECT_EQ (juce::JSON::toString (mapped, true), R"({"ok": true, "cc": 127, "channel": 1})");
    EXPECT_EQ (undoSteps().joinIntoString ("|"), "MIDI learn map");
    EXPECT_EQ (storedRows(), "65663/1");
    EXPECT_TRUE (maps().isParameterMapped (*fader ("Vox").panParam));

    // The same controller on another parameter takes it over.
    EXPECT_EQ (errorOf (run ("midi_learn.map", R"({"track":"Bass","param":"pan","cc":127})")), "<ok>");
    EXPECT_FALSE (maps().isParameterMapped (*fader ("Vox").panParam));
    EXPECT_TRUE (maps().isParameterMapped (*fader ("Bass").panParam));
    EXPECT_EQ (storedRows(), "65663/1");

    edit().getUndoManager().clearUndoHistory();
    EXPECT_EQ (errorOf (run ("midi_learn.unmap", R"({"track":"Vox","param":"pan"})")), "not mapped");
    EXPECT_EQ (errorOf (run ("midi_learn.unmap", R"({"track":"Bass","param":"pan"})")), "<ok>");
    EXPECT_EQ (undoSteps().joinIntoString ("|"), "MIDI learn unmap");
    EXPECT_EQ (storedRows(), "");

    // Undone, the mapping acts again.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_TRUE (maps().isParameterMapped (*fader ("Bass").panParam));
    EXPECT_EQ (errorOf (run ("midi_learn.unmap", R"({"track":"","param":""})")), "no automatable param:  on ");
}

TEST_F (AppMidiLearn, ListeningReplacesItsTargetAndCancelEndsIt)
{
    const auto first = run ("midi_learn.listen", R"({"track":"Vox","param":"volume"})");
    EXPECT_EQ (errorOf (first), "<ok>");
    EXPECT_EQ (first["note"].toString(), "waiting up to a minute for a hardware control to move; nothing is mapped until one does. "
                                         "midi_learn.listen {cancel: true} stops listening; the snapshot's midi_learn_listening says whether it still is");
    EXPECT_EQ (status(), "MIDI Learn: move a hardware knob to map Vox volume" + juce::String::fromUTF8 ("\xe2\x80\xa6"));

    EXPECT_EQ (errorOf (run ("midi_learn.listen", R"({"track":"Bass","param":"pan"})")), "<ok>");
    EXPECT_EQ (w->midiLearnTarget.get(), fader ("Bass").panParam.get());
    EXPECT_EQ (maps().getPendingLearnParameter(), fader ("Bass").panParam.get()) << "the engine learns the second";
    EXPECT_EQ (juce::JSON::toString (w->buildEditSnapshot (true)["midi_learn_listening"], true), R"({"track": "Bass", "param": "pan"})");

    const auto cancelled = run ("midi_learn.listen", R"({"cancel":true})");
    EXPECT_EQ (juce::JSON::toString (cancelled, true), R"({"ok": true, "listening": false})");
    EXPECT_EQ (status(), "MIDI Learn cancelled");
    EXPECT_FALSE (w->getEngine().getMidiLearnState().isActive());
    EXPECT_EQ (maps().getPendingLearnParameter(), nullptr);
    EXPECT_FALSE (w->buildEditSnapshot (true).hasProperty ("midi_learn_listening"));
    EXPECT_EQ (errorOf (run ("midi_learn.listen", R"({"cancel":true})")), "MIDI Learn is not listening");
    EXPECT_TRUE (undoSteps().isEmpty()) << "listening changes no edit";
}

TEST_F (AppMidiLearn, AControllerMovedWhileListeningIsMappedSavedAndThenMovesThePan)
{
    ASSERT_EQ (errorOf (run ("midi_learn.listen", R"({"track":"Vox","param":"pan"})")), "<ok>");
    cc (2, 20, 64);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->midiLearnTarget == nullptr; }, 10000));

    EXPECT_EQ (undoSteps().joinIntoString ("|"), "MIDI learn");
    EXPECT_EQ (storedRows(), "65556/2");
    EXPECT_EQ (status(), "MIDI Learn: mapped");
    EXPECT_FALSE (w->getEngine().getMidiLearnState().isActive());
    EXPECT_FALSE (w->buildEditSnapshot (true).hasProperty ("midi_learn_listening"));

    auto& pan = *fader ("Vox").panParam;
    cc (2, 20, 127);
    settle();
    EXPECT_FLOAT_EQ (pan.getCurrentValue(), 1.0f) << "moved to its top";
    cc (3, 20, 0);
    settle();
    EXPECT_FLOAT_EQ (pan.getCurrentValue(), 1.0f) << "another channel moves nothing";

    // Saved and opened again, the controller still moves the pan.
    ASSERT_TRUE (w->saveSession());
    w.reset();
    open();
    ASSERT_EQ (maps().getNumMappings(), 1);
    cc (2, 20, 0);
    settle();
    EXPECT_FLOAT_EQ (fader ("Vox").getPan(), -1.0f);
}

TEST_F (AppMidiLearn, ALearnPastItsDeadlineEndsAtTheNextTimerTick)
{
    ASSERT_EQ (errorOf (run ("midi_learn.listen", R"({"track":"Vox","param":"volume"})")), "<ok>");
    qtest::pumpFor (50);
    EXPECT_NE (w->midiLearnTarget, nullptr) << "a minute is not up";

    w->midiLearnDeadline = juce::Time::getMillisecondCounterHiRes() * 0.001 - 1.0;
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->midiLearnTarget == nullptr; }, 3000));
    EXPECT_EQ (status(), "MIDI Learn cancelled (no control moved)");
    EXPECT_FALSE (w->getEngine().getMidiLearnState().isActive());

    cc (1, 5, 5);
    settle();
    EXPECT_EQ (maps().getNumMappings(), 0) << "nothing learned after the learn ended";
}

TEST_F (AppMidiLearn, ABurstOfOneControllerFromTheInputThreadEndsAtItsLastValue)
{
    ASSERT_EQ (errorOf (run ("midi_learn.map", R"({"track":"Vox","param":"pan","cc":20,"channel":2})")), "<ok>");
    auto& router = w->getEngine().getMidiLearnRouter();
    const auto batches = router.getNumBatches();
    std::atomic<bool> sent { false };

    std::thread sender ([&]
    {
        for (int i = 0; i < 5000; ++i)
            cc (2, 20, i % 128);

        cc (2, 20, 0);
        sent = true;
    });
    sender.join();      // the message thread is held here until the sender is done

    EXPECT_TRUE (sent.load());
    EXPECT_EQ (router.getNumBatches(), batches);
    settle();
    EXPECT_FLOAT_EQ (fader ("Vox").getPan(), -1.0f);
}

//==============================================================================
class AppMidiLearnBrain : public AppStandInBrainTest {};

TEST_F (AppMidiLearnBrain, TheAssistantArmsRoutesAndMapsThroughItsRequests)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_midi","args":{"name":"Keys"},"turn":1},
        {"daw_request":"midi_input.arm","args":{"track":"Keys"},"turn":1},
        {"daw_request":"midi_output.set","args":{"track":"Keys","device":"none"},"turn":1},
        {"daw_request":"midi_learn.map","args":{"track":"Keys","param":"pan","cc":10,"channel":3},"turn":1},
        {"daw_request":"midi_learn.listen","args":{"track":"Keys","param":"post_volume"},"turn":1},
        {"daw_request":"midi_learn.unmap","args":{"track":"Keys","param":"pan"},"turn":1}
    ]}}})"));

    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager), nullptr);
    w->getEngine().getDeviceManager().createVirtualMidiDevice ("QIn 1");
    w->getEdit()->getTransport().ensureContextAllocated (true);
    qtest::pumpFor (30);

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    qtest::pumpFor (100);

    for (int id = 1; id <= 6; ++id)
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ (replyTo (2)["armed"], juce::var (true));
    EXPECT_EQ (replyTo (3)["midi_output"].toString(), "");
    EXPECT_EQ ((int) replyTo (4)["channel"], 3);
    EXPECT_EQ (replyTo (5)["listening"], juce::var (true));
    EXPECT_EQ (w->midiLearnParamText, "post_volume");
    EXPECT_FALSE (w->getEdit()->getParameterControlMappings().isParameterMapped (*w->trackById ("Keys")->getVolumePlugin()->panParam));
}
