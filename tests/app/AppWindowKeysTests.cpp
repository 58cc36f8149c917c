// The typing keys as a MIDI keyboard on the session window (notes read from the focused
// track's live MIDI) and the MIDI arm that follows the focus once MIDI inputs come and go.
// The audio device's signature and what a device change says are the session's
// (tests/core/CoreAudioWatchTests.cpp).
#include "daw/app/CrashReporter.h"
#include "daw/app/Prefs.h"
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <set>
#include "tests/support/StatusLines.h"

namespace
{
    namespace te = tracktion::engine;

    /** One MIDI message a track was given: note on (velocity) or off, note, channel. */
    struct TypedNote
    {
        bool on = false;
        int note = 0, velocity = 0, channel = 0;
        bool operator== (const TypedNote& o) const { return on == o.on && note == o.note && velocity == o.velocity && channel == o.channel; }
    };

    std::ostream& operator<< (std::ostream& s, const TypedNote& n)
    {
        return s << (n.on ? "on " : "off ") << n.note << " v" << n.velocity << " ch" << n.channel;
    }

    TypedNote noteOn (int note, int velocity)   { return { true, note, velocity, 1 }; }
    TypedNote noteOff (int note)                { return { false, note, 0, 1 }; }

    class AppWindowKeys : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        std::set<int> keysDown;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Keys", "Pads", "Vox" });
            named ("Keys")->state.setProperty (storedids::trackKind, "midi", nullptr);
            named ("Pads")->state.setProperty (storedids::trackKind, "midi", nullptr);
            named ("Vox")->state.setProperty (storedids::trackKind, "audio", nullptr);
            w->computerKeyboard.isKeyDown = [this] (int code) { return keysDown.count (code) > 0; };
            w->computerKeyboard.setOn (true);
        }

        void TearDown() override
        {
            DawComponent::foregroundProcess = [] { return juce::Process::isForegroundProcess(); };
            w.reset();
            TempHomeTest::TearDown();
        }

        te::AudioTrack* named (const juce::String& name)
        {
            for (auto* t : te::getAudioTracks (*w->getEdit()))
                if (t->getName() == name)
                    return t;

            return nullptr;
        }

        /** A key typed on the window: the keyboard listener is offered it first. */
        bool type (const juce::KeyPress& key)
        {
            keysDown.insert (key.getKeyCode());
            return w->computerKeyboard.keyPressed (key, w.get());
        }

        bool type (char c, int modifiers = 0)
        {
            return type (juce::KeyPress (c, juce::ModifierKeys (modifiers), (juce::juce_wchar) c));
        }

        void lift (char c)
        {
            keysDown.erase ((int) c);
            w->computerKeyboard.keyStateChanged (false, w.get());
        }

        /** What the track's instrument is handed next, taken from its live queue. */
        std::vector<TypedNote> notesOn (const juce::String& track)
        {
            te::MidiMessageArray taken;
            named (track)->takeLiveMidiMessages (taken);
            std::vector<TypedNote> notes;

            for (auto& m : taken)
                notes.push_back ({ m.message.isNoteOn(), m.message.getNoteNumber(),
                                   m.message.isNoteOn() ? (int) m.message.getVelocity() : 0, m.message.getChannel() });

            return notes;
        }
    };
}

TEST_F (AppWindowKeys, TheRowPlaysNotesAcrossTheOctavesAtTheVelocity)
{
    w->focusNode ("Keys");
    notesOn ("Keys");

    struct Case { int octave; char key; int note; };
    for (auto c : { Case { 0, 'a', 60 }, Case { 0, 'k', 72 }, Case { 2, '\'', 101 }, Case { -2, 'a', 36 }, Case { 1, 'w', 73 } })
    {
        w->computerKeyboard.setOctave (c.octave);
        EXPECT_TRUE (type (c.key)) << c.key;
        lift (c.key);
        EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOn (c.note, 100), noteOff (c.note) })) << c.key << " at " << c.octave;
    }

    // Velocity steps of ten, clamped; octave steps, clamped, sending nothing at the end.
    struct VelocityCase { int from; char key; int to; };
    for (auto c : { VelocityCase { 5, 'c', 1 }, VelocityCase { 125, 'v', 127 }, VelocityCase { 100, 'c', 90 } })
    {
        w->computerKeyboard.velocity = c.from;
        EXPECT_TRUE (type (c.key));
        EXPECT_EQ (w->computerKeyboard.velocity, c.to) << c.key;
        lift (c.key);
    }

    w->computerKeyboard.setOctave (-2);
    EXPECT_TRUE (type ('z'));
    lift ('z');
    EXPECT_EQ (w->computerKeyboard.octave, -2);
    EXPECT_TRUE (notesOn ("Keys").empty());

    // Keys outside the row and Ctrl or Alt chords are not the keyboard's; Shift is.
    w->computerKeyboard.setOctave (0);
    w->computerKeyboard.velocity = 100;
    EXPECT_FALSE (type ('q'));
    EXPECT_FALSE (type ('a', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (type ('a', juce::ModifierKeys::altModifier));
    EXPECT_TRUE (notesOn ("Keys").empty());
    EXPECT_TRUE (type (juce::KeyPress ('A', juce::ModifierKeys::shiftModifier, 'A')));
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOn (60, 100) }));
}

