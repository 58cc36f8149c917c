// The transport bar on an edit of the engine layer: its layout and the window's contract, the
// readouts and the timer, the transport actions and their guard, the drawn icons, and the
// tempo, key and signature cells with the automation lamp.
#include "daw/agent/AgentGlow.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/transport/TransportBar.h"
#include "daw/transport/TransportPainters.h"

#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/MenuEntries.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

#include <cmath>

namespace te = tracktion::engine;

namespace apptransportbar_detail
{
    // The literals in this file hold bytes beyond ASCII, which juce::String must be told to read
    // as UTF-8; tooltips, titles and refusals are compared through this helper.
    juce::String u8 (const char* text)   { return juce::String::fromUTF8 (text); }

    // Both points are local to c. An event whose point differs from its press point is marked as
    // dragged, so a release back on the press point reads as a plain click.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods = {},
                              int clicks = 1)
    {
        // The event borrows the desktop's main mouse source, but no real pointer moves: the tests
        // hand the event straight to the component's mouse methods.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                                 clicks, at != down);
    }

    /** A press, a drag by dy and a release on a component, all with the same modifiers. */
    void dragBy (juce::Component& c, float dy, juce::ModifierKeys mods = {})
    {
        // Y grows downwards, so a negative dy is an upward drag: dy = -40 goes from (10, 10) to
        // (10, -30). A point outside the component does no harm, since the handlers are called
        // directly.
        const juce::Point<float> down (10.0f, 10.0f), to (10.0f, 10.0f + dy);
        // The left button is added to the press and the drag but left out of the release, where it
        // is already up. Extra modifiers such as shift stay on all three events.
        c.mouseDown (mouseAt (c, down, down, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
        c.mouseDrag (mouseAt (c, to, down, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
        c.mouseUp (mouseAt (c, to, down, mods));
    }

    // Paints a component and its children into a transparent image without needing a window, so
    // the pixels left at alpha 0 are those nothing was drawn on.
    juce::Image render (juce::Component& c)
    {
        // The size is held to at least 1 x 1, so a component that was never given bounds still
        // yields a valid image to draw into.
        juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    /** The bounds of every pixel that is not transparent. */
    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        // Right and bottom are exclusive: ink at (3, 5) and (7, 6) gives x 3, y 5, width 5, height
        // 2. An image without ink returns the empty rectangle, which callers test with isEmpty().
        juce::Rectangle<int> r;
        bool any = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    // The first inked pixel replaces the default rectangle instead of being joined
                    // to it, so the origin never counts as ink.
                    r = any ? r.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                    any = true;
                }

        return r;
    }
}

using namespace apptransportbar_detail;

// Gives each test a fresh bar on the edit made by the base fixture. The bar is never put on
// screen; tests lay it out with lay(), drive it with tick() and read its fields.
class AppTransportBar : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the bar is built on *edit.
        EditTest::SetUp();
        bar = std::make_unique<TransportBar> (*edit);
    }

    void TearDown() override
    {
        // The bar refers to the edit and its transport, so it has to go before the base class
        // tears its side down.
        bar.reset();
        EditTest::TearDown();
    }

    te::TransportControl& transport()   { return edit->getTransport(); }

    // Lays the bar out at its 32 px height. A centreX of -1 stands for no centre given, in which
    // case the bar shares out its spare room by itself.
    void lay (int width, int centreX = -1)
    {
        bar->centreX = centreX;
        bar->setBounds (0, 0, width, 32);
        // setBounds() calls resized() only when the size changes. Rows that keep width 900 and
        // change centreX alone would otherwise be checked against the previous layout.
        bar->resized();
    }

    std::unique_ptr<TransportBar> bar;
};

