// The knob behaviour every slider shares (value texts, parsing, Alt-double-click reset and the
// type-in box), and the cell slider's drag and painting, driven through a desktop window's
// peer as the windowing system would drive them.
#include "daw/look/CellSlider.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

namespace
{
    /** A small top-level window holding the slider under test. */
    struct Host : juce::Component
    {
        // Adding to the desktop gives the component a native peer, through which the tests send
        // their mouse events.
        Host()
        {
            setBounds (40, 40, 360, 220);
            addToDesktop (0);
            setVisible (true);
        }
    };

    class AppKnobBehaviour : public ::testing::Test
    {
    protected:
        // The mouse is built from the host, so the host has to stay declared first; members are
        // constructed in declaration order.
        Host host;
        qtest::PeerMouse mouse { host };

        // The caller owns the knob, and the host only shows it. All knobs sit at (10, 10), so one
        // must be destroyed before the next is clicked, or they overlap. An interval of 0 makes
        // the range continuous.
        std::unique_ptr<juce::Slider> knob (int size, double min, double max, double interval)
        {
            auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            s->setRange (min, max, interval);
            s->setBounds (10, 10, size, size);
            host.addAndMakeVisible (*s);
            return s;
        }

        // Finds a type-in box among the host's direct children and gives null while there is none.
        // It returns the first match only, so it can't show that two are open.
        juce::CallOutBox* openBox()
        {
            for (auto* c : host.getChildren())
                if (auto* box = dynamic_cast<juce::CallOutBox*> (c))
                    return box;
            return nullptr;
        }

        // Searched afresh on each call, because the content goes away with its box. Tests wait for
        // a non-null result before they use it.
        hw::KnobTypeInContent* typeIn()
        {
            if (auto* box = openBox())
                for (auto* c : box->getChildren())
                    if (auto* content = dynamic_cast<hw::KnobTypeInContent*> (c))
                        return content;
            return nullptr;
        }

        // A box left open by a failed test is dismissed here. The message loop then has to run,
        // since leaving the modal state takes effect asynchronously, and the host must not be
        // destroyed before the box has gone.
        void TearDown() override
        {
            if (auto* box = openBox())
                box->exitModalState (0);
            qtest::pumpUntil ([this] { return openBox() == nullptr; }, 2000);
        }
    };

    // Paints the cell off screen over opaque black, so a pixel the cell leaves alone compares
    // equal to juce::Colours::black.
    juce::Image paintCell (CellSlider& cell)
    {
        juce::Image image (juce::Image::ARGB, cell.getWidth(), cell.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        cell.paintEntireComponent (g, false);
        return image;
    }

    /** The first and last columns holding anything but the background. */
    std::pair<int, int> inkColumns (const juce::Image& image)
    {
        // With no ink at all the result is { width, -1 }, so first is greater than last.
        int first = image.getWidth(), last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y) != juce::Colours::black)
                {
                    first = std::min (first, x);
                    last = std::max (last, x);
                }
        return { first, last };
    }
}

