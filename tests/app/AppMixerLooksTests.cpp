// The mixer's looks: the fader in its two modes, the flat knob, the keys and the lamp, the
// colour bar, the send labels; the meter look by name and its file; the strips in each of
// the six meter looks on the display.
#include "tests/support/MixerPaintFixture.h"

#include "daw/app/LookFiles.h"
#include "daw/mixer/MeterLook.h"
#include "daw/mixer/StripPainters.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <iostream>

using namespace app_mixer_paint;

namespace
{
    // Paints single controls into images and judges them by sampled or counted pixels, checks how
    // meter looks are named and stored, and shows the fixture strips on the display in each of the
    // six looks. The current look is shared by the whole process, so SetUp saves it and TearDown
    // puts it back after a test has changed it. For the display test, strips and meters read one
    // clock variable that the test advances itself, in step with the audio it feeds in.
    class AppMixerLooks : public PaintTest
    {
    protected:
        void SetUp() override
        {
            PaintTest::SetUp();
            savedLook = meterlook::current();
        }

        void TearDown() override
        {
            // Written straight into the current look, which leaves the stored file alone;
            // applyMeterStyle would write it.
            meterlook::current() = savedLook;
            PaintTest::TearDown();
        }

        meterlook::Style savedLook = meterlook::Style::phosphor;
    };

    /** A window of its own with the strips side by side. */
    class LooksWindow : public juce::Component
    {
    public:
        // The fill covers the whole window, as setOpaque (true) in the display test promises JUCE.
        void paint (juce::Graphics& g) override  { g.fillAll (PelPalette::bg); }
    };

    // The limits leave room for blending at soft edges but not for greys or the background, so a
    // hit means that the control's tint was drawn.
    bool greenish (juce::Colour c)  { return c.getGreen() > 150 && c.getRed() < 100 && c.getBlue() < 100; }
    bool reddish (juce::Colour c)   { return c.getRed() > 150 && c.getGreen() < 60 && c.getBlue() < 60; }

    juce::int64 looksNowMs = 10000;
    juce::int64 looksClock()            { return looksNowMs; }
    // The same variable as looksClock, behind the return type that the meters' clock wants.
    // Advancing it once moves the strip and its meters together.
    std::int64_t looksMeterClock()      { return looksNowMs; }
}

TEST_F (AppMixerLooks, TheFaderInBothModes)
{
    FaderLookAndFeel look;
    FineSlider fader;
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setRange (-60.0, 6.0, 0.1);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setLookAndFeel (&look);
    // Kept as a 64-bit number, because a colour with full alpha does not fit into a signed 32-bit
    // one.
    fader.getProperties().set ("tint", (juce::int64) 0xff00ff00);
    fader.setBounds (0, 0, 40, 300);
    // A column right of the middle, where both the thumb's body and the fill below it can be
    // sampled.
    const int tx = 40 - 8;

    // The classic fader: the thumb row from the span's base to its top, the level fill below it.
    struct Case { double db; int row; bool fill; };
    // The travel runs from row 294 at -60 dB to row 6 at +6 dB, so 288 rows for 66 dB. 0 dB lies
    // 60 dB up: 288 * 60 / 66 is about 262, which gives row 32. At the bottom of the range there
    // is no fill at all.
    for (auto c : { Case { -60.0, 294, false }, Case { 6.0, 6, true }, Case { 0.0, 294 - (int) std::lround (288.0 * 60 / 66), true } })
    {
        fader.setValue (c.db, juce::dontSendNotification);
        EXPECT_EQ (FaderLookAndFeel::thumbRow (c.db, 300), c.row) << c.db;
        const auto image = picture (fader);
        EXPECT_GT (image.getPixelAt (tx, c.row - 3).getBrightness(), 0.5f) << "the thumb's body at " << c.db;
        EXPECT_EQ (count (image, image.getBounds(), greenish) > 0, c.fill) << c.db;
        if (c.fill)
            EXPECT_TRUE (greenish (image.getPixelAt (tx, (c.row + 300) / 2 + 4))) << "the fill below the thumb at " << c.db;
    }
    EXPECT_EQ (look.getSliderThumbRadius (fader), look.LookAndFeel_V4::getSliderThumbRadius (fader));

    // Over the meter the cap never leaves the slider.
    look.faderOnMeter = true;
    // JUCE shortens a linear slider's track by the thumb radius at both ends. With 0 the track
    // uses the full height.
    EXPECT_EQ (look.getSliderThumbRadius (fader), 0);
    for (int height : { 300, 40, 17, 10 })
        for (double db : { -60.0, -59.0, -30.0, 0.0, 5.5, 6.0 })
        {
            const float top = FaderLookAndFeel::capTop (db, height);
            EXPECT_GE (top, 0.0f) << db << " in " << height;
            // The cap is 17 pixels high, so in a slider of 300 its top may reach 283, and in one
            // of 17 it must be 0. In a slider of 10 it cannot fit, and only the upper limit still
            // holds.
            if (height >= 17)
                EXPECT_LE (top, (float) height - 17.0f) << db << " in " << height;
        }
    fader.setValue (6.0, juce::dontSendNotification);
    const auto capped = picture (fader);
    // At +6 dB the cap lies against the top edge, so row 8 is about its middle and row 1 must
    // already be covered.
    EXPECT_LT (capped.getPixelAt (20, 8).getBrightness(), 0.2f) << "the cap's dark body at the top";
    EXPECT_GT (capped.getPixelAt (20, 1).getAlpha(), 200);
    fader.setLookAndFeel (nullptr);
}