TEST_F (AppWindowKeys, AHeldKeyRepeatsSilentlyAndAnOctaveChangeReleasesIt)
{
    w->focusNode ("Keys");
    notesOn ("Keys");

    EXPECT_TRUE (type ('a'));
    EXPECT_TRUE (type ('a'));
    EXPECT_TRUE (type ('a'));
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOn (60, 100) })) << "key repeat sends one note-on";

    // "x" while "a" is down: "a" ends first, then the octave moves.
    EXPECT_TRUE (type ('x'));
    EXPECT_EQ (w->computerKeyboard.octave, 1);
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOff (60) }));
    EXPECT_TRUE (w->computerKeyboard.held.empty());

    // Switching off ends what still sounds.
    type ('s');
    w->computerKeyboard.setOn (false);
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOn (74, 100), noteOff (74) }));
    EXPECT_FALSE (type ('d'));
}

TEST_F (AppWindowKeys, AChordStaysOnItsTrackAndTheNextNoteFollowsTheFocus)
{
    // An audio track takes no typed notes, and neither does any other track.
    w->focusNode ("Vox");
    EXPECT_TRUE (type ('a'));
    lift ('a');

    for (auto* name : { "Keys", "Pads", "Vox" })
        EXPECT_TRUE (notesOn (name).empty()) << name;

    // A chord started on Keys stays there after the focus moved.
    w->focusNode ("Keys");
    type ('a');
    w->focusNode ("Pads");
    type ('d');
    lift ('a');
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOn (60, 100), noteOn (64, 100), noteOff (60) }));
    lift ('d');
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOff (64) }));

    // The next note with no key held goes to the focused track.
    const auto before = w->midiInBlink.lastMs.load();
    juce::Thread::sleep (3);
    type ('g');
    lift ('g');
    EXPECT_EQ (notesOn ("Pads"), (std::vector<TypedNote> { noteOn (67, 100), noteOff (67) }));
    EXPECT_TRUE (notesOn ("Keys").empty());
    EXPECT_GT (w->midiInBlink.lastMs.load(), before) << "a typed note moves the MIDI-in lamp's time";
}

TEST_F (AppWindowKeys, ATextFieldOrABackgroundApplicationTakesTheKeysAway)
{
    w->focusNode ("Keys");
    notesOn ("Keys");

    // A text field of the window, and one inside a panel of it, have the typing keys.
    w->setBounds (0, 0, 1480, 880);
    w->addToDesktop (0);
    w->setVisible (true);
    juce::Component panel;
    juce::TextEditor field, inner;
    w->addAndMakeVisible (field);
    w->addAndMakeVisible (panel);
    panel.addAndMakeVisible (inner);
    field.setBounds (0, 100, 200, 24);
    panel.setBounds (300, 100, 200, 200);
    inner.setBounds (0, 0, 200, 24);

    for (auto* editor : { &field, &inner })
    {
        editor->grabKeyboardFocus();

        if (! qtest::pumpUntil ([editor] { return editor->hasKeyboardFocus (false); }, 2000))
            GTEST_SKIP() << "the display gives no keyboard focus";

        EXPECT_FALSE (type ('a'));
        EXPECT_TRUE (notesOn ("Keys").empty());
    }

    w->grabKeyboardFocus();
    qtest::pumpUntil ([this] { return w->hasKeyboardFocus (true); }, 5000);
    EXPECT_TRUE (type ('a'));
    EXPECT_EQ (notesOn ("Keys").size(), 1u);

    // In the background the keys no longer reach the window: the timer ends the note.
    DawComponent::foregroundProcess = [] { return false; };
    EXPECT_FALSE (w->computerKeyboard.keysStillReach());
    w->releaseKeysThatNoLongerReach();
    EXPECT_TRUE (w->computerKeyboard.held.empty());
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOff (60) }));

    w->removeChildComponent (&field);
    w->removeChildComponent (&panel);
    w->removeFromDesktop();
}