//==============================================================================
TEST_F (AppTransportBar, LayoutFollowsTheWidthAndTheCentre)
{
    // All numbers are pixels in the bar's own coordinates. A readoutW of 0 means no readout, and
    // wide covers the metronome and the automation lamp, which come and go together.
    struct Case { int width, centreX, readoutX, readoutW, buttonsX; bool wide; int usedRight; };
    // The widths sit in pairs on both sides of a threshold. Without the wide pair the room for the
    // readout is width - 216, so 305 leaves 89 and 306 leaves the 90 that TIME needs. With the
    // pair it is width - 352: at 517 that leaves exactly 165, so the pair appears while the
    // readout falls back from 234 to 165. Without a centre, the readout starts after half the
    // spare room: (300 - 234) / 2 = 33 at width 516.
    const Case cases[] {
        { 300, -1, 49, 0, 49, false, 251 },                  // available 84: no readout
        { 517, -1, 0, 165, 179, true, 523 },                 // extra 136, available 165
        { 516, -1, 33, 234, 281, false, 483 },               // tempo cell shown, no metronome
        { 305, -1, 51, 0, 51, false, 253 },                  // available 89
        { 306, -1, 0, 90, 104, false, 306 },                 // available 90: TIME
        { 380, -1, 37, 90, 141, false, 343 },                 // 164
        { 381, -1, 0, 165, 179, false, 381 },                // 165: BAR·BEAT
        { 449, -1, 34, 165, 213, false, 415 },               // 233
        { 450, -1, 0, 234, 248, false, 450 },                // 234: tempo
        { 656, -1, 35, 234, 283, true, 627 },                // 304
        { 657, -1, 0, 305, 319, true, 663 },                 // 305: key
        { 717, -1, 30, 305, 349, true, 693 },                // 365
        { 718, -1, 0, 366, 380, true, 724 },                 // 366: signature
        { 900, 0, 0, 366, 380, true, 724 },                  // centre far left: t negative
        { 900, 5000, 182, 366, 562, true, 906 },             // centre far right: the spare room
        { 900, 600, 119, 366, 499, true, 843 },              // buttons centred on 600
    };

    for (const auto& c : cases)
    {
        lay (c.width, c.centreX);
        // Names the row as "width / centre" in the message of any check below that fails.
        SCOPED_TRACE (juce::String (c.width) + " / " + juce::String (c.centreX));
        EXPECT_EQ (bar->readoutWell.getX(), c.readoutX);
        EXPECT_EQ (bar->readoutWell.getWidth(), c.readoutW);
        // The buttons start 14 px after the readout, as in 33 + 234 + 14 = 281. Without a readout
        // they start at the same x as the empty well.
        EXPECT_EQ (bar->returnButton.getX(), c.buttonsX);
        EXPECT_EQ (bar->playButton.getX(), c.buttonsX + 34);
        // Return to punch spans 202 px at every width, so its middle lies 101 px in. With centreX
        // 600 the row starts at 499, and 499 + 101 = 600.
        EXPECT_EQ (bar->punchButton.getRight(), c.buttonsX + 202);
        EXPECT_EQ (bar->metronomeButton.isVisible(), c.wide);
        EXPECT_EQ (bar->autoLamp.isVisible(), c.wide);
        EXPECT_EQ (bar->usedRight, c.usedRight);
        EXPECT_EQ (bar->returnButton.getHeight(), 28);

        // The cells shown are exactly those of the readout's level.
        const int level = c.readoutW == 366 ? 5 : c.readoutW == 305 ? 4 : c.readoutW == 234 ? 3 : c.readoutW == 165 ? 2 : c.readoutW == 90 ? 1 : 0;
        // TIME and BAR·BEAT are rectangles the bar paints itself, so an absent one is empty.
        // Tempo, key and signature are child components and are hidden instead.
        EXPECT_EQ (bar->timeCell.isEmpty(), level < 1);
        EXPECT_EQ (bar->barBeatCell.isEmpty(), level < 2);
        EXPECT_EQ (bar->tempoCell.isVisible(), level >= 3);
        EXPECT_EQ (bar->keyCell.isVisible(), level >= 4);
        EXPECT_EQ (bar->sigCell.isVisible(), level >= 5);
        // Separators stand between cells, so five cells have four. The lower bound of 0 keeps the
        // level without a readout from asking for -1.
        EXPECT_EQ (bar->separators.size(), std::max (0, level - 1));
    }

    // The full readout fills its inner width exactly: the signature cell ends 10 px in.
    lay (718);
    // At width 718 the readout has exactly the 366 px it needs and starts at x 0, so any rounding
    // or drift in the cell widths would show at its right end.
    EXPECT_EQ (bar->sigCell.getRight(), bar->readoutWell.getRight() - 10);
    // With 10 px of padding on either side, the 70 px TIME cell accounts for the 90 px of the
    // smallest readout.
    EXPECT_EQ (bar->timeCell, juce::Rectangle<int> (10, 0, 70, 32));
}

TEST_F (AppTransportBar, ButtonsCarryTheirTooltipsAndTitles)
{
    // The tooltip carries the shortcut and hints, while the title is the short name that JUCE
    // hands to accessibility clients, so the two are checked separately.
    const std::tuple<juce::Button*, const char*, const char*> rows[] {
        { &bar->returnButton, "Return to start  (Home)", "Return to start" },
        { &bar->playButton, "Play / Pause  (Space)", "Play / Pause" },
        { &bar->stopButton, "Stop", "Stop" },
        { &bar->recordButton, "Record", "Record" },
        { &bar->loopButton, "Loop", "Loop" },
        { &bar->punchButton, "Punch in / out", "Punch in / out" },
        { &bar->metronomeButton, "Metronome  (O)   \xe2\x80\x94   right-click for count-in / sound / rhythm", "Metronome" },
    };

    for (auto [button, tip, title] : rows)
    {
        EXPECT_EQ (button->getTooltip(), u8 (tip));
        EXPECT_EQ (button->getTitle(), u8 (title));
    }

    // Children in their order: the seven buttons, the three cells, the lamp.
    ASSERT_EQ (bar->getNumChildComponents(), 11);
    // Indices 0 to 6 are the buttons, 7 to 9 the cells and 10 the lamp. TIME and BAR·BEAT do not
    // appear here because they are not components.
    EXPECT_EQ (bar->getChildComponent (0), &bar->returnButton);
    EXPECT_EQ (bar->getChildComponent (6), &bar->metronomeButton);
    EXPECT_EQ (bar->getChildComponent (7), &bar->tempoCell);
    EXPECT_EQ (bar->getChildComponent (10), &bar->autoLamp);
}

