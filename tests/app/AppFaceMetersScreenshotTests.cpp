// A picture of the meter faces as the program paints them, for a person to look at: the
// spectrogram in hero form as a TAPE with the BANDS drawer, as a RIDGE with the NOTES drawer
// and in full-picture mode, fed a minute of a generated chord progression with bars; and the
// utility in hero form and small, fed a generated stereo signal.
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/UtilityGraph.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace metershot
{
    using devicegraphs::SpectrogramGraph;
    using devicegraphs::UtilityGraph;

    class AppFaceMetersScreenshot : public qtest::TempHomeTest {};

    struct MeterShotWindow : juce::Component
    {
        // Covers the whole area, as it must, because the test marks the window opaque.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141618)); }
    };

    /** 1024 columns of C, A minor, F and G, two bars each at 120 bpm (a bar is 2 s), each note
        with six harmonics and a bass note, over a faint noise floor. */
    void chordColumns (std::vector<juce::uint8>& bytes, std::vector<int>& bars, std::vector<float>& beats)
    {
        // The 360 bins are also the stride meterShotSpectrogram uses to step through the bytes, so
        // both must change together.
        constexpr int count = 1024, bins = 360;
        // MIDI note numbers with the bass note first; the level formula below relies on that
        // order.
        static const int chords[4][4] = { { 48, 60, 64, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 }, { 43, 59, 62, 67 } };
        bytes.assign ((size_t) count * bins, 0);
        bars.resize (count);
        beats.resize (count);
        juce::Random random (11);

        for (int j = 0; j < count; ++j)
        {
            // A column lasts 0.06 s. Column 110 lies at 6.6 s: zero-based bar 3, stored as 4, beat
            // 1.2, chord index 1 (A minor) and 0.6 s after the bar began.
            const double t = j * 0.06;
            const int bar = (int) (t / 2.0);
            bars[(size_t) j] = 1 + bar;
            beats[(size_t) j] = (float) std::fmod (t / 0.5, 4.0);
            const auto& chord = chords[(bar / 2) % 4];
            // Seconds since the bar began, so the chord is struck again in each bar, also in the
            // second bar of the same chord.
            const double onset = std::fmod (t, 2.0);
            std::vector<double> level (bins, -84.0);

            for (int b = 0; b < bins; ++b)
                level[(size_t) b] = -78.0 + 6.0 * random.nextDouble() - 0.01 * b;

            for (int n = 0; n < 4; ++n)
                for (int h = 1; h <= 6; ++h)
                {
                    const double hz = 440.0 * std::pow (2.0, (chord[n] - 69) / 12.0) * h;
                    // Spreads 20 Hz to 20 kHz logarithmically over the bins. The second harmonic
                    // of note 57 is 440 Hz: log10 (22) / 3 * 359 is 160.6, so it lands in bin 161.
                    const int bin = (int) std::lround (std::log10 (hz / 20.0) / 3.0 * (bins - 1));

                    if (bin < 0 || bin >= bins)
                        continue;

                    // The bass fundamental starts at -6 dB and the other notes 3 dB lower. Each
                    // further harmonic loses 5 dB, and all fade by 9 dB a second, 18 dB over a
                    // bar.
                    const double db = -6.0 - 5.0 * (h - 1) - (n == 0 ? 0.0 : 3.0) - 9.0 * onset;

                    // Widens each harmonic to its neighbouring bins, 9 dB down. The larger level
                    // wins instead of being added, so overlapping harmonics never push a bin above
                    // the loudest of them.
                    for (int d = -1; d <= 1; ++d)
                        if (bin + d >= 0 && bin + d < bins)
                            level[(size_t) (bin + d)] = juce::jmax (level[(size_t) (bin + d)], db - 9.0 * std::abs (d));
                }

            // Maps -84..0 dB to 0..255, column after column with the lowest bin first. A level of
            // -6 dB becomes 78 * 255 / 84, rounded to 237.
            for (int b = 0; b < bins; ++b)
                bytes[(size_t) (j * bins + b)] = (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((level[(size_t) b] + 84.0) * 255.0 / 84.0));
        }
    }

    std::unique_ptr<SpectrogramGraph> meterShotSpectrogram (SpectrogramGraph::Picture picture, SpectrogramGraph::Under under,
                                                            bool full)
    {
        auto face = std::make_unique<SpectrogramGraph>();
        face->hero = true;
        face->picture = picture;
        face->full = full;
        face->setUnder (under);
        std::vector<juce::uint8> bytes;
        std::vector<int> bars;
        std::vector<float> beats;
        chordColumns (bytes, bars, beats);

        // The owner reads in ticks of a few columns, as the meter delivers them.
        for (int j = 0; j < 1024; j += 2)
            face->appendColumns (bytes.data() + (size_t) j * 360, 2, bars.data() + j, beats.data() + j);

        std::vector<float> rows, lufs;

        // Builds 240 rows of eight band levels, laid end to end, and one loudness value per row.
        // Every eighth row is raised like a beat: row 0 starts with -22 + 4 = -18 in its first
        // band and has a loudness of -14 + 1.5 = -12.5.
        for (int r = 0; r < 240; ++r)
        {
            for (int b = 0; b < 8; ++b)
                rows.push_back ((float) (-22.0 - 4.5 * b + 5.0 * std::sin (r * 0.13 + b) + (r % 8 == 0 ? 4.0 : 0.0)));

            lufs.push_back ((float) (-14.0 + 2.5 * std::sin (r * 0.07) + (r % 8 == 0 ? 1.5 : 0.0)));
        }

        // The count is in rows, not floats: rows holds 240 * 8 = 1920 values and lufs 240.
        face->setBandHistory (rows.data(), lufs.data(), 240);
        face->setBandTilt (-4.4f, true);
        return face;
    }

    std::unique_ptr<UtilityGraph> meterShotUtility (bool hero)
    {
        auto face = std::make_unique<UtilityGraph>();
        face->setHero (hero);
        face->gainDb = -4.5;
        face->bassMono = true;
        // Only the small form inverts the right side, which the test relies on when it expects
        // phaseWarn there and not on the hero form.
        face->invertRight = ! hero;

        for (int tick = 0; tick < 30; ++tick)
        {
            // Peaks and sums start from zero in each tick, so every setLevels and setCorr call
            // describes that tick alone.
            double inPeak[2] {}, outPeak[2] {}, lr = 0.0, ll = 0.0, rr = 0.0;

            for (int i = 0; i < UtilityGraph::scopePoints; ++i)
            {
                const double t = (tick * 256 + i) / 48000.0;
                const double l = 0.7 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                 + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1330.0 * t);
                // Shares the 220 Hz tone with the left side, half a radian apart, which makes the
                // two sides correlate. The 1330 and 1710 Hz tones differ between the sides and
                // weaken that.
                const double r = 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t + 0.5)
                                 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1710.0 * t) * (hero ? 1.0 : -1.0);
                const double gain = std::pow (10.0, face->gainDb / 20.0);
                // The input peaks are taken before gain and inversion. The output peaks, the
                // correlation and the scope use these processed values.
                const double ol = l * gain, orr = r * gain * (face->invertRight ? -1.0 : 1.0);
                inPeak[0] = juce::jmax (inPeak[0], std::abs (l));
                inPeak[1] = juce::jmax (inPeak[1], std::abs (r));
                outPeak[0] = juce::jmax (outPeak[0], std::abs (ol));
                outPeak[1] = juce::jmax (outPeak[1], std::abs (orr));
                lr += ol * orr;
                ll += ol * ol;
                rr += orr * orr;
                // Each tick writes from index 0 again, so after the loop the scope holds the last
                // tick.
                face->scopeLeft[i] = (float) ol;
                face->scopeRight[i] = (float) orr;
            }

            face->scopeCount = UtilityGraph::scopePoints;
            // The floor of -120 dB gives a silent channel a finite level.
            const auto db = [] (double v) { return (float) juce::Decibels::gainToDecibels (v, -120.0); };
            face->setLevels (db (inPeak[0]), db (inPeak[1]), db (outPeak[0]), db (outPeak[1]));
            // Dividing by the root of both energies keeps the result within -1..1 whatever the
            // gain. The lower bound of 1e-12 avoids dividing by zero on silence.
            face->setCorr ((float) (lr / std::sqrt (juce::jmax (ll * rr, 1e-12))));
        }

        return face;
    }
}