TEST_F (AppWindowKeys, TheKeyboardAndTheMixerSectionsAnswerTheInterpreter)
{
    auto run = [this] (const char* key, const char* args) { return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args)); };

    struct Case { const char* args; bool on; int octave, baseNote, velocity; };
    for (auto c : { Case { R"({"on": false})", false, 0, 60, 100 },
                    Case { R"({"octave": 5, "velocity": 0})", true, 2, 84, 1 },
                    Case { R"({"octave": -1})", false, -1, 48, 1 },
                    Case { R"({"on": true, "velocity": 300})", true, -1, 48, 127 } })
    {
        const auto reply = run ("view.computer_keyboard", c.args);
        EXPECT_TRUE ((bool) reply["ok"]) << c.args;
        EXPECT_EQ ((bool) reply["on"], c.on) << c.args;
        EXPECT_EQ ((int) reply["octave"], c.octave) << c.args;
        EXPECT_EQ ((int) reply["base_note"], c.baseNote) << c.args;
        EXPECT_EQ ((int) reply["velocity"], c.velocity) << c.args;
        EXPECT_EQ (w->computerKeyboard.on, c.on);
    }

    // A velocity that is no number is refused before anything changes.
    const auto refused = run ("view.computer_keyboard", R"({"velocity": "loud", "octave": 0})");
    EXPECT_FALSE ((bool) refused["ok"]);
    EXPECT_EQ (w->computerKeyboard.octave, -1);
    EXPECT_EQ (w->computerKeyboard.velocity, 127);

    // The mixer sections switch their preference and say so.
    const bool before = dawprefs::live().showIoSection;
    auto reply = run ("view.io_section", "{}");
    EXPECT_EQ ((bool) reply["on"], ! before);
    EXPECT_EQ (w->statusText, before ? "In/Out hidden" : "In/Out shown in the mixer");
    reply = run ("view.track_delay", R"({"on": true})");
    EXPECT_TRUE (dawprefs::live().showTrackDelay);
    EXPECT_EQ (w->statusText, "Track Delay shown in the mixer");
    run ("view.io_section", "{}");
    run ("view.track_delay", R"({"on": false})");
    EXPECT_EQ (dawprefs::live().showIoSection, before);

    // The bottom time ruler and its preference go together.
    ASSERT_NE (w->arrangeView, nullptr);
    const bool ruler = w->arrangeView->bottomRulerShown;
    const bool rulerPref = dawprefs::live().showTimeRuler;
    reply = run ("view.time_ruler", "{}");
    EXPECT_EQ ((bool) reply["on"], ! ruler);
    EXPECT_EQ (w->arrangeView->bottomRulerShown, ! ruler);
    EXPECT_EQ (dawprefs::live().showTimeRuler, ! ruler);
    EXPECT_EQ (w->statusText, ruler ? juce::String::fromUTF8 ("time ruler hidden \xe2\x80\x94 the lanes take those 22 px")
                                    : juce::String ("time ruler shown"));
    run ("view.time_ruler", ruler ? R"({"on": true})" : R"({"on": false})");
    EXPECT_EQ (w->arrangeView->bottomRulerShown, ruler);
    dawprefs::live().showTimeRuler = rulerPref;
}

TEST_F (AppWindowKeys, KeysTypedOnTheWindowPlayBeforeTheShortcuts)
{
    w->focusNode ("Keys");
    notesOn ("Keys");
    w->setBounds (0, 0, 1480, 880);
    w->addToDesktop (0);
    w->setVisible (true);
    auto* peer = w->getPeer();
    ASSERT_NE (peer, nullptr);
    w->grabKeyboardFocus();
    qtest::pumpUntil ([this] { return w->hasKeyboardFocus (true); }, 5000);

    // A letter of the row is the keyboard's before any shortcut ("s" alone solos a track).
    keysDown.insert ('s');
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('s', {}, 's')));
    keysDown.erase ('s');
    peer->handleKeyUpOrDown (false);
    EXPECT_EQ (notesOn ("Keys"), (std::vector<TypedNote> { noteOn (62, 100), noteOff (62) }));

    // Ctrl+A is no note: it reaches the window's shortcuts.
    crashreport::copyBounded (crashreport::g_breadcrumb, "(none)");
    peer->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
    EXPECT_TRUE (notesOn ("Keys").empty());
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: track.select_all");

    // With the keyboard off, "s" is the shortcut again.
    w->computerKeyboard.setOn (false);
    crashreport::copyBounded (crashreport::g_breadcrumb, "(none)");
    peer->handleKeyPress (juce::KeyPress ('s', {}, 's'));
    EXPECT_TRUE (notesOn ("Keys").empty());
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: track.solo");

    w->removeFromDesktop();
}