//==============================================================================
TEST_F (AppTransportBar, ReadoutsCountFromTheGridOrigin)
{
    // Minutes do not roll into hours: 3723.4567 s is 62 minutes and 3.4567 s, shown as 62:03.457.
    // Negative times read as zero. Rounding to milliseconds comes before the split into minutes,
    // so 59.9996 s becomes 1:00.000 and not 0:60.000.
    EXPECT_EQ (TransportBar::timeText (0.0), "0:00.000");
    EXPECT_EQ (TransportBar::timeText (3723.4567), "62:03.457");
    EXPECT_EQ (TransportBar::timeText (-4.0), "0:00.000");
    EXPECT_EQ (TransportBar::timeText (59.9996), "1:00.000");

    // A negative origin in this table means that no gridOrigin callback is set; it is not a
    // position passed to the bar.
    struct Case { double origin, at; const char* text; };
    // The text is bar, beat and quarter of a beat, each counted from 1. At 120 BPM in 4/4, 4.25 s
    // with the origin at 2 s is 2.25 s or 4.5 beats in: bar 2, beat 1, third quarter, so 2.1.3. At
    // 1 s the playhead is two beats before the origin, which is beat 3 of bar 0.
    const Case cases[] {
        { -1.0, 0.0, "1.1.1" },                 // no origin
        { 0.0, 0.375, "1.1.4" },                // 120 BPM: 0.75 of a beat
        { 0.0, 2.0, "2.1.1" },
        { 0.0, 1.9999999, "2.1.1" },            // a hair below the bar's end rolls over
        { 0.0, 0.5, "1.2.1" },
        { 2.0, 0.0, "0.1.1" },                  // before the origin: bar 0
        { 2.0, 2.0, "1.1.1" },
        { 2.0, 4.25, "2.1.3" },
        { 2.0, 1.0, "0.3.1" },
    };

    for (const auto& c : cases)
    {
        if (c.origin < 0.0)
            bar->gridOrigin = nullptr;
        else
            bar->gridOrigin = [o = c.origin] { return o; };

        // The bar is not ticked between rows, so barBeatText() has to ask gridOrigin at the time
        // of the call.
        EXPECT_EQ (bar->barBeatText (c.at), c.text) << c.origin << " / " << c.at;
    }
}

TEST_F (AppTransportBar, TheTimerRepaintsAStillBarOnceAndFollowsTheTransport)
{
    lay (900);
    // Read after the layout, so that repaints asked for by lay() do not count against the ticks.
    const int before = bar->repaintsAsked;

    for (int i = 0; i < 30; ++i)
        bar->tick();

    // One repaint is allowed because the first tick may bring in values the bar has not shown yet.
    // The other ticks find nothing changed and must stay quiet.
    EXPECT_LE (bar->repaintsAsked - before, 1);

    // The signature at the playhead, and the counter's segments clamped to 1 … 12.
    struct Case { int numerator, denominator, segments; const char* text; };
    // 15/8 has more beats than the counter has segments, so it shows 12 while the text still reads
    // 15/8.
    const Case cases[] { { 6, 8, 6, "6/8" }, { 15, 8, 12, "15/8" }, { 1, 4, 1, "1/4" }, { 7, 8, 7, "7/8" } };

    for (const auto& c : cases)
    {
        // Each row rewrites the edit's first signature in place. The playhead stands at 0, inside
        // its range, so the next tick must pick up the new values.
        auto& sig = *edit->tempoSequence.getTimeSig (0);
        sig.setNumerator (c.numerator);
        sig.setDenominator (c.denominator);
        bar->tick();
        EXPECT_EQ (bar->sigCell.text, c.text);
        EXPECT_EQ (bar->metronomeButton.counterBeats, c.segments);
        // The counter's beat starts from 1, and the playhead at the start of the edit is on the
        // first beat.
        EXPECT_EQ (bar->metronomeButton.counterBeat, 1);
    }

    // A moving playhead repaints; the play button shows pause while playing.
    transport().setPosition (te::TimePosition::fromSeconds (1.0));
    // Taken after the playhead moved and before the tick, so the expected single repaint is the
    // one the tick itself asks for.
    const int moved = bar->repaintsAsked;
    bar->tick();
    EXPECT_EQ (bar->repaintsAsked, moved + 1);

    transport().play (false);

    // Playback may not start on a machine without a usable audio device. The pause icon is checked
    // only if it did; the play icon checked last must hold either way.
    if (transport().isPlaying())
    {
        bar->tick();
        EXPECT_EQ (bar->playButton.icon, IconButton::Icon::pause);
        EXPECT_TRUE (bar->playButton.getToggleState());
        transport().stop (false, false);
        bar->tick();
    }

    EXPECT_EQ (bar->playButton.icon, IconButton::Icon::play);
}

//==============================================================================
TEST_F (AppTransportBar, WhileRecordingLoopAndReturnAreRefused)
{
    juce::StringArray refusals;
    bool recording = true;
    // The guard's two hooks are replaced, so no real take is needed. The lambda holds a reference
    // to the local flag, and clearing the flag later ends the "recording" for the bar as well.
    bar->hold.isRecording = [&recording] (te::Edit&) { return recording; };
    bar->hold.report = [&refusals] (const juce::String& text) { refusals.add (text); };
    transport().setPosition (te::TimePosition::fromSeconds (3.0));

    bar->loopButton.triggerClick();
    // triggerClick() posts the click instead of running it, so the message loop has to be pumped.
    // The refusal is the sign that the click has been handled.
    EXPECT_TRUE (qtest::pumpUntil ([&refusals] { return refusals.size() >= 1; }, 5000));
    EXPECT_FALSE (transport().looping.get());
    // The button must not light up on its own: its toggle state has to agree with the transport,
    // which did not start looping.
    EXPECT_FALSE (bar->loopButton.getToggleState());
    // An assertion and not an expectation, because the next line reads the first entry.
    ASSERT_EQ (refusals.size(), 1);
    EXPECT_EQ (refusals[0], u8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)"));

    bool returned = false;
    // This callback reports a return that took place, so a refused click must leave it uncalled as
    // well as leaving the playhead at 3 s.
    bar->onReturnedToStart = [&returned] { returned = true; };
    bar->returnButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&refusals] { return refusals.size() >= 2; }, 5000));
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 3.0);
    EXPECT_FALSE (returned);
    ASSERT_EQ (refusals.size(), 2);
    EXPECT_EQ (refusals[1], u8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));

    // Once the take is over both act.
    recording = false;
    bar->returnButton.triggerClick();
    // No refusal is due any more, so the callback now serves as the sign that the posted click was
    // handled.
    EXPECT_TRUE (qtest::pumpUntil ([&returned] { return returned; }, 5000));
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 0.0);
    EXPECT_TRUE (returned);
}

