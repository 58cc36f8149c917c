// A 16-pad drum rack against the plain kit it was promoted from (one engine sampler with the
// same 16 samples): a dense 16th-note pattern over four bars, with the three hats in one
// choke group, rendered offline in 512-sample blocks. The two renders must agree before the
// times are compared.
#include "bench/Compare.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/graph/LeanPaths.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace drum_rack_bench
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    // The pads answer notes 36 to 51. The 64 steps of 6000 samples fill the 384 000 samples of the
    // render exactly.
    constexpr int pads = 16, firstNote = 36, block = 512, steps = 64;
    constexpr int renderLength = 8 * 48000;   // four bars at 120 bpm
    constexpr float tolerance = 1.0e-4f;
    // These lengths both generate the samples and tell the result check where each hit ends, so
    // the two uses cannot drift apart. At 48 kHz the 240 samples below are 5 ms and the 192 are 4
    // ms, twice the choke fade.
    constexpr double hatSeconds = 0.4, padSeconds = 0.5;
    // A one-shot pad fades out over its 5 ms release before its sample ends, and a choked
    // hat fades over 2 ms in both forms: the renders are compared outside those spans.
    constexpr int endFadeSamples = 240, chokeSpanSamples = 192;

    struct Kit
    {
        // Filled by makeKitEdit() and read by the result check to find the spans it leaves out.
        std::vector<std::pair<int, int>> hits;   // note, onset sample
        juce::File folder;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> plain, rack;
        juce::AudioBuffer<float> plainOut, rackOut;

        // The edits go before the engine they were made with, and the folder goes last because the
        // samplers refer to its files. After a tear-down the pointers are already empty and the
        // folder is gone, so nothing is left to do here.
        ~Kit()
        {
            plain.reset();
            rack.reset();
            engine.reset();
            if (folder.isDirectory())
                folder.deleteRecursively();
        }
    };

    Kit& kit()
    {
        static Kit k;
        return k;
    }

    // One test decides three things: which pads get noise, which share the choke group, and which
    // hits have their onset left out of the comparison.
    bool isHat (int note)   { return note == 42 || note == 44 || note == 46; }

    /** One track holding the engine's sampler with the 16 pads, the pattern on a MIDI clip. */
    std::unique_ptr<te::Edit> makeKitEdit (const std::vector<juce::File>& samples)
    {
        // Expects the engine to be set already.
        auto& k = kit();
        auto edit = rg::makeEdit (*k.engine, 1);
        auto& track = *te::getAudioTracks (*edit)[0];
        rg::makeUnity (track.getVolumePlugin());
        rg::makeUnity (edit->getMasterVolumePlugin());

        auto plugin = track.pluginList.insertPlugin (
            juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
        auto* sampler = dynamic_cast<te::SamplerPlugin*> (plugin.get());
        if (sampler == nullptr)
            throw std::runtime_error ("no sampler");

        for (int i = 0; i < pads; ++i)
        {
            const int note = firstNote + i;
            // addSound() answers with an error text, so an empty string means the sample was
            // taken.
            if (sampler->addSound (samples[(size_t) i].getFullPathName(), "pad " + juce::String (note), 0.0, 0.0, 0.0f).isNotEmpty())
                throw std::runtime_error ("the sampler refused a sample");
            // Root, lowest and highest note are the same, so a pad sounds for its own note alone.
            sampler->setSoundParams (i, note, note, note);
            // Gain rises from -6 dB on pad 0 to +1.5 dB on pad 15 while the pan goes from -0.8 to
            // 0.8. With every pad set differently, a setting lost or swapped in the promotion
            // changes the render.
            sampler->setSoundGains (i, -6.0f + 0.5f * (float) i, -0.8f + 1.6f * (float) i / (pads - 1));
            // The notes last an eighth of a beat, 62.5 ms, but the samples run 400 or 500 ms.
            // Open-ended sounds play on past the note's end.
            sampler->setSoundOpenEnded (i, true);
            sampler->setSoundChokeGroup (i, isHat (note) ? 1 : 0);
        }

        // Every 16th: a hat (closed, pedal and open in turn), the kick on the beat, the snare on
        // the back beat and two more pads walking through the rest of the kit.
        k.hits.clear();
        auto clip = track.insertMIDIClip ("pattern", { te::TimePosition(), te::TimePosition::fromSeconds (8.0) });
        for (int s = 0; s < steps; ++s)
        {
            const auto at = te::BeatPosition::fromBeats (s * 0.25);
            const auto len = te::BeatDuration::fromBeats (0.125);
            // A quarter beat at 120 bpm is 0.125 s, or 6000 samples: step 5 is at beat 1.25 and
            // sample 30 000.
            const int onset = s * 6000;
            auto& seq = clip->getSequence();
            const int walk[] { 37, 39, 40, 41, 43, 45, 47, 48, 49, 50, 51 };
            // Step 4 gives hat 44, walk[4] = 43 and walk[9] = 50, and then both the kick and the
            // snare. At step 5 the two walking indices meet (38 % 11 is 5), so note 45 is added
            // twice; in the hit list this merely marks the same span again.
            std::vector<int> notes { s % 3 == 0 ? 42 : s % 3 == 1 ? 44 : 46, walk[s % 11], walk[(s * 7 + 3) % 11] };
            if (s % 4 == 0)
                notes.push_back (36);
            if (s % 8 == 4)
                notes.push_back (38);
            for (int note : notes)
            {
                seq.addNote (note, at, len, 127, 0, nullptr);
                k.hits.emplace_back (note, onset);
            }
        }

        return edit;
    }

    void setUp()
    {
        auto& k = kit();
        k.folder = qtest::makeTempFolder ("quorvel-bench-drum-rack");
        k.engine = std::make_unique<te::Engine> ("QuorvelDrumRackBench");
        // Done before any edit is made, so the engine knows the native nodes by the time the kit
        // is promoted.
        dawsession::registerNativeNodes (*k.engine);

        std::vector<juce::File> samples;
        for (int i = 0; i < pads; ++i)
        {
            // The hats are pads 6, 8 and 10. The others are sines at multiples of 55 Hz, from 55
            // Hz on pad 0 to 880 Hz on pad 15, so each tonal pad has its own pitch.
            auto audio = isHat (firstNote + i) ? qtest::audio::noise (0.2f, hatSeconds, rg::rate, 1, i)
                                              : qtest::audio::sine (55.0 * (1 + i), 0.3f, padSeconds, rg::rate);
            auto f = k.folder.getChildFile ("pad" + juce::String (i) + ".wav");
            qtest::audio::write (f, audio, rg::rate, 32);
            samples.push_back (f);
        }

        // Two equal kits are built and only the second is promoted, which makes the plain one the
        // reference.
        k.plain = makeKitEdit (samples);
        k.rack = makeKitEdit (samples);
        auto& track = *te::getAudioTracks (*k.rack)[0];
        if (dawsession::promoteDrumKit (*k.rack, track).isNotEmpty())
            throw std::runtime_error ("the kit was not promoted");

        auto* instance = dynamic_cast<te::RackInstance*> (track.pluginList[0]);
        // A render begun before a pad has its sample could lack that pad. Each one is given up to
        // 5000 ms while the message loop is pumped, and a chain whose second plug-in is not a
        // Simpler fails in the same way.
        for (auto& chain : dawrack::deriveChains (*instance->getRackType()))
            if (auto* pad = dynamic_cast<te::SimplerPlugin*> (chain.plugins[1]); pad == nullptr || ! qtest::pumpUntil ([pad] { return pad->hasSample(); }, 5000))
                throw std::runtime_error ("a pad did not load its sample");
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "drum_rack_16_pads_vs_plain_kit",
                                 setUp,
                                 [] { kit().rackOut = rg::render (*kit().rack, renderLength, block); },
                                 [] { kit().plainOut = rg::render (*kit().plain, renderLength, block); },
                                 5,
                                 []
                                 {
                                     // Leaves the kit empty but reusable, which matters because
                                     // the lean comparison runs the same set-up on the same
                                     // object.
                                     auto& k = kit();
                                     k.plain.reset();
                                     k.rack.reset();
                                     k.engine.reset();
                                     k.folder.deleteRecursively();
                                 } };
        c.sameResult = []
        {
            auto& k = kit();
            std::vector<bool> excluded ((size_t) renderLength, false);
            // The range is half open and clipped to the render. The pad hit at step 63 would end
            // at sample 402 000, past the last one, so its fade marks nothing.
            auto exclude = [&excluded] (int from, int to)
            {
                for (int i = std::max (0, from); i < std::min (renderLength, to); ++i)
                    excluded[(size_t) i] = true;
            };

            for (auto [note, onset] : k.hits)
            {
                // A hat at sample 6000 ends at 25 200, so 24 960 to 25 200 is left out. Its first
                // 192 samples are left out as well: hats come every 0.125 s and last 0.4 s, so a
                // new one cuts off another that is still sounding.
                const int end = onset + (int) ((isHat (note) ? hatSeconds : padSeconds) * rg::rate);
                exclude (end - endFadeSamples, end + 1);
                if (isHat (note))
                    exclude (onset, onset + chokeSpanSamples);
            }

            float outside = 0.0f, inside = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < renderLength; ++i)
                {
                    // The conditional picks which of the two maxima is updated. Only the one
                    // outside the fades is held to the tolerance; the other is printed for
                    // information.
                    const auto d = std::abs (k.rackOut.getSample (ch, i) - k.plainOut.getSample (ch, i));
                    (excluded[(size_t) i] ? inside : outside) = std::max (excluded[(size_t) i] ? inside : outside, d);
                }

            auto r = benchcmp::SameResult::agree();
            r.figure ("max_diff", outside);
            r.figure ("max_diff_in_fades", inside);
            r.figure ("peak", k.plainOut.getMagnitude (0, renderLength));
            if (outside > tolerance)
                r.differ ("the rack and the plain kit rendered different samples");
            // Two silent renders would agree perfectly, so the reference must also reach a peak of
            // 0.1.
            if (k.plainOut.getMagnitude (0, renderLength) < 0.1f)
                r.differ ("the plain kit rendered silence");
            return r;
        };
        return c;
    }

    /** The same rack through the plain paths (every pad called, every buffer summed, every
        voice sample by sample): what the lean ones save, with the samples bit for bit equal. */
    benchcmp::Comparison leanComparison()
    {
        // Static so that the timed lambda and the check below can share the buffer without
        // capturing it.
        static juce::AudioBuffer<float> plainPaths;
        benchcmp::Comparison c { "drum_rack_16_pads_lean_vs_plain_paths",
                                 setUp,
                                 [] { kit().rackOut = rg::render (*kit().rack, renderLength, block); },
                                 []
                                 {
                                     // The switch is global to the process. It has to be turned
                                     // back on after the render, or later lean renders would take
                                     // the plain paths too and the comparison would measure
                                     // nothing.
                                     tracktion::engine::lean_paths::setEnabled (false);
                                     plainPaths = rg::render (*kit().rack, renderLength, block);
                                     tracktion::engine::lean_paths::setEnabled (true);
                                 },
                                 5,
                                 comparison().tearDown };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            int differing = 0;
            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different.
            // Both channels are counted, so the figure can reach 768 000.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < renderLength; ++i)
                    differing += std::memcmp (kit().rackOut.getReadPointer (ch, i), plainPaths.getReadPointer (ch, i), sizeof (float)) != 0 ? 1 : 0;
            r.figure ("differing_samples", differing);
            if (differing > 0)
                r.differ ("the lean and the plain paths rendered different samples");
            return r;
        };
        return c;
    }

    // Registering only builds the descriptions. The kit, its files and the engine come into being
    // when a set-up runs.
    const bool registered = benchcmp::add (comparison());
    const bool leanRegistered = benchcmp::add (leanComparison());
}
