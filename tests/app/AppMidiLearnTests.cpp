// MIDI learn in the session window: the learn's time-out on the session timer. What a learn
// does on the session and the assistant's MIDI requests are tested headless
// (tests/core/CoreMidiLearnTests.cpp, CoreMidiLearnBrainTests.cpp).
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
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"


namespace
{
    namespace te = tracktion::engine;

    // A window on a song of two audio tracks, with one virtual MIDI input to move controllers on.
    // The input is made by the engine's device manager, reached through w, so qin must not be used
    // once the base TearDown has reset w.
    class AppMidiLearn : public AppMidiWindowTest
    {
    protected:
        te::MidiInputDevice* qin = nullptr;

        void SetUp() override
        {
            AppMidiWindowTest::SetUp();
            // The window has to exist before makeSong, which works on its edit.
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
            // The track list is fetched again on each round, since every deletion changes it.
            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());

            for (auto* name : { "Vox", "Bass" })
            {
                te::DeviceChainPlugin* chain = nullptr;
                dawsession::addBlankAudioTrack (e, name, &chain);
                // addBlankAudioTrack hands the chain back through the pointer, and it is
                // registered under the track's name.
                w->trackedNodes[name] = chain;
            }

            e.getUndoManager().clearUndoHistory();
        }

        void cc (int channel, int number, int value)    { sendCC (*qin, channel, number, value); }

        /** Until the controller movements sent so far were handled on the message thread. */
        void settle()
        {
            // The count is read first, and the wait ends once it has grown by at least one or
            // after two seconds. The short pump afterwards leaves time for further movements sent
            // together with the first.
            auto& router = w->getEngine().getMidiLearnRouter();
            const auto before = router.getNumMovementsHandled();
            qtest::pumpUntil ([&] { return router.getNumMovementsHandled() > before; }, 2000);
            qtest::pumpFor (5);
        }
    };
}

TEST_F (AppMidiLearn, ALearnPastItsDeadlineEndsAtTheNextTimerTick)
{
    ASSERT_EQ (errorOf (run ("midi_learn.listen", R"({"track":"Vox","param":"volume"})")), "<ok>");
    qtest::pumpFor (50);
    EXPECT_NE (w->midiLearnTarget, nullptr) << "a minute is not up";

    // The deadline is in seconds on the high-resolution millisecond counter, hence the factor
    // 0.001. With the counter at 90000 ms it becomes 90 - 1 = 89, already a second past, so the
    // test need not sit out the minute.
    w->midiLearnDeadline = juce::Time::getMillisecondCounterHiRes() * 0.001 - 1.0;
    // Nothing here cancels the learn; pumping lets the session timer run, and its tick finds the
    // deadline passed and clears the target.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->midiLearnTarget == nullptr; }, 3000));
    EXPECT_EQ (status(), "MIDI Learn cancelled (no control moved)");
    // The window's target and the engine's learn state are separate, and both have to end.
    EXPECT_FALSE (w->getEngine().getMidiLearnState().isActive());

    // A controller moved now would be the one to map if the learn were still listening.
    cc (1, 5, 5);
    settle();
    EXPECT_EQ (edit().getParameterControlMappings().getNumMappings(), 0) << "nothing learned after the learn ended";
}