TEST_F (AppTransportBar, LoopAndPunchSwitchTheEdit)
{
    // An empty range gives the loop button nothing to loop, which makes it choose a range itself:
    // from 0 to the end of the edit, but at least one second. An edit of length 0 therefore loops
    // from 0 to 1 s.
    transport().setLoopRange ({ te::TimePosition(), te::TimePosition() });
    bar->loopButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return transport().looping.get(); }, 5000));
    EXPECT_TRUE (transport().looping.get());
    EXPECT_DOUBLE_EQ (transport().getLoopRange().getStart().inSeconds(), 0.0);
    EXPECT_DOUBLE_EQ (transport().getLoopRange().getEnd().inSeconds(), std::max (edit->getLength().inSeconds(), 1.0));

    // The same button switches punch on and off again. Each click is waited for, since a second
    // one sent too early could be judged against the old state.
    bar->punchButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return edit->isPunchEnabled(); }, 5000));
    EXPECT_TRUE (edit->isPunchEnabled());
    bar->punchButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! edit->isPunchEnabled(); }, 5000));
    EXPECT_FALSE (edit->isPunchEnabled());
}

TEST_F (AppTransportBar, WithoutCallbacksPlayAndStopActThemselves)
{
    int left = 0;
    // The bar calls this once for a play click and once for a stop click. The count therefore
    // tells when a posted click was handled, even if the engine cannot start playing.
    bar->onLeaveLauncher = [&left] { ++left; };
    transport().setPosition (te::TimePosition::fromSeconds (2.0));

    bar->playButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&left] { return left >= 1; }, 5000)) << "the play click was taken";
    // Kept for the decision further down, because the stop click that follows would wipe out the
    // answer.
    const bool played = transport().isPlaying();
    EXPECT_EQ (left, 1);

    bar->stopButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&left] { return left >= 2; }, 5000)) << "the stop click was taken";
    EXPECT_FALSE (transport().isPlaying());
    // Without an onStop callback, stop also takes the playhead from 2 s back to the start.
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 0.0);
    EXPECT_EQ (left, 2);

    // The checks so far hold with or without playback. The rest is skipped where play had no
    // effect, since a transport that stays still would prove nothing there.
    if (! played)
        GTEST_SKIP() << "the engine made no playback context here";

    // With the callbacks set the bar only calls them.
    int plays = 0, stops = 0;
    bar->onPlayPause = [&plays] { ++plays; };
    bar->onStop = [&stops] { ++stops; };
    // Playing or the built-in stop would move the playhead away from 2 s, so finding it there at
    // the end shows that the bar left the transport alone.
    transport().setPosition (te::TimePosition::fromSeconds (2.0));
    bar->playButton.triggerClick();
    bar->stopButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&plays, &stops] { return plays >= 1 && stops >= 1; }, 5000));
    EXPECT_EQ (plays, 1);
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 2.0);
}

//==============================================================================
TEST_F (AppTransportBar, IconsSitInTheirSquare)
{
    IconButton play (IconButton::Icon::play);
    play.setSize (28, 28);
    const auto area = play.iconArea();
    // The button keeps a 1 px margin, leaving 26 px. The play icon takes 0.48 of that, 12.48 px,
    // and is centred by (26 - 12.48) / 2 = 6.76 px on each side.
    EXPECT_FLOAT_EQ (area.getX(), 1.0f + 6.76f);
    EXPECT_FLOAT_EQ (area.getWidth(), 12.48f);
    EXPECT_FLOAT_EQ (area.getHeight(), 12.48f);

    // The play icon's pixels stay inside that square (its edge pixels may be touched).
    const auto ink = inkBounds (render (play));
    // The square runs from 7.76 to 20.24, so the pixels it can touch are 7 to 20. getRight() and
    // getBottom() are exclusive, hence the limit of 21.
    EXPECT_GE (ink.getX(), 7);
    EXPECT_GE (ink.getY(), 7);
    EXPECT_LE (ink.getRight(), 21);
    EXPECT_LE (ink.getBottom(), 21);
    EXPECT_GT (ink.getWidth(), 10);

    IconButton punch (IconButton::Icon::punch);
    punch.setSize (28, 28);
    // The punch icon is larger, at 0.82 of the same 26 px, but keeps the same centre. The
    // tolerance is for float arithmetic.
    EXPECT_NEAR (punch.iconArea().getWidth(), 21.32f, 1.0e-4f);
    EXPECT_NEAR (punch.iconArea().getCentreX(), 14.0f, 1.0e-4f);

    // Record is red: dim while off, full when on; a disabled button is faint, also when on.
    IconButton record (IconButton::Icon::record);
    record.setSize (28, 28);
    EXPECT_EQ (record.inkFor (false, false), juce::Colour (0xffd24b4b).withAlpha (0.75f));
    // Changes the state without running click or state callbacks, so the check sees the colour
    // choice alone.
    record.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (record.inkFor (false, false), juce::Colour (0xffd24b4b));
    record.setEnabled (false);
    // The button is still toggled on and both flags are set, yet being disabled wins over all of
    // them.
    EXPECT_EQ (record.inkFor (true, true), PelPalette::textFaint.withAlpha (0.5f));

    const auto off = render (record);
    // Pixel (14, 14) lies inside the record symbol, away from its blurred edge. The image stores
    // colours multiplied by alpha in 8 bits, so reading them back at half alpha loses a little,
    // hence the tolerances.
    const auto centre = off.getPixelAt (14, 14);
    EXPECT_NEAR (centre.getRed(), PelPalette::textFaint.getRed(), 4);
    EXPECT_NEAR (centre.getGreen(), PelPalette::textFaint.getGreen(), 4);
    EXPECT_NEAR (centre.getBlue(), PelPalette::textFaint.getBlue(), 4);
    EXPECT_NEAR (centre.getFloatAlpha(), 0.5f, 0.02f);
}

