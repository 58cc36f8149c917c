// The application look-and-feel: typefaces, the colour ids after a theme change, the fonts,
// and what its button, slider, knob, scroll bar and alert drawing inks, probed in images.
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/look/TextScale.h"
#include "tests/support/LookKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Gives each test a look of its own, built on a known palette and text scale, and helpers that
    // run one drawing method of the look into an image whose pixels the tests then probe. The
    // theme and the scale are global state, so they are set both before and after each test.
    class AppLookAndFeel : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The theme has to be set before the look is built: the look fills its colour ids from
            // the palette at construction, and ColourIdsHoldTheLastAppliedPalette reads them
            // before it first calls applyPalette.
            PelPalette::setTheme (PelPalette::jade);
            textscale::set (1.0f);
            laf = std::make_unique<PelvaronLookAndFeel>();
        }

        void TearDown() override
        {
            // Tests end with the cobalt theme or a 1.3 scale still set, so both are put back here
            // for whatever runs next in the process.
            PelPalette::setTheme (PelPalette::jade);
            textscale::set (1.0f);
            laf.reset();
        }

        // The button needs its size before this call, since the image takes it. The base colour
        // comes through the button's own findColour, so a button that was not given this look
        // resolves it from the default one.
        juce::Image buttonBackground (juce::Button& b, bool hover, bool down)
        {
            return lookkit::paintInto (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g)
                                       { laf->drawButtonBackground (g, b, b.findColour (juce::TextButton::buttonColourId), hover, down); });
        }

        // Hover and press are fixed to false; the toggle state and the properties come from the
        // button itself.
        juce::Image buttonText (juce::TextButton& b)
        {
            return lookkit::paintInto (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { laf->drawButtonText (g, b, false, false); });
        }

        // The position is passed directly as a proportion, so the slider's own value need not be
        // set. The start and end angles are given as 0 and 1, yet the tests find ticks from 1.25
        // pi to 2.75 pi, so the sweep does not come from these arguments.
        juce::Image knob (juce::Slider& s, float pos, int size = 60)
        {
            return lookkit::paintInto (size, size, [&] (juce::Graphics& g)
                                       { laf->drawRotarySlider (g, 0, 0, size, size, pos, 0.0f, 1.0f, s); });
        }

        std::unique_ptr<PelvaronLookAndFeel> laf;
    };

    // Angles run clockwise from twelve o'clock, as in JUCE's rotary sliders, and the result is the
    // pixel that contains the point. With centre (30, 30), radius 28.3 and angle 1.25 pi, the
    // point is about (9.99, 50.01) and the pixel (9, 50), at the lower left.
    juce::Point<int> lookPolar (float cx, float cy, float rho, float angle)
    {
        return { (int) std::floor (cx + rho * std::sin (angle)), (int) std::floor (cy - rho * std::cos (angle)) };
    }
}

TEST_F (AppLookAndFeel, DefaultSansAndUnnamedFontsAreRajdhani)
{
    const struct { juce::String name; bool bold; bool rajdhani; juce::String style; } cases[] = {
        { juce::Font::getDefaultSansSerifFontName(), false, true, "Medium" },
        { juce::Font::getDefaultSansSerifFontName(), true, true, "SemiBold" },
        { {}, true, true, "SemiBold" },
        { "DejaVu Sans", false, false, {} },
    };

    for (const auto& c : cases)
    {
        juce::Font font (c.name, 14.0f, c.bold ? juce::Font::bold : juce::Font::plain);

        // The name is cleared again after construction, so the look is handed a font without a
        // name whatever the constructor put in its place.
        if (c.name.isEmpty())
            font.setTypefaceName ({});

        auto face = laf->getTypefaceForFont (font);
        // The lines after this dereference the face, so a null one has to end the test here.
        ASSERT_NE (face, nullptr);
        // For the named system font only "not Rajdhani" is asked, because the face that comes back
        // depends on the fonts installed on the machine.
        EXPECT_EQ (face->getName() == "Rajdhani", c.rajdhani) << c.name << " " << face->getName();

        if (c.rajdhani)
            EXPECT_EQ (face->getStyle(), c.style);
    }
}

