// The EQ face against one 60 Hz frame, on a face of 1200 x 480 (plot about 1170 x 350): a
// paint with a valid curve cache, a node-drag frame (one band moved, so its curve and the
// sums holding it are rebuilt) with 24 and 32 bands, a paint after each new spectrum, the timer's steady `setBands`, and the
// freeze's peak search. Paints run against filling the same image with the display colour.
// Run with `quorvel_bench --compare faces_eq`.
#include "bench/FaceBenchSupport.h"
#include "daw/devices/faces/EqGraph.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace faces_eq_bench
{
    using devicegraphs::EqGraph;

    std::unique_ptr<EqGraph>& face()
    {
        static std::unique_ptr<EqGraph> f;
        return f;
    }

    /** `count` bands over the octaves in every shape, each fourth on "side", so the face
        sums two channel modes. */
    juce::Array<EqGraph::Band> eqBenchBands (int count)
    {
        static const char* shapes[] = { "peak", "low_shelf", "peak", "notch", "peak", "high_shelf", "bandpass", "peak" };
        juce::Array<EqGraph::Band> bands;

        for (int i = 0; i < count; ++i)
        {
            EqGraph::Band b;
            b.id = i;
            b.shape = i == 0 ? "hpf" : (i == count - 1 ? "lpf" : shapes[i % 8]);
            b.freq = 25.0 * std::pow (700.0, (i + 0.5) / count);
            b.gain = 5.0 * std::sin (i * 1.7);
            b.q = 0.7 + 0.15 * (i % 5);
            b.slope = b.shape == "hpf" ? 24 : (b.shape == "lpf" ? 12 : 6);
            b.channel = i % 4 == 3 ? "side" : "stereo";
            bands.add (b);
        }

        return bands;
    }

    juce::Array<float> eqBenchSpectrum (int bins)
    {
        juce::Array<float> s;
        juce::Random random (7);

        for (int i = 0; i < bins; ++i)
        {
            const auto octaves = 9.9658f * (float) i / (float) bins;
            s.add (-20.0f - 3.0f * octaves + 4.0f * std::sin ((float) i * 0.21f) + 3.0f * random.nextFloat()
                   + (i % 45 == 20 ? 14.0f : 0.0f));
        }

        return s;
    }

    void makeFace (int bands)
    {
        face() = std::make_unique<EqGraph>();
        face()->setSize (1200, 480);
        face()->setBands (eqBenchBands (bands));
        face()->setBackdrop (eqBenchSpectrum (480), {});
        face()->selected = 2;
    }

    /** The curves the face painted: one per band, one per channel mode. */
    void checkCurves (benchcmp::SameResult& r, int bands)
    {
        r.figure ("band_curves", (double) face()->bandCurves.size());
        r.figure ("channel_curves", (double) face()->chanCurves.size());

        if ((int) face()->bandCurves.size() != bands || face()->chanCurves.size() != 2)
            r.differ ("the face did not paint a curve per band and per channel mode");
    }

    int buildsBefore = 0;

    /** (b) and (c): each frame moves one band as a node drag does, then paints. */
    void addDragFrame (const char* name, int bands)
    {
        benchcmp::add (facebench::paintComparison (
            { name, 1200, 480, 10,
              [bands]
              {
                  makeFace (bands);
                  buildsBefore = face()->curveBuilds;
              },
              []() -> juce::Component& { return *face(); },
              [] (int)
              {
                  static int step = 0;
                  ++step;
                  auto& b = face()->bands.getReference (4);
                  b.freq = 600.0 * std::pow (2.0, std::sin (step * 0.37));
                  b.gain = 6.0 * std::cos (step * 0.23);
                  face()->dragIndex = 4;
              },
              [bands] (benchcmp::SameResult& r)
              {
                  checkCurves (r, bands);
                  const auto builds = face()->curveBuilds - buildsBefore;
                  r.figure ("curve_builds", builds);

                  if (builds != 10)
                      r.differ ("the moved band did not rebuild the curves on every frame");
              },
              [] { face().reset(); } }));
    }

    juce::Array<EqGraph::Band>& heldBands()
    {
        static juce::Array<EqGraph::Band> held;
        return held;
    }

    const bool registered = []
    {
        // (a) A paint with a valid curve cache.
        benchcmp::add (facebench::paintComparison (
            { "faces_eq_paint_cached_24_bands", 1200, 480, 10,
              []
              {
                  makeFace (24);
                  buildsBefore = face()->curveBuilds;
              },
              []() -> juce::Component& { return *face(); }, {},
              [] (benchcmp::SameResult& r)
              {
                  checkCurves (r, 24);
                  const auto builds = face()->curveBuilds - buildsBefore;
                  r.figure ("curve_builds", builds);

                  if (builds != 1)
                      r.differ ("the curve cache did not stay valid between paints");
              },
              [] { face().reset(); } }));

        // (a) beside it: a paint after each new spectrum, as while audio plays (the plot's
        // picture is then drawn on every paint).
        benchcmp::add (facebench::paintComparison (
            { "faces_eq_paint_live_spectrum_24_bands", 1200, 480, 10,
              []
              {
                  makeFace (24);
                  buildsBefore = face()->curveBuilds;
              },
              []() -> juce::Component& { return *face(); },
              [] (int i)
              {
                  static const auto spectra = std::array<juce::Array<float>, 2> { eqBenchSpectrum (480), eqBenchSpectrum (479) };
                  face()->setBackdrop (spectra[(size_t) (i % 2)], {});
              },
              [] (benchcmp::SameResult& r)
              {
                  checkCurves (r, 24);

                  if (face()->curveBuilds - buildsBefore != 1)
                      r.differ ("a new spectrum rebuilt the curves");
              },
              [] { face().reset(); } }));

        addDragFrame ("faces_eq_drag_frame_24_bands", 24);
        addDragFrame ("faces_eq_drag_frame_32_bands", 32);

        // (d) The timer's steady state: the same 32 bands again.
        benchcmp::add (facebench::budgetComparison ("faces_eq_set_bands_32_unchanged", 20000,
                                                    []
                                                    {
                                                        makeFace (32);
                                                        heldBands() = eqBenchBands (32);
                                                    },
                                                    []
                                                    {
                                                        face()->setBands (heldBands());

                                                        if (face()->bands.size() != 32)
                                                            throw std::runtime_error ("the face lost its bands");
                                                    },
                                                    "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)",
                                                    [] { face().reset(); }));

        // (e) The freeze's peak search on a 360-value spectrum.
        return benchcmp::add (facebench::budgetComparison ("faces_eq_freeze_peaks_360", 2000,
                                                           []
                                                           {
                                                               makeFace (8);
                                                               face()->freezeSpectrum = eqBenchSpectrum (360);
                                                               face()->computeFreezePeaks();

                                                               if (face()->freezePeaks.isEmpty())
                                                                   throw std::runtime_error ("the peak search found no peak");
                                                           },
                                                           [] { face()->computeFreezePeaks(); },
                                                           "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)",
                                                           [] { face().reset(); }));
    }();
}