TEST_F (AppTransportBar, TheMetronomeDrawsItsCounterFromTheFirstTick)
{
    IconButton metronome (IconButton::Icon::metronome);
    metronome.setSize (66, 28);
    // No beat has been set yet, so the button draws its icon instead of the counter.
    const auto before = render (metronome);
    // The icon: ink only in the centred icon square.
    EXPECT_GE (inkBounds (before).getX(), 24);

    metronome.counterBeat = 1;
    metronome.counterBeats = 7;
    const auto rings = render (metronome);
    // The row of dots begins about 2 px in, far left of the centred icon, so ink before x = 4
    // shows that the counter has taken the icon's place.
    EXPECT_LT (inkBounds (rings).getX(), 4);

    // Seven dots across the button, rings while off: their centres stay empty.
    const float W = 64.0f, H = 26.0f, cell = (W - 2.0f - 6 * 1.5f) / 7.0f, d = std::min (H - 2.0f * 0.1f * H, cell);
    // The dots share 64 - 2 - 6 x 1.5 = 53 px, so each cell is about 7.57 px and the pitch about
    // 9.07. The diameter is the smaller of the cell and the inner height of 20.8, here the cell.
    const float pitch = cell + 1.5f;
    const int cy = (int) std::floor (1.0f + 0.1f * H + (H - 0.2f * H) / 2.0f);

    for (int j = 0; j < 7; ++j)
    {
        // For the first dot this is 2 + 3.79 = 5.79, so pixel 5; for the second 14.86, so pixel
        // 14.
        const int cx = (int) std::floor (1.0f + 1.0f + pitch * (float) j + cell / 2.0f);
        EXPECT_EQ (rings.getPixelAt (cx, cy).getAlpha(), 0) << j;
        // Samples 0.6 px in from the dot's left edge, which lands on the ring's stroke. Together
        // with the empty centre this tells a ring from a filled dot and from no dot at all.
        EXPECT_GT (rings.getPixelAt ((int) std::floor (2.0f + pitch * (float) j + cell / 2.0f - d / 2.0f + 0.6f), cy).getAlpha(), 0) << j;
    }

    // On: every dot filled, the current one fully inked.
    metronome.setToggleState (true, juce::dontSendNotification);
    const auto filled = render (metronome);

    // Samples halfway between centre and left edge, a spot inside the dot that lies clear of its
    // rim.
    for (int j = 0; j < 7; ++j)
        EXPECT_GT (filled.getPixelAt ((int) std::floor (2.0f + pitch * (float) j + cell / 2.0f - d / 4.0f), cy).getAlpha(), 0) << j;
}

TEST_F (AppTransportBar, APopupClickGoesToTheRightClickCallback)
{
    // The button is shown on the display, as a press needs.
    IconButton button (IconButton::Icon::stop);
    button.setSize (28, 28);
    button.addToDesktop (0);
    button.setVisible (true);
    int clicks = 0, menus = 0;
    button.onClick = [&clicks] { ++clicks; };
    const juce::Point<float> at (14.0f, 14.0f);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // juce::Button declares its mouse handlers protected, while Component has them public, so the
    // calls go through a base reference and still reach the button's overrides.
    juce::Component& asComponent = button;

    // Without onRightClick a popup click presses the button.
    asComponent.mouseDown (mouseAt (button, at, at, right));
    asComponent.mouseUp (mouseAt (button, at, at, {}));
    EXPECT_EQ (clicks, 1);

    // Once this is set, the same press and release must raise menus and leave clicks at 1: the
    // popup click is taken over, not delivered twice.
    button.onRightClick = [&menus] { ++menus; };
    asComponent.mouseDown (mouseAt (button, at, at, right));
    asComponent.mouseUp (mouseAt (button, at, at, {}));
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (clicks, 1);
}