TEST_F (AppMixerLooks, KnobsKeysLampColourBarAndSendLabels)
{
    // The flat knob: no arc at 0 and a faint pointer; a bipolar one draws none at its middle.
    FlatKnobLookAndFeel flat;
    FineSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 1.0, 0.001);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&flat);
    knob.getProperties().set ("tint", (juce::int64) 0xffff0000);
    knob.setBounds (0, 0, 44, 44);
    struct Case { double value; bool bipolar; bool arc; };
    // A plain knob draws its arc from the start of the range, a bipolar one from the middle. So
    // 0.5 gives no arc when bipolar, while 0.9 does.
    for (auto c : { Case { 0.0, false, false }, Case { 0.8, false, true }, Case { 0.5, true, false }, Case { 0.9, true, true } })
    {
        knob.getProperties().set ("bipolar", c.bipolar);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = picture (knob);
        EXPECT_EQ (count (image, image.getBounds(), reddish) > 0, c.arc) << c.value << (c.bipolar ? " bipolar" : "");
        // At 0 no arc shows the position, so the pointer must be there, if only in the faint text
        // colour.
        if (c.value == 0.0)
            EXPECT_GT (near (image, image.getBounds(), PelPalette::textFaint, 20), 2) << "the faint pointer";
    }
    knob.setLookAndFeel (nullptr);

    // A disabled key: no face, no shadow, only the faint glyph.
    RibbonButton key ("M", RibbonButton::Mark::none);
    key.setBounds (0, 0, 30, 20);
    key.setEnabled (false);
    auto image = picture (key);
    const int drawn = count (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_GT (drawn, 5);
    EXPECT_EQ (count (image, image.getBounds(), [] (juce::Colour c)
    {
        // A pixel breaks the rule if it is too solid for a faint glyph, or visible but not in the
        // faint text colour. Below an alpha of 24 the colour is not judged, since an image with
        // premultiplied alpha keeps too little of it there.
        return c.getAlpha() > 89 || (c.getAlpha() >= 24 && distance (c, PelPalette::textFaint) > 24);
    }), 0);
    key.setEnabled (true);
    image = picture (key);
    // Measured against the same alpha limit of 89 that no pixel of the disabled key may pass.
    EXPECT_GT (count (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 89; }), 50) << "an enabled key has a face";

    // The lamp's unlit ink, strengthened by the strip's alpha.
    LampButton lamp (juce::String::fromUTF8 ("\xe2\x8f\xbb"));
    struct Lamp { float stripAlpha; juce::Colour off; float alpha; };
    // The expected alpha is 0.55 times the ink's own, divided by the strip's, so a faded strip
    // does not fade its lamp twice. An unset ink counts as fully solid: 0.55 / 0.55 = 1. A strip
    // at 0.2 is treated as 0.34, which gives about 0.81 instead of a value above 1.
    for (auto c : { Lamp { 0.55f, {}, 1.0f }, Lamp { 0.55f, juce::Colour (0x99ffffff), 0.6f }, Lamp { 1.0f, {}, 0.55f },
                    Lamp { 0.2f, juce::Colour (0x80ffffff), 0.55f * 0.502f / 0.34f } })
    {
        lamp.stripAlpha = c.stripAlpha;
        lamp.offInk = c.off;
        EXPECT_NEAR (lamp.unlitInk().getFloatAlpha(), c.alpha, 0.01f) << c.stripAlpha;
    }

    // The colour bar draws nothing on an empty area.
    for (auto area : { juce::Rectangle<float> (0, 0, 20, 0), juce::Rectangle<float> (0, 0, 0, 20) })
    {
        juce::Image bar (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (bar);
        hw::colourBar (g, area, juce::Colours::red, 3.0f, true);
        EXPECT_EQ (count (bar, bar.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    }

    // The send labels: right of even knobs, left of odd ones, in the target's colour.
    auto s = leadStrip();
    s->setSendTargets ({ "A", "B" }, { "Verb", "Echo" });
    place (*s);
    ASSERT_TRUE (s->sendView.isVisible());
    // Only the sends' content is painted, so the knobs' bounds are valid as coordinates in this
    // picture.
    const auto labels = picture (s->sendContent);
    const auto k0 = s->sendKnobs[0]->getBounds(), k1 = s->sendKnobs[1]->getBounds();
    ASSERT_GT (k1.getX(), k0.getRight()) << "the odd knob sits at the right";
    // The colour comes from a hash of the target's id, "A" or "B", not from the label shown beside
    // the knob.
    const auto colourA = PelPalette::trackColour (juce::String ("A").hashCode()), colourB = PelPalette::trackColour (juce::String ("B").hashCode());
    auto inked = [&labels] (juce::Rectangle<int> area, juce::Colour colour)
    {
        return count (labels, area, [colour] (juce::Colour c) { return c.getAlpha() > 150 && distance (c, colour) < 40; });
    };
    EXPECT_GT (inked ({ k0.getRight(), k0.getY(), labels.getWidth() - k0.getRight(), k0.getHeight() }, colourA), 3);
    EXPECT_GT (inked ({ 0, k1.getY(), k1.getX(), k1.getHeight() }, colourB), 3);
    // The odd knob's label is on its left only, so its colour must not turn up on the right as
    // well.
    EXPECT_EQ (inked ({ k1.getRight(), k1.getY(), labels.getWidth(), k1.getHeight() }, colourB), 0);
}

TEST_F (AppMixerLooks, TheMeterLookByNameAndItsFile)
{
    struct Case { const char* name; bool known; int style; };
    const Case cases[] = { { "phosphor", true, 0 }, { "solid", true, 1 }, { "blocks", true, 2 }, { "dots", true, 3 },
                           { "scan", true, 4 }, { "mono", true, 5 }, { "Phosphor", false, 3 }, { "", false, 3 }, { "mono ", false, 3 } };
    for (const auto& c : cases)
    {
        // An unknown name must leave the style as it was. It starts as dots, so the rejected rows
        // expect 3. Names must match exactly: a capital letter or a trailing space is enough to be
        // refused.
        auto style = meterlook::Style::dots;
        EXPECT_EQ (meterlook::fromName (c.name, style), c.known) << c.name;
        EXPECT_EQ ((int) style, c.style) << c.name;
        // The way back from style to name must give the same text.
        if (c.known)
            EXPECT_STREQ (meterlook::name (style), c.name);
    }

    const auto file = lookfiles::meterStyleFile();
    applyMeterStyle (meterlook::Style::mono);
    EXPECT_EQ ((int) meterlook::current(), 5);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), "5") << "the digit alone, no line end";

    // A file that cannot be replaced stays; the look is current for the run anyway.
    ASSERT_TRUE (file.deleteFile());
    // Creating a file below this path turns the path itself into a folder with something in it,
    // which a write cannot replace.
    ASSERT_TRUE (file.getChildFile ("inside").create().wasOk());
    applyMeterStyle (meterlook::Style::blocks);
    // The look changes in memory even though it could not be stored, and the folder with its
    // content is left as it was.
    EXPECT_EQ ((int) meterlook::current(), 2);
    EXPECT_TRUE (file.isDirectory());
    EXPECT_TRUE (file.getChildFile ("inside").existsAsFile());
}

