// A picture of the dynamics faces as the program paints them, for a person to look at: the
// dynamic EQ in hero form with four bands (two cutting, one lifting, one bypassed) and moving
// live gains, the three-band compressor with a deck and live band readings, and the transient
// face with a deck and a fresh hit.
#include "daw/devices/faces/DynEqGraph.h"
#include "daw/devices/faces/OttFaceGraph.h"
#include "daw/devices/faces/TransientGraph.h"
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

    class AppFaceDynScreenshot : public qtest::TempHomeTest {};

    struct DynShotWindow : juce::Component
    {
        // The window is set opaque below, which promises JUCE that paint() covers the whole area,
        // so the fill must stay. As one flat colour it also lets the colour checks at the end tell
        // a painted face from a blank spot.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A box in miniature: the face and real knobs on its slots. */
    struct DynShotBox : juce::Component
    {
        // Both arguments name the same object, once as a component and once as a KnobFace. The box
        // keeps references, so the face must outlive it; the test declares each face before its
        // box.
        DynShotBox (juce::Component& f, KnobFace& k) : face (f), knobFace (k) { addAndMakeVisible (face); }

        void resized() override
        {
            face.setBounds (getLocalBounds());
            // Deletes the knobs of an earlier pass. Without this a second resize would stack a new
            // set on the old one, and the knob counts the test checks would be wrong.
            knobs.clear();

            for (const auto& slot : knobFace.faceSlots())
            {
                auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob->setRange (0.0, 1.0);
                // The new knob is already in the array, so size() counts it: the first stands at
                // 0.42 and the sixth at 0.77.
                knob->setValue (0.35 + 0.07 * knobs.size());
                // The face fills the box from its top left corner, so a slot's area holds in the
                // box's coordinates without a shift.
                knob->setBounds (slot.knobArea);
                addAndMakeVisible (knob);
            }
        }

        juce::Component& face;
        KnobFace& knobFace;
        juce::OwnedArray<juce::Slider> knobs;
    };

    // Whole keys are tested before suffixes; otherwise "attack_db" would match "_db" and read 0.0
    // instead of +4.5. A key that meets no rule, such as "mix", reads 1.0.
    juce::String dynShotValue (const juce::String& key)
    {
        if (key == "attack_db") return "+4.5";
        if (key == "sustain_db") return "-3.0";
        if (key == "depth") return "0.8";
        if (key == "time") return "1.0";
        if (key.endsWith ("_pct")) return "100";
        if (key.endsWith ("_db")) return "0.0";
        return "1.0";
    }
}

TEST_F (AppFaceDynScreenshot, TheDynamicsFacesAsPainted)
{
    PelvaronLookAndFeel look;
    DynShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    window.setSize (1220, 820);

    DynEqGraph dyn;
    dyn.onSolo = [] (int, double, double, bool) {};
    dyn.onAdd = [] (double) {};
    dyn.setBounds (10, 10, 1200, 480);
    juce::Array<DynEqGraph::Band> bands;
    const struct { double freq, q, gain, threshold; bool enabled; float live, level; } rows[] = {
        { 90.0, 1.2, -8.0, -30.0, true, -5.2f, -18.0f },     // cutting, working
        { 420.0, 2.0, -6.0, -28.0, true, -2.4f, -24.0f },    // cutting, working
        { 3200.0, 1.5, 7.0, -36.0, true, 4.1f, -22.0f },     // lifting
        { 9000.0, 0.9, -4.0, -20.0, false, 0.0f, -40.0f },   // bypassed
    };
    // The bound is a literal, so a row added to the table is ignored until this count is raised.
    for (int i = 0; i < 4; ++i)
    {
        DynEqGraph::Band b;
        b.index = i;
        b.freq = rows[i].freq;
        b.q = rows[i].q;
        b.gain = rows[i].gain;
        b.threshold = rows[i].threshold;
        b.enabled = rows[i].enabled;
        b.liveGain = rows[i].live;
        b.liveLevel = rows[i].level;
        bands.add (b);
    }
    dyn.setBands (bands, 0);
    // The 400 values sink from -36 towards -66 with a ripple of 7 either way. At i = 200 the slope
    // stands at -51 and the ripple lifts it to about -44.
    for (int i = 0; i < 400; ++i)
        dyn.backdrop.add (-36.0f - 30.0f * (float) i / 400.0f + 7.0f * std::sin ((float) i * 0.07f));

    OttFaceGraph ott;
    // The deck is filled before the box gets its bounds, because resized() seats one knob for each
    // slot it finds at that moment. Six keys here give the six knobs expected below.
    facekit::fillDeck (ott, { "depth", "time", "in_gain_db", "out_gain_db", "upward_pct", "downward_pct" },
                       { "DEPTH", "TIME", "IN", "OUT", "UPWARD", "DOWNWARD" }, dynShotValue);
    OttFaceGraph::Band ottBands[3];
    ottBands[0] = { 0.9, 1.0, 120.0, 1.5 };
    ottBands[2] = { 1.0, 0.6, 80.0, -2.0 };
    ott.setParams (ottBands, 0.8, 1.0, 100.0, 100.0, 0.0f, 0.0f);
    const float levels[3] = { -14.0f, -22.0f, -31.0f }, changes[3] = { -4.5f, 3.2f, 6.0f };
    ott.setLive (levels, changes);
    DynShotBox ottBox (ott, ott);
    ottBox.setBounds (10, 510, 600, 300);

    TransientGraph trans;
    trans.attack = 4.5;
    trans.sustain = -3.0;
    facekit::fillDeck (trans, { "attack_db", "sustain_db", "output_db", "mix" }, { "ATTACK", "SUSTAIN", "OUTPUT", "MIX" },
                       dynShotValue);
    // Hits fall at i = 0, 13, 26 and 39. One quiet sample then separates the last of them from the
    // stronger hit that is added last and so is the newest.
    for (int i = 0; i < 40; ++i)
        trans.addSample (-20.0f, 0.0f, i % 13 == 0 ? 0.9f : 0.1f);
    trans.addSample (-20.0f, 0.0f, 0.1f);
    trans.addSample (-6.0f, 3.0f, 0.95f);
    DynShotBox transBox (trans, trans);
    transBox.setBounds (630, 510, 300, 160);

    for (auto* c : std::initializer_list<juce::Component*> { &dyn, &ottBox, &transBox })
        window.addAndMakeVisible (c);

    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_EQ (ottBox.knobs.size(), 6);
    EXPECT_EQ (transBox.knobs.size(), 4);

    // At scale 1.0 a pixel of the image is a point of the window, so the children's bounds can be
    // used directly as areas of the picture.
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, dyn.getBounds()));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, ottBox.getBounds()));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, transBox.getBounds()));
    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-172-dynamics.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-172-dynamics.png").existsAsFile());

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