//==============================================================================
TEST_F (AppTransportBar, TheTempoCellDragsWithinItsRange)
{
    // dy is in pixels, negative for upwards, and from and expected are in BPM.
    struct Case { double from; float dy; bool shift; double expected; };
    // Four pixels make 1 BPM, so 40 px up turns 120 into 130; with shift the step is a tenth of
    // that, giving 121. The long drags run past the range and stop at 300 and 20.
    const Case cases[] {
        { 120.0, -40.0f, false, 130.0 }, { 120.0, -40.0f, true, 121.0 }, { 120.0, 40.0f, false, 110.0 },
        { 290.0, -4000.0f, false, 300.0 }, { 25.0, 4000.0f, false, 20.0 },
    };

    for (const auto& c : cases)
    {
        TempoCell cell;
        cell.setSize (52, 32);
        cell.bpm = c.from;
        juce::Array<double> live, commits;
        cell.onLive = [&live] (double v) { live.add (v); };
        cell.onCommit = [&commits] (double v) { commits.add (v); };
        dragBy (cell, c.dy, c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_NEAR (cell.bpm, c.expected, 1.0e-9);
        // Live values follow the drag while the commit waits for the release. dragBy() sends one
        // drag event, so each callback runs once, also when the value was clamped.
        ASSERT_EQ (commits.size(), 1);
        EXPECT_NEAR (commits[0], c.expected, 1.0e-9);
        EXPECT_EQ (live.size(), 1);
        EXPECT_FALSE (cell.dragging);
    }

    // A click without movement commits nothing.
    TempoCell cell;
    int commits = 0;
    cell.onCommit = [&commits] (double) { ++commits; };
    const juce::Point<float> at (5.0f, 5.0f);
    // Press and release share one point, so the event is not marked as dragged.
    cell.mouseDown (mouseAt (cell, at, at));
    cell.mouseUp (mouseAt (cell, at, at));
    EXPECT_EQ (commits, 0);
}

TEST_F (AppTransportBar, AWheelBurstCommitsOnceAfterItsLastStep)
{
    TempoCell cell;
    cell.setSize (52, 32);
    juce::Array<double> live, commits;
    cell.onLive = [&live] (double v) { live.add (v); };
    cell.onCommit = [&commits] (double v) { commits.add (v); };
    juce::MouseWheelDetails up;
    // The size of the delta does not matter, only its sign: 0.05 gives a full step up here, and
    // -3.0 gives one step down further on.
    up.deltaY = 0.05f;
    const juce::Point<float> at (5.0f, 5.0f);

    double lastStep = 0;

    for (int i = 0; i < 3; ++i)
    {
        // The time is taken just before the event, so the measured wait cannot come out shorter
        // than the cell's own.
        lastStep = juce::Time::getMillisecondCounterHiRes();
        cell.mouseWheelMove (mouseAt (cell, at, at), up);
    }

    // Each step is reported live at once, counting up from the cell's initial 120, while nothing
    // has been committed yet.
    EXPECT_EQ (live, juce::Array<double> ({ 121.0, 122.0, 123.0 }));
    EXPECT_TRUE (cell.busy());
    ASSERT_TRUE (qtest::pumpUntil ([&commits] { return ! commits.isEmpty(); }, 5000));
    // The wait counts from the last step, not the first, which is why three steps end in a single
    // commit of 123.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastStep, (double) TempoCell::wheelCommitMs);
    EXPECT_EQ (commits, juce::Array<double> ({ 123.0 }));
    EXPECT_FALSE (cell.busy());

    // Shift takes tenths; a big delta is still one step.
    up.deltaY = -3.0f;
    cell.mouseWheelMove (mouseAt (cell, at, at, juce::ModifierKeys::shiftModifier), up);
    EXPECT_NEAR (cell.bpm, 122.9, 1.0e-9);
}

TEST_F (AppTransportBar, TypingATempoCommitsOnlyARealTempo)
{
    // shown is the editor's text after its input filter; value is read only for rows that commit.
    struct Case { const char* typed; const char* shown; bool commits; double value; };
    // The limits 20 and 300 are themselves accepted. Letters are dropped while typing, so "1a2b"
    // becomes 12, a number that is then refused for being below 20.
    const Case cases[] {
        { "98.765", "98.765", true, 98.765 }, { "400", "400", false, 0.0 }, { "12", "12", false, 0.0 },
        { "1a2b", "12", false, 0.0 }, { "20", "20", true, 20.0 }, { "300", "300", true, 300.0 },
    };

    for (const auto& c : cases)
    {
        TempoCell cell;
        cell.setSize (52, 32);
        juce::Array<double> commits;
        cell.onCommit = [&commits] (double v) { commits.add (v); };
        cell.openEditor();
        ASSERT_NE (cell.editor, nullptr);
        // The editor opens with one decimal, but a typed 98.765 is kept in full.
        EXPECT_EQ (cell.editor->getText(), "120.0");
        // The 24 px editor is centred in the 32 px cell: (32 - 24) / 2 = 4.
        EXPECT_EQ (cell.editor->getY(), 4);
        EXPECT_EQ (cell.editor->getHeight(), 24);
        // With everything selected, the inserted text replaces the old tempo instead of being
        // added to it.
        cell.editor->selectAll();
        cell.editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (cell.editor->getText(), c.shown) << c.typed;
        cell.commitEdit();
        // The editor closes whether or not the text was accepted; a refused entry leaves the tempo
        // at 120.
        EXPECT_EQ (cell.editor, nullptr);
        EXPECT_EQ (commits.size(), c.commits ? 1 : 0) << c.typed;
        EXPECT_NEAR (cell.bpm, c.commits ? c.value : 120.0, 1.0e-9) << c.typed;
    }

    // Escape keeps the old tempo.
    TempoCell cell;
    cell.setSize (52, 32);
    int commits = 0;
    cell.onCommit = [&commits] (double) { ++commits; };
    cell.openEditor();
    cell.editor->selectAll();
    cell.editor->insertTextAtCaret ("99");
    // The cell owns the editor and destroys it after the key press, so this pointer must not be
    // used beyond the next line.
    auto* editor = cell.editor.get();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // JUCE's text editor posts its escape notification, so the editor is still open when
    // keyPressed() returns and the loop has to run.
    EXPECT_TRUE (qtest::pumpUntil ([&cell] { return cell.editor == nullptr; }, 10000));
    EXPECT_EQ (commits, 0);
    EXPECT_DOUBLE_EQ (cell.bpm, 120.0);
}

TEST_F (AppTransportBar, TheKeyAndSignatureMenusReportTheirChoice)
{
    const auto keys = appmenu::entriesOf (KeyCell::buildMenu());
    ASSERT_EQ (keys.size(), 28u);       // the two sections, a separator and the transpose submenu
    EXPECT_TRUE (keys[0].header);
    EXPECT_EQ (keys[0].text, "Major");
    EXPECT_TRUE (keys[13].header);
    EXPECT_EQ (keys[13].text, "Minor");

    // Ids run on without a gap, 1 to 12 for major and 13 to 24 for minor, but each section's
    // header takes up a place. C major is entry 1 with id 1, C minor entry 14 with id 13.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (keys[(size_t) i + 1].id, i + 1);
        EXPECT_EQ (keys[(size_t) i + 1].text, juce::String (transportbar::kTonics[i]) + " major");
        EXPECT_EQ (keys[(size_t) i + 14].id, i + 13);
        EXPECT_EQ (keys[(size_t) i + 14].text, juce::String (transportbar::kTonics[i]) + " minor");
        EXPECT_FALSE (keys[(size_t) i + 1].ticked);
    }

    EXPECT_EQ (keys[12].text, "B major");
    EXPECT_EQ (keys[25].text, "B minor");

    // Moving the audio is a separate, named choice: a submenu of the same 24 keys.
    const auto menu = KeyCell::buildMenu();
    // The iterator walks this menu, and the submenu found below belongs to one of its items, so
    // the menu has to stay alive as a named local.
    juce::PopupMenu::MenuItemIterator items (menu);
    const juce::PopupMenu* transpose = nullptr;

    while (items.next())
        if (items.getItem().text == "Transpose the Audio To")
            transpose = items.getItem().subMenu.get();

    ASSERT_NE (transpose, nullptr);
    const auto moves = appmenu::entriesOf (*transpose);
    ASSERT_EQ (moves.size(), 24u);
    // The offset keeps the two choices apart: an id of 22 sets A minor as the key, while
    // transposeItemBase + 22 moves the audio to it.
    EXPECT_EQ (moves[0].id, KeyCell::transposeItemBase + 1);
    EXPECT_EQ (moves[0].text, "C major");
    EXPECT_EQ (moves[21].id, KeyCell::transposeItemBase + 22);
    EXPECT_EQ (moves[21].text, "A minor");

    KeyCell key;
    juce::Array<int> picked;
    key.onPick = [&picked] (int item) { picked.add (item); };
    // A popup menu gives 0 when it is dismissed, and that must not be reported as a choice.
    key.takeResult (0);
    key.takeResult (22);
    EXPECT_EQ (picked, juce::Array<int> ({ 22 }));

    SigCell sig;
    sig.text = "6/8";
    const auto sigs = appmenu::entriesOf (sig.buildMenu());
    ASSERT_EQ (sigs.size(), 8u);

    for (size_t i = 0; i < sigs.size(); ++i)
    {
        EXPECT_EQ (sigs[i].id, (int) i + 1);
        // The tick follows the cell's text, so exactly the entry equal to "6/8" carries it.
        EXPECT_EQ (sigs[i].ticked, sigs[i].text == "6/8");
    }

    juce::Array<std::pair<int, int>> chosen;
    sig.onPick = [&chosen] (int n, int d) { chosen.add ({ n, d }); };
    // The eighth entry is 12/8. The cell reports numerator and denominator, not the id; the 0
    // after it is a dismissal and adds nothing.
    sig.takeResult (8);
    sig.takeResult (0);
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen[0], std::make_pair (12, 8));
}

