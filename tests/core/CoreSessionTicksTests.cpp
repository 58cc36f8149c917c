// The model's upkeep that both clocks run (the window's timer and a headless session's own):
// the tempo handed to the devices that follow it, the MIDI inputs read in when they change,
// the left-over slot-record inputs, the standing rescue copy, and the upkeep a session no
// window holds now runs too.
#include "daw/core/project/SessionClock.h"
#include "daw/core/project/SessionTicks.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "daw/snapshot/TrackQueries.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include <algorithm>

namespace core_session_ticks_tests
{
    namespace te = tracktion::engine;
    using dawcore::sessionticks::TempoHand;

    class CoreSessionTicks : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            // The test ticks the clock itself.
            session->clock()->stop();
        }

        te::SimplerPlugin& sampler()
        {
            if (trackNamed ("Keys") == nullptr)
            {
                dawsession::appendNamedTrack (edit(), "Keys", "midi");
                ok ("track.set_instrument", R"({"track": "Keys", "instrument": "sampler"})");
            }

            auto* s = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*trackNamed ("Keys")));
            EXPECT_NE (s, nullptr);
            return *s;
        }

        void looks (TempoHand& hand, int n, int tickSpan = 1)
        {
            for (int i = 0; i < n; ++i)
                dawcore::sessionticks::handTempo (*session, hand, tickSpan);
        }

        void setBpm (double bpm) { edit().tempoSequence.getTempo (0)->setBpm (bpm); }

        bool hasMidiInput (const juce::String& name)
        {
            auto& devices = engine->getDeviceManager();

            for (int i = 0; i < devices.getNumMidiInDevices(); ++i)
                if (devices.getMidiInDevice (i)->getName() == name)
                    return true;

            return false;
        }

        /** The status lines that say the devices were read in. */
        int readIns() const
        {
            return (int) std::count (host.lines.begin(), host.lines.end(), juce::String ("MIDI devices updated"));
        }
    };

    /** The MIDI inputs the clocks list, answered by the test while it lives. */
    struct ListedInputs
    {
        ListedInputs()  { dawcore::sessionticks::midiInputIds = [this] { return ids; }; }
        ~ListedInputs() { dawcore::sessionticks::midiInputIds = dawcore::sessionticks::systemMidiInputIds; }

        juce::StringArray ids;
    };
}

using namespace core_session_ticks_tests;

TEST_F (CoreSessionTicks, AHeldTempoReachesTheDevicesEveryTenthLookAndAChangeAtOnce)
{
    auto& keys = sampler();
    TempoHand hand;
    looks (hand, 3);
    const double tempo = hand.lastTempo;
    EXPECT_GT (tempo, 0.0);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), tempo);

    // Held: handed on when the count reaches its tenth look.
    hand.lastTempo = -1.0;            // looks changed: handed on at the next look
    looks (hand, 1);
    EXPECT_DOUBLE_EQ (hand.lastTempo, tempo);
    hand.looks = 0;
    hand.lastTempo = tempo + 1.0e-12; // the same tempo within the tolerance
    looks (hand, 9);
    EXPECT_DOUBLE_EQ (hand.lastTempo, tempo + 1.0e-12) << "not before the tenth look";
    looks (hand, 1);
    EXPECT_DOUBLE_EQ (hand.lastTempo, tempo);

    // A change reaches the sampler on the same look.
    setBpm (97.0);
    EXPECT_DOUBLE_EQ (dawcore::sessionticks::handTempo (*session, hand, 1), 97.0);
    EXPECT_DOUBLE_EQ (hand.lastTempo, 97.0);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 97.0);

    // Resting (a span of three), an edit unchanged since the tempo was handed gets nothing
    // more; once it changes, the next look that counts hands the tempo again.
    keys.setSongTempo (50.0);
    looks (hand, 8, 3);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 50.0) << "nothing new to hand an unchanged edit";
    ok ("track.rename", R"({"track": "Keys", "name": "Keys 1"})");
    looks (hand, 4, 3);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 97.0);
}

