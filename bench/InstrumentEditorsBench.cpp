// The instrument editors' 30 Hz ticks and paints. An edit of 400 MIDI tracks, each with an
// arpeggiator and a synth, against an edit of one such track, with one synth editor and one
// arpeggiator editor open on each: (a) a synth-editor tick with nothing changed and (d) an
// arpeggiator-editor tick that sees a new step, side by side, to show that neither grows with
// the number of tracks; then, on the large edit, (b) a tick that refreshes after a knob
// change, (c) a full paint of the synth editor into a 1240 × 894 image and (e) the lane
// picture's worst case (chord style, 16 held notes over 8 octaves, 1/32, 960 × 197). Each is
// printed in milliseconds and as a share of one 60 Hz frame.
#include "bench/Compare.h"
#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/arpedit/ArpEditorView.h"
#include "daw/instruments/arpedit/ArpLane.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/FourOscPlugin.h"

#include <cstdio>
#include <stdexcept>

namespace instrument_editors_bench
{
    namespace te = tracktion::engine;
    // At the editors' 30 Hz this is ten seconds of ticks for each run.
    constexpr int ticksPerRun = 300;
    constexpr double frameMs = 1000.0 / 60.0;

    // One engine with its edit and the two editors under test. The order of the members matters:
    // destruction runs backwards, so the views go before the edit whose plugins they show, and the
    // edit before its engine. synth and arp are borrowed from the edit.
    struct Rig
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::FourOscPlugin* synth = nullptr;
        te::ArpPlugin* arp = nullptr;
        std::unique_ptr<VessomEditorView> synthView;
        std::unique_ptr<ArpEditorView> arpView;
    };

    // Each size has its own engine and edit, so the two share no tracks or plugins.
    Rig& large()   { static Rig r; return r; }
    Rig& small()   { static Rig r; return r; }

    // Fills the edit with identical tracks and opens the editors on the middle one: index 200 of
    // 400, or index 0 when there is a single track, since 1 / 2 is 0 in integer arithmetic.
    void build (Rig& r, int tracks)
    {
        r.engine = std::make_unique<te::Engine> ("QuorvelInstrumentEditorsBench");
        // The arpeggiator type must be known to the plugin manager before the loop, which asks for
        // the plugin by type name through a state tree.
        r.engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
        r.edit = te::Edit::createEdit ({ *r.engine, {}, te::ProjectItemID (1, 1) });

        for (int i = 0; i < tracks; ++i)
        {
            auto track = r.edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*r.edit), nullptr, true);
            auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
            // A failed track insertion is carried on as a null here, so that one test below covers
            // the track, the arpeggiator and the synth.
            auto arp = track != nullptr ? track->pluginList.insertPlugin (state, 0) : nullptr;
            auto synth = dawsession::newSynth (*r.edit);
            if (track == nullptr || arp == nullptr || synth == nullptr)
                throw std::runtime_error ("the edit could not be built");
            // The arpeggiator sits at index 0 and the synth at 1, so the notes pass through the
            // arpeggiator before they reach the synth.
            track->pluginList.insertPlugin (synth, 1);

            if (i == tracks / 2)
            {
                r.synth = dynamic_cast<te::FourOscPlugin*> (synth.get());
                r.arp = dynamic_cast<te::ArpPlugin*> (arp.get());
                r.synthView = std::make_unique<VessomEditorView> (*track, *r.synth);
                r.arpView = std::make_unique<ArpEditorView> (*track, *r.arp);
            }
        }
        // Building 400 tracks must not leave its undo steps behind for the measured parameter
        // changes to be added to.
        r.edit->getUndoManager().clearUndoHistory();
    }

    void setUp()
    {
        build (large(), 400);
        build (small(), 1);
    }

    // Calls the timer callback directly, so the timing depends neither on a message loop nor on
    // the real 30 Hz timer.
    void idleSynthTicks (Rig& r)
    {
        for (int i = 0; i < ticksPerRun; ++i)
            r.synthView->timerCallback();
    }

    void newStepArpTicks (Rig& r)
    {
        for (int i = 0; i < ticksPerRun; ++i)
        {
            // The values run from -2 down to -301. The callback replaces each with the published
            // step, so the field has to be spoiled again before every tick or the later ones would
            // find nothing to do.
            r.arpView->playingStep = -2 - i;   // what the device publishes is always new to the editor
            r.arpView->timerCallback();
        }
    }

    // count must equal the number of loops that fn makes, because the median is for the whole
    // call: 3 ms for 300 ticks gives 0.01 ms a tick.
    double perTick (const std::function<void()>& fn, int count)   { return benchcmp::medianMs (fn, 5) / count; }

    void printFigure (const char* name, double ms)
    {
        std::printf ("instrument_editors.%s_ms %.6f\n", name, ms);
        // For example, 1.6667 ms is 0.1 of the 16.667 ms frame.
        std::printf ("instrument_editors.%s_frame_fraction %.7f\n", name, ms / frameMs);
    }

    benchcmp::Comparison comparison()
    {
        // Both sides run the same 300 idle ticks and 300 new-step ticks, so a cost that does not
        // depend on the number of tracks gives a ratio near 1.
        benchcmp::Comparison c { "instrument_editors_ticks_400_vs_1_track", setUp,
                                 [] { idleSynthTicks (large()); newStepArpTicks (large()); },
                                 [] { idleSynthTicks (small()); newStepArpTicks (small()); }, 5 };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            for (auto* rig : { &large(), &small() })
            {
                if (rig->synthView->dirty || rig->synthView->getSynth() == nullptr)
                    r.differ ("a synth editor lost its synth or was left with a refresh owed");
                // The timed loop leaves an invented negative step before each tick, so equality
                // with the device shows that the last tick really did read it.
                if (rig->arpView->playingStep != rig->arp->getPublishedStep())
                    r.differ ("an arpeggiator editor did not take the device's step");
            }
            // The route counts are only reported; a difference between the two edits does not fail
            // the comparison.
            r.figure ("routes_large", (double) large().synthView->matrix.getNumRoutes());
            r.figure ("routes_small", (double) small().synthView->matrix.getNumRoutes());
            return r;
        };
        // The two timings passed in are ignored: every figure is measured afresh here. The rigs
        // must still be standing, so this has to run before tearDown.
        c.figures = [] (double, double)
        {
            printFigure ("a_synth_tick_idle_400", perTick ([] { idleSynthTicks (large()); }, ticksPerRun));
            printFigure ("a_synth_tick_idle_1", perTick ([] { idleSynthTicks (small()); }, ticksPerRun));
            printFigure ("d_arp_tick_new_step_400", perTick ([] { newStepArpTicks (large()); }, ticksPerRun));
            printFigure ("d_arp_tick_new_step_1", perTick ([] { newStepArpTicks (small()); }, ticksPerRun));

            auto& r = large();
            constexpr int refreshes = 40;
            printFigure ("b_synth_tick_after_knob_change", perTick ([&r]
            {
                for (int i = 0; i < refreshes; ++i)
                {
                    // The value cycles through 60 to 79, twice in 40 refreshes, and jumps from 79
                    // back to 60. Consecutive values always differ, so no tick after the first can
                    // find the knob where it was.
                    r.synth->filterFreq->setParameter (60.0f + (float) (i % 20), juce::sendNotification);
                    r.synthView->timerCallback();
                }
            }, refreshes));

            // Made once outside the timed function, so allocating and clearing the image is not
            // counted as painting.
            juce::Image synthImage (juce::Image::ARGB, 1240, 894, true);
            constexpr int paints = 10;
            printFigure ("c_synth_full_paint", perTick ([&r, &synthImage]
            {
                for (int i = 0; i < paints; ++i)
                {
                    juce::Graphics g (synthImage);
                    r.synthView->paintEntireComponent (g, true);
                }
            }, paints));

            // Set to match the header's worst case; a rate of 0.125 beats is a 1/32 note when the
            // beat is a quarter.
            arplane::Params worst;
            worst.style = arppat::chord;
            worst.octaves = 8;
            worst.rateBeats = 0.125;
            juce::Array<int> held;
            // n = 0 to 11 gives notes 0 to 11, and n = 12 to 15 gives 96, 100, 104 and 108, which
            // makes 16 notes.
            for (int n = 0; n < 16; ++n)
                held.add (n < 12 ? n : 96 + (n - 12) * 4);   // every pitch class, then four more up high
            // Printed so that a reader can see how many notes the lane really has to draw. The 8
            // repeats worst.octaves and must change with it, and arppat::maxPool bounds what is
            // written to the array.
            int pool[arppat::maxPool];
            std::printf ("instrument_editors.e_lane_pool_size %d\n",
                         arppat::stackPool (held.getRawDataPointer(), held.size(), 8, 0, 0, 0, pool, nullptr, arppat::maxPool));
            // Larger than the lane so that nothing is clipped: the lane starts at 10, 10 and ends
            // at x = 970 and y = 207.
            juce::Image laneImage (juce::Image::ARGB, 980, 220, true);
            printFigure ("e_lane_paint_worst", perTick ([&worst, &held, &laneImage]
            {
                for (int i = 0; i < paints; ++i)
                {
                    juce::Graphics g (laneImage);
                    arplane::paint (g, { 10, 10, 960, 197 }, worst, held, 100, false, 21);
                }
            }, paints));
        };
        // Views first, then the edit, then the engine, as each uses the next. synth and arp keep
        // their old addresses, so nothing may read them after this.
        c.tearDown = []
        {
            for (auto* r : { &large(), &small() })
            {
                r->synthView.reset();
                r->arpView.reset();
                r->edit.reset();
                r->engine.reset();
            }
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