TEST_F (AppWindowKeys, KeysReachAWindowThatIsNotOnScreenYet)
{
    DawComponent::foregroundProcess = [] { return false; };
    EXPECT_TRUE (w->computerKeyboard.keysStillReach());
}

//==============================================================================
namespace
{
    class AppWindowInputWatch : public AppWindowKeys
    {
    protected:
        te::DeviceManager& dm() { return w->getEngine().getDeviceManager(); }

        bool armedFrom (te::MidiInputDevice& input, const juce::String& track)
        {
            auto* instance = w->getEdit()->getEditInputDevices().getInstanceForDevice (input);
            return instance != nullptr && instance->isRecordingEnabled (named (track)->itemID);
        }

        /** Lets the devices' change messages (posted, and what they post in turn) arrive. */
        void settle()
        {
            for (int round = 0; round < 3; ++round)
                ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
        }
    };
}

// The device's signature and what a change of the devices says are the session's, tested on a
// headless session (tests/core/CoreAudioWatchTests.cpp).

TEST_F (AppWindowInputWatch, TheSelectedMidiTrackIsArmedOnceAnInputComes)
{
    ASSERT_EQ (dm().getNumMidiInDevices(), 0) << "this machine lists MIDI inputs of its own";

    w->focusNode ("Keys");
    EXPECT_EQ (w->midiFollowPending, "Keys");

    // A keyboard is plugged in: the pending track is armed and was given the input.
    auto& keyboard = dm().createVirtualMidiDevice ("Typing Test Keys");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->midiFollowPending.isEmpty(); }, 3000));
    EXPECT_EQ (w->implicitArmTrackName, "Keys");
    EXPECT_TRUE (w->midiFollowAssignedInput);
    EXPECT_TRUE (armedFrom (keyboard, "Keys"));

    // The lamp's listener is on the new input once: one note moves its time.
    w->midiInBlink.lastMs = 0;
    keyboard.handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    EXPECT_NE (w->midiInBlink.lastMs.load(), 0u);

    // An input that comes later carries it too.
    auto& pads = dm().createVirtualMidiDevice ("Typing Test Pads");
    settle();
    w->midiInBlink.lastMs = 0;
    pads.handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90));
    EXPECT_NE (w->midiInBlink.lastMs.load(), 0u);

    // An audio track leaves the MIDI track armed.
    w->focusNode ("Vox");
    EXPECT_TRUE (armedFrom (keyboard, "Keys"));
    EXPECT_EQ (w->implicitArmTrackName, "Keys");

    // Another MIDI track takes the arm.
    w->focusNode ("Pads");
    EXPECT_EQ (w->implicitArmTrackName, "Pads");
    EXPECT_TRUE (armedFrom (keyboard, "Pads"));
    EXPECT_FALSE (armedFrom (keyboard, "Keys"));
}

TEST_F (AppWindowInputWatch, WhileRecordingOrInTheBackgroundNothingIsReArmed)
{
    ASSERT_EQ (dm().getNumMidiInDevices(), 0);

    // In the background a new input does not arm the pending track.
    w->focusNode ("Keys");
    w->backgrounded = true;
    dm().createVirtualMidiDevice ("Typing Test Keys");
    settle();
    EXPECT_EQ (w->midiFollowPending, "Keys");
    EXPECT_TRUE (w->implicitArmTrackName.isEmpty());

    // Back in front, the next change arms it.
    w->backgrounded = false;
    w->midiArmFollowsInputs();
    EXPECT_TRUE (w->midiFollowPending.isEmpty());
    EXPECT_EQ (w->implicitArmTrackName, "Keys");

    // Focusing a MIDI track while recording only owes the follow; the timer pays it after.
    auto& transport = w->getEdit()->getTransport();
    transport.record (false, true);

    if (! transport.isRecording())
        GTEST_SKIP() << "the transport cannot record without an audio device here";

    w->focusNode ("Pads");
    EXPECT_TRUE (w->midiFollowOwed);
    EXPECT_EQ (w->implicitArmTrackName, "Keys");
    transport.stop (false, true);
    w->tickRecordingAndPlayback();
    EXPECT_FALSE (w->midiFollowOwed);
    EXPECT_EQ (w->implicitArmTrackName, "Pads");
}
