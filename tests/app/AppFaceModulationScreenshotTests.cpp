// A picture of the duck, chorus, flanger and auto-filter faces as the program paints them, for a
// person to look at: the duck in TRACK with Sub 2 and a live position, the chorus with both
// lines and generated levels, the flanger with feedback 0.6 and a moving phase, and a band-pass
// auto filter with its LFO, envelope and a moving trigger; each at 300 × 160 with a deck and at
// 1200 × 480 in hero form.
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/devices/faces/ChorusFaceGraph.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/devices/faces/FlangerFaceGraph.h"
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

    // Paints four faces twice, small with a deck of knobs and large in hero form without one, then
    // checks and saves one snapshot of them all. Each builder function sets the form, fills the
    // deck when there is one, pushes parameters and live values into the face and hands it to a
    // box that owns it. Giving a box its bounds lays out the face and creates its sliders, so that
    // comes before the knob count and the snapshot. The live values are constants or follow from a
    // loop index, so each run feeds the same input.
    class AppFaceModulationScreenshot : public qtest::TempHomeTest {};

    struct ModShotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A device box in miniature: the face and the real knobs it seats on its slots. */
    struct ModShotBox : juce::Component
    {
        // Both arguments must refer to the same object: the first carries ownership, the second is
        // the view of it that lists the knob slots.
        ModShotBox (std::unique_ptr<juce::Component> f, KnobFace& k) : face (std::move (f)), knobFace (k)
        {
            addAndMakeVisible (*face);
        }

        void resized() override
        {
            face->setBounds (getLocalBounds());
            // Deletes the sliders of the previous layout, which also takes them out of this
            // component, so a second resize does not stack duplicates.
            knobs.clear();

            // The slots are read after the face has its new bounds, so they can follow its size.
            for (const auto& slot : knobFace.faceSlots())
            {
                auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob->setRange (0.0, 1.0);
                // The new slider is already counted here, so the first shows 0.4, the second 0.5
                // and a fifth 0.8.
                knob->setValue (0.3 + 0.1 * knobs.size());
                knob->setBounds (slot.knobArea + face->getPosition());
                addAndMakeVisible (knob);
            }
        }

        std::unique_ptr<juce::Component> face;
        KnobFace& knobFace;
        juce::OwnedArray<juce::Slider> knobs;
    };

    template <typename Face>
    std::unique_ptr<ModShotBox> modShotBox (std::unique_ptr<Face> face)
    {
        // The reference is taken before the move empties the pointer; it stays valid because only
        // ownership moves, not the face itself.
        auto& k = static_cast<KnobFace&> (*face);
        return std::make_unique<ModShotBox> (std::move (face), k);
    }

    void modShotDeck (KnobFace& face, const juce::StringArray& keys, const juce::StringArray& captions)
    {
        facekit::fillDeck (face, keys, captions, [] (const juce::String& key) { return key == "band" ? juce::String ("1") : juce::String ("0.5"); });
    }

    std::unique_ptr<ModShotBox> modShotDuck (bool hero)
    {
        auto f = std::make_unique<DuckFaceGraph>();
        f->hero = hero;

        if (! hero)
            modShotDeck (*f, { "mix", "length", "band" }, { "MIX", "LENGTH", "BAND" });

        f->setParams (10, 1, 0.8, 1, true);
        f->setLive (9.5, 0.31, 124.0);
        return modShotBox (std::move (f));
    }

    std::unique_ptr<ModShotBox> modShotChorus (bool hero)
    {
        auto f = std::make_unique<ChorusFaceGraph>();
        f->hero = hero;

        if (! hero)
            modShotDeck (*f, { "mix", "stereo", "output_db" }, { "MIX", "STEREO", "OUT" });

        f->setParams (2, 1.0, true);

        // Pushes one value per history slot. The input restarts every 15 steps and falls 0.4 a
        // step on top of a slow sine: -18 at step 0, about -22.4 at step 14, about -18 again at
        // step 15. The output stays 1.6 above it.
        for (int i = 0; i < ChorusFaceGraph::historyLength; ++i)
        {
            const auto in = -18.0 + 6.0 * std::sin (i * 0.21) - (i % 15 == 0 ? 0.0 : 0.4 * (i % 15));
            f->setLive (10.0 + i / 30.0, -14.0, in, in + 1.6, 0.42);
        }

        return modShotBox (std::move (f));
    }

    std::unique_ptr<ModShotBox> modShotFlanger (bool hero)
    {
        auto f = std::make_unique<FlangerFaceGraph>();
        f->setHero (hero);

        if (! hero)
            modShotDeck (*f, { "rate_hz", "depth", "feedback", "delay_ms", "mix" }, { "RATE", "DEPTH", "FEEDBACK", "DELAY", "MIX" });

        f->setParams (0.35, 0.55, 2.4, 0.6, 0.5, 90.0, true);
        f->tempoBpm = 120.0;

        // The phase runs from 0 to 0.247 and the level from -9 to -12.8, so the phase never has to
        // wrap.
        for (int i = 0; i < 20; ++i)
            f->setLive ((float) (0.013 * i), -9.0f - 0.2f * (float) i);

        return modShotBox (std::move (f));
    }

    std::unique_ptr<ModShotBox> modShotAutoFilter (bool hero)
    {
        auto f = std::make_unique<AutoFilterFaceGraph>();
        f->hero = hero;

        if (! hero)
            modShotDeck (*f, { "cutoff_hz", "resonance", "lfo_amount_oct", "lfo_rate_hz", "env_amount_oct" }, {});

        f->setParams (2, 24, 1200.0, 0.55, 1.0, 1, false, 0.5, 8, 0.0, 60.0, 1.5, 1.0, false, true);

        // A hit every 20 steps drives level and follower together. The level falls 3.5 a step from
        // -4 and reaches the -60 floor at step 16; the follower decays from 0.85. The cutoff is
        // 1200 shifted in octaves by the phase's sine plus 1.5 times the follower: at step 0 that
        // is 1200 × 2^1.275, about 2904.
        for (int i = 0; i < AutoFilterFaceGraph::ringSize; ++i)
        {
            const auto hit = i % 20;
            const auto level = juce::jmax (-60.0f, -4.0f - 3.5f * (float) hit);
            const auto follower = std::exp (-0.18f * (float) hit) * 0.85f;
            const auto phase = (float) std::fmod (i * 0.013, 1.0);
            const auto cutoff = (float) (1200.0 * std::pow (2.0, std::sin (phase * 2.0 * juce::MathConstants<double>::pi) + 1.5 * follower));
            f->setLive (cutoff, cutoff * 0.8f, phase, follower, level);
        }

        return modShotBox (std::move (f));
    }
}

