// The surfaces' MIDI path: what a MIDI input plays reaches the controllers bound to it (and
// only them), their feedback goes out of the named output, arming shows on the REC keys,
// and the surfaces without a decoder take what they are fed without acting.
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/model/surfaces/MackieMCU.h"
#include "engine/model/surfaces/MackieProtocol.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Plugin.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <vector>

namespace surfaces_midi_path_tests
{
    namespace te = tracktion::engine;
}

using namespace surfaces_midi_path_tests;

/** A bare engine and edit with the tracks "Vox", "Gtr" and "Keys", the Mackie MCU bound to
    the virtual ports "QSurf In" and "QSurf Out", every key it reports recorded. */
class EngineSurfacesMidiPath : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    std::unique_ptr<te::SelectionManager> selection;
    // The manager, the controller and the two devices are borrowed from the engine and must not be
    // used once it is reset.
    te::ExternalControllerManager* manager = nullptr;
    te::ExternalController* mcu = nullptr;
    te::MidiInputDevice* surfIn = nullptr;
    te::MidiOutputDevice* surfOut = nullptr;
    // Filled by the onKeyPressed hook in the order of the presses; tests clear it between steps.
    std::vector<int> keys;
    // One count for the fader, mute and pan hooks together, so a test tells them apart only by
    // what it feeds.
    int hookCalls = 0;

    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelEngineSurfacesMidiPath");
        edit = te::createEmptyEdit (*engine, {});
        edit->ensureNumberOfAudioTracks (3);
        const char* names[] = { "Vox", "Gtr", "Keys" };

        for (int i = 0; i < 3; ++i)
            te::getAudioTracks (*edit)[i]->setName (names[i]);

        auto& devices = engine->getDeviceManager();
        surfIn = &devices.createVirtualMidiDevice ("QSurf In");
        surfOut = &devices.createVirtualMidiOutputDevice ("QSurf Out");
        surfOut->setEnabled (true);

        manager = &engine->getExternalControllerManager();
        // Only audio tracks get a strip, which puts "Vox" on the first and "Gtr" on the second;
        // the REC light checks rely on that.
        manager->channelTrackFilter = [] (const te::Track& t) { return t.isAudioTrack(); };
        // Answering true claims the key, so the press is recorded here instead of acting on the
        // edit.
        manager->onKeyPressed = [this] (te::ControlSurface&, te::SurfaceKey k, float)
        {
            keys.push_back ((int) k);
            return true;
        };
        manager->onFaderMoved = [this] (te::Track&, float, bool) { ++hookCalls; return true; };
        manager->onMutePressed = [this] (te::Track&, bool) { ++hookCalls; return true; };
        manager->onPanMoved = [this] (te::Track&, float, bool) { ++hookCalls; return true; };

        mcu = manager->findController ("Mackie MCU");
        ASSERT_NE (mcu, nullptr);
        // Ports are bound by name, so these strings must match the virtual devices created above.
        mcu->setMidiInputDevice (0, "QSurf In");
        mcu->setBackChannelDevice (0, "QSurf Out");
        mcu->setEnabled (true);
        selection = std::make_unique<te::SelectionManager> (*engine);
        manager->setCurrentEdit (edit.get(), selection.get());
        // Lets updates posted by the setup run now; what they sent is then thrown away, so a test
        // starts with an empty output.
        qtest::pumpFor (20);
        surfOut->takeSentMessages();
    }

    void TearDown() override
    {
        // The manager lets go of the edit while it still exists. The selection and the edit then
        // go before the engine they were made with.
        manager->detachFromEdit (edit.get());
        selection.reset();
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::AudioTrack* track (int i) const { return te::getAudioTracks (*edit)[i]; }

    // Plays a message into the input device and then has every controller handle what is pending,
    // so a test can check the outcome on the next line without running the message loop.
    void feed (const juce::MidiMessage& m)
    {
        surfIn->handleIncomingMidiMessage (m);

        for (auto* c : manager->getControllers())
            c->dispatchPendingMessages();
    }

    // The release is a note-on of velocity 0, as the surface sends it. A press is expected to
    // report its key once, so the release must add nothing to keys.
    void press (int note)
    {
        feed (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127));
        feed (juce::MidiMessage::noteOn (1, note, (juce::uint8) 0));
    }

    /** Whether the output was sent the note-on of a light, lit or not. */
    static bool sentLight (const juce::Array<juce::MidiMessage>& out, int note, bool lit)
    {
        // Unlit is velocity 0, which JUCE's isNoteOn() alone would not match. Any matching message
        // is enough, so a light that went on and off again in the same list answers true for both.
        for (const auto& m : out)
            if (m.isNoteOnOrOff() && m.getNoteNumber() == note && (m.getVelocity() > 0) == lit)
                return true;

        return false;
    }
};

