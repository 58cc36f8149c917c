// The meter faces against one 60 Hz frame: the spectrogram takes a column or two on every
// feeding tick and a whole minute of columns after FREEZE is lifted, and paints its tape or
// ridge up to 60 times a second; the NOTES drawer estimates the key on every paint; the
// utility repaints once per tick. Each paint runs against filling the same image with the
// display colour; the appends and the key estimate run against the frame alone. Run with
// `quorvel_bench --compare faces_meters`.
#include "bench/FaceBenchSupport.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/UtilityGraph.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace faces_meters_bench
{
    using devicegraphs::SpectrogramGraph;
    using devicegraphs::UtilityGraph;

    /** A minute of a chord progression with bars: chords of four notes with five harmonics,
        a new chord every two bars of 2 s. */
    const std::vector<juce::uint8>& chordBytes()
    {
        // Made on first use and then shared, so the cost of building it falls in a setup and not
        // in a timed body.
        static const std::vector<juce::uint8> bytes = []
        {
            // Notes are MIDI numbers, with 69 at 440 Hz.
            static const int chords[4][4] = { { 48, 60, 64, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 }, { 43, 59, 62, 67 } };
            // Columns lie one after another, 360 bytes each, so column j starts at byte j * 360.
            // Every byte starts at a quiet 20, and the partials are written over that.
            std::vector<juce::uint8> b ((size_t) 1024 * 360, 20);

            for (int j = 0; j < 1024; ++j)
            {
                // A column stands for 0.06 s, so 1024 columns cover 61.44 s.
                const double t = j * 0.06;
                // The inner cast gives the bar, and the integer division pairs the bars. At 9 s
                // that is bar 4, pair 2, so the third chord. The progression repeats every 16 s.
                const auto& chord = chords[((int) (t / 2.0) / 2) % 4];

                for (int n = 0; n < 4; ++n)
                    for (int h = 1; h <= 5; ++h)
                    {
                        const double hz = 440.0 * std::pow (2.0, (chord[n] - 69) / 12.0) * h;
                        // A logarithmic axis puts 20 Hz at bin 0 and 20 kHz at bin 359; 440 Hz
                        // lands on bin 161.
                        const int bin = (int) std::lround (std::log10 (hz / 20.0) / 3.0 * 359);

                        // A fundamental starts a bar at 240 and each higher harmonic is 18 lower;
                        // all fade by up to 79 before the next bar. The weakest value is 89, still
                        // well above the background. Partials that share a bin overwrite each
                        // other and do not add: the second harmonic of note 48 gives way to the
                        // fundamental of note 60.
                        if (bin >= 0 && bin < 360)
                            b[(size_t) (j * 360 + bin)] = (juce::uint8) juce::jlimit (0, 255, 240 - 18 * (h - 1) - (int) (40.0 * std::fmod (t, 2.0)));
                    }
            }

            return b;
        }();
        return bytes;
    }

    // One bar number per column of chordBytes(), using the same 0.06 s step and 2 s bar. The two
    // tables must keep the same length and timing.
    const std::vector<int>& chordBars()
    {
        static const std::vector<int> bars = []
        {
            std::vector<int> b (1024);

            // Bars count from 1: columns 0 to 33 are bar 1, column 34 at 2.04 s opens bar 2, and
            // the last column is in bar 31.
            for (int j = 0; j < 1024; ++j)
                b[(size_t) j] = 1 + (int) (j * 0.06 / 2.0);

            return b;
        }();
        return bars;
    }

    // A function-local static that makeSpectrogram fills and the teardowns empty. Callbacks reach
    // the face through it without captures, so it must not be dereferenced outside that span.
    std::unique_ptr<SpectrogramGraph>& spectrogram()
    {
        static std::unique_ptr<SpectrogramGraph> face;
        return face;
    }

    std::unique_ptr<UtilityGraph>& utility()
    {
        static std::unique_ptr<UtilityGraph> face;
        return face;
    }

    /** A hero spectrogram holding the full minute, with band rows for the BANDS drawer. */
    void makeSpectrogram (SpectrogramGraph::Picture picture, SpectrogramGraph::Under under, bool hero)
    {
        spectrogram() = std::make_unique<SpectrogramGraph>();
        auto& face = *spectrogram();
        face.hero = hero;
        face.picture = picture;
        face.setUnder (under);
        // Bytes and bar numbers go in as parallel arrays, so the column count must not exceed the
        // length of either.
        face.appendColumns (chordBytes().data(), 1024, chordBars().data(), nullptr);
        std::vector<float> rows, lufs;

        // Each of the 240 rows adds eight neighbouring band values and one loudness value, so the
        // first vector ends with 1920 entries and the second with 240. The count passed below is
        // the number of rows.
        for (int r = 0; r < 240; ++r)
        {
            // Each band's centre is 4 lower than the one before, from -24 down to -52, and moves
            // by up to 5. Adding b to the phase keeps the bands from moving together.
            for (int b = 0; b < 8; ++b)
                rows.push_back ((float) (-24.0 - 4.0 * b + 5.0 * std::sin (r * 0.1 + b)));

            lufs.push_back ((float) (-14.0 + 2.0 * std::sin (r * 0.05)));
        }

        face.setBandHistory (rows.data(), lufs.data(), 240);
        face.setBandTilt (-4.2f, true);

        // Setup fails here if the ring holds fewer columns than were sent, since the append and
        // paint timings assume a full one.
        if (face.validColumns() != 1024)
            throw std::runtime_error ("the spectrogram does not hold the full minute");
    }

    /** A utility fed a stereo signal: levels, a correlation and 256 scope points. */
    void makeUtility (bool hero)
    {
        utility() = std::make_unique<UtilityGraph>();
        auto& face = *utility();
        face.setHero (hero);
        face.gainDb = -3.0;

        for (int i = 0; i < UtilityGraph::scopePoints; ++i)
        {
            // Points are spaced as at 48 kHz, so 256 of them span about 5.3 ms, a little more than
            // one cycle of the 220 Hz tone.
            const double t = i / 48000.0;
            face.scopeLeft[i] = (float) (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + 0.2 * std::sin (9000.0 * t));
            // The right channel is the same tone at a lower level, shifted by 0.6 radians and
            // without the faster component, so the scope shows an open figure and not a straight
            // line.
            face.scopeRight[i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t + 0.6));
        }

        // The points were written straight into the arrays, so the count has to be set by hand.
        // checkUtility compares it later.
        face.scopeCount = UtilityGraph::scopePoints;
        // The levels and the correlation are fixed values; they are not worked out from the scope
        // points above.
        face.setLevels (-8.0f, -9.0f, -4.0f, -5.0f);
        face.setCorr (0.6f);
    }

    void checkSpectrogram (benchcmp::SameResult& r)
    {
        r.figure ("columns", spectrogram()->validColumns());

        if (spectrogram()->validColumns() != 1024)
            r.differ ("the face did not paint the full minute");
    }

    void checkUtility (benchcmp::SameResult& r)
    {
        r.figure ("scope_points", utility()->scopeCount);

        // Having the points is not enough: an empty dial area would mean that the layout left the
        // dial out and the paint did less work.
        if (utility()->scopeCount != UtilityGraph::scopePoints || utility()->layout().dialKnob.isEmpty())
            r.differ ("the utility did not paint its dial and 256 scope points");
    }

    // The settings are captured by value because setup runs after this function has returned. No
    // step runs between paints, so all of them draw the same minute.
    void addSpectrogramPaint (const char* name, int w, int h, SpectrogramGraph::Picture picture,
                              SpectrogramGraph::Under under, bool hero)
    {
        benchcmp::add (facebench::paintComparison ({ name, w, h, 10, [=] { makeSpectrogram (picture, under, hero); },
                                                     []() -> juce::Component& { return *spectrogram(); }, {},
                                                     [] (benchcmp::SameResult& r) { checkSpectrogram (r); },
                                                     [] { spectrogram().reset(); } }));
    }

    void addUtilityPaint (const char* name, int w, int h, bool hero)
    {
        benchcmp::add (facebench::paintComparison ({ name, w, h, 50, [=] { makeUtility (hero); },
                                                     []() -> juce::Component& { return *utility(); }, {},
                                                     [] (benchcmp::SameResult& r) { checkUtility (r); },
                                                     [] { utility().reset(); } }));
    }

    // Takes the length of the key text. The volatile write keeps the compiler from dropping the
    // estimate as unused.
    volatile int keySink = 0;

    const bool registered = []
    {
        // Points to a string literal, so it stays valid after this lambda ends.
        const char* why = "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)";

        // (a) One column into a full ring, and the 1024 columns of a re-read after FREEZE.
        benchcmp::add (facebench::budgetComparison ("faces_meters_append_one_column", 2000,
                                                    [] { makeSpectrogram (SpectrogramGraph::Picture::tape, SpectrogramGraph::Under::bands, true); },
                                                    []
                                                    {
                                                        static int j = 0;
                                                        // Wraps from 1023 back to 0, so the offsets below
                                                        // stay inside both tables however often the body
                                                        // runs.
                                                        const int column = j++ % 1024;
                                                        // Bytes advance 360 per column and bars advance one,
                                                        // so column 2 reads from byte 720 and bar entry 2.
                                                        spectrogram()->appendColumns (chordBytes().data() + (size_t) column * 360, 1,
                                                                                      chordBars().data() + column, nullptr);
                                                    },
                                                    why, [] { spectrogram().reset(); }));
        benchcmp::add (facebench::budgetComparison ("faces_meters_append_1024_columns", 20,
                                                    [] { makeSpectrogram (SpectrogramGraph::Picture::tape, SpectrogramGraph::Under::bands, true); },
                                                    []
                                                    {
                                                        auto& face = *spectrogram();
                                                        // Setup already filled the ring. Without the reset
                                                        // the check below would pass on the old columns even
                                                        // if the append did nothing.
                                                        face.reset();
                                                        face.appendColumns (chordBytes().data(), 1024, chordBars().data(), nullptr);

                                                        if (face.validColumns() != 1024)
                                                            throw std::runtime_error ("the re-read did not fill the ring");
                                                    },
                                                    why, [] { spectrogram().reset(); }));

        // (b) The tape and (c) the ridge, in hero form and small.
        addSpectrogramPaint ("faces_meters_spectrogram_tape_1200x480", 1200, 480, SpectrogramGraph::Picture::tape,
                             SpectrogramGraph::Under::bands, true);
        addSpectrogramPaint ("faces_meters_spectrogram_ridge_1200x480", 1200, 480, SpectrogramGraph::Picture::ridge,
                             SpectrogramGraph::Under::notes, true);
        addSpectrogramPaint ("faces_meters_spectrogram_tape_300x160", 300, 160, SpectrogramGraph::Picture::tape,
                             SpectrogramGraph::Under::bands, false);
        addSpectrogramPaint ("faces_meters_spectrogram_ridge_300x160", 300, 160, SpectrogramGraph::Picture::ridge,
                             SpectrogramGraph::Under::notes, false);

        // (d) The key over 333 columns.
        benchcmp::add (facebench::budgetComparison ("faces_meters_key_estimate_333", 2000,
                                                    [] { makeSpectrogram (SpectrogramGraph::Picture::tape, SpectrogramGraph::Under::notes, true); },
                                                    []
                                                    {
                                                        const auto key = spectrogram()->keyEstimate();

                                                        // The test material is a plain chord progression, so
                                                        // an empty answer means the estimate did no useful
                                                        // work and its timing would be meaningless.
                                                        if (key.isEmpty())
                                                            throw std::runtime_error ("the progression gave no key");

                                                        keySink = keySink + key.length();
                                                    },
                                                    why, [] { spectrogram().reset(); }));

        // (e) The utility in hero form and small, with 256 scope points.
        addUtilityPaint ("faces_meters_utility_600x300", 600, 300, true);
        addUtilityPaint ("faces_meters_utility_300x160", 300, 160, false);
        // The value carries no result; the add calls above do the work while this constant is
        // initialised.
        return true;
    }();
}
