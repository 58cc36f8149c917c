// The arpeggiator's worst case: 1/32 steps at 300 bpm over 8 octaves of 16 held notes (a pool
// of 128), five seconds in style chord then five in style random, 256-sample blocks at
// 48 kHz, rendered through a track [arpeggiator, test instrument] against the same held
// notes through [pass-through MIDI plug-in, test instrument] in a graph built the same way.
// The arpeggiator is meant to play other notes than it is given, so the two sides have no
// common result to check: the pass-through is the budget. The allocation count on the
// rendering thread must be 0.
#include "bench/Compare.h"
#include "daw/instruments/ArpPlugin.h"
#include "engine/graph/EditRenderGraph.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/AllocationCounter.h"

#include <cstdio>

namespace arp_bench
{
    namespace te = tracktion::engine;
    constexpr double rate = 48000.0;
    // The graph's largest block, the size of the output buffer and the step of the render loop
    // must all agree on this value.
    constexpr int block = 256;
    // At 48 kHz this is 240000 samples, or five seconds. The second half starts at this position.
    constexpr int halfSamples = 5 * 48000;

    /** A level of 0.01 per sounding note: costs the same however many notes sound. */
    struct CountingInstrument : public te::Plugin
    {
        // The plug-in manager creates the plug-in from this string in a PLUGIN tree, so
        // getPluginType has to return the same one.
        static constexpr const char* xmlTypeName = "qorBenchCountingInstrument";
        explicit CountingInstrument (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Bench Counting Instrument"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        bool isSynth() override                    { return true; }
        bool takesMidiInput() override             { return true; }
        // The counts restart whenever the plug-in is initialised, so notesSeen covers all the runs
        // since then and not just one.
        void initialise (const te::PluginInitialisationInfo&) override { sounding = 0; notesSeen = 0; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            // A context may carry no MIDI buffer. The count then stays as it was and the held
            // level goes on.
            if (rc.bufferForMidiMessages != nullptr)
                for (auto& m : *rc.bufferForMidiMessages)
                {
                    // JUCE reads a note-on of velocity 0 as a note-off, so it lowers the count.
                    // The floor of 0 absorbs a note-off whose note-on was not seen.
                    if (m.message.isNoteOn())        { ++sounding; ++notesSeen; }
                    else if (m.message.isNoteOff())  sounding = std::max (0, sounding - 1);
                }
            // One level fills the whole block, whatever the times of the messages inside it: 16
            // held notes give 0.16. Only the part of the buffer named by the context is written.
            for (int ch = 0; ch < rc.destBuffer->getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (rc.destBuffer->getWritePointer (ch, rc.bufferStartSample), 0.01f * (float) sounding,
                                                   rc.bufferNumSamples);
        }

        int sounding = 0;
        long notesSeen = 0;
    };

    /** Takes MIDI and hands it on unchanged. */
    struct PassThroughMidi : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorBenchPassThroughMidi";
        explicit PassThroughMidi (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override                  { return "Bench MIDI Pass-through"; }
        juce::String getPluginType() override                  { return xmlTypeName; }
        bool takesAudioInput() override                         { return false; }
        bool takesMidiInput() override                          { return true; }
        int getNumOutputChannelsGivenInputs (int) override      { return 0; }
        // The messages stay in the context's buffer, so an empty body leaves them there for the
        // instrument that follows.
        void applyToBuffer (const te::PluginRenderContext&) override {}
    };

    // One edit and the graph that renders it. The graph is declared after the edit and so is
    // destroyed first. The two plug-in pointers own nothing, and arp stays null on the
    // pass-through side, which is how the other functions tell the sides apart.
    struct Side
    {
        std::unique_ptr<te::Edit> edit;
        std::unique_ptr<te::EditRenderGraph> graph;
        te::ArpPlugin* arp = nullptr;
        CountingInstrument* instrument = nullptr;
        juce::AudioBuffer<float> out { 2, block };
        // Summed over every run of this side, so one allocation in a single run still shows at the
        // end.
        long allocations = 0;
    };

    // The engine is declared first and so outlives both edits, which are created with a reference
    // to it.
    struct Rig
    {
        te::Engine engine { "QuorvelArpBench" };
        Side arpSide, passSide;
    };

    std::unique_ptr<Rig> rig;

    // Both sides pass through the same steps and differ only in firstType and the arpeggiator's
    // settings. The rig must exist and the plug-in types must be registered before this is called.
    void makeSide (Side& side, const char* firstType)
    {
        side.edit = te::Edit::createEdit ({ rig->engine, {}, te::ProjectItemID (1, 1) });
        // At 300 bpm a beat lasts 0.2 s, so a step of 0.125 beats lasts 25 ms, or 1200 samples: a
        // new step about every 4.7 blocks.
        side.edit->tempoSequence.getTempo (0)->setBpm (300.0);
        auto* track = side.edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*side.edit), nullptr, true).get();
        side.instrument = dynamic_cast<CountingInstrument*> (track->pluginList.insertPlugin (
            juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, CountingInstrument::xmlTypeName, nullptr), 0).get());
        // This also goes in at index 0, which pushes the instrument to second place, so the MIDI
        // reaches this plug-in first.
        auto* first = track->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, firstType, nullptr), 0).get();
        // The cast gives null for the pass-through, which skips the settings below.
        side.arp = dynamic_cast<te::ArpPlugin*> (first);

        if (side.arp != nullptr)
        {
            side.arp->setRateBeats (0.125);
            // 16 held notes over 8 octaves make the pool of 128.
            side.arp->setOctaves (8);
            side.arp->setStyleIndex (11);
        }

        // The clip lasts 60 s, or 300 beats at this tempo, and its notes 290 beats, or 58 s. They
        // are still held when the ten rendered seconds end.
        auto clip = track->insertMIDIClip ("held", { te::TimePosition(), te::TimePosition::fromSeconds (60.0) });
        for (int n = 0; n < 16; ++n)
            clip->getSequence().addNote (24 + n, te::BeatPosition(), te::BeatDuration::fromBeats (290.0), 100, 0, nullptr);

        te::EditRenderGraph::Options o;
        o.sampleRate = rate;
        o.maxBlockSize = block;
        o.isRendering = true;
        // The graph is built last, when the plug-ins, the clip and the tempo are in place.
        side.graph = te::EditRenderGraph::build (*side.edit, o);
    }

    void setUp()
    {
        rig = std::make_unique<Rig>();
        // The types are registered before makeSide, which creates the plug-ins by their type
        // strings.
        rig->engine.getPluginManager().createBuiltInType<te::ArpPlugin>();
        rig->engine.getPluginManager().createBuiltInType<CountingInstrument>();
        rig->engine.getPluginManager().createBuiltInType<PassThroughMidi>();
        makeSide (rig->arpSide, te::ArpPlugin::xmlTypeName);
        makeSide (rig->passSide, PassThroughMidi::xmlTypeName);
    }

    void renderHalf (Side& side, int from)
    {
        // The counter lives only around the process calls, so allocations made while building the
        // rig are left out.
        qtest::ScopedAllocationCount allocations;
        for (int pos = 0; pos < halfSamples; pos += block)
            side.graph->process (from + pos, block, side.out);
        side.allocations += allocations.get();
    }

    void renderSide (Side& side)
    {
        // Set again on each run, because the run before it ended in the random style.
        if (side.arp != nullptr)
            side.arp->setStyleIndex (11);   // chord: the whole pool of 128 on every step
        renderHalf (side, 0);
        if (side.arp != nullptr)
            side.arp->setStyleIndex (3);    // random
        renderHalf (side, halfSamples);
    }

    // Only stores the functions. The rig they use exists from setUp until the last function here
    // resets it.
    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "arp_worst_case_vs_midi_pass_through", setUp,
                                 [] { renderSide (rig->arpSide); },
                                 [] { renderSide (rig->passSide); },
                                 5, [] { rig.reset(); } };
        c.budgetOnly = "the arpeggiator plays other notes than the pass-through by design: the pass-through "
                       "track is the budget (goal: below 1.5 of it, no allocation)";
        c.figures = [] (double arpMs, double passMs)
        {
            std::printf ("arp_worst_case_vs_midi_pass_through.arp_ms %.3f\n", arpMs);
            std::printf ("arp_worst_case_vs_midi_pass_through.pass_through_ms %.3f\n", passMs);
            // This gives 1875 blocks of 5.333 ms each. A run of 100 ms is then 53.333 us per
            // block, a share of 0.01.
            const double blocks = 2.0 * halfSamples / block, blockMs = 1000.0 * block / rate;
            std::printf ("arp_worst_case_vs_midi_pass_through.arp_us_per_block %.3f\n", 1000.0 * arpMs / blocks);
            std::printf ("arp_worst_case_vs_midi_pass_through.arp_share_of_block_duration %.5f\n", arpMs / blocks / blockMs);
            std::printf ("arp_worst_case_vs_midi_pass_through.notes_played %ld\n", rig->arpSide.instrument->notesSeen);
            std::printf ("arp_worst_case_vs_midi_pass_through.render_thread_allocations %ld\n",
                         rig->arpSide.allocations + rig->passSide.allocations);
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
