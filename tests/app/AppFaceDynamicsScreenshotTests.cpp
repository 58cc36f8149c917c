// A picture of the dynamics faces as the program paints them, for a person to look at: the
// limiter on a loud master with its target, a clipper shaving a drum loop, a gate opening on a
// snare, a de-esser cutting esses in VOCAL mode and a multiband compressor lifting the mids, each at 300 × 160 with a deck and at
// 1200 × 480 in hero form, fed with generated readings.
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/DeessGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
    using namespace devicegraphs;

    class AppFaceDynamicsScreenshot : public qtest::TempHomeTest {};

    struct DynShotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A device box in miniature: the face and the real knobs it seats on its slots. */
    struct DynShotBox : juce::Component
    {
        // The box owns the face, while the KnobFace reference points into that same object. Moving
        // the pointer in does not move the object, so a reference taken beforehand stays valid.
        DynShotBox (std::unique_ptr<juce::Component> f, KnobFace& k) : face (std::move (f)), knobFace (k)
        {
            addAndMakeVisible (*face);
        }

        void resized() override
        {
            face->setBounds (getLocalBounds());
            // Frees the knobs of the previous layout, so that a repeated resize replaces them
            // rather than adding more.
            knobs.clear();

            for (const auto& slot : knobFace.faceSlots())
            {
                auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                knob->setRange (0.0, 1.0);
                // The knob counts itself, so the values run 0.4, 0.5 and upwards. An eighth knob
                // would ask for 1.1, which the slider limits to the 1.0 at the top of its range.
                knob->setValue (0.3 + 0.1 * knobs.size());
                // A slot is given in the face's coordinates but the knob is a child of the box,
                // hence the shift. With the face at the box's origin it adds nothing.
                knob->setBounds (slot.knobArea + face->getPosition());
                addAndMakeVisible (knob);
            }
        }

        // Declared before the knobs, so it is destroyed after them.
        std::unique_ptr<juce::Component> face;
        KnobFace& knobFace;
        juce::OwnedArray<juce::Slider> knobs;
    };

    // The texts are looked up by key and the table is built once for all faces. A key that is not
    // in it gets an empty string, so a new deck key needs an entry here to show a value.
    void dynShotDeck (KnobFace& face, const juce::StringArray& keys, const juce::StringArray& captions)
    {
        facekit::fillDeck (face, keys, captions, [] (const juce::String& key)
        {
            static const std::map<juce::String, juce::String> values {
                { "gain_db", "+4.0" }, { "ceiling_dbtp", "-1.0" }, { "release_ms", "100" }, { "lookahead_ms", "1.0" },
                { "clip_pct", "71" }, { "softness", "0.35" }, { "mix", "1.00" }, { "threshold_db", "-30.0" },
                { "attack_ms", "0.5" }, { "low_threshold_db", "-30.0" }, { "low_ratio", "3.0:1" },
                { "mid_threshold_db", "-36.0" }, { "mid_ratio", "2.0:1" }, { "high_threshold_db", "-20.0" },
                { "high_ratio", "4.0:1" }, { "hold_ms", "20" }, { "range_db", "-40.0" }, { "freq_hz", "6.5k" } };
            const auto found = values.find (key);
            return found != values.end() ? found->second : juce::String();
        });
    }

    /** A drum loop at 30 samples a second: kicks and snares at -2 dB falling to -26 dB. */
    float dynShotLoop (int i)
    {
        // A beat lasts 15 samples, half a second at the stated rate.
        const auto beat = i % 15;
        // Every second beat starts 2 dB lower. For example i = 18 is sample 3 of the second beat:
        // -2 - 2 - 6.6 = -10.6 dB.
        const auto accent = (i / 15) % 2 == 0 ? 0.0f : 2.0f;
        return juce::jmax (-26.0f, -2.0f - accent - 2.2f * (float) beat);
    }

    // Like the builders after it, this gives a deck to the small form alone, so a hero box ends up
    // without knobs. All readings go in before the face is handed to its box.
    std::unique_ptr<DynShotBox> dynShotLimiter (bool hero)
    {
        auto face = std::make_unique<LimiterGraph>();
        auto& f = *face;
        f.hero = hero;
        f.heroState.showTarget = true;
        f.heroState.style = 2;

        if (! hero)
            dynShotDeck (f, { "gain_db", "ceiling_dbtp", "release_ms", "lookahead_ms" }, { "GAIN", "CEILING", "RELEASE", "LOOK" });

        for (int i = 0; i < LimiterGraph::historyLength; ++i)
        {
            const auto in = dynShotLoop (i) + 6.0f;
            // The reduction is what it takes to bring the input down to -1 dB, the ceiling shown
            // on the deck. A beat peaking at +4 gives -5, and the third reading is then -3; input
            // below -1 gives 0.
            const auto gr = juce::jmin (0.0f, -1.0f - in);
            f.addSample (in, gr, gr * 0.6f);
        }

        f.heroState.loudness = -9.2f;
        // The box receives the face as a plain component, which no longer shows its KnobFace side,
        // so that side is bound here while the concrete type is still known.
        auto& k = static_cast<KnobFace&> (f);
        return std::make_unique<DynShotBox> (std::move (face), k);
    }

    std::unique_ptr<DynShotBox> dynShotClip (bool hero)
    {
        auto face = std::make_unique<ClipFaceGraph>();
        auto& f = *face;
        f.hero = hero;
        // The clip level, softness and oversample value are repeated as literals in the call to
        // clipFaceLaw() below; change both places together or the readings will not fit the face's
        // settings. -3 dB is 0.708 of full scale, which agrees with the 71 shown for "clip_pct".
        f.clipDb = -3.0;
        f.softness = 0.35;
        f.oversample = 2;

        if (! hero)
            dynShotDeck (f, { "gain_db", "clip_pct", "softness", "mix" }, { "GAIN", "CLIP", "SOFT", "MIX" });

        for (int i = 0; i < 60; ++i)
        {
            const auto in = dynShotLoop (i) + 3.0f;
            // Takes the level to linear, passes it through the clip law, returns to dB and
            // subtracts the input, which leaves the gain change. The input peaks at +1 dB, or
            // 1.122 linear. The outer jmin() keeps a rounding error or a lift from showing as
            // positive gain.
            const auto gain = (float) juce::jmin (0.0, 20.0 * std::log10 (clipFaceLaw (std::pow (10.0, in / 20.0), -3.0, 0.35, 2)) - in);
            f.addSample (in, gain, in - 9.0f, in + gain - 7.0f);
        }

        auto& k = static_cast<KnobFace&> (f);
        return std::make_unique<DynShotBox> (std::move (face), k);
    }

    std::unique_ptr<DynShotBox> dynShotGate (bool hero)
    {
        auto face = std::make_unique<GateGraph>();
        auto& f = *face;
        f.hero = hero;
        f.thresholdDb = -30.0;
        f.hysteresisDb = 3.0;
        f.rangeDb = -40.0;
        f.character = 0;
        f.tempoBpm = 112.0;
        f.transportSeconds = 12.3;

        if (! hero)
            dynShotDeck (f, { "threshold_db", "attack_ms", "hold_ms", "release_ms", "range_db" }, { "THRESH", "ATTACK", "HOLD", "RELEASE", "RANGE" });

        bool wasOpen = false;

        for (int i = 0; i < GateGraph::historyLength; ++i)
        {
            const auto phase = i % 16;
            // Each 16-sample cycle starts at -6 and -9 dB, drops to -20 and then loses 4 dB a
            // sample until it rests at -60.
            const auto level = phase < 2 ? -6.0f - 3.0f * (float) phase : juce::jmax (-60.0f, -12.0f - 4.0f * (float) phase);
            // The open state is decided here and handed to the face. Phases 0 to 6 are open, since
            // phase 6 is at -36, and phase 7 at -40 is the first closed one.
            const bool isOpen = level > -37.0f;
            // While closed, the gain falls from -12 dB at phase 7 by 6 dB a sample and stops at
            // -40, the same figure as rangeDb. The last argument is true just on the sample where
            // the gate goes from closed to open, which is phase 0 of a cycle.
            f.addSample (level, isOpen ? 0.0f : -juce::jmin (40.0f, 6.0f * (float) (phase - 5)), isOpen, isOpen && ! wasOpen);
            wasOpen = isOpen;
        }

        auto& k = static_cast<KnobFace&> (f);
        return std::make_unique<DynShotBox> (std::move (face), k);
    }

    std::unique_ptr<DynShotBox> dynShotDeess (bool hero)
    {
        auto face = std::make_unique<DeessGraph>();
        auto& f = *face;
        f.hero = hero;
        f.mode = 1;
        f.thresholdDb = -26.0;
        f.rangeDb = -10.0;

        if (! hero)
            dynShotDeck (f, { "freq_hz", "threshold_db", "range_db" }, { "FREQ", "THRESH", "RANGE" });

        for (int i = 0; i < DeessGraph::historyLength; ++i)
        {
            // In a cycle of 40 samples, 12 to 19 are an ess and 28 to 30 a bright sound that is
            // not one. The rest hovers around -40 dB.
            const auto ess = (i % 40) >= 12 && (i % 40) < 20;
            const auto bright = (i % 40) >= 28 && (i % 40) < 31;
            const auto level = ess ? -14.0f - (float) (i % 3) : (bright ? -22.0f : -40.0f + 4.0f * std::sin ((float) i * 0.4f));
            // An ess at -14 is 12 dB over the threshold, and 12 * 0.9 = 10.8 is held to 10, the
            // size of rangeDb; one at -16 gives 9. The bright sound at -22 is also over the
            // threshold but gets no cut. The gain comes first here and the level second.
            f.setLive (ess ? -juce::jmin (10.0f, (level + 26.0f) * 0.9f) : 0.0f, level);
        }

        auto& k = static_cast<KnobFace&> (f);
        return std::make_unique<DynShotBox> (std::move (face), k);
    }

    std::unique_ptr<DynShotBox> dynShotMb (bool hero)
    {
        auto face = std::make_unique<MbFaceGraph>();
        auto& f = *face;
        f.setHero (hero);
        f.bands[0].thresholdDb = -30.0f;
        f.bands[1].thresholdDb = -36.0f;
        // Marks the middle band as the lifting one, in step with the positive change of 4.1 fed to
        // it below while its neighbours get negative ones.
        f.bands[1].up = true;
        f.bands[2].thresholdDb = -20.0f;
        f.loCrossoverHz = 180.0f;
        f.hiCrossoverHz = 2500.0f;

        if (! hero)
            dynShotDeck (f, { "low_threshold_db", "low_ratio", "mid_threshold_db", "mid_ratio", "high_threshold_db", "high_ratio",
                              "attack_ms", "release_ms" },
                         { "THRESHOLD", "RATIO", "THRESHOLD", "RATIO", "THRESHOLD", "RATIO", "ATTACK", "RELEASE" });

        // A mix with a full low end and soft mids: the mids come up by 4 dB, the lows and highs
        // are pulled a little.
        for (int i = 0; i < 256; ++i)
        {
            const auto t = (float) i / 255.0f;
            // The line falls from -14 to -48 over the width with a ripple of 4 either way, and the
            // stretch between 0.3 and 0.65 lies 8 dB lower. Near the middle that makes about -39
            // before the ripple.
            f.spectrum.add (-14.0f - 34.0f * t + 4.0f * std::sin (t * 31.0f) - (t > 0.3f && t < 0.65f ? 8.0f : 0.0f));
        }

        for (int i = 0; i < 30; ++i)
            f.addSample ({ -12.0f, -34.0f, -22.0f }, { -3.2f, 4.1f, -1.4f });

        auto& k = static_cast<KnobFace&> (f);
        return std::make_unique<DynShotBox> (std::move (face), k);
    }
}

