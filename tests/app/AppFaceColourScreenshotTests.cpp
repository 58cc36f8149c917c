// A picture of the colour faces as the program paints them, for a person to look at: the
// saturation dial (TUBE at 6 dB with a swinging input), the band saturation face (three bands
// of different characters over a live spectrum), the tilt face (+4 dB at 700 Hz over a
// spectrum) and the overdrive (CRUNCH with the filter on), each at 300 × 160 with a deck and
// at 1200 × 480 in hero form.
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/TiltGraph.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
    using namespace devicegraphs;

    class AppFaceColourScreenshot : public qtest::TempHomeTest {};

    // Paints its whole area in one flat colour. An opaque component has to cover every pixel
    // itself, and the flat ground means that a second colour inside a box's bounds must come from
    // the box.
    struct ColourShotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A device box in miniature: the face and the real knobs it seats on its slots. */
    struct ColourShotBox : juce::Component
    {
        // Both arguments refer to one object: the box owns it as a component and reaches its knob
        // slots through the second reference.
        ColourShotBox (std::unique_ptr<juce::Component> f, KnobFace& k) : face (std::move (f)), knobFace (k)
        {
            addAndMakeVisible (*face);
        }

        // The face is laid out first, because its slots are read from the result. Old knobs are
        // cleared, so that another resize replaces them instead of piling up more.
        void resized() override
        {
            face->setBounds (getLocalBounds());
            knobs.clear();

            for (const auto& slot : knobFace.faceSlots())
            {
                auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob->setRange (0.0, 1.0);
                // The new knob is already counted, so the first stands at 0.4, the second at 0.5
                // and the fifth at 0.8, all inside the 0 to 1 range.
                knob->setValue (0.3 + 0.1 * knobs.size());
                // Slot areas are in the face's coordinates while the knobs are children of the
                // box, hence the shift by the face's position.
                knob->setBounds (slot.knobArea + face->getPosition());
                addAndMakeVisible (knob);
            }
        }

        std::unique_ptr<juce::Component> face;
        KnobFace& knobFace;
        juce::OwnedArray<juce::Slider> knobs;
    };

    // Fixed texts for the deck's readouts. A key not listed, such as "tilt_db", gets an empty
    // text.
    juce::String colourShotValue (const juce::String& key)
    {
        if (key == "drive_db") return "6.0";
        if (key == "output_db") return "0.0";
        if (key == "mix") return "1.00";
        if (key == "tone") return "0.50";
        if (key == "freq_hz") return "1.2k";
        if (key == "q") return "1.40";
        return {};
    }

    std::unique_ptr<ColourShotBox> colourShotSat (bool hero)
    {
        auto face = std::make_unique<SatDialFaceGraph>();
        face->hero = hero;
        face->character = 2;
        face->drive = 6.0f;
        face->inputLevel = -7.5f;

        if (! hero)
            facekit::fillDeck (*face, { "drive_db", "output_db", "mix" }, { "DRIVE", "OUT", "MIX" }, colourShotValue);

        // Taken before the move, which leaves the local pointer empty. The object itself stays
        // where it is, so the reference holds for as long as the box owns the face.
        auto& k = static_cast<KnobFace&> (*face);
        return std::make_unique<ColourShotBox> (std::move (face), k);
    }

    std::unique_ptr<ColourShotBox> colourShotBandSat (bool hero)
    {
        auto face = std::make_unique<SatFaceGraph>();
        face->setHero (hero);
        face->bands[0] = { 9.0f, 1.0f, 0.0f, 2 };
        face->bands[1] = { 4.0f, 0.8f, -1.0f, 0 };
        face->bands[2] = { 14.0f, 1.0f, 0.0f, 3 };

        // A falling line with a ripple of 6 dB either way: it starts at -22 and its last point,
        // before the ripple, is about -55.
        for (int i = 0; i < 256; ++i)
            face->spectrum.add (-22.0f - 0.13f * (float) i + 6.0f * std::sin ((float) i * 0.19f));

        // The same levels are fed six times, like a short run of live updates, with one level for
        // each of the three bands.
        for (int tick = 0; tick < 6; ++tick)
        {
            const float levels[] = { -9.0f, -14.0f, -20.0f };
            face->setLive (levels, -6.0f, -5.0f);
        }

        // The band drives have keys that colourShotValue does not list and would show as empty, so
        // this deck brings its own texts.
        if (! hero)
            facekit::fillDeck (*face, { "low_drive_db", "mid_drive_db", "high_drive_db", "mix" }, { "LOW", "MID", "HIGH", "MIX" },
                               [] (const juce::String& key) { return juce::String (key == "mix" ? "1.00" : "6.0"); });

        auto& k = static_cast<KnobFace&> (*face);
        return std::make_unique<ColourShotBox> (std::move (face), k);
    }

    std::unique_ptr<ColourShotBox> colourShotTilt (bool hero)
    {
        auto face = std::make_unique<TiltGraph>();
        face->hero = hero;
        face->tiltDb = 4.0;
        face->pivotHz = 700.0;

        // The same kind of made-up spectrum with fewer points, falling from -30 to about -63
        // before the ripple.
        for (int i = 0; i < 96; ++i)
            face->spectrum.add (-30.0f - 0.35f * (float) i + 6.0f * std::sin ((float) i * 0.37f));

        if (! hero)
            facekit::fillDeck (*face, { "tilt_db", "pivot_hz", "output_db" }, { "TILT", "PIVOT", "OUT" }, colourShotValue);

        auto& k = static_cast<KnobFace&> (*face);
        return std::make_unique<ColourShotBox> (std::move (face), k);
    }

    std::unique_ptr<ColourShotBox> colourShotOd (bool hero)
    {
        auto face = std::make_unique<OdFaceGraph>();
        face->hero = hero;
        face->character = 2;
        face->filterOn = true;
        face->freq = 1200.0;
        face->q = 1.4;
        face->drive = 14.0;
        face->tone = 0.62;

        for (int i = 0; i < 8; ++i)
            face->addSample (-9.0f, -4.0f, -6.5f);

        if (! hero)
            facekit::fillDeck (*face, { "freq_hz", "q", "drive_db", "tone", "output_db" }, { "FREQ", "Q", "DRIVE", "TONE", "OUT" },
                               colourShotValue);

        auto& k = static_cast<KnobFace&> (*face);
        return std::make_unique<ColourShotBox> (std::move (face), k);
    }
}