TEST_F (AppLookAndFeel, CharactersRajdhaniLacksComeFromTheSystemFace)
{
    // Rajdhani has no arrows, ticks or carets; the look's faces draw them from the system's.
    for (const char* utf8 : { "\xe2\x9c\x93", "\xe2\x86\x92", "\xe2\x96\xbe", "A" })
    {
        const juce::Font font (laf->getTypefaceForFont (juce::Font (20.0f, juce::Font::bold)));
        const auto text = juce::String::fromUTF8 (utf8);
        // Width and ink are both checked because a blank glyph can still have a width. The plain
        // "A" is the control, a character that needs no help from the system face.
        EXPECT_GT (font.getStringWidthFloat (text), 2.0f) << utf8;
        const auto image = lookkit::paintInto (40, 30, [&] (juce::Graphics& g)
                                               {
                                                   g.setFont (font);
                                                   g.setColour (juce::Colours::white);
                                                   g.drawText (text, 0, 0, 40, 30, juce::Justification::centred, false);
                                               });
        EXPECT_GT (lookkit::inked (image, image.getBounds()), 10) << utf8;
    }

    // Mixed text keeps Rajdhani's own widths for its letters.
    const juce::Font font (laf->getTypefaceForFont (juce::Font (20.0f)));
    // The sum holds only if the arrow's fallback leaves the letters alone. Were the whole string
    // moved to the system face, "Ab" would be measured with that face's widths.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat (juce::String::fromUTF8 ("Ab\xe2\x86\x92")),
                     font.getStringWidthFloat ("Ab") + font.getStringWidthFloat (juce::String::fromUTF8 ("\xe2\x86\x92")));
}

TEST_F (AppLookAndFeel, ColourIdsHoldTheLastAppliedPalette)
{
    // The expected colours are literals, alpha included, so a changed palette value shows up here
    // instead of changing both sides of the comparison.
    const struct { int id; juce::uint32 argb; } fixed[] = {
        { juce::PopupMenu::backgroundColourId, 0xfa17191b },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff33383c },
        { juce::AlertWindow::backgroundColourId, 0xff1b1e20 },
        { juce::TextButton::buttonColourId, 0xff3a4045 },
        { juce::TooltipWindow::textColourId, 0xff46e9ae },
    };

    for (const auto& c : fixed)
        EXPECT_EQ (laf->findColour (c.id).getARGB(), c.argb) << c.id;

    EXPECT_EQ (laf->findColour (juce::TextEditor::highlightColourId), PelPalette::accent.withAlpha (0.3f));

    // A theme change reaches the colour ids only through applyPalette; what reads the palette
    // directly (the default key of an alert) follows at once.
    PelPalette::setTheme (PelPalette::jade);
    laf->applyPalette();
    // Only the palette moves here. The id checked next therefore still holds jade's 0xff20bd86,
    // and it becomes cobalt's 0xff3d9ae8 only after the applyPalette call at the end of the test.
    PelPalette::setTheme (PelPalette::cobalt);
    EXPECT_EQ (laf->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff20bd86u);

    juce::AlertWindow alert ("Question", "Keep it?", juce::MessageBoxIconType::QuestionIcon);
    // The alert is local to the test body, so it is destroyed before TearDown deletes the look it
    // points to.
    alert.setLookAndFeel (laf.get());
    alert.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Button* ok = nullptr;

    // The alert keeps its buttons as child components, so the OK button is found by its type and
    // text.
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "OK")
            ok = b;

    ASSERT_NE (ok, nullptr);
    ok->setSize (80, 30);
    const auto drawn = buttonBackground (*ok, false, false);
    // This is the 80 × 30 button area drawn in by half a pixel on each side. The reference keys
    // below must use the same rectangle and corner radius as the look, or their pixels would not
    // match.
    const juce::Rectangle<float> r (0.5f, 0.5f, 79.0f, 29.0f);
    const auto cobaltKey = lookkit::paintInto (80, 30, [&] (juce::Graphics& g) { hw::glassKey (g, r, false, false, true, juce::Colour (0xff3d9ae8), 4.0f); });
    const auto jadeKey = lookkit::paintInto (80, 30, [&] (juce::Graphics& g) { hw::glassKey (g, r, false, false, true, juce::Colour (0xff20bd86), 4.0f); });
    // A drawing of one flat colour would make the pixel comparisons below say little, so that is
    // ruled out first.
    EXPECT_TRUE (lookkit::allOf (drawn, { 0, 0, 80, 30 }, drawn.getPixelAt (0, 0)) == false);
    EXPECT_EQ (drawn.getPixelAt (2, 15), cobaltKey.getPixelAt (2, 15));
    EXPECT_EQ (drawn.getPixelAt (40, 15), cobaltKey.getPixelAt (40, 15));
    // The difference from jade shows that the theme colour really reaches the sampled pixel;
    // without it, the two equalities above could hold for a pixel that no theme changes.
    EXPECT_NE (drawn.getPixelAt (40, 15), jadeKey.getPixelAt (40, 15));

    laf->applyPalette();
    EXPECT_EQ (laf->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff3d9ae8u);
}

