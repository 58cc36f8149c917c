// A picture of the first faces as the program paints them, for a person to look at: the
// compressor face with a deck of seven knobs, the compressor face in hero form, both fed with a
// compressing drum loop, and the match EQ face with five bands.
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/MatchEqGraph.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace
{
    using namespace devicegraphs;

    class AppFaceScreenshot : public qtest::TempHomeTest {};

    /** The window behind the faces, in the session's background colour. */
    struct FaceScreenshotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A device box in miniature: the face and the real knobs it seats on its slots. */
    struct FaceScreenshotBox : juce::Component
    {
        explicit FaceScreenshotBox (std::unique_ptr<CompGraph> f) : face (std::move (f))
        {
            addAndMakeVisible (*face);
        }

        void resized() override
        {
            face->setBounds (getLocalBounds());
            knobs.clear();

            for (const auto& slot : face->faceSlots())
            {
                auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob->setRange (0.0, 1.0);
                knob->setValue (0.3 + 0.08 * knobs.size());
                knob->setBounds (slot.knobArea + face->getPosition());
                addAndMakeVisible (knob);
            }
        }

        std::unique_ptr<CompGraph> face;
        juce::OwnedArray<juce::Slider> knobs;
    };

    /** 220 samples of a drum loop through a compressor: kicks and snares hit at -6 dB and
        decay to -30 dB; the reduction follows the level from 0 to -9 dB. */
    void faceScreenshotFeed (CompGraph& face)
    {
        for (int i = 0; i < CompGraph::historyLength; ++i)
        {
            const auto beat = i % 15;
            const auto accent = (i / 15) % 2 == 0 ? 0.0f : 3.0f;
            const auto input = juce::jmax (-30.0f, -6.0f - accent - 2.4f * (float) beat);
            const auto reduction = -9.0f * (input + 30.0f) / 24.0f;
            face.addSample (input, reduction, 0.0f, -120.0f);
        }
    }

    std::unique_ptr<CompGraph> faceScreenshotComp (bool hero, bool deck)
    {
        auto face = std::make_unique<CompGraph>();
        face->hero = hero;
        face->threshold = -22.0;
        face->ratio = 4.0;
        face->makeup = 2.0;
        face->character = 3;

        if (deck)
        {
            const juce::StringArray keys { "threshold_db", "ratio", "attack_ms", "release_ms", "knee_db", "makeup_db", "mix" };
            const juce::StringArray captions { "THRESH", "RATIO", "ATTACK", "RELEASE", "KNEE", "MAKEUP", "MIX" };
            facekit::fillDeck (*face, keys, captions, [] (const juce::String& key)
            {
                static const std::map<juce::String, juce::String> values { { "threshold_db", "-22.0" }, { "ratio", "4.0" },
                                                                          { "attack_ms", "10.0" }, { "release_ms", "120" },
                                                                          { "knee_db", "6.0" }, { "makeup_db", "2.0" },
                                                                          { "mix", "1.0" } };
                const auto found = values.find (key);
                return found != values.end() ? found->second : juce::String();
            });
        }

        faceScreenshotFeed (*face);
        return face;
    }
}

TEST_F (AppFaceScreenshot, TheFirstFacesAsPainted)
{
    PelvaronLookAndFeel look;
    FaceScreenshotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    window.setSize (1230, 820);

    FaceScreenshotBox small (faceScreenshotComp (false, true));
    small.setBounds (10, 10, 300, 160);
    FaceScreenshotBox hero (faceScreenshotComp (true, false));
    hero.setBounds (10, 330, 1200, 480);

    MatchEqGraph match;
    match.setBounds (330, 10, 600, 300);
    juce::Array<MatchEqGraph::Band> bands { MatchEqGraph::Band { 80.0, 2.5, 0.9 }, MatchEqGraph::Band { 250.0, -3.0, 1.2 }, MatchEqGraph::Band { 1200.0, 1.5, 0.8 },
                                            MatchEqGraph::Band { 4500.0, -2.0, 1.5 }, MatchEqGraph::Band { 11000.0, 3.5, 0.7 } };
    match.setBands (bands, true);
    juce::Array<float> spectrum;

    for (int i = 0; i < 512; ++i)
        spectrum.add (-30.0f - 30.0f * (float) i / 512.0f + 6.0f * std::sin ((float) i * 0.09f));

    match.setBackdrop (spectrum);

    for (auto* c : std::initializer_list<juce::Component*> { &small, &hero, &match })
        window.addAndMakeVisible (c);

    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_EQ (small.knobs.size(), 7);

    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, small.getBounds()));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, hero.getBounds()));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, match.getBounds()));
    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-170-kit.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-170-kit.png").existsAsFile());

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);

    // The program's own picture of these faces (faces-170-program.png: the built program on its
    // own display with a compressor's device zoom open) needs the faces fed live inside the
    // program's device boxes and the device dock in the session window; neither is there yet.
    const char* const programShotSkipped = "the program does not show device faces yet: their live feed in the device "
                                           "boxes and the session window's device dock are not built";
    RecordProperty ("faces-170-program.png", std::string ("skipped: ") + programShotSkipped);
    std::printf ("faces-170-program.png skipped: %s\n", programShotSkipped);
}
