// The four-oscillator synth against a plain reference loop doing the same work naively:
// PolyBLEP saws, one 2-pole state-variable low-pass per voice and a linear ADSR, summed to
// stereo. Both render one second of a held 32-note chord in 512-sample blocks at 48 kHz.
// (a) one saw per voice, low-pass, no effects; (b) four oscillators of eight unison saws per
// voice with all four effects on, against the reference at the same saw count.
#include "bench/Compare.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/FourOscPlugin.h"

#include <cmath>
#include <random>
#include <stdexcept>

namespace fourosc_bench
{
    namespace te = tracktion::engine;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int numVoices = 32;
    // The division is cut to a whole number: 48000 / 512 = 93.75 gives 93 blocks, 47616 samples or
    // 0.992 s. Both timed sides loop over this same count.
    constexpr int numBlocks = (int) (rate / block);

    inline double noteHz (int note)     { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
    // Whole-tone steps from note 36 to note 98, about 65 Hz to 2349 Hz, so no two voices share a
    // pitch.
    inline int chordNote (int i)        { return 36 + i * 2; }

    /** The naive reference: per voice a set of saws, a state-variable low-pass and a linear ADSR. */
    struct Reference
    {
        struct Voice
        {
            // Parallel arrays with one entry per saw: the phase in cycles, kept from 0 up to 1,
            // and its step per sample.
            std::vector<double> phases, incs;
            float ic1 = 0, ic2 = 0, env = 0;
            float gl = 0.7071f, gr = 0.7071f;
        };

        Reference (int sawsPerVoice, double cutoffHz)
        {
            // Coefficients of a trapezoidal state-variable filter, worked out once because the
            // cutoff stays put. k is 1/Q, here √2 for a Butterworth response. At 1046.5 Hz, g is
            // about 0.0686 and a1 about 0.908. The cutoff must stay below half the sample rate.
            const double g = std::tan (3.14159265358979 * cutoffHz / rate);
            const double k = 1.41421356;
            a1 = (float) (1.0 / (1.0 + g * (g + k)));
            a2 = (float) g * a1;
            a3 = (float) g * a2;
            // Free phases, as the synth's: saws of one pitch started together would add up
            // or cancel out instead of adding their power.
            std::mt19937 random (17);
            std::uniform_real_distribution<double> unit (0.0, 1.0);
            for (int v = 0; v < numVoices; ++v)
            {
                Voice voice;
                for (int s = 0; s < sawsPerVoice; ++s)
                {
                    // Spreads each group of eight evenly over -0.2 to +0.2 semitones: s = 0 gives
                    // -0.2, s = 7 gives +0.2, and s = 8 starts the next group at -0.2. So 32 saws
                    // act as four oscillators of eight. A lone saw stays in tune.
                    auto detune = sawsPerVoice > 1 ? 0.2 * (2.0 * (s % 8) / 7.0 - 1.0) : 0.0;
                    voice.phases.push_back (unit (random));
                    voice.incs.push_back (noteHz (chordNote (v)) * std::pow (2.0, detune / 12.0) / rate);
                }
                voices.push_back (voice);
            }
            gain = 1.0f / std::sqrt ((float) std::min (sawsPerVoice, 8));   // the synth's law: 1/√unison per oscillator
        }

        void renderBlock (float* left, float* right)
        {
            std::fill (left, left + block, 0.0f);
            std::fill (right, right + block, 0.0f);
            // The attack reaches 1 in 96 samples (2 ms); the decay loses 0.2 over 4800 samples
            // (0.1 s).
            const float attackStep = 1.0f / (0.002f * (float) rate), decayStep = 0.2f / (0.1f * (float) rate);

            for (auto& v : voices)
            {
                for (int i = 0; i < block; ++i)
                {
                    float x = 0;
                    for (size_t s = 0; s < v.phases.size(); ++s)
                    {
                        auto t = v.phases[s], dt = v.incs[s];
                        double blep = 0;
                        // Smooths the saw's jump within one step of the wrap. Just after it blep
                        // runs from -1 to 0, just before it from 0 to 1, so both sides meet at an
                        // output of 0 at the wrap itself.
                        if (t < dt)             { auto u = t / dt; blep = u + u - u * u - 1.0; }
                        else if (t > 1.0 - dt)  { auto u = (t - 1.0) / dt; blep = u * u + u + u + 1.0; }
                        x += (float) (2.0 * t - 1.0 - blep);
                        t += dt;
                        v.phases[s] = t >= 1.0 ? t - 1.0 : t;
                    }

                    // v1 is the band-pass and v2 the low-pass output. Both are solved from the old
                    // ic1 and ic2, so the two states may be updated only afterwards.
                    auto v3 = x * gain - v.ic2;
                    auto v1 = a1 * v.ic1 + a2 * v3;
                    auto v2 = v.ic2 + a2 * v.ic1 + a3 * v3;
                    v.ic1 = 2 * v1 - v.ic1;
                    v.ic2 = 2 * v2 - v.ic2;

                    v.env = v.env < 1.0f && ! decaying ? std::min (1.0f, v.env + attackStep) : std::max (0.8f, v.env - decayStep);
                    left[i] += v2 * v.env * v.gl;
                    right[i] += v2 * v.env * v.gr;
                }
            }
            // Set after the last voice because the flag is shared: set inside the loop, it would
            // lift later voices from 0 straight to the 0.8 floor. The 96-sample attack fits in the
            // first block.
            decaying = true;
        }

        std::vector<Voice> voices;
        float a1 = 0, a2 = 0, a3 = 0, gain = 1;
        bool decaying = false;
    };

    /** The synth in an edit, played directly with the chord held. */
    struct Synth
    {
        explicit Synth (bool heavy)
            : engine ("QuorvelFourOscBench"),
              edit (te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) })),
              buffer (2, block)
        {
            auto track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            juce::ValueTree v (te::IDs::PLUGIN);
            v.setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr);
            // A borrowed pointer: the track's plugin list keeps the plugin alive. The cast gives
            // null both for a failed insert and for another plugin type.
            synth = dynamic_cast<te::FourOscPlugin*> (track->pluginList.insertPlugin (v, 0).get());
            if (synth == nullptr)
                throw std::runtime_error ("no synth");

            synth->ampAnalogValue = false;
            synth->filterFreq->setParameter (84.0f, juce::sendNotificationSync);   // 1047 Hz
            if (heavy)
            {
                for (auto& o : synth->oscParams)
                {
                    // With eight voices on each of the four oscillators a note has 32 saws, the
                    // count the heavy reference is built with.
                    o->waveShapeValue = 3;
                    o->voicesValue = 8;
                    o->detune->setParameter (0.2f, juce::sendNotificationSync);
                }
            }
            synth->baseClassInitialise ({ te::TimePosition(), rate, block });

            midi.reserve (64);
            // The note-ons reach the synth in one block and are then cleared, so later blocks
            // don't strike the chord again. No note-off is sent, which keeps it held. The synth is
            // therefore one block ahead when the comparison starts.
            for (int i = 0; i < numVoices; ++i)
                midi.addMidiMessage (juce::MidiMessage::noteOn (1, chordNote (i), (juce::uint8) 127), 0.0);
            renderBlock();
            midi.clear();
        }

        // The body runs before the members are destroyed, so the plugin still exists here.
        ~Synth()   { synth->baseClassDeinitialise(); }

        void renderBlock()
        {
            buffer.clear();
            te::PluginRenderContext rc;
            rc.destBuffer = &buffer;
            rc.bufferNumSamples = block;
            rc.bufferForMidiMessages = &midi;
            rc.editTime = { te::TimePosition::fromSeconds (time), te::TimePosition::fromSeconds (time + block / rate) };
            synth->applyToBuffer (rc);
            time += block / rate;
        }

        // Declared before the edit, which is built on it, and so destroyed after it.
        te::Engine engine;
        std::unique_ptr<te::Edit> edit;
        te::FourOscPlugin* synth = nullptr;
        te::MidiMessageArray midi;
        juce::AudioBuffer<float> buffer;
        double time = 0;
    };

    struct Pair
    {
        std::unique_ptr<Synth> synth;
        std::unique_ptr<Reference> reference;
        // The parentheses matter: braces around block would make a vector holding one value, 512.
        std::vector<float> left = std::vector<float> (block), right = std::vector<float> (block);
    };

    static Pair& pair()
    {
        static Pair p;
        return p;
    }

    /** Both sides render the same chord, effects off: 32 sounding voices whose summed level
        (less the synth's master level) agrees within 4 dB. */
    static void checkSameResult (const std::string& name, double masterDb)
    {
        auto& p = pair();
        double synthEnergy = 0, refEnergy = 0;
        // 60 blocks are 30720 samples, 0.64 s. Phases differ between the sides, so summed energy
        // of the left channel is compared, not single samples.
        for (int b = 0; b < 60; ++b)
        {
            p.synth->renderBlock();
            p.reference->renderBlock (p.left.data(), p.right.data());
            for (int i = 0; i < block; ++i)
            {
                synthEnergy += (double) p.synth->buffer.getSample (0, i) * p.synth->buffer.getSample (0, i);
                refEnergy += (double) p.left[(size_t) i] * p.left[(size_t) i];
            }
        }
        auto synthDb = 10.0 * std::log10 (synthEnergy) - masterDb, refDb = 10.0 * std::log10 (refEnergy);
        // The negated test also fails on NaN, which two silent sides would give (minus infinity
        // less minus infinity).
        if (p.synth->synth->getNumActiveVoices() != numVoices || ! (std::abs (synthDb - refDb) < 4.0))
            throw std::runtime_error ("the synth and the reference differ: voices " + std::to_string (p.synth->synth->getNumActiveVoices())
                                      + ", level " + std::to_string (synthDb - refDb) + " dB");
        std::printf ("%s.same_result yes (32 voices each, levels %.2f dB apart)\n", name.c_str(), synthDb - refDb);
    }

    static void add (const std::string& name, bool heavy)
    {
        // The lambdas run after this function has returned, so they hold copies of name and heavy.
        benchcmp::add ({ name,
                         [name, heavy]
                         {
                             auto& check = benchcmp::setUpCheck (name, "the dry chord's voices and level");
                             check.reset();
                             pair().synth = std::make_unique<Synth> (heavy);
                             // 1046.5 Hz is note 84, the synth's cutoff: 440 · 2^(15/12).
                             pair().reference = std::make_unique<Reference> (heavy ? 32 : 1, 1046.5);
                             checkSameResult (name, -3.0);
                             check.passed();
                             if (heavy)
                             {
                                 // The same sound compared dry; the timed run has every effect on.
                                 auto* s = pair().synth->synth;
                                 s->distortionOnValue = true;
                                 s->chorusOnValue = true;
                                 s->delayOnValue = true;
                                 s->reverbOnValue = true;
                             }
                         },
                         [] { for (int b = 0; b < numBlocks; ++b) pair().synth->renderBlock(); },
                         [] { for (int b = 0; b < numBlocks; ++b) pair().reference->renderBlock (pair().left.data(), pair().right.data()); },
                         5, {}, benchcmp::setUpCheck (name, "the dry chord's voices and level").result() });
    }

    const bool registered = (add ("fourosc_32voices_1osc_lowpass_vs_reference", false),
                             add ("fourosc_32voices_4osc_unison8_allfx_vs_reference", true), true);
}