TEST_F (AppKnobBehaviour, ValueTextsAndTypedTexts)
{
    auto pan = knob (40, -100.0, 100.0, 1.0);
    hw::attachKnobUX (*pan, nullptr);
    // The second attach checks that repeating the call leaves the texts as they were.
    hw::attachKnobUX (*pan, nullptr);
    EXPECT_EQ (pan->getTextFromValue (20.0), "+20");
    EXPECT_EQ (pan->getTextFromValue (-20.0), "-20");
    // Set after attaching and expected to work at once, so the property has to be read whenever a
    // text is made, not when the behaviour is attached.
    pan->getProperties().set ("uxNoPlus", true);
    EXPECT_EQ (pan->getTextFromValue (20.0), "20");

    struct Typed { const char* text; double value; };
    // L gives a negative value, R a positive one and C the centre. Case, outer spaces and a gap
    // after the letter don't matter: "l 5" is -5.
    for (auto t : { Typed { "L30", -30.0 }, Typed { "r30", 30.0 }, Typed { "c", 0.0 }, Typed { " +12 ", 12.0 }, Typed { "l 5", -5.0 } })
        EXPECT_DOUBLE_EQ (pan->getValueFromText (t.text), t.value) << t.text;

    auto freq = knob (40, 20.0, 20000.0, 0.0);
    freq->getProperties().set ("uxFreq", true);
    hw::attachKnobUX (*freq, nullptr);
    EXPECT_EQ (freq->getTextFromValue (2500.0), "2.5k");
    EXPECT_DOUBLE_EQ (freq->getValueFromText ("2.5k"), 2500.0);
    EXPECT_DOUBLE_EQ (freq->getValueFromText ("2500"), 2500.0);
    EXPECT_DOUBLE_EQ (freq->getValueFromText ("440 Hz"), 440.0) << "unit text after the number is ignored";

    auto level = knob (40, -60.0, 6.0, 0.1);
    hw::attachKnobUX (*level, nullptr);
    // Each spelling, even "inf" without a minus, gives the bottom of the range, -60. The escaped
    // bytes need fromUTF8, as juce::String's plain char constructor is meant for ASCII.
    for (auto* t : { "-inf", "inf", "  INF ", "-\xe2\x88\x9e dB", "\xe2\x88\x9e" })
        EXPECT_DOUBLE_EQ (level->getValueFromText (juce::String::fromUTF8 (t)), -60.0) << t;
    EXPECT_EQ (level->getTextFromValue (-3.0), "-3.0") << "one decimal as the slider shows";

    auto off = knob (40, 0.0, 10.0, 0.5);
    // The property holds the value that reads as "OFF", here 0, and typing the word in any case
    // gives that value back.
    off->getProperties().set ("uxOff", 0.0);
    hw::attachKnobUX (*off, nullptr);
    off->setValue (5.0);
    EXPECT_EQ (off->getTextFromValue (0.0), "OFF");
    EXPECT_EQ (off->getTextFromValue (5.0), "5.0");
    for (auto* t : { "Off", "OFF", "off" })
        EXPECT_DOUBLE_EQ (off->getValueFromText (t), 0.0) << t;

    // An owner's own texts stay.
    auto own = knob (40, 0.0, 1.0, 0.0);
    // Set before attaching, which must keep it. Parsing has no owner's function here and still
    // reads plain numbers.
    own->textFromValueFunction = [] (double) { return juce::String ("mine"); };
    hw::attachKnobUX (*own, nullptr);
    EXPECT_EQ (own->getTextFromValue (0.5), "mine");
    EXPECT_DOUBLE_EQ (own->getValueFromText ("0.25"), 0.25);
}

TEST_F (AppKnobBehaviour, AltDoubleClickRestoresTheResetValueOnce)
{
    struct Case { const char* name; bool returnEnabled; int attaches; bool resets; };
    // The disabled case has to stay first: it records how many drag ends a plain double click
    // makes, and the other two are measured against that count.
    const Case cases[] = { { "disabled return", false, 1, false }, { "once", true, 1, true }, { "twice", true, 2, true } };
    int plainEnds = -1;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = knob (40, 0.0, 1.0, 0.0);
        s->setDoubleClickReturnValue (c.returnEnabled, 0.25);
        for (int i = 0; i < c.attaches; ++i)
            hw::attachKnobUX (*s, nullptr);
        // Attaching takes over the reset and turns the slider's own double-click return off. A
        // second attach therefore finds it already off and must still keep 0.25 as the reset
        // value, which the "twice" case checks.
        EXPECT_FALSE (s->isDoubleClickReturnEnabled());

        s->setValue (0.8);
        std::vector<double> ends;
        s->onDragEnd = [&] { ends.push_back (s->getValue()); };
        mouse.doubleClick (*s, { 20, 20 }, juce::ModifierKeys::altModifier);

        if (! c.resets)
        {
            EXPECT_DOUBLE_EQ (s->getValue(), 0.8);
            plainEnds = (int) ends.size();   // the slider's own drag ends of the two clicks
            continue;
        }

        EXPECT_DOUBLE_EQ (s->getValue(), 0.25);
        ASSERT_GE (plainEnds, 0);
        // A second listener would reset again and add another drag end, giving plainEnds + 2.
        EXPECT_EQ ((int) ends.size(), plainEnds + 1) << "one extra drag end: one listener";
        EXPECT_NE (std::find (ends.begin(), ends.end(), 0.25), ends.end());
        EXPECT_EQ (openBox(), nullptr) << "Alt resets, it does not open the box";
    }
}