TEST_F (EngineSurfacesMidiPath, TheInputReachesTheSurfaceOnlyWhileItIsEnabledAndBound)
{
    // Shows first that the path works, so the empty lists below mean that the key was held back
    // and not that nothing ever arrives.
    press (te::mackie::play);
    EXPECT_EQ (keys, std::vector<int> { (int) te::SurfaceKey::play });

    mcu->setEnabled (false);
    keys.clear();
    press (te::mackie::play);
    EXPECT_TRUE (keys.empty()) << "disabled";

    mcu->setEnabled (true);
    // No device of this name is created here; changing the binding is enough to end the old one,
    // though the controller stays enabled.
    mcu->setMidiInputDevice (0, "Another In");
    press (te::mackie::play);
    EXPECT_TRUE (keys.empty()) << "bound elsewhere";

    // Binding back restores the path. A different key is used, so a late play press could not pass
    // for it.
    mcu->setMidiInputDevice (0, "QSurf In");
    press (te::mackie::stop);
    EXPECT_EQ (keys, std::vector<int> { (int) te::SurfaceKey::stop });
}

TEST_F (EngineSurfacesMidiPath, TheFeedbackGoesOutOfTheNamedOutput)
{
    // A fresh surface is sent everything.
    mcu->getControlSurface()->initialiseDevice (true);
    manager->refreshAllControllers();
    // Taking the messages also empties the output, so everything is checked on this one copy.
    const auto out = surfOut->takeSentMessages();
    bool fader = false, text = false;

    for (const auto& m : out)
    {
        // Fader positions travel as pitch wheel messages and the display's text as SysEx; only
        // their presence is checked, not their values.
        fader = fader || m.isPitchWheel();
        text = text || m.isSysEx();
    }

    EXPECT_TRUE (fader) << "fader positions";
    EXPECT_TRUE (text) << "strip names";
}

TEST_F (EngineSurfacesMidiPath, ArmingAnInputLightsTheRecKeyAndSurfaceKeysPlayNoNotes)
{
    // A second input with no controller bound to it: it is what the track is armed with, and it
    // later serves as the contrast to the surface's own input.
    auto& keysIn = engine->getDeviceManager().createVirtualMidiDevice ("QSurf Keys");
    // Gives the new device time to reach the edit before its instance is looked up.
    qtest::pumpFor (20);
    auto* instance = edit->getEditInputDevices().getInstanceForDevice (keysIn);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setTarget (track (0)->itemID, false, nullptr).wasOk());
    // Emptied just before arming, so a REC light found below was sent after this point.
    surfOut->takeSentMessages();

    // The arming change refreshes the strips by itself.
    instance->setRecordingEnabled (track (0)->itemID, true);
    // Each poll takes what was sent since the last one, so the lit message may come in any of
    // them, for up to ten seconds.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return sentLight (surfOut->takeSentMessages(), te::mackie::recArmFirst, true); }, 10000));

    // Shown again on a refresh (a fresh surface is sent every light).
    mcu->getControlSurface()->initialiseDevice (true);
    manager->refreshAllControllers();
    // Kept in a variable because both checks need the same messages, and a second take would find
    // them gone.
    const auto lit = surfOut->takeSentMessages();
    EXPECT_TRUE (sentLight (lit, te::mackie::recArmFirst, true)) << "Vox is armed";
    EXPECT_FALSE (sentLight (lit, te::mackie::recArmFirst + 1, true)) << "Gtr is not";

    // A key of the surface input never reaches the input's players.
    if (! te::constants::surfaceInputsAlsoPlay)
    {
        press (te::mackie::play);
        // Only the note-on is sent, so the key is still down when the keyboard state is read.
        // After a full press the state would be off in either case and the check would prove
        // nothing.
        feed (juce::MidiMessage::noteOn (1, te::mackie::record, (juce::uint8) 127));
        EXPECT_FALSE (surfIn->getKeyboardState().isNoteOn (1, te::mackie::record));
        feed (juce::MidiMessage::noteOn (1, te::mackie::record, (juce::uint8) 0));
    }

    // An input no surface is bound to plays as before.
    keysIn.handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (keysIn.getKeyboardState().isNoteOn (1, 60));
}