TEST_F (AppFaceColourScreenshot, TheColourFacesAsPainted)
{
    // Declared before the window so that it is destroyed after it; the window and the boxes inside
    // it paint with this look.
    PelvaronLookAndFeel look;
    ColourShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    // Just holds both groups with a margin of 10: two hero faces across need 10 + 1200 + 10 + 1200
    // + 10 = 2430, and the lower row ends at 190 + 490 + 480 = 1160.
    window.setSize (2430, 1170);

    // The order matters to the loops below: places 0 to 3 are the small faces with a deck, and 4
    // to 7 the same faces in hero form.
    std::vector<std::unique_ptr<ColourShotBox>> boxes;
    boxes.push_back (colourShotSat (false));
    boxes.push_back (colourShotBandSat (false));
    boxes.push_back (colourShotTilt (false));
    boxes.push_back (colourShotOd (false));
    boxes.push_back (colourShotSat (true));
    boxes.push_back (colourShotBandSat (true));
    boxes.push_back (colourShotTilt (true));
    boxes.push_back (colourShotOd (true));

    for (size_t i = 0; i < 4; ++i)
        boxes[i]->setBounds (10 + 310 * (int) i, 10, 300, 160);

    // Two by two under the small row: the last one has i = 3, so it sits at x = 1220 and y = 680.
    for (size_t i = 0; i < 4; ++i)
        boxes[4 + i]->setBounds (10 + 1210 * (int) (i % 2), 190 + 490 * (int) (i / 2), 1200, 480);

    for (auto& box : boxes)
        window.addAndMakeVisible (*box);

    window.addToDesktop (0);
    window.setVisible (true);

    // Only the small faces are checked for knobs, since only they were given a deck.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_GE (boxes[i]->knobs.size(), 1) << i;

    // At scale 1 a picture pixel is a window pixel, so each box's bounds can be used on the
    // picture as they are.
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    for (auto& box : boxes)
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, box->getBounds()));

    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-174-colour.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-174-colour.png").existsAsFile());

    std::puts ("The program's own screenshot of the colour faces (faces-174-program.png) is skipped: the chain view's "
               "live feed of the faces and the session window's device dock have not landed yet.");

    // The look is detached while both it and the window still exist, because a component must not
    // keep a look that has been destroyed.
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