TEST_F (CoreSessionTicks, TheHeadlessClockKeepsTheModelAsTheWindowsTimerDoes)
{
    // A track's stored output that the edit does not play yet, and a tempo the sampler was
    // never handed: one tick of the session's own clock routes the one and hands the other.
    setTrackCount (2);
    auto& bus = *te::getAudioTracks (edit())[0];
    auto& voice = *te::getAudioTracks (edit())[1];
    ok ("track.rename", R"({"track": "Audio 1", "name": "Bus"})");
    dawsession::setTrackOutputTarget (voice, "track:Bus", nullptr);
    ASSERT_NE (voice.getOutput().getDestinationTrack(), &bus);

    auto& keys = sampler();
    setBpm (133.0);
    keys.setSongTempo (50.0);

    session->clock()->tick();
    EXPECT_EQ (voice.getOutput().getDestinationTrack(), &bus);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 133.0);

    // While a freeze renders (the session's render mark), the upkeep waits.
    qtest::KeepingHost rendering;
    auto held = dawcore::Session::open (*engine, home().getChildFile ("Held"), rendering);
    ASSERT_NE (held, nullptr);
    held->clock()->stop();
    held->renderLabel() = "a track freeze";
    EXPECT_FALSE (dawcore::sessionticks::slowBlock (*held, {}));
    held->renderLabel() = nullptr;
    EXPECT_TRUE (dawcore::sessionticks::slowBlock (*session, {}));
}

TEST_F (CoreSessionTicks, AMidiInputThatComesOrGoesIsReadInOnceTheTransportStopsAndReachesTheTracks)
{
    // The window's pace first (a look every thirtieth of a second, the listing every 60th),
    // then the session's own clock (each tick counting fifteen).
    ListedInputs inputs;
    inputs.ids = { "in-a" };
    dawsession::appendNamedTrack (edit(), "Keys", "midi");
    auto& keys = *trackNamed ("Keys");
    host.focus = "Keys";
    session->recordArms().midiFollowPending = "Keys";     // no MIDI input to arm it on yet

    dawcore::sessionticks::MidiLook look;
    auto looks = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            dawcore::sessionticks::midiSteps (*session, look, dawcore::sessionticks::midiInputIds, 1);
    };

    looks (59);
    EXPECT_TRUE (look.list.isEmpty()) << "listed on the 60th look";
    looks (1);
    EXPECT_EQ (look.list, "in-a;");
    EXPECT_FALSE (look.changed) << "the first listing is no change";

    // A keyboard plugged in during playback waits for the stop.
    ASSERT_NE (qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, {}), nullptr);
    auto& transport = edit().getTransport();
    transport.ensureContextAllocated();
    transport.play (false);
    ASSERT_TRUE (transport.isPlaying());
    engine->getDeviceManager().createVirtualMidiDevice ("Keys In");
    inputs.ids.add ("in-b");
    looks (60);
    EXPECT_EQ (look.list, "in-a;in-b;");
    EXPECT_TRUE (look.changed) << "nothing is read in while playing";
    looks (30);
    EXPECT_TRUE (look.changed);
    EXPECT_EQ (readIns(), 0);

    transport.stop (false, true);
    EXPECT_TRUE (dawcore::sessionticks::midiSteps (*session, look, dawcore::sessionticks::midiInputIds, 1));
    EXPECT_FALSE (look.changed);
    EXPECT_EQ (readIns(), 1) << host.statusText();
    EXPECT_TRUE (dawsession::isTrackMidiArmed (edit(), keys)) << "the focused track that waited is armed on the new input";
    EXPECT_TRUE (dawsession::trackMidiInputNames (edit(), keys).contains ("Keys In"))
        << dawsession::trackMidiInputNames (edit(), keys).joinIntoString (",");
    EXPECT_EQ (session->recordArms().implicitArmTrack, "Keys");

    // Once only.
    looks (120);
    EXPECT_EQ (readIns(), 1);

    // The input goes: the session's own clock, which lists on its fourth tick (its first
    // listing is no change), lists it gone and reads it in.
    for (int tick = 0; tick < 4; ++tick)
        session->clock()->tick();

    EXPECT_EQ (readIns(), 1) << "the clock's first listing is no change";
    auto& devices = engine->getDeviceManager();
    for (int i = devices.getNumMidiInDevices(); --i >= 0;)
        if (auto* input = devices.getMidiInDevice (i); input != nullptr && input->getName() == "Keys In")
            devices.deleteVirtualMidiDevice (*input);

    ASSERT_FALSE (hasMidiInput ("Keys In"));
    inputs.ids.removeString ("in-b");

    for (int tick = 0; tick < 4 && readIns() < 2; ++tick)
        session->clock()->tick();

    EXPECT_EQ (readIns(), 2) << host.statusText();
    EXPECT_FALSE (dawsession::trackMidiInputNames (edit(), keys).contains ("Keys In"))
        << dawsession::trackMidiInputNames (edit(), keys).joinIntoString (",");
}

