// A picture of the EQ face as the program paints it, for a person to look at: the hero form
// with eight bands over a pink-noise-like spectrum, band 3 selected, the key strip and the
// reference match shown, and the strip form below it.
#include "tests/support/FaceEqFixture.h"

#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
    using namespace faceeqtest;

    class AppFaceEqScreenshot : public EqFaceTest {};

    struct EqScreenshotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    juce::Array<EqGraph::Band> eqScreenshotBands()
    {
        return { band (0, "hpf", 35, 0, 0.9, 24), band (1, "low_shelf", 110, 3.0, 0.8), band (2, "peak", 320, -4.5, 1.6),
                 band (3, "notch", 900, 0, 6.0), band (4, "peak", 2500, 3.5, 1.1), band (5, "peak", 5200, 2.0, 2.0, 6, "side"),
                 band (6, "high_shelf", 9000, 4.0, 0.7), band (7, "lpf", 18000, 0, 0.7, 12) };
    }

    /** Pink-noise-like: falling 3 dB an octave with a ripple, in 480 bins. */
    juce::Array<float> eqScreenshotSpectrum (float offset)
    {
        juce::Array<float> s;
        juce::Random random (7);

        for (int i = 0; i < 480; ++i)
        {
            const auto octaves = 9.9658f * (float) i / 480.0f;
            s.add (offset - 20.0f - 3.0f * octaves + 4.0f * std::sin ((float) i * 0.21f) + 3.0f * random.nextFloat());
        }

        return s;
    }
}

TEST_F (AppFaceEqScreenshot, TheEqFaceAsPainted)
{
    PelvaronLookAndFeel look;
    EqScreenshotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    window.setSize (1220, 740);

    makeFace (1200, 480);
    face->setTopLeftPosition (10, 10);
    face->setBands (eqScreenshotBands());
    face->setBackdrop (eqScreenshotSpectrum (0.0f), eqScreenshotSpectrum (-12.0f));
    face->setReferenceBands (refs ({ { 60, 150, 3.5, "low" }, { 150, 400, -1.0, "low mid" }, { 400, 1200, 0.5, "mid" },
                               { 1200, 4000, -3.0, "high mid" }, { 4000, 12000, 2.0, "high" } }));
    face->selected = 2;   // band 3
    face->showPiano = true;
    face->showRef = face->showMatch = true;
    face->outputDb = -1.5;

    EqGraph strip;
    strip.onAdd = [] (double, double) {};
    strip.onZoom = [] {};
    strip.setBounds (10, 505, 600, 220);
    strip.setBands (eqScreenshotBands());
    strip.setBackdrop (eqScreenshotSpectrum (0.0f), {});
    strip.selected = 4;

    window.addAndMakeVisible (*face);
    window.addAndMakeVisible (strip);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, face->getBounds()));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, strip.getBounds()));
    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-171-eq.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-171-eq.png").existsAsFile());

    window.removeChildComponent (face.get());
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);

    // The program's own picture of the EQ face (faces-171-program.png: the built program on its
    // own display with a track's EQ bands open in the device zoom) needs the faces fed live
    // inside the program's device boxes and the device dock in the session window; neither is
    // there yet.
    const char* const programShotSkipped = "the program does not show device faces yet: their live feed in the device "
                                           "boxes and the session window's device dock are not built";
    RecordProperty ("faces-171-program.png", std::string ("skipped: ") + programShotSkipped);
    std::printf ("faces-171-program.png skipped: %s\n", programShotSkipped);
}
