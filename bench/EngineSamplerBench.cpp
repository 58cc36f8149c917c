// The multi-sound sampler against a plain reference loop: 32 one-shot voices of 16 samples
// (half of them pitched a fifth up) for 1 s at 48 kHz in 512-sample blocks. The reference
// plays the same samples with linear interpolation, gain and pan into a stereo buffer; both
// must give the same samples before the times are compared.
#include "bench/Compare.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace engine_sampler_bench
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0, seconds = 1.0;
    // With 16 sounds spaced 8 keys apart the kit fills the MIDI range exactly: the last sound
    // starts at key 120 and ends at 127. More sounds or a wider spacing would need notes above
    // 127.
    constexpr int block = 512, numSamples = 16, numVoices = 32, keySpacing = 8;
    // 48000 frames are not a whole number of blocks: 93 blocks of 512 leave a last one of 384, so
    // both render loops shorten their final block.
    constexpr int renderLength = (int) (rate * seconds);

    // The sound number indexes samples, gainsDb and pans alike, which makeKit fills in the same
    // order.
    struct VoicePlan { int sound, note; };

    struct Setup
    {
        juce::File folder;
        std::vector<juce::AudioBuffer<float>> samples;
        std::vector<float> gainsDb, pans;
        std::vector<VoicePlan> voices;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        // Not owned: the plugin belongs to the edit's track. A non-null value also tells makeKit
        // that the kit has been set up.
        te::SamplerPlugin* sampler = nullptr;
        juce::AudioBuffer<float> samplerOut, referenceOut;

        ~Setup()
        {
            // The edit was created on the engine, so it goes first, and the pointer into it is
            // dropped before that. The folder goes last, once nothing that was given its files is
            // left.
            sampler = nullptr;
            edit.reset();
            engine.reset();
            if (folder.isDirectory())
                folder.deleteRecursively();
        }
    };

    static Setup& setup()
    {
        static Setup s;
        return s;
    }

    /** Sound i sits on key 8 i over the eight keys from there; voice v plays sound v % 16, at
        its key or a fifth up. */
    static void makeKit()
    {
        auto& s = setup();
        if (s.sampler != nullptr)
            return;

        s.folder = qtest::makeTempFolder ("quorvel-sampler-bench");
        s.engine = std::make_unique<te::Engine> ("QuorvelSamplerBench");
        s.edit = te::Edit::createEdit ({ *s.engine, {}, te::ProjectItemID (1, 1) });
        auto track = s.edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*s.edit), nullptr, true);
        auto plugin = track->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
        s.sampler = dynamic_cast<te::SamplerPlugin*> (plugin.get());
        if (s.sampler == nullptr)
            throw std::runtime_error ("no sampler");

        for (int i = 0; i < numSamples; ++i)
        {
            // Even sounds are tones from 80 Hz to 710 Hz, odd ones noise. The last argument is 2
            // for sounds 4 and 10 and 1 for the other even ones, so the kit mixes both cases.
            auto audio = i % 2 == 0 ? qtest::audio::sine (80.0 + 45.0 * i, 0.2f, seconds, rate, 1 + i % 3 % 2)
                                    : qtest::audio::noise (0.1f, seconds, rate, 2, i);
            auto f = s.folder.getChildFile ("s" + juce::String (i) + ".wav");
            qtest::audio::write (f, audio, rate, 32);
            // The reference plays what is read back from the file, so both sides start from the
            // same stored samples.
            s.samples.push_back (qtest::audio::read (f));
            s.gainsDb.push_back (-12.0f + 0.5f * (float) i);
            // Pans spread evenly from -0.9 to 0.9, and gains from -12 dB to -4.5 dB, so swapped
            // sounds or sides would show in the comparison.
            s.pans.push_back (-0.9f + 1.8f * (float) i / (numSamples - 1));

            if (s.sampler->addSound (f.getFullPathName(), "s" + juce::String (i), 0.0, seconds, 0.0f).isNotEmpty())
                throw std::runtime_error ("the sampler refused a sample");
            // The ranges don't overlap: sound 1 has keys 8 to 15, sound 2 has 16 to 23. A note
            // therefore picks one sound.
            s.sampler->setSoundParams (i, keySpacing * i, keySpacing * i, keySpacing * i + 7);
            s.sampler->setSoundGains (i, s.gainsDb.back(), s.pans.back());
            s.sampler->setSoundOpenEnded (i, true);
        }

        // Voice 1 plays sound 1 at key 8 and voice 17 plays it at key 15, seven semitones up. All
        // 32 notes differ.
        for (int v = 0; v < numVoices; ++v)
            s.voices.push_back ({ v % numSamples, keySpacing * (v % numSamples) + (v < numSamples ? 0 : 7) });

        s.sampler->baseClassInitialise ({ {}, rate, block });
        // Both outputs get their size here, which keeps their allocation out of the render
        // functions.
        s.samplerOut.setSize (2, renderLength);
        s.referenceOut.setSize (2, renderLength);
    }

    static void renderSampler()
    {
        auto& s = setup();
        s.sampler->reset();
        s.samplerOut.clear();
        te::MidiMessageArray midi;
        midi.reserve (numVoices);

        for (int pos = 0; pos < renderLength; pos += block)
        {
            // The list is reused for each block. Without clearing it, the notes of the first block
            // would be sent again in every later one.
            midi.clear();
            if (pos == 0)
                for (auto& v : s.voices)
                    midi.addMidiMessage (juce::MidiMessage::noteOn (1, v.note, (juce::uint8) 127), 0.0);

            // The view refers to samplerOut's own memory from pos on, so the sampler writes
            // straight into the full-length output with no copy.
            juce::AudioBuffer<float> view (s.samplerOut.getArrayOfWritePointers(), 2, pos, std::min (block, renderLength - pos));
            te::PluginRenderContext rc;
            rc.destBuffer = &view;
            rc.bufferNumSamples = view.getNumSamples();
            rc.bufferForMidiMessages = &midi;
            s.sampler->applyToBuffer (rc);
        }
    }

    /** The plain loop: each voice steps through its sample, interpolating linearly. */
    static void renderReference()
    {
        auto& s = setup();
        // The loop below adds into this buffer, so a repeated run would otherwise pile up on the
        // last one.
        s.referenceOut.clear();

        // The position is in source frames and fractional; gl and gr already combine gain and pan.
        struct Voice { const float* l; const float* r; int end; double pos, inc; float gl, gr; };
        std::vector<Voice> voices;
        for (auto& v : s.voices)
        {
            auto& b = s.samples[(size_t) v.sound];
            // The balance law comes from the engine's own function, so the comparison tests the
            // playing and mixing, not a second version of the pan formula.
            auto sides = te::getPanGains (te::PanLaw::balance, s.pans[(size_t) v.sound],
                                          juce::Decibels::decibelsToGain (s.gainsDb[(size_t) v.sound]));
            // A mono sample's last channel is also its first, so both sides read the same data.
            // The step is 1 at the sound's own key and 2^(7/12), about 1.498, a fifth up; such a
            // voice uses up its 48000 frames after about 32000 output frames.
            voices.push_back ({ b.getReadPointer (0), b.getReadPointer (b.getNumChannels() - 1), b.getNumSamples(), 0.0,
                                std::exp2 ((v.note - keySpacing * v.sound) / 12.0), sides.left, sides.right });
        }

        for (int pos = 0; pos < renderLength; pos += block)
        {
            const int n = std::min (block, renderLength - pos);
            auto* outL = s.referenceOut.getWritePointer (0, pos);
            auto* outR = s.referenceOut.getWritePointer (1, pos);

            // Voices are taken by reference so that each position carries over to the next block.
            // A voice that reaches its end adds nothing more.
            for (auto& v : voices)
                for (int i = 0; i < n && v.pos < v.end; ++i)
                {
                    const auto idx = (int) v.pos;
                    // On the last frame there is no following one, so it is interpolated with
                    // itself instead of reading past the buffer.
                    const auto next = std::min (idx + 1, v.end - 1);
                    const auto frac = (float) (v.pos - idx);
                    outL[i] += (v.l[idx] + frac * (v.l[next] - v.l[idx])) * v.gl;
                    outR[i] += (v.r[idx] + frac * (v.r[next] - v.r[idx])) * v.gr;
                    v.pos += v.inc;
                }
        }
    }

    /** Both sides have rendered once: the sampler must have played the reference's samples. */
    static benchcmp::SameResult compareRenders()
    {
        auto& s = setup();
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < renderLength; ++i)
                worst = std::max (worst, std::abs (s.samplerOut.getSample (ch, i) - s.referenceOut.getSample (ch, i)));

        const auto level = s.referenceOut.getMagnitude (0, renderLength);
        auto r = benchcmp::SameResult::agree().figure ("max_difference", worst).figure ("peak", level);
        // Two silent outputs would agree perfectly, so a match counts only if the reference has a
        // real signal.
        if (! (level > 0.1f))
            r.differ ("the reference played nothing");
        // The tolerance is 0.00001 up to a peak of 1 and grows with the peak above that, as float
        // rounding does when many voices are summed: a peak of 3 allows 0.00003.
        if (worst > 1.0e-5f * std::max (1.0f, level))
            r.differ ("the sampler and the reference loop played different samples");
        return r;
    }

    const bool registered = benchcmp::add ({ "sampler_32_voices_vs_reference", makeKit, renderSampler, renderReference, 9,
                                             {}, compareRenders });
}