TEST_F (AppMixerLooks, TheStripsInEachMeterLook)
{
    looksNowMs = 10000;
    // Both clocks are set before the strips are built, so no strip or meter takes a time from the
    // real clock first.
    ChannelStrip::setClock (&looksClock);
    LiveMeters::setClock (&looksMeterClock);

    float vcaGain = -3.0f;
    auto strips = fixtureStrips (vcaGain);
    auto& leadOne = *strips[1];
    LooksWindow window;
    window.setOpaque (true);
    window.setBounds (40, 40, placeInColumns (window, strips, 560), 564);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.toFront (false);
    // The chips are read from the chain first, then the layout gives them their places.
    leadOne.refreshChainChips (true);
    leadOne.resized();

    // "Lead Vox" measures a -12 dBFS sine through its chain's meters, tick by tick.
    auto& meters = leadChain->feed.meters;
    // Once the feed is off its drain, the loop below does the measuring and takes the snapshots
    // itself, in step with the test's clock.
    if (leadChain->feed.drain != nullptr)
        leadChain->feed.drain->remove (&leadChain->feed);
    meters.prepare (48000.0, 2);
    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    // 960 samples at 48000 Hz last 20 ms, exactly what the clock gains per round. 150 rounds make
    // 3 seconds of sound.
    juce::AudioBuffer<float> block (2, 960);
    // The phase runs on from block to block. Starting each block at 0 would break the sine and add
    // jumps to what the meters measure.
    double phase = 0.0;
    for (int n = 0; n < 150; ++n)
    {
        for (int i = 0; i < 960; ++i, phase += juce::MathConstants<double>::twoPi * 997.0 / 48000.0)
            block.setSample (0, i, amplitude * (float) std::sin (phase)), block.setSample (1, i, amplitude * (float) std::sin (phase));
        // The order matters: measure the block, publish the snapshot, move the clock on, and only
        // then let the strip tick, so that it reads this block's values at a new time.
        meters.process (block, 0, 960);
        meters.updateSnapshot();
        looksNowMs += 20;
        leadOne.tick();
    }
    ASSERT_NEAR (juce::jmax (leadOne.peakL, leadOne.peakR), -12.0f, 0.6f);

    const char* names[] { "phosphor", "solid", "blocks", "dots", "scan", "mono" };
    // The meter's area is relative to the strip; adding the strip's position makes it relative to
    // the window, as the captured picture is.
    const auto meter = leadOne.meterArea + leadOne.getPosition();
    std::vector<juce::Image> meterShots;
    for (int look = 0; look < 6; ++look)
    {
        // Set directly, so no file is written. Nothing repaints by itself on this change, hence
        // the repaint call.
        meterlook::current() = (meterlook::Style) look;
        window.repaint();
        ASSERT_TRUE (qtest::x11::waitUntilShown (window)) << names[look];
        const auto id = (unsigned long) (juce::pointer_sized_int) window.getWindowHandle();
        // The display shows the new look once its meter stands apart from every look before
        // (the window's sample points may all miss the meter, and the meter's own ticks change
        // a few of its pixels meanwhile): the screen is read until it does.
        juce::Image shot;
        const auto standsApart = [&]
        {
            shot = qtest::x11::captureWindow (id);
            // A failed or too small capture counts as not ready, and the screen is read again.
            if (! shot.isValid() || ! shot.getBounds().contains (meter))
                return false;
            for (const auto& before : meterShots)
            {
                int differing = 0;
                for (int py = 0; py < meter.getHeight(); ++py)
                    for (int px = 0; px < meter.getWidth(); ++px)
                        differing += shot.getPixelAt (meter.getX() + px, meter.getY() + py) != before.getPixelAt (px, py) ? 1 : 0;
                if (differing <= 50)
                    return false;
            }
            return true;
        };
        qtest::pumpUntil (standsApart, qtest::x11::kDisplayWaitMs);
        // The wait may also run out, and then the last capture is used. Whether it really differs
        // is decided by the comparison of all pairs at the end.
        ASSERT_TRUE (shot.isValid()) << names[look];
        const auto file = qtest::buildDir().getChildFile ("screenshots/mixer-strips-meters-" + juce::String (names[look]) + ".png");
        {
            // JUCE's file stream appends to an existing file, so an old picture has to go first.
            // The enclosing block closes the stream before the path is printed.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (shot, out)) << file.getFullPathName();
        }
        std::cout << "screenshot: " << file.getFullPathName() << std::endl;
        // A clipped image shares its pixels with the full capture; the copy stands alone. Its
        // coordinates start at 0, 0, so earlier shots are read without the meter's offset.
        meterShots.push_back (shot.getClippedImage (meter).createCopy());
    }

    // Each of the 15 pairs is compared once. The limit of 50 pixels is the one used while waiting,
    // so small movements of the meter do not pass for another look.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
        {
            int differing = 0;
            for (int py = 0; py < meter.getHeight(); ++py)
                for (int px = 0; px < meter.getWidth(); ++px)
                    differing += meterShots[(size_t) a].getPixelAt (px, py) != meterShots[(size_t) b].getPixelAt (px, py) ? 1 : 0;
            EXPECT_GT (differing, 50) << names[a] << " and " << names[b];
        }

    window.removeFromDesktop();
    // The clocks are shared by all strips and meters. Left in place, they would hand later tests a
    // time that no longer moves.
    ChannelStrip::setClock (nullptr);
    LiveMeters::setClock (nullptr);
}