TEST_F (AppLookAndFeel, FontsAndFixedSizes)
{
    juce::TextButton caps ("Go"), plain ("Go");
    // The "caps" property alone separates the two buttons, so the smaller height and the wider
    // letter spacing come from it.
    caps.getProperties().set ("caps", true);
    const auto capsFont = laf->getTextButtonFont (caps, 24), plainFont = laf->getTextButtonFont (plain, 24);
    EXPECT_FLOAT_EQ (capsFont.getHeight(), 10.5f);
    EXPECT_TRUE (capsFont.isBold());
    EXPECT_FLOAT_EQ (capsFont.getExtraKerningFactor(), 0.07f);
    EXPECT_FLOAT_EQ (plainFont.getHeight(), 13.0f);
    EXPECT_TRUE (plainFont.isBold());
    EXPECT_FLOAT_EQ (plainFont.getExtraKerningFactor(), 0.0f);

    // The scale changes after the look was built, so these fonts have to read it on each call. The
    // expected heights are 15, 14.5 and 13 times 1.3.
    textscale::set (1.3f);
    EXPECT_FLOAT_EQ (laf->getAlertWindowTitleFont().getHeight(), 19.5f);
    EXPECT_TRUE (laf->getAlertWindowTitleFont().isBold());
    EXPECT_FLOAT_EQ (laf->getAlertWindowMessageFont().getHeight(), 18.85f);
    EXPECT_FLOAT_EQ (laf->getAlertWindowFont().getHeight(), 16.9f);
    EXPECT_EQ (laf->getAlertWindowButtonHeight(), 30);
}