TEST_F (EngineSurfacesMidiPath, TheSurfacesWithoutADecoderTakeWhatTheyAreFedAndDoNothing)
{
    const std::pair<const char*, te::SurfaceKind> kinds[] = {
        { "QSurf Tranzport", te::SurfaceKind::tranzport },
        { "QSurf AlphaTrack", te::SurfaceKind::alphaTrack },
        { "QSurf ReMOTE SL", te::SurfaceKind::remoteSL },
    };

    // The MCU answers on its own output beside them.
    auto& mcuOut = engine->getDeviceManager().createVirtualMidiOutputDevice ("QSurf MCU Out");
    mcuOut.setEnabled (true);
    // With the MCU moved off "QSurf Out", a message found there has to come from one of the three
    // other surfaces.
    mcu->setBackChannelDevice (0, "QSurf MCU Out");

    for (auto [name, kind] : kinds)
    {
        // Uses the controller the manager already has under this name, or else adds one.
        auto& c = manager->findController (name) != nullptr ? *manager->findController (name)
                                                             : manager->addController (name, kind);
        // The same input as the MCU, so all of them are fed the same messages.
        c.setMidiInputDevice (0, "QSurf In");
        c.setBackChannelDevice (0, "QSurf Out");
        c.setEnabled (true);
    }

    // Enabling and binding may have sent something; both outputs are emptied so that only answers
    // to the input below are counted.
    surfOut->takeSentMessages();
    mcuOut.takeSentMessages();
    // The whole state as text, so a change anywhere in it would show in the last check.
    const auto before = edit->state.toXmlString();
    keys.clear();

    for (int note : { te::mackie::muteFirst, te::mackie::play })
        feed (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127));

    feed (juce::MidiMessage::controllerEvent (1, te::mackie::vPotFirstCC, 65));
    // 16383 is the top of the 14-bit pitch wheel range, a fader pushed all the way up.
    feed (juce::MidiMessage::pitchWheel (1, 16383));
    press (te::mackie::assignSend);     // the MCU lights its assignment keys

    EXPECT_TRUE (surfOut->takeSentMessages().isEmpty()) << "the undecoded surfaces send nothing";
    // Mute goes to its own hook and the assignment key is dealt with by the MCU itself, so neither
    // appears among the keys.
    EXPECT_EQ (keys, std::vector<int> { (int) te::SurfaceKey::play }) << "only the MCU's play key";
    EXPECT_EQ (hookCalls, 3) << "the MCU's mute, pan and fader";
    EXPECT_FALSE (mcuOut.takeSentMessages().isEmpty()) << "the MCU still answers";
    EXPECT_EQ (edit->state.toXmlString(), before) << "the hooks claimed everything: the edit is as it was";
}