TEST_F (AppFaceModulationScreenshot, TheModulationFacesAsPainted)
{
    // Declared before the window so that it is destroyed after it; the window only points to it.
    PelvaronLookAndFeel look;
    ModShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    window.setSize (2430, 1170);

    // The order matters: indices 0 to 3 are the small boxes and 4 to 7 the hero ones, and the
    // loops below rely on it.
    std::vector<std::unique_ptr<ModShotBox>> boxes;
    boxes.push_back (modShotDuck (false));
    boxes.push_back (modShotChorus (false));
    boxes.push_back (modShotFlanger (false));
    boxes.push_back (modShotAutoFilter (false));
    boxes.push_back (modShotDuck (true));
    boxes.push_back (modShotChorus (true));
    boxes.push_back (modShotFlanger (true));
    boxes.push_back (modShotAutoFilter (true));

    for (size_t i = 0; i < 4; ++i)
        boxes[i]->setBounds (10 + 310 * (int) i, 10, 300, 160);

    // Two columns and two rows: the last box starts at 1220, 680 and ends at 2420, 1160, which
    // leaves a margin of 10 in the window.
    for (size_t i = 0; i < 4; ++i)
        boxes[4 + i]->setBounds (10 + 1210 * (int) (i % 2), 190 + 490 * (int) (i / 2), 1200, 480);

    for (auto& box : boxes)
        window.addAndMakeVisible (*box);

    window.addToDesktop (0);
    window.setVisible (true);

    // Only the small boxes have decks. The shortest have three keys, the longest five, hence a
    // lower bound and not an exact count.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_GE (boxes[i]->knobs.size(), 3) << i;

    // At scale 1 the image shares the window's coordinates, so the bounds of each box can be used
    // on it directly.
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    for (auto& box : boxes)
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, box->getBounds()));

    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-175-modulation.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-175-modulation.png").existsAsFile());

    std::puts ("The program's own screenshot of the modulation faces (faces-175-program.png) is skipped: the chain "
               "view's live feed of the faces and the session window's device dock have not landed yet.");

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