TEST_F (AppKnobBehaviour, DoubleClickOpensTheTypeInBox)
{
    struct Case { int size, boxWidth; };
    for (auto c : { Case { 40, 64 }, Case { 120, 134 } })
    {
        auto s = knob (c.size, -60.0, 6.0, 0.1);
        hw::attachKnobUX (*s, nullptr);
        hw::attachKnobUX (*s, nullptr);
        s->setValue (-12.0);
        mouse.doubleClick (*s, { c.size / 2, c.size / 2 });
        ASSERT_TRUE (qtest::pumpUntil ([this] { return typeIn() != nullptr; }, 3000)) << c.size;
        EXPECT_EQ (typeIn()->getWidth(), c.boxWidth);
        EXPECT_EQ (typeIn()->getHeight(), 24);
        EXPECT_EQ (typeIn()->getEditor().getText(), "-12.0");
        // Counted by hand because openBox() stops at the first box it finds.
        int boxes = 0;
        for (auto* child : host.getChildren())
            boxes += dynamic_cast<juce::CallOutBox*> (child) != nullptr ? 1 : 0;
        EXPECT_EQ (boxes, 1) << "one listener opens one box";

        typeIn()->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The old box must be gone before the next round, or typeIn() would find it instead of the
        // new one.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return openBox() == nullptr; }, 3000));
        EXPECT_DOUBLE_EQ (s->getValue(), -12.0) << "Escape sets nothing";
    }

    // Return sets the typed value and ends the drag once; an empty text sets nothing.
    auto s = knob (40, -60.0, 6.0, 0.1);
    hw::attachKnobUX (*s, nullptr);
    int ends = 0;
    s->onDragEnd = [&] { ++ends; };
    struct Typed { const char* text; double value; int ends; };

    // The cases share one knob and depend on their order: "-inf" sets -60, the blank text leaves
    // that -60 in place without a drag end, and -7.5 then replaces it.
    for (auto t : { Typed { "-inf", -60.0, 1 }, Typed { "   ", -60.0, 0 }, Typed { "-7.5", -7.5, 1 } })
    {
        mouse.doubleClick (*s, { 20, 20 });
        ASSERT_TRUE (qtest::pumpUntil ([this] { return typeIn() != nullptr; }, 3000)) << t.text;
        // Cleared only once the box is up, so that drag ends from the double click itself aren't
        // counted.
        ends = 0;
        typeIn()->getEditor().setText (t.text);
        typeIn()->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return openBox() == nullptr; }, 3000)) << t.text;
        EXPECT_DOUBLE_EQ (s->getValue(), t.value) << t.text;
        EXPECT_EQ (ends, t.ends) << t.text;
    }
}

TEST_F (AppKnobBehaviour, ADeletedKnobClosesItsBox)
{
    auto s = knob (40, 0.0, 1.0, 0.0);
    hw::attachKnobUX (*s, nullptr);
    mouse.doubleClick (*s, { 20, 20 });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return typeIn() != nullptr; }, 3000));
    // Deletes the knob while its box is still open. The box has to close without it, as there is
    // no slider left to take a typed value.
    s.reset();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return openBox() == nullptr; }, 3000));
}