TEST_F (EngineSurfacesMidiPath, PluginModePutsTheSelectedPluginsParametersOnTheVPots)
{
    // A new track already carries plug-ins; the test uses the first of them rather than adding
    // one.
    auto* plugin = track (0)->pluginList.getPlugins().getFirst();
    ASSERT_NE (plugin, nullptr);
    ASSERT_GT (plugin->getNumAutomatableParameters(), 0);
    auto first = plugin->getAutomatableParameter (0);
    // Selected before the mode key is pressed, because plug-in mode takes its plug-in from the
    // selection.
    selection->selectOnly (plugin);

    std::vector<std::pair<te::AutomatableParameter*, float>> moved;
    std::vector<te::AutomatableParameter*> pressed;
    // These hooks refer to the locals above, so the surface must not be fed again after the test
    // body ends.
    manager->onParameterMoved = [&] (te::AutomatableParameter& p, float v) { moved.push_back ({ &p, v }); return true; };
    manager->onParameterPressed = [&] (te::AutomatableParameter& p) { pressed.push_back (&p); return true; };
    auto* mackie = dynamic_cast<te::MackieMCU*> (mcu->getControlSurface());
    ASSERT_NE (mackie, nullptr);

    surfOut->takeSentMessages();
    press (te::mackie::assignPlugin);
    EXPECT_EQ (mackie->getVPotMode(), te::MackieMCU::VPotMode::plugin);
    EXPECT_EQ (mackie->getParameterPlugin(), plugin);

    // The display shows the first parameter's name (its first six characters).
    const auto shown = surfOut->takeSentMessages();
    const auto name = first->getParameterName().substring (0, te::mackie::lcdCharsPerStrip - 1);
    bool named = false;

    for (const auto& m : shown)
        if (m.isSysEx())
        {
            // Gathers the printable bytes of the message. Header bytes of 0x20 and up get in as
            // well, which is why the name is looked for inside the text and not compared with all
            // of it.
            juce::String text;

            for (int i = 0; i < m.getSysExDataSize(); ++i)
                if (m.getSysExData()[i] >= 0x20)
                    text += (juce::juce_wchar) m.getSysExData()[i];

            named = named || text.contains (name);
        }

    EXPECT_TRUE (named) << name;

    // V-pot 1 turned clockwise by three ticks, then pressed.
    const float before = first->getCurrentNormalisedValue();
    feed (juce::MidiMessage::controllerEvent (1, te::mackie::vPotFirstCC, 3));
    // The three ticks arrive as a single move, not as three.
    ASSERT_EQ (moved.size(), 1u);
    EXPECT_EQ (moved[0].first, first.get());
    EXPECT_NEAR (moved[0].second, juce::jmin (1.0f, before + 3 * te::MackieMCU::parameterStepPerTick), 1.0e-6f);
    press (te::mackie::vPotPushFirst);
    ASSERT_EQ (pressed.size(), 1u);
    EXPECT_EQ (pressed[0], first.get());

    // The table's function keys report the plug-in keys.
    for (const auto& k : te::MackieMCU::pluginKeys)
    {
        // Cleared for each entry, so a key that reports nothing, or reports twice, fails under its
        // own note number.
        keys.clear();
        press (k.note);
        EXPECT_EQ (keys, std::vector<int> { (int) k.key }) << k.note;
    }

    // Pan returns the V-pots to the channels' pans.
    press (te::mackie::assignPan);
    EXPECT_EQ (mackie->getVPotMode(), te::MackieMCU::VPotMode::pan);
    moved.clear();
    feed (juce::MidiMessage::controllerEvent (1, te::mackie::vPotFirstCC, 1));
    EXPECT_TRUE (moved.empty());
    // The count has not been reset since SetUp, so 1 also shows that nothing done in plug-in mode
    // reached the pan, mute or fader hooks.
    EXPECT_EQ (hookCalls, 1) << "the pan hook";
    keys.clear();
    // The same key that reported a plug-in function above now reports a user action: what these
    // keys mean depends on the V-pot mode.
    press (te::MackieMCU::pluginKeys[0].note);
    EXPECT_EQ (keys, std::vector<int> { (int) te::SurfaceKey::userAction });
}

TEST_F (EngineSurfacesMidiPath, EqModeReachesOnlyAnEqAndLightsItsKey)
{
    std::vector<te::AutomatableParameter*> moved;
    manager->onParameterMoved = [&] (te::AutomatableParameter& p, float) { moved.push_back (&p); return true; };
    auto* mackie = dynamic_cast<te::MackieMCU*> (mcu->getControlSurface());
    ASSERT_NE (mackie, nullptr);
    // A track is selected here, not a plug-in, so the surface has to find a fitting plug-in on it
    // by itself.
    selection->selectOnly (track (0));

    surfOut->takeSentMessages();
    press (te::mackie::assignEQ);
    EXPECT_EQ (mackie->getVPotMode(), te::MackieMCU::VPotMode::eq);
    EXPECT_TRUE (sentLight (surfOut->takeSentMessages(), te::mackie::assignEQ, true));

    // The tracks hold no equaliser: the V-pots reach nothing and the pan is left alone.
    EXPECT_EQ (mackie->getParameterPlugin(), nullptr);
    feed (juce::MidiMessage::controllerEvent (1, te::mackie::vPotFirstCC, 2));
    EXPECT_TRUE (moved.empty());
    // Without an equaliser the turn is dropped; it does not fall back to the pan.
    EXPECT_EQ (hookCalls, 0);

    // Plug-in mode on the selected track reaches its first plug-in with parameters.
    press (te::mackie::assignPlugin);
    // The checks below dereference the plug-in, so the test stops here when there is none.
    ASSERT_NE (mackie->getParameterPlugin(), nullptr);
    EXPECT_EQ (&mackie->getParameterPlugin()->edit, edit.get());
    // The plug-in must be one of the selected track's own, not one found elsewhere in the edit.
    EXPECT_TRUE (track (0)->pluginList.contains (mackie->getParameterPlugin()));
}