TEST_F (AppFaceDynamicsScreenshot, TheDynamicsFacesAsPainted)
{
    PelvaronLookAndFeel look;
    DynShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    // The layout below ends at x = 2420 and y = 1650, so this size leaves a margin of 10 on the
    // far sides.
    window.setSize (2430, 1660);

    // The order matters: the five small boxes come first and the five heroes after them, and the
    // loops below address them as i and 5 + i.
    std::vector<std::unique_ptr<DynShotBox>> boxes;
    boxes.push_back (dynShotLimiter (false));
    boxes.push_back (dynShotClip (false));
    boxes.push_back (dynShotGate (false));
    boxes.push_back (dynShotDeess (false));
    boxes.push_back (dynShotMb (false));
    boxes.push_back (dynShotLimiter (true));
    boxes.push_back (dynShotClip (true));
    boxes.push_back (dynShotGate (true));
    boxes.push_back (dynShotDeess (true));
    boxes.push_back (dynShotMb (true));

    for (size_t i = 0; i < 5; ++i)
        boxes[i]->setBounds (10 + 310 * (int) i, 10, 300, 160);

    // The heroes fill two columns row by row under the small boxes. The fourth, i = 3, lands at x
    // = 1220 and y = 680; the fifth stands alone in the third row.
    for (size_t i = 0; i < 5; ++i)
        boxes[5 + i]->setBounds (10 + 1210 * (int) (i % 2), 190 + 490 * (int) (i / 2), 1200, 480);

    for (auto& box : boxes)
        window.addAndMakeVisible (*box);

    window.addToDesktop (0);
    window.setVisible (true);

    // Just the small boxes are checked, as the heroes have no deck. The shortest deck, the
    // de-esser's, has three keys, hence more than two.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_GT (boxes[i]->knobs.size(), 2) << i;

    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    for (auto& box : boxes)
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, box->getBounds()));

    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-173-dynamics.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-173-dynamics.png").existsAsFile());

    std::puts ("The program's own screenshot of the dynamics faces (faces-173-program.png) is skipped: the chain "
               "view's live feed of the faces and the session window's device dock have not landed yet.");

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
