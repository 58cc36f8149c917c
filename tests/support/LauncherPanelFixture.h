/*
 * Drives a launcher panel by calling its mouse handlers directly with built events, so no window
 * or real pointer takes part. SetUp leaves an edit without audio tracks and a generated loop on
 * disk; a test then adds channels, fills their pads and calls make before any helper that presses,
 * drags or paints. Commands the panel dispatches end up in a list that sentKeys and lastArgs turn
 * into text for comparison. The reply to those commands, the panel's clock and its pointer
 * position are all held by the fixture, so a test can change them between steps.
 */
#pragma once

// A Rizu Vuva panel on an edit of its own, with a dispatch that records every command it
// sends, helpers that fill pads and make launch states, synthetic mouse events and the panel
// painted into an image.
#include "daw/app/Splash.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/MonotonicBeat.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

#include <vector>

namespace launcher_panel_fixture
{
    namespace te = tracktion::engine;

    // Both points are in the component's own coordinates: `at` is where the pointer is now, `down`
    // where the press began. When they differ the event counts as dragged, so a release at the
    // press point still reads as a click. Event time and press time are the same instant, so the
    // event never shows a held duration.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys mods = {},
                                     int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 down.toFloat(), now, clicks, at != down);
    }

    inline juce::ModifierKeys left()   { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    inline juce::ModifierKeys right()  { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    inline juce::ModifierKeys leftShift()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    }

    /** One command the panel sent. */
    struct Sent
    {
        juce::String key;
        juce::var args;
    };

    // Compares red, green and blue separately and leaves alpha out. The tolerance is inclusive:
    // with 2, a red of 100 matches 102 but not 103.
    inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Alpha is included, unlike in sameColour: opaque red gives "FFFF0000".
    inline juce::String describe (juce::Colour c)   { return c.toDisplayString (true); }

    class PanelTest : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            EditTest::SetUp();

            // The panel's text in the program's own typefaces, whatever an earlier window of
            // this process left in the typeface cache.
            juce::LookAndFeel::setDefaultLookAndFeel (&qsplash::processLookAndFeel());
            juce::Typeface::clearTypefaceCache();

            // The track list is fetched again on each pass because every deletion changes it.
            while (! te::getAudioTracks (*edit).isEmpty())
                edit->deleteTrack (te::getAudioTracks (*edit).getFirst());

            wav = home().getChildFile ("loop2s.wav");
            // A failed write ends SetUp here, and GoogleTest then skips the test body but still
            // runs TearDown.
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));
            // Cleared last, so undo in a test cannot bring back the tracks deleted above.
            edit->getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            // The flag does not belong to the edit, so a value set by one test would carry over
            // into the next.
            dawsession::agentTurnActiveFlag() = false;
            // The panel refers to the edit, so it goes before the base class tears the edit down.
            panel.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
            EditTest::TearDown();
        }

        /** A panel of the size on the edit, with the recording dispatch installed. */
        LauncherPanel& make (int width, int height = 700)
        {
            // A second call replaces the panel but keeps the sent commands, the answer, the clock
            // and the menu count.
            panel = std::make_unique<LauncherPanel> (*edit);
            panel->setBounds (0, 0, width, height);
            panel->dispatch = [this] (int id, const juce::var& args)
            {
                sent.push_back ({ dawcmd::keyForId (id), args });
                // A void answer stands for success; a test that assigns another value has it
                // returned for every later command.
                return answer.isVoid() ? juce::JSON::parse (R"({"ok": true})") : answer;
            };
            // Read through the fixture at each call, so assigning clockMs moves the panel's time
            // at once.
            panel->clock = [this] { return clockMs; };
            // Menus are counted rather than shown on the display.
            panel->menuSeam = [this] (juce::PopupMenu&) { ++menusShown; };
            // A point outside the panel, whose bounds start at 0, 0.
            panel->pointerOverride = juce::Point<int> (-100, -100);
            return *panel;
        }

        te::AudioTrack& channel (const juce::String& name, bool midi = false)
        {
            auto* t = dawsession::appendNamedTrack (*edit, name, midi ? "midi" : "audio");
            EXPECT_NE (t, nullptr);
            return *t;
        }

        /** The 2 s loop (4 beats at 120 BPM) in a pad. */
        te::Clip& audioPad (te::AudioTrack& t, int slot)
        {
            auto* clip = dawsession::setSlotClip (*edit, t, slot, wav.getFullPathName(), 0.0, nullptr);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        te::Clip& midiPad (te::AudioTrack& t, int slot, double beats = 4.0)
        {
            auto* clip = dawsession::setSlotClip (*edit, t, slot, "midi", beats, nullptr);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        /** Plays the pad's handle through one block at a beat (its played range starts there). */
        void playPad (te::Clip& clip, double beat = 0.0, double length = 0.25)
        {
            auto handle = clip.getLaunchHandle();
            handle->play (std::nullopt);
            // The same beat serves as monotonic and edit position: beat 2.0 with the default
            // length covers 2.0 to 2.25 on both.
            const te::MonotonicBeat m { te::BeatPosition::fromBeats (beat) };
            handle->advance ({ { m, te::BeatPosition::fromBeats (beat) },
                               { { te::BeatPosition::fromBeats (beat + length) }, te::BeatPosition::fromBeats (beat + length) } });
        }

        void saveSnapshots (const juce::String& json)
        {
            dawsession::writeLauncherSnapshots (*edit, juce::JSON::parse (json));
        }

        // Child components are painted too, onto an image that starts transparent.
        juce::Image render()
        {
            juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
            juce::Graphics g (image);
            panel->paintEntireComponent (g, true);
            return image;
        }

        void press (juce::Point<int> p, juce::ModifierKeys mods = left(), int clicks = 1)
        {
            panel->mouseDown (mouseAt (*panel, p, p, mods, clicks));
        }

        // The release keeps Shift and other keys but drops the mouse buttons.
        void click (juce::Point<int> p, juce::ModifierKeys mods = left())
        {
            press (p, mods);
            panel->mouseUp (mouseAt (*panel, p, p, mods.withoutMouseButtons()));
        }

        // Sends only the move: a whole gesture is press (from), drag (from, to), release (from,
        // to).
        void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = left())
        {
            panel->mouseDrag (mouseAt (*panel, to, from, mods));
        }

        void release (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = left())
        {
            panel->mouseUp (mouseAt (*panel, to, from, mods.withoutMouseButtons()));
        }

        // Keys in the order sent, separated by spaces; empty when nothing was sent.
        juce::String sentKeys() const
        {
            juce::StringArray keys;

            for (const auto& s : sent)
                keys.add (s.key);

            return keys.joinIntoString (" ");
        }

        juce::String lastArgs() const   { return sent.empty() ? juce::String() : juce::JSON::toString (sent.back().args, true); }

        // Null until make is called.
        std::unique_ptr<LauncherPanel> panel;
        std::vector<Sent> sent;
        juce::var answer;
        juce::uint32 clockMs = 1000;
        int menusShown = 0;
        juce::File wav;
    };
}