TEST_F (AppKnobBehaviour, TheCellDragsUpAndDown)
{
    CellSlider cell;
    cell.setRange (-10.0, 10.0, 0.0);
    // Value change per pixel: the 10 px drag below gives 10 * 0.25 = 2.5. With Shift the same drag
    // gives 0.3, which is 0.03 per pixel.
    cell.dragSensitivity = 0.25;
    cell.setBounds (10, 10, 40, 24);
    host.addAndMakeVisible (cell);
    int changes = 0;
    cell.onValueChange = [&] { ++changes; };

    struct Case { const char* name; juce::ModifierKeys mods; juce::ModifierKeys::Flags button; double expected; };
    const Case cases[] = {
        { "plain", {}, juce::ModifierKeys::leftButtonModifier, 2.5 },
        { "shift", juce::ModifierKeys::shiftModifier, juce::ModifierKeys::leftButtonModifier, 0.3 },
        { "right button", {}, juce::ModifierKeys::rightButtonModifier, 0.0 },
        { "ctrl", juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::leftButtonModifier, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        cell.setValue (0.0, juce::dontSendNotification);
        changes = 0;
        mouse.down (cell, { 20, 12 }, c.mods, c.button);
        // Five steps of 2 px, from y = 12 up to y = 2. Screen y grows downwards, so the smaller y
        // raises the value.
        for (int dy = 2; dy <= 10; dy += 2)
            mouse.drag (cell, { 20, 12 - dy });
        mouse.up (cell, { 20, 2 });
        EXPECT_NEAR (cell.getValue(), c.expected, 1.0e-9);
        EXPECT_EQ (changes > 0, c.expected != 0.0) << "every step is heard, and nothing without a drag";
        EXPECT_EQ (openBox(), nullptr);
        // dismissAllActiveMenus() returns true if it had a menu to close, so false means that
        // neither the right button nor Ctrl opened one.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false) << "no menu opened";
    }
}

TEST_F (AppKnobBehaviour, TheCellsCaptionAndNeutralLook)
{
    CellSlider cell;
    cell.setRange (-60.0, 6.0, 0.1);
    cell.valueFontSize = 20.0f;
    cell.setValue (-3.0, juce::dontSendNotification);

    // A caption needs at least 22 px.
    for (int h : { 21, 30 })
    {
        cell.setSize (60, h);
        cell.caption = {};
        const auto bare = paintCell (cell);
        cell.caption = "LEVEL";
        const auto captioned = paintCell (cell);
        bool same = true;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 60; ++x)
                same = same && bare.getPixelAt (x, y) == captioned.getPixelAt (x, y);
        EXPECT_EQ (same, h < 22) << h;
    }

    cell.caption = {};
    cell.setSize (80, 30);
    const auto lit = paintCell (cell);
    // Neutral whatever the value, so both images show the same -3.0 and differ only in look.
    cell.isNeutral = [] (double) { return true; };
    const auto neutral = paintCell (cell);

    // The lit text spreads one pixel further on each side, so dropping the glow moves the first
    // column right by one and the last column left by one.
    const auto litInk = inkColumns (lit), neutralInk = inkColumns (neutral);
    EXPECT_EQ (neutralInk.first, litInk.first + 1) << "no glow one pixel to the left";
    EXPECT_EQ (neutralInk.second, litInk.second - 1) << "nor to the right";

    int dimPixels = 0, accentPixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const auto p = neutral.getPixelAt (x, y);
            // Only exact matches count; edge pixels blended with the black background are left
            // out.
            dimPixels += p == PelPalette::textDim ? 1 : 0;
            // A pixel counts as accent when its green exceeds its red by more than 40. Greys, with
            // equal channels, never do.
            accentPixels += p.getGreen() > p.getRed() + 40 ? 1 : 0;
        }
    EXPECT_GT (dimPixels, 5);
    EXPECT_EQ (accentPixels, 0);
}
