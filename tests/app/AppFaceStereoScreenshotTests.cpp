// A picture of the stereo faces as the program paints them, for a person to look at: the
// band width face compact, wide and in hero form, and the width face at 440 x 220 and in hero
// form in each of its three scope views, and the imager small and medium, fed with a generated wide pad whose upper band runs
// in anti-phase, so that the lamps of the anti-phase band show PHASE.
#include "daw/devices/faces/BandWidthGraph.h"
#include "daw/devices/faces/ImagerGraph.h"
#include "daw/devices/faces/WidthGraph.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using namespace devicegraphs;

    class AppFaceStereoScreenshot : public qtest::TempHomeTest {};

    struct StereoShotWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** A wide pad: a mono low note, a decorrelated middle and a loud upper band in anti-phase
        (`antiPhase` false keeps a quieter upper band in phase). */
    void stereoShotPad (std::vector<float>& left, std::vector<float>& right, int count, bool antiPhase, int seed)
    {
        left.resize ((size_t) count);
        right.resize ((size_t) count);
        juce::Random random (seed);

        for (int i = 0; i < count; ++i)
        {
            const double t = i / 48000.0;
            const float low = 0.35f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t);
            const float midL = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t + 0.3 * std::sin (7.0 * t));
            const float midR = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 443.0 * t);
            const float high = (antiPhase ? 0.6f : 0.25f) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t) + 0.04f * (random.nextFloat() - 0.5f);
            left[(size_t) i] = low + midL + high;
            right[(size_t) i] = low + midR + (antiPhase ? -high : high);
        }
    }

    float stereoShotCorrelation (const std::vector<float>& l, const std::vector<float>& r)
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;

        for (size_t i = 0; i < l.size(); ++i)
        {
            lr += l[i] * r[i];
            ll += l[i] * l[i];
            rr += r[i] * r[i];
        }

        return (float) (lr / std::sqrt (juce::jmax (ll * rr, 1e-12)));
    }

    std::unique_ptr<BandWidthGraph> stereoShotBandWidth (bool hero, bool antiPhase)
    {
        auto face = std::make_unique<BandWidthGraph>();
        face->hero = hero;
        face->width = antiPhase ? 1.8 : 0.6;
        face->band = antiPhase ? "presence" : "bass";
        face->loHz = antiPhase ? 2000.0 : 60.0;
        face->hiHz = antiPhase ? 4000.0 : 150.0;
        juce::Array<float> spectrum;

        for (int i = 0; i < 512; ++i)
        {
            const double frac = i / 511.0;
            spectrum.add ((float) (-18.0 - 42.0 * frac + 9.0 * std::sin (frac * 23.0) - 6.0 * std::cos (frac * 61.0)));
        }

        face->setBackdrop (spectrum);
        std::vector<float> l, r;

        for (int tick = 0; tick < 3; ++tick)
        {
            // The band alone: the 3.1 kHz part in anti-phase, or the low note in phase.
            l.assign (256, 0.0f);
            r.assign (256, 0.0f);
            juce::Random random (tick + 5);

            for (int i = 0; i < 256; ++i)
            {
                const float s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (antiPhase ? 3100.0 : 110.0) * (i + 256 * tick) / 48000.0);
                const float n = 0.15f * (random.nextFloat() - 0.5f);
                l[(size_t) i] = 0.4f * s + n;
                r[(size_t) i] = antiPhase ? -0.3f * s + n : 0.38f * s - n;
            }

            face->setGonio (l.data(), r.data(), 256, stereoShotCorrelation (l, r));
        }

        return face;
    }

    /** An imager on the pad: a wide middle, a high band pushed into anti-phase. */
    std::unique_ptr<ImagerGraph> stereoShotImager (bool hero)
    {
        auto face = std::make_unique<ImagerGraph>();
        face->setHero (hero);
        face->setParams (0.3, 1.4, 1.9, true);
        face->setCrossovers (180.0, 2500.0);
        juce::Array<float> spectrum;

        for (int i = 0; i < 256; ++i)
        {
            const double frac = i / 255.0;
            spectrum.add ((float) (-14.0 - 40.0 * frac + 8.0 * std::sin (frac * 19.0)));
        }

        face->setBackdrop (spectrum);

        for (int tick = 0; tick < 200; ++tick)
        {
            const float c[] = { 0.95f, 0.35f + 0.2f * (float) std::sin (tick * 0.1), tick > 150 ? -0.3f : 0.15f };
            face->setCorr (c);
        }

        return face;
    }

    std::unique_ptr<WidthGraph> stereoShotWidth (bool hero, int mode, bool antiPhase)
    {
        auto face = std::make_unique<WidthGraph>();
        face->hero = hero;
        face->scopeMode = mode;
        face->width = 1.35;
        face->stereoize = true;
        face->stereoizeMs = 8.5;
        std::vector<float> inL, inR, outL, outR;
        stereoShotPad (inL, inR, 2048, false, 3);
        stereoShotPad (outL, outR, 2048, antiPhase, 4);

        for (size_t i = 0; i < outL.size(); ++i)
        {
            const float mid = (outL[i] + outR[i]) / 2.0f, side = (outL[i] - outR[i]) / 2.0f * 1.35f;
            outL[i] = mid + side;
            outR[i] = mid - side;
        }

        // The owner's tick: the correlation and lamp, then the samples.
        face->corr = stereoShotCorrelation (outL, outR);
        phaseLampStep (face->corr, face->phaseLit, face->phaseHold);
        face->setGonio (outL.data() + 1024, outR.data() + 1024, 256);
        face->setInput (inL.data(), inR.data(), 2048, 48000.0);
        return face;
    }
}