TEST_F (CoreSessionTicks, LeftOverSlotRecordInputsGoAboutFiveSecondsInOnce)
{
    // (The development hook that keeps them answers only inside a development build's folder.)
    auto& devices = engine->getDeviceManager();
    devices.createVirtualMidiDevice ("slotrec-7");
    devices.createVirtualMidiDevice ("keys");

    // The window's pace: a look every thirtieth of a second.
    dawcore::sessionticks::SmokeLook look;

    for (int i = 0; i < 150; ++i)
        dawcore::sessionticks::smokeSteps (*session, look, 1);

    EXPECT_TRUE (hasMidiInput ("slotrec-7"));
    EXPECT_FALSE (look.done);
    dawcore::sessionticks::smokeSteps (*session, look, 1);
    EXPECT_FALSE (hasMidiInput ("slotrec-7")) << "deleted on the 151st look";
    EXPECT_TRUE (hasMidiInput ("keys"));
    EXPECT_TRUE (look.done);

    // Once: a later left-over stays.
    devices.createVirtualMidiDevice ("slotrec-8");

    for (int i = 0; i < 200; ++i)
        dawcore::sessionticks::smokeSteps (*session, look, 1);

    EXPECT_TRUE (hasMidiInput ("slotrec-8"));

    // The session's own clock does it as well, on its eleventh tick (fifteen a tick).
    ASSERT_TRUE (hasMidiInput ("slotrec-8"));
    int ticks = 0;

    while (hasMidiInput ("slotrec-8") && ticks < 20)
    {
        session->clock()->tick();
        ++ticks;
    }

    EXPECT_FALSE (hasMidiInput ("slotrec-8"));
    EXPECT_LE (ticks, 11);
    EXPECT_GE (ticks, 10);
    EXPECT_TRUE (hasMidiInput ("keys"));
}

TEST_F (CoreSessionTicks, TheClockKeepsTheStandingRescueCopyAndLeavesAStillEditUnchanged)
{
    auto& recovery = session->recovery();
    edit().resetChangedStatus();
    edit().getUndoManager().clearUndoHistory();

    for (int i = 0; i < 30; ++i)
        session->clock()->tick();

    EXPECT_FALSE (edit().hasChangedSinceSaved()) << "the clock's upkeep is no change";
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_FALSE (recovery.standingCopy.tree.isValid()) << "a clean edit needs no rescue copy";

    // A change: once the edit is still, the clock takes the copy the rescue save would write.
    ok ("track.add_blank");
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        session->clock()->tick();
        return recovery.standingCopy.tree.isValid();
    }, 5000));
    EXPECT_TRUE (recovery.standingCopy.standing);
    EXPECT_EQ (recovery.standingCopy.tree.getNumChildren(), edit().state.getNumChildren());

    // Saved, the next tick drops it.
    ASSERT_TRUE (session->save());
    session->clock()->tick();
    EXPECT_FALSE (recovery.standingCopy.tree.isValid());
}