TEST_F (AppTransportBar, EmptyCellsShowTheirDefaults)
{
    // An empty key cell shows a dash in the faint colour; the label is dim.
    KeyCell key;
    key.setSize (54, 32);
    const auto keyImage = render (key);
    int inked = 0;

    // Only the upper 20 of the 32 rows are read, which hold the value; the label below has another
    // colour. Pixels at alpha 100 or less are skipped because their colour is too coarse to
    // compare.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 54; ++x)
            if (const auto p = keyImage.getPixelAt (x, y); p.getAlpha() > 100)
            {
                ++inked;
                EXPECT_NEAR (p.getRed(), PelPalette::textFaint.getRed(), 12);
                EXPECT_NEAR (p.getGreen(), PelPalette::textFaint.getGreen(), 12);
                EXPECT_NEAR (p.getBlue(), PelPalette::textFaint.getBlue(), 12);
            }

    // Without this a cell that drew nothing would pass, since the colour checks run for inked
    // pixels only.
    EXPECT_GT (inked, 0);

    // An empty signature cell reads 4/4, the same picture as a cell holding it.
    SigCell empty, fourFour;
    empty.setSize (44, 32);
    fourFour.setSize (44, 32);
    fourFour.text = "4/4";
    const auto a = render (empty), b = render (fourFour);
    bool same = true;

    for (int y = 0; y < 32 && same; ++y)
        for (int x = 0; x < 44 && same; ++x)
            same = a.getPixelAt (x, y) == b.getPixelAt (x, y);

    EXPECT_TRUE (same);
    // Two blank pictures would also be equal, so this makes sure that something was drawn.
    EXPECT_GT (inkBounds (a).getWidth(), 10);
}

