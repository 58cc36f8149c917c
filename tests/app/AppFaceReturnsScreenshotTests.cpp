// A picture of the return devices' faces as the program paints them, for a person to look at:
// the delay (ping-pong, 1/8D at 120 BPM, a fresh onset), the reverb (decay 2.4 s, tone 0.65
// over a live spectrum) and the convolution in FIELD and in PRINT (hall, 2 s); each at 300 × 160
// with a deck and at 1200 × 480 in hero form.
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // Paints the delay, the reverb and both views of the convolution, each small with a four-knob
    // deck and large in hero form without one, into one window whose snapshot is checked and
    // saved. The builder functions set the form and parameters, feed the face live levels and pass
    // it to a box that becomes its owner. The box creates its sliders when it gets its bounds, so
    // the layout loops must run before the knobs are counted. The window does not own the boxes;
    // the test's vector does.
    class AppFaceReturnsScreenshot : public qtest::TempHomeTest {};

    struct RetShotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A device box in miniature: the face and the real knobs it seats on its slots. */
    struct RetShotBox : juce::Component
    {
        RetShotBox (std::unique_ptr<juce::Component> f, KnobFace& k) : face (std::move (f)), knobFace (k)
        {
            addAndMakeVisible (*face);
        }

        // Runs on each change of size and rebuilds the sliders from scratch. The face is placed
        // first, then its slots are read, and each slot is moved from the face's coordinates into
        // the box's.
        void resized() override
        {
            face->setBounds (getLocalBounds());
            knobs.clear();

            for (const auto& slot : knobFace.faceSlots())
            {
                auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob->setRange (0.0, 1.0);
                knob->setValue (0.3 + 0.1 * knobs.size());
                knob->setBounds (slot.knobArea + face->getPosition());
                addAndMakeVisible (knob);
            }
        }

        std::unique_ptr<juce::Component> face;
        KnobFace& knobFace;
        // Declared after the face, so the sliders are destroyed before it.
        juce::OwnedArray<juce::Slider> knobs;
    };

    template <typename Face>
    std::unique_ptr<RetShotBox> retShotBox (std::unique_ptr<Face> face)
    {
        // Must come before the move below, after which the pointer is empty; the face itself stays
        // where it is in memory.
        auto& k = static_cast<KnobFace&> (*face);
        return std::make_unique<RetShotBox> (std::move (face), k);
    }

    void retShotDeck (KnobFace& face, const juce::StringArray& keys, const juce::StringArray& captions)
    {
        facekit::fillDeck (face, keys, captions, [] (const juce::String&) { return juce::String ("0.5"); });
    }

    std::unique_ptr<RetShotBox> retShotDelay (bool hero)
    {
        auto f = std::make_unique<DelayFaceGraph>();
        f->hero = hero;

        if (! hero)
            retShotDeck (*f, { "delay_ms", "feedback", "tone", "mix" }, { "TIME", "FEEDBACK", "TONE", "MIX" });

        f->tempoBpm = 120.0;
        // At 120 BPM a beat lasts 500 ms and an eighth 250 ms, so a dotted eighth is 375 ms.
        f->setParams (375.0, 0.45, 0.6, 0.35, true, true);

        // The six quiet updates give the jump to -8 something to rise from; the twelve after it
        // fall from -30 to -41, so the onset lies a little in the past when the face is painted.
        for (int i = 0; i < 6; ++i)
            f->setLive (-70.0f, -70.0f);

        f->setLive (-8.0f, -20.0f);

        for (int i = 0; i < 12; ++i)
            f->setLive (-30.0f - (float) i, -18.0f);

        return retShotBox (std::move (f));
    }

    std::unique_ptr<RetShotBox> retShotReverb (bool hero)
    {
        auto f = std::make_unique<RevFaceGraph>();
        f->hero = hero;

        if (! hero)
            retShotDeck (*f, { "decay_s", "pre_delay_ms", "tone", "mix" }, { "DECAY", "PRE", "TONE", "MIX" });

        f->setParams (2.4, 20.0, 0.65, 0.3, true);
        juce::Array<float> spectrum;

        // A falling slope with a ripple: from -24 at the first point to about -54.6 at the last,
        // give or take 6.
        for (int i = 0; i < 256; ++i)
            spectrum.add ((float) (-24.0 - 0.12 * i + 6.0 * std::sin (i * 0.19)));

        f->setBackdrop (spectrum);

        // Every fifth update peaks at -12 and the rest sit at -30, which makes 18 peaks in 90
        // updates.
        for (int i = 0; i < 90; ++i)
            f->setLive (-18.0f, i % 5 == 0 ? -12.0f : -30.0f);

        return retShotBox (std::move (f));
    }

    std::unique_ptr<RetShotBox> retShotIr (bool hero, bool print)
    {
        auto f = std::make_unique<IrFaceGraph>();
        f->hero = hero;
        f->printView = print;

        if (! hero)
            retShotDeck (*f, { "decay_s", "pre_delay_ms", "tone", "mix" }, { "DECAY", "PRE", "TONE", "MIX" });

        f->setMode ("hall");
        // Written after the mode is set, so the 2 seconds stand whatever decay the mode may bring.
        f->decayS = 2.0;
        f->setLive (-14.0f, -16.0f);
        return retShotBox (std::move (f));
    }
}

TEST_F (AppFaceReturnsScreenshot, TheReturnFacesAsPainted)
{
    PelvaronLookAndFeel look;
    RetShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    window.setSize (2430, 1170);

    // Small boxes first, then the hero ones in the same order; within each group the third is the
    // field view and the fourth the print view.
    std::vector<std::unique_ptr<RetShotBox>> boxes;
    boxes.push_back (retShotDelay (false));
    boxes.push_back (retShotReverb (false));
    boxes.push_back (retShotIr (false, false));
    boxes.push_back (retShotIr (false, true));
    boxes.push_back (retShotDelay (true));
    boxes.push_back (retShotReverb (true));
    boxes.push_back (retShotIr (true, false));
    boxes.push_back (retShotIr (true, true));

    for (size_t i = 0; i < 4; ++i)
        boxes[i]->setBounds (10 + 310 * (int) i, 10, 300, 160);

    for (size_t i = 0; i < 4; ++i)
        boxes[4 + i]->setBounds (10 + 1210 * (int) (i % 2), 190 + 490 * (int) (i / 2), 1200, 480);

    for (auto& box : boxes)
        window.addAndMakeVisible (*box);

    window.addToDesktop (0);
    window.setVisible (true);

    // Each of the decks has four keys, so the count is exact; the index names the box that fails.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (boxes[i]->knobs.size(), 4) << i;

    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    // A box whose area holds a single flat colour fails here, as it would if nothing had been
    // painted over the background.
    for (auto& box : boxes)
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, box->getBounds()));

    // Stops the test if saving fails, since looking for the file would then tell nothing new.
    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-178-returns.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-178-returns.png").existsAsFile());

    // This only prints a note; the test is not marked as skipped and its result stands.
    std::puts ("The program's own screenshot of the return faces (faces-178-program.png) is skipped: the chain "
               "view's live feed of the faces and the session window's device dock have not landed yet.");

    // The window leaves the desktop and lets go of the look while both still exist.
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