using namespace metershot;

TEST_F (AppFaceMetersScreenshot, TheMeterFacesAsPainted)
{
    // Declared before the window so that it is destroyed after it.
    PelvaronLookAndFeel look;
    MeterShotWindow window;
    window.setLookAndFeel (&look);
    window.setOpaque (true);
    // Fits the faces below with a margin of 10: 10 + 1200 + 10 across, and 1480 + 300 + 10 down.
    window.setSize (1220, 1790);

    using Picture = SpectrogramGraph::Picture;
    using Under = SpectrogramGraph::Under;
    // The checks below cast by position, unchecked: index 1 is the ridge, 3 the hero utility and 4
    // the small one. Keep this order when adding faces.
    std::vector<std::unique_ptr<juce::Component>> faces;
    faces.push_back (meterShotSpectrogram (Picture::tape, Under::bands, false));
    faces.back()->setBounds (10, 10, 1200, 480);
    faces.push_back (meterShotSpectrogram (Picture::ridge, Under::notes, false));
    faces.back()->setBounds (10, 500, 1200, 480);
    faces.push_back (meterShotSpectrogram (Picture::tape, Under::bands, true));
    faces.back()->setBounds (10, 990, 1200, 480);
    faces.push_back (meterShotUtility (true));
    faces.back()->setBounds (10, 1480, 600, 300);
    faces.push_back (meterShotUtility (false));
    faces.back()->setBounds (620, 1480, 439, 220);

    for (auto& face : faces)
        window.addAndMakeVisible (*face);

    window.addToDesktop (0);
    window.setVisible (true);
    // Taken from the window's origin at scale 1, so each face's bounds also mark its area in the
    // picture.
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    for (auto& face : faces)
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, face->getBounds()));

    // The progression's key is heard; the inverted small utility lights PHASE.
    auto& ridge = static_cast<SpectrogramGraph&> (*faces[1]);
    EXPECT_FALSE (ridge.keyEstimate().isEmpty());
    EXPECT_TRUE (static_cast<UtilityGraph&> (*faces[4]).phaseWarn);
    EXPECT_FALSE (static_cast<UtilityGraph&> (*faces[3]).phaseWarn);

    ASSERT_TRUE (qtest::x11::saveScreenshotImage (shot, "faces-177-meters.png"));
    EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots/faces-177-meters.png").existsAsFile());

    std::puts ("The program's own screenshot of the meter faces (faces-177-program.png) is skipped: the chain view's "
               "live feed of the device faces and the session window's device dock have not landed yet.");

    window.removeFromDesktop();
    // Detaches the look before the locals go out of scope.
    window.setLookAndFeel (nullptr);
}