TEST_F (AppTransportBar, TheLampAnswersOnlyWhenLit)
{
    // Drawn in the program's own look, whatever look an earlier test left as the default.
    PelvaronLookAndFeel look;
    AutoLamp lamp;
    lamp.setLookAndFeel (&look);
    lamp.setSize (48, 28);
    int clicks = 0;
    lamp.onClick = [&clicks] { ++clicks; };
    const juce::Point<float> at (10.0f, 10.0f);

    EXPECT_EQ (lamp.getTooltip(), u8 ("Automation \xe2\x80\x94 lights when a manual move overrides a lane"));
    lamp.mouseDown (mouseAt (lamp, at, at));
    // The lamp acts on the press itself, and while unlit it ignores it.
    EXPECT_EQ (clicks, 0);

    lamp.lit = true;
    // The tooltip is brought up to date by this call after lit has been set.
    lamp.refreshHint();
    EXPECT_EQ (lamp.getTooltip(), u8 ("Automation overridden \xe2\x80\x94 click to re-enable every lane"));
    lamp.mouseDown (mouseAt (lamp, at, at));
    EXPECT_EQ (clicks, 1);

    // Lit, the word is drawn at full strength.
    const auto litImage = render (lamp);
    lamp.lit = false;
    const auto dimImage = render (lamp);
    int litMax = 0, dimMax = 0;

    // Comparing the strongest pixel of each picture avoids depending on the shape of the letters.
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 48; ++x)
        {
            litMax = std::max (litMax, (int) litImage.getPixelAt (x, y).getAlpha());
            dimMax = std::max (dimMax, (int) dimImage.getPixelAt (x, y).getAlpha());
        }

    // Dim, it is drawn at under half strength: where two of its letters touch, a little more.
    EXPECT_GT (litMax, 200);
    // A lit maximum of 255 allows up to 153 here. Multiplying before dividing keeps the integer
    // arithmetic from dropping to 0.
    EXPECT_LE (dimMax, litMax * 6 / 10);
    // The look is a local of this test, so the lamp lets go of it before both are destroyed.
    lamp.setLookAndFeel (nullptr);
}

TEST_F (AppTransportBar, TheBarPaintsItsReadoutsAndGlow)
{
    lay (900);
    // Brings the readouts up to date by hand, since no timer is waited for.
    bar->tick();
    const auto image = render (*bar);
    // The TIME and BAR·BEAT values are inked in their cells; nothing glows.
    EXPECT_FALSE (inkBounds (image.getClippedImage (bar->timeCell)).isEmpty());
    EXPECT_FALSE (inkBounds (image.getClippedImage (bar->barBeatCell)).isEmpty());
    // A point one pixel above the middle of the play button's top edge: outside the button, but
    // within reach of a ring around it.
    const auto besidePlay = bar->playButton.getBounds().getCentre().withY (bar->playButton.getY() - 1);
    EXPECT_EQ (image.getPixelAt (besidePlay.x, besidePlay.y).getAlpha(), 0);

    // After the assistant played, an orange ring glows around the play button, not around stop.
    agentglow::touch ("transport:play", nullptr);
    const auto glowing = render (*bar);
    const auto ring = glowing.getPixelAt (besidePlay.x, besidePlay.y);
    EXPECT_GT (ring.getAlpha(), 0);
    // More red than blue tells the orange glow from a neutral grey edge.
    EXPECT_GT (ring.getRed(), ring.getBlue());
    const auto besideStop = bar->stopButton.getBounds().getCentre().withY (bar->stopButton.getY() - 1);
    EXPECT_EQ (glowing.getPixelAt (besideStop.x, besideStop.y).getAlpha(), 0);
    // The registry is global, so the mark is removed here to keep later tests from painting a
    // glow.
    agentglow::Registry::global().forgetScope (nullptr);
}

TEST_F (AppTransportBar, TheWellIsARecessedLcdFace)
{
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    {
        // The inner block ends the graphics context before any pixel is read, so that all drawing
        // has reached the image.
        juce::Graphics g (image);
        transportbar::drawWell (g, { 0, 0, 60, 30 });
    }

    EXPECT_EQ (image.getPixelAt (30, 15), PelPalette::lcd);
    // The top shadow darkens the face just under the edge; the border is near black.
    EXPECT_LT (image.getPixelAt (30, 1).getBrightness(), PelPalette::lcd.getBrightness());
    // The outermost column is not fully opaque, so what lies behind the well shows through its
    // edge a little. One pixel further in, the face is still darker than in the middle.
    EXPECT_LT (image.getPixelAt (0, 15).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (1, 15).getBrightness(), PelPalette::lcd.getBrightness());
}
