// The clip menu in the built program: started from outside on a generated project of a
// MIDI clip and two audio clips, the test right-clicks the MIDI clip and saves the display
// with the menu open (for a person to look at).
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "daw/session/DawInstrumentTracks.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/playback/TransportControl.h"

namespace arrange_clip_menu_outside_tests
{
    namespace te = tracktion::engine;

    class AppArrangeClipMenuOutside : public qtest::DisplayHomeTest
    {
    };

    bool isMagenta (juce::Colour c)
    {
        return c.getRed() > 150 && c.getBlue() > 150 && c.getGreen() < 100 && std::abs (c.getRed() - c.getBlue()) < 40;
    }

    /** The middle of the tallest run of magenta in the column band with the most magenta:
        the MIDI clip's body in its track's colour. */
    std::optional<juce::Point<int>> magentaClip (const juce::Image& picture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (picture.getBounds());
        int bestCount = 0;
        juce::Point<int> best;

        for (int x = area.getX(); x < area.getRight(); x += 4)
        {
            int run = 0, longest = 0, end = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                run = isMagenta (picture.getPixelAt (x, y)) ? run + 1 : 0;

                if (run > longest)
                {
                    longest = run;
                    end = y;
                }
            }

            if (longest > bestCount)
            {
                bestCount = longest;
                best = { x, end - longest / 2 };
            }
        }

        return bestCount >= 20 ? std::optional<juce::Point<int>> (best) : std::nullopt;
    }

    /** How many pixels of the area differ between the two pictures. */
    int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        int changed = 0;

        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return changed;
    }
}

using namespace arrange_clip_menu_outside_tests;

TEST_F (AppArrangeClipMenuOutside, ARightClickOnAMidiClipOpensItsMenu)
{
    const auto folder = folderInHome ("Song");

    {
        app_routing::Song song;
        song.make (folder, folderInHome ("audio"));
        auto& edit = song.edit();

        // The drums and the voice keep one audio clip each; the bass line is a MIDI clip.
        edit.deleteTrack (song.track ("Snare"));
        auto* keys = dawsession::addInstrumentTrack (edit, "Keys", true);
        ASSERT_NE (keys, nullptr);
        keys->setColour (juce::Colour (0xffff00ff));
        auto clip = keys->insertMIDIClip ("Bass line", { te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (2.5) });
        ASSERT_NE (clip, nullptr);

        for (int i = 0; i < 8; ++i)
            clip->getSequence().addNote (36 + (i % 4) * 3, te::BeatPosition::fromBeats (i * 0.5), te::BeatDuration::fromBeats (0.4), 100, 0, nullptr);

        song.w->buildTrackUI();
        song.w->arrangeView->showSpanFrom (4.0, 0.0);
        ASSERT_TRUE (song.w->saveSession());
        qtest::pumpUntil ([&song] { return ! song.w->runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    const juce::Rectangle<int> lanes (bounds.getX(), bounds.getY() + 60, bounds.getWidth() - 200, bounds.getHeight() - 100);

    std::optional<juce::Point<int>> onClip;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        onClip = magentaClip (qtest::x11::captureWindow ((unsigned long) window, display->getName()), lanes - bounds.getPosition());
        return onClip.has_value();
    }, 20000)) << "no clip in the track's colour";

    const auto at = *onClip + bounds.getPosition();
    const auto before = qtest::x11::saveScreenshot (display->getName(), "arrangement-5-clip-menu.png");
    // The button is held while the menu shows, so that its release picks no entry. A press
    // that reaches the window before it takes input is tried again.
    const juce::Rectangle<int> menuArea (at.x + 4, at.y + 4, 160, 200);
    juce::Image shown;
    bool opened = false;

    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        qtest::x11::moveTo (at.x - 2, at.y);
        qtest::x11::press (at.x, at.y, 3);

        // The menu opens at the pointer: the area right of and below it changes.
        opened = qtest::sleepUntil ([&]
        {
            shown = qtest::x11::saveScreenshot (display->getName(), "arrangement-5-clip-menu.png");
            return shown.isValid() && changedPixels (before, shown, menuArea) > 2000;
        }, 4000);

        if (! opened)
            qtest::x11::release (at.x, at.y, 3);
    }

    EXPECT_TRUE (opened) << "no menu opened at " << at.toString();
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shown, menuArea)) << "the menu's entries";

    qtest::x11::release (at.x - 40, at.y - 40, 3);
    qtest::x11::key ("Escape");
}