TEST_F (AppLookAndFeel, ButtonsDrawWhatTheirPropertiesAsk)
{
    // A toggled "noBorder" button that is neither hovered nor pressed draws no background.
    juce::TextButton flat ("Flat");
    flat.setSize (60, 24);
    flat.getProperties().set ("noBorder", true);
    flat.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (lookkit::inked (buttonBackground (flat, false, false), { 0, 0, 60, 24 }), 0);
    // The same button does draw when hovered, which shows that the zero above comes from its state
    // and not from a drawing that failed.
    EXPECT_GT (lookkit::inked (buttonBackground (flat, true, false), { 0, 0, 60, 24 }), 0);

    // A toggled button's text has a one-pixel halo on each side.
    juce::TextButton word ("Word");
    word.setSize (100, 24);
    const auto untoggled = lookkit::inkedColumns (buttonText (word));
    word.setToggleState (true, juce::dontSendNotification);
    const auto toggled = lookkit::inkedColumns (buttonText (word));
    // The plain text must have ink before its range can serve as a reference.
    ASSERT_GE (untoggled.getStart(), 0);
    // If the plain word inks columns 35 to 65, the toggled one must ink 34 to 66. The 100-pixel
    // button leaves room for the halo, which would otherwise be clipped.
    EXPECT_EQ (toggled.getStart(), untoggled.getStart() - 1);
    EXPECT_EQ (toggled.getEnd(), untoggled.getEnd() + 1);

    // A "well" button sets its cursor when painted: the arrow when disabled, the hand when not.
    juce::TextButton well ("Well");
    well.setSize (60, 24);
    well.getProperties().set ("well", true);
    // The button starts with the hand, so finding the arrow after the first painting shows that
    // the painting changed it.
    well.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    well.setEnabled (false);
    // The image is thrown away: the call is made for its effect on the cursor.
    buttonBackground (well, false, false);
    EXPECT_TRUE (well.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    well.setEnabled (true);
    buttonBackground (well, false, false);
    EXPECT_TRUE (well.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (AppLookAndFeel, ThePowerSignIsDrawnAsARingAndAStem)
{
    // The interface fonts carry no "⏻", which would show as an empty box: the sign is drawn.
    juce::TextButton power;
    hw::powerGlyph (power, "Device on / off");
    power.setSize (40, 40);
    const float r = 13.0f * 0.34f;   // the button font's height (13) sets the ring
    const juce::Point<int> c (20, 20);
    // Gives the 3 × 3 pixels around an offset from the centre, so that a stroke may fall a pixel
    // to either side. For the ring's left, 20 - 4.42 = 15.58 floors to 15, which gives columns 14
    // to 16 and rows 19 to 21.
    auto at = [&] (float dx, float dy) { return juce::Rectangle<int> ((int) std::floor (c.x + dx) - 1, (int) std::floor (c.y + dy) - 1, 3, 3); };

    for (const bool on : { false, true })
    {
        power.setToggleState (on, juce::dontSendNotification);
        const auto image = buttonText (power);
        const auto ink = power.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        SCOPED_TRACE (on ? "on" : "off");

        EXPECT_GT (lookkit::inked (image, at (-r, 0.0f)), 0) << "the ring's left";
        EXPECT_GT (lookkit::inked (image, at (r, 0.0f)), 0) << "the ring's right";
        EXPECT_GT (lookkit::inked (image, at (0.0f, r)), 0) << "the ring's bottom";
        EXPECT_GT (lookkit::inked (image, at (0.0f, -r * 0.7f)), 0) << "the stem";
        // Here the area is cut to its middle pixel, (20, 21), because a 3 × 3 area inside so small
        // a ring could touch the strokes around it.
        EXPECT_EQ (lookkit::inked (image, at (0.0f, r * 0.45f).reduced (1)), 0) << "inside the ring, below the stem";
        EXPECT_EQ (lookkit::inked (image, { 0, 0, 40, 8 }), 0) << "nothing above the sign";

        // The stroke is in the button's text colour for its state.
        const auto stroke = image.getPixelAt (c.x, c.y + (int) std::round (r));
        // The sampled pixel is (20, 24), as 4.42 rounds to 4. Only the hue is compared, since
        // anti-aliasing can weaken the stroke without changing its hue.
        EXPECT_NEAR (stroke.getHue(), ink.getHue(), 0.05f);
    }
}

TEST_F (AppLookAndFeel, ValueFieldsShowTheirLabelOnlyWhenWideEnough)
{
    // Two fields of one width differ in nothing but the label, so a difference between their
    // pixels is due to the label.
    auto field = [&] (int width, const juce::String& label)
    {
        juce::Slider s (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        s.setRange (0.0, 10.0, 0.1);
        s.setValue (4.2, juce::dontSendNotification);
        s.setSize (width, 20);

        if (label.isNotEmpty())
            s.getProperties().set ("fieldLabel", label);

        return lookkit::paintInto (width, 20, [&] (juce::Graphics& g)
                                   { laf->drawLinearSlider (g, 0, 0, width, 20, 0.5f, 0.0f, 1.0f, juce::Slider::LinearBar, s); });
    };

    const auto narrowLabelled = field (41, "Gain"), narrow = field (41, {});
    // The narrow field must draw something, or the comparison below would pass on two empty
    // images.
    EXPECT_TRUE (lookkit::allOf (narrowLabelled, narrowLabelled.getBounds(), juce::Colours::transparentBlack) == false);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 41; ++x)
            ASSERT_EQ (narrowLabelled.getPixelAt (x, y), narrow.getPixelAt (x, y)) << x << "," << y;

    const auto wideLabelled = field (120, "Gain"), wide = field (120, {});
    // The area is where the label goes at the field's left. Pixel (8, 10) of the unlabelled field
    // gives its plain colour, and the next check makes sure that field is uniform there, so the
    // value's text does not reach into the area.
    EXPECT_TRUE (lookkit::allOf (wideLabelled, { 6, 4, 30, 12 }, wide.getPixelAt (8, 10)) == false);
    EXPECT_TRUE (lookkit::allOf (wide, { 6, 4, 30, 12 }, wide.getPixelAt (8, 10)));
}

TEST_F (AppLookAndFeel, ReverbSkinKnobTicksAndBipolarArc)
{
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // The property holds the number of ticks. At 9 × 9 pixels the knob is too small to be drawn at
    // all.
    s.getProperties().set ("revKnob", 11);
    EXPECT_EQ (lookkit::inked (knob (s, 0.3f, 9), { 0, 0, 9, 9 }), 0);

    // 60 × 60 gives the knob area (3, 3, 54, 54): R = 27, centre (30, 30).
    constexpr float pi = juce::MathConstants<float>::pi;
    const float R = 27.0f, c = 30.0f;
    // Probes just outside the knob, at radius 28.3, at the eleven tick angles from 1.25 pi to 2.75
    // pi in steps of 0.15 pi, and half a step after each but the last. It returns how many ticks
    // and how many of the ten gaps have ink.
    auto tickInk = [&] (const juce::Image& image)
    {
        int ticks = 0, between = 0;

        for (int i = 0; i < 11; ++i)
        {
            const float a = 1.25f * pi + (float) i / 10.0f * 1.5f * pi;
            const auto p = lookPolar (c, c, R + 1.3f, a);
            ticks += image.getPixelAt (p.x, p.y).getAlpha() > 0 ? 1 : 0;

            if (i < 10)
            {
                const auto q = lookPolar (c, c, R + 1.3f, a + 0.075f * pi);
                between += image.getPixelAt (q.x, q.y).getAlpha() > 0 ? 1 : 0;
            }
        }

        return std::pair<int, int> (ticks, between);
    };

    const auto eleven = tickInk (knob (s, 0.3f));
    EXPECT_EQ (eleven.first, 11);
    EXPECT_EQ (eleven.second, 0);
    s.getProperties().set ("revKnob", 0);
    EXPECT_EQ (tickInk (knob (s, 0.3f)).first, 0);

    // Bipolar: at 0.5 no value arc; at 0.25 the arc runs from 1.625 pi to 2 pi and no further.
    s.getProperties().set ("bipolar", true);
    // These two lines must follow the look's own geometry so that the probes land on the arc. For
    // R = 27 the width is 3.51 and the radius 27 - 1.755 - 3.24, about 22.
    const float w = juce::jlimit (2.4f, 4.5f, 0.13f * R);
    const float arcRadius = R - w / 2.0f - juce::jlimit (1.5f, 4.5f, 0.12f * R);
    auto arcPixel = [&] (const juce::Image& image, float angle)
    {
        const auto p = lookPolar (c, c, arcRadius, angle);
        return image.getPixelAt (p.x, p.y);
    };

    // A disabled knob draws no value arc, so it serves as the picture of the bare track. The
    // slider is enabled again before the two knobs under test are painted.
    s.setEnabled (false);
    const auto noArc = knob (s, 0.25f);
    s.setEnabled (true);
    const auto middle = knob (s, 0.5f), quarter = knob (s, 0.25f);

    // The angles lie on both sides of the top, 2 pi, so an arc growing either way from the middle
    // would be noticed.
    for (float angle : { 1.7f * pi, 1.85f * pi, 2.3f * pi })
        EXPECT_EQ (arcPixel (middle, angle), arcPixel (noArc, angle)) << angle;

    // A position of 0.25 lies at 1.25 pi + 0.25 × 1.5 pi = 1.625 pi, so both angles fall between
    // the value and the top.
    for (float angle : { 1.75f * pi, 1.85f * pi })
        EXPECT_NE (arcPixel (quarter, angle), arcPixel (noArc, angle)) << angle;

    for (float angle : { 2.25f * pi, 2.5f * pi })
        EXPECT_EQ (arcPixel (quarter, angle), arcPixel (noArc, angle)) << angle;
}

TEST_F (AppLookAndFeel, ScrollBarInksOnlyItsThumb)
{
    juce::ScrollBar bar (true);
    bar.setSize (12, 100);
    const auto image = lookkit::paintInto (12, 100, [&] (juce::Graphics& g) { laf->drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, 40, false, false); });
    // The range ends at the last inked column itself. Columns 4 to 7 are four wide, and the last
    // check asks for more than 140 of 4 × 36 = 144 pixels, which three columns, with 108, could
    // not give.
    EXPECT_EQ (lookkit::inkedColumns (image), juce::Range<int> (4, 7));
    // The thumb starts at 20 and is 40 long, so rows 0 to 19 and 60 to 99 must stay empty. The
    // last check leaves out two rows at each end of the thumb.
    EXPECT_EQ (lookkit::inked (image, { 0, 0, 12, 20 }), 0);
    EXPECT_EQ (lookkit::inked (image, { 0, 60, 12, 40 }), 0);
    EXPECT_GT (lookkit::inked (image, { 4, 22, 4, 36 }), 140);
}

TEST_F (AppLookAndFeel, AlertShowsItsMessageWithoutTheTitlePrefix)
{
    // Paints an alert after optionally replacing the text of its first Label child, which is where
    // the look finds the message.
    auto paintAlert = [&] (const juce::String& labelText)
    {
        juce::AlertWindow alert ("Title", "Body of the message", juce::MessageBoxIconType::InfoIcon);
        alert.setLookAndFeel (laf.get());
        alert.setSize (360, 160);

        if (labelText.isNotEmpty())
            for (auto* child : alert.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                {
                    label->setText (labelText, juce::dontSendNotification);
                    break;
                }

        // The layout handed to drawAlertBox is empty, so the message that appears cannot have come
        // from it.
        juce::TextLayout unused;
        auto image = lookkit::paintInto (360, 160, [&] (juce::Graphics& g) { laf->drawAlertBox (g, alert, { 0, 0, 360, 160 }, unused); });
        alert.setLookAndFeel (nullptr);
        return image;
    };

    const auto framework = paintAlert ({});
    const auto bodyOnly = paintAlert ("Body of the message");
    const auto otherPrefix = paintAlert ("Other. Body of the message");
    const juce::Rectangle<int> message (18, 42, 324, 80);
    // Something must be drawn in the message area, or the equality below would also hold for blank
    // images.
    EXPECT_TRUE (lookkit::varied (framework, message));

    bool same = true, differs = false;

    for (int y = message.getY(); y < message.getBottom(); ++y)
        for (int x = message.getX(); x < message.getRight(); ++x)
        {
            // The untouched label must look the same as one with the body alone, while a prefix
            // that is not the alert's title has to stay visible and so change the picture.
            same = same && framework.getPixelAt (x, y) == bodyOnly.getPixelAt (x, y);
            differs = differs || framework.getPixelAt (x, y) != otherPrefix.getPixelAt (x, y);
        }

    EXPECT_TRUE (same);
    EXPECT_TRUE (differs);
}