TEST_F (AppFaceStereoScreenshot, TheStereoFacesAsPainted)
{
    PelvaronLookAndFeel look;
    StereoShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    window.setSize (1860, 1180);

    std::vector<std::unique_ptr<juce::Component>> faces;
    faces.push_back (stereoShotBandWidth (false, true));
    faces.back()->setBounds (10, 10, 300, 160);
    faces.push_back (stereoShotBandWidth (false, false));
    faces.back()->setBounds (320, 10, 700, 300);
    faces.push_back (stereoShotBandWidth (true, true));
    faces.back()->setBounds (1030, 10, 560, 220);

    for (int mode = 0; mode < 3; ++mode)
    {
        faces.push_back (stereoShotWidth (false, mode, mode == 1));
        faces.back()->setBounds (10 + 450 * mode, 320, 440, 220);
        faces.push_back (stereoShotWidth (true, mode, mode == 1));
        faces.back()->setBounds (10 + 610 * mode, 550, 600, 300);
    }

    faces.push_back (stereoShotImager (false));
    faces.back()->setBounds (10, 860, 300, 180);
    faces.push_back (stereoShotImager (false));
    faces.back()->setBounds (320, 860, 600, 300);

    for (auto& face : faces)
        window.addAndMakeVisible (*face);

    window.addToDesktop (0);
    window.setVisible (true);
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    for (auto& face : faces)
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, face->getBounds()));

    // The anti-phase band and the anti-phase width output light PHASE; the others stay safe.
    EXPECT_TRUE (static_cast<BandWidthGraph&> (*faces[0]).phaseLatch);
    EXPECT_FALSE (static_cast<BandWidthGraph&> (*faces[1]).phaseLatch);
    EXPECT_TRUE (static_cast<WidthGraph&> (*faces[5]).phaseLit);
    EXPECT_FALSE (static_cast<WidthGraph&> (*faces[3]).phaseLit);
    EXPECT_TRUE (static_cast<ImagerGraph&> (*faces[9]).phaseLit[2]);

    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-176-stereo.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-176-stereo.png").existsAsFile());

    std::puts ("The program's own screenshot of the stereo faces (faces-176-program.png) is skipped: the chain "
               "view's live feed of the faces and the session window's device dock have not landed yet.");

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
