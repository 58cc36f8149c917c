// The sampler's voice engine against a plain reference loop doing the same work naively: 32
// held voices of one sample (looping over its middle half), each with a 2-pole state-variable low-pass driven through tanh
// and a sine LFO on its cutoff, summed to stereo; one second at 48 kHz in blocks of 32, 256
// and 1024 samples. Then the same render in real-time blocks on a thread of its own while
// this (message) thread keeps syncing layers and rebuilding the warped sample: the worst
// block against the mean block of the quiet run, and the blocks missed for the sample lock.
#include "bench/Compare.h"
#include "daw/instruments/SimplerPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace simpler_bench
{
    namespace te = tracktion::engine;
    constexpr double rate = 48000.0;
    constexpr int numVoices = 32;
    constexpr int firstNote = 40;
    constexpr double toneHz = 220.0, cutoffHz = 2000.0, driveDb = 12.0, lfoHz = 3.0, lfoOctaves = 1.0;

    // Playback speed against note 60, which plays the sample as it is. Voice 0 is note 40 and
    // steps 2^(-20/12) = 0.315 samples at a time; voice 31 is note 71 and steps 1.888.
    inline double stepOf (int voice)    { return std::exp2 ((firstNote + voice - 60) / 12.0); }

    /** Four seconds of a 220 Hz sine, the sample both sides play. */
    juce::AudioBuffer<float> theSample()
    {
        return qtest::audio::sine (toneHz, 0.5f, 4.0, rate, 2);
    }

    /** The naive reference: per voice linear-interpolated playback, drive, a state-variable
        low-pass whose cutoff a sine LFO moves, summed into both channels. */
    struct Reference
    {
        // What one voice carries from block to block. The phase counts LFO cycles, not radians,
        // and each channel has its own pair of filter states, as sharing them would mix left into
        // right.
        struct Voice
        {
            double position = 0.0, step = 1.0, lfoPhase = 0.0;
            float s1l = 0, s2l = 0, s1r = 0, s2r = 0;
        };

        Reference() : sample (theSample())
        {
            for (int v = 0; v < numVoices; ++v)
                voices[(size_t) v].step = stepOf (v);
        }

        void renderBlock (juce::AudioBuffer<float>& out, int numSamples)
        {
            out.clear();
            const auto* inL = sample.getReadPointer (0);
            const auto* inR = sample.getReadPointer (1);
            auto* outL = out.getWritePointer (0);
            auto* outR = out.getWritePointer (1);
            const int n = sample.getNumSamples();
            const double loopStart = n * 0.25, loopEnd = n * 0.75;
            // 12 dB gives a gain of 3.98. Dividing by tanh (3.98) = 0.9993 brings a full-scale
            // input back to exactly 1 after the drive.
            const double g = std::pow (10.0, driveDb / 20.0), norm = 1.0 / std::tanh (g);
            const double k = 1.0 / 0.707;

            for (auto& v : voices)
            {
                // The 0 is never used for sound: the test on j & 15 holds at j = 0, so every block
                // works out its coefficient before the first filter step, then again every 16
                // samples.
                double c = 0.0;
                for (int j = 0; j < numSamples; ++j)
                {
                    // A voice starts at 0, plays the first quarter once, then stays between
                    // samples 48000 and 144000. One subtraction is enough, since no step comes
                    // near the loop's length, and it keeps the fraction, so the pitch does not
                    // slip at the seam.
                    if (v.position >= loopEnd)
                        v.position -= loopEnd - loopStart;
                    // After the wrap the position is below 144000, so the read of i + 1 stays well
                    // inside the 192000 samples.
                    const int i = (int) v.position;
                    const auto t = (float) (v.position - i);
                    float l = inL[i] + t * (inL[i + 1] - inL[i]);
                    float r = inR[i] + t * (inR[i + 1] - inR[i]);
                    l = (float) (std::tanh (g * l) * norm);
                    r = (float) (std::tanh (g * r) * norm);

                    if ((j & 15) == 0)
                    {
                        // The LFO swings from -1 to 1, which moves the cutoff one octave either
                        // way, between 1000 and 4000 Hz. The tangent turns it into the filter's
                        // coefficient.
                        const double lfo = std::sin (juce::MathConstants<double>::twoPi * v.lfoPhase);
                        c = std::tan (cutoffHz * std::exp2 (lfoOctaves * lfo) * juce::MathConstants<double>::pi / rate);
                    }

                    // One step of a trapezoidal state-variable filter. The feedback is solved in
                    // closed form by the division, so no one-sample delay is needed in the loop.
                    // Both outputs must be worked out from the old states before s1 and s2 are
                    // overwritten; the states then become twice the output less their old value.
                    auto svf = [&] (float x, float& s1, float& s2)
                    {
                        const double bp = (s1 + c * (x - s2)) / (1.0 + c * (c + k));
                        const double lp = s2 + c * bp;
                        s1 = (float) (2.0 * bp - s1);
                        s2 = (float) (2.0 * lp - s2);
                        return (float) lp;
                    };
                    outL[j] += svf (l, v.s1l, v.s2l);
                    outR[j] += svf (r, v.s1r, v.s2r);
                    v.position += v.step;
                    v.lfoPhase += lfoHz / rate;
                }
            }
        }

        juce::AudioBuffer<float> sample;
        std::array<Voice, numVoices> voices {};
    };

    /** The sampler on a track, played directly with the chord held. */
    struct Sampler
    {
        explicit Sampler (int blockSize)
            : engine ("QuorvelSimplerBench"), block (blockSize), buffer (2, blockSize)
        {
            // The type has to be registered with the engine before the insertion below can create
            // a plugin from its type name.
            engine.getPluginManager().createBuiltInType<te::SimplerPlugin>();
            edit = te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) });
            auto track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            sampler = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
                          juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), 0).get());
            if (sampler == nullptr)
                throw std::runtime_error ("no sampler");

            file = juce::File::createTempFile (".wav");
            if (! qtest::audio::write (file, theSample(), rate, 32))
                throw std::runtime_error ("could not write the sample");

            auto& s = sampler->state;
            s.setProperty (te::SimplerPlugin::sourceProp(), file.getFullPathName(), nullptr);
            s.setProperty (te::SimplerPlugin::voicesProp(), numVoices, nullptr);
            s.setProperty (te::SimplerPlugin::filterTypeProp(), 1, nullptr);
            s.setProperty (te::SimplerPlugin::cutoffProp(), cutoffHz, nullptr);
            s.setProperty (te::SimplerPlugin::fDriveProp(), driveDb, nullptr);
            s.setProperty (te::SimplerPlugin::lfoRateHzProp(), lfoHz, nullptr);
            // The property gets half the octaves, 0.5 here, for the reference's swing of one
            // octave either way.
            s.setProperty (te::SimplerPlugin::lfoAmountProp(), lfoOctaves / 2.0, nullptr);
            // The reference has no envelope and no velocity scaling, so attack and velocity amount
            // are zero to keep the levels comparable.
            s.setProperty (te::SimplerPlugin::attackProp(), 0.0, nullptr);
            s.setProperty (te::SimplerPlugin::velAmtProp(), 0.0, nullptr);
            // Only the loop switch is set. The reference loops from 0.25 to 0.75 of the sample, so
            // the two match only while the sampler's default loop points are the same.
            s.setProperty (te::SimplerPlugin::loopOnProp(), true, nullptr);
            // The sample arrives through the message loop, so this constructor must run on the
            // message thread. Starting the chord without a sample would give a bench of silence.
            if (! qtest::pumpUntil ([this] { return sampler->hasSample(); }, 5000))
                throw std::runtime_error ("the sampler did not load its sample");

            sampler->initialise ({ te::TimePosition(), rate, block });
            midi.reserve (64);
            // The 32 note-ons, 40 to 71, only wait in the array here; the first renderBlock hands
            // them over. No note-off follows, so the chord is held.
            for (int v = 0; v < numVoices; ++v)
                midi.addMidiMessage (juce::MidiMessage::noteOn (1, firstNote + v, (juce::uint8) 127), 0.0);
        }

        ~Sampler()
        {
            // The plugin belongs to the edit, so the pointer is dropped first. The file is deleted
            // only after the edit that plays it is gone.
            sampler = nullptr;
            edit.reset();
            file.deleteFile();
        }

        void renderBlock (bool offline = true)
        {
            buffer.clear();
            te::PluginRenderContext rc;
            rc.destBuffer = &buffer;
            rc.isDestBufferClear = true;
            rc.bufferNumSamples = block;
            rc.bufferForMidiMessages = &midi;
            rc.isRendering = offline;
            rc.isPlaying = true;
            sampler->applyToBuffer (rc);
            // Without this the next block would start the whole chord again.
            midi.clear();
        }

        // A voice counts as sounding when its note is 0 or higher; negative entries mark idle
        // voices.
        int soundingVoices() const
        {
            float pos[te::SimplerPlugin::maxVoices];
            int notes[te::SimplerPlugin::maxVoices];
            sampler->getActiveVoiceUi (pos, notes);
            int count = 0;
            for (int n : notes)
                count += n >= 0 ? 1 : 0;
            return count;
        }

        // The engine is declared before the edit so that it outlives it.
        te::Engine engine;
        int block;
        std::unique_ptr<te::Edit> edit;
        te::SimplerPlugin* sampler = nullptr;
        juce::File file;
        te::MidiMessageArray midi;
        juce::AudioBuffer<float> buffer;
    };

    struct Pair
    {
        std::unique_ptr<Sampler> sampler;
        std::unique_ptr<Reference> reference;
        juce::AudioBuffer<float> referenceOut;
        int block = 256;
    };

    Pair& pair()
    {
        static Pair p;
        return p;
    }

    // Rounds down: 1500 blocks of 32, but 187 of 256 (187.5) and 46 of 1024 (46.9), a little under
    // a second. Both sides use this count, so they still render equal amounts.
    int blocksPerSecond()   { return (int) (rate / pair().block); }

    /** Both sides hold the same chord for half a second: 32 voices each, summed levels within 3 dB. */
    benchcmp::SameResult checkSameResult()
    {
        auto& p = pair();
        double samplerEnergy = 0, refEnergy = 0;
        for (int b = 0; b < blocksPerSecond() / 2; ++b)
        {
            p.sampler->renderBlock();
            p.reference->renderBlock (p.referenceOut, p.block);
            for (int i = 0; i < p.block; ++i)
            {
                // Energy is summed over the left channel rather than comparing samples, because
                // the two sides need not be at the same place in the sound: setUpPair has already
                // rendered one block on the sampler alone.
                samplerEnergy += (double) p.sampler->buffer.getSample (0, i) * p.sampler->buffer.getSample (0, i);
                refEnergy += (double) p.referenceOut.getSample (0, i) * p.referenceOut.getSample (0, i);
            }
        }
        // The floor keeps a silent reference from dividing by zero. A silent sampler gives minus
        // infinity, which the test below rejects.
        const auto apart = 10.0 * std::log10 (samplerEnergy / std::max (refEnergy, 1.0e-30));
        auto r = benchcmp::SameResult::agree();
        r.figure ("level_apart_db", apart).figure ("voices", p.sampler->soundingVoices());
        if (p.sampler->soundingVoices() != numVoices)
            r.differ ("the sampler holds " + std::to_string (p.sampler->soundingVoices()) + " voices");
        // Written as "not below 3" so that a NaN fails too. Twice the energy is 3.01 dB and
        // already too far apart.
        if (! (std::abs (apart) < 3.0))
            r.differ ("the levels are " + std::to_string (apart) + " dB apart");
        return r;
    }

    void setUpPair (int block)
    {
        auto& p = pair();
        // The old sampler goes first, so two engines never exist side by side.
        p.sampler.reset();
        p.block = block;
        p.sampler = std::make_unique<Sampler> (block);
        p.reference = std::make_unique<Reference>();
        p.referenceOut.setSize (2, block);
        p.sampler->renderBlock();   // the chord starts
    }

    void addVoiceComparison (int block)
    {
        benchcmp::add ({ "simpler_32voices_filter_drive_lfo_block" + std::to_string (block) + "_vs_reference",
                         [block] { setUpPair (block); },
                         [] { for (int b = 0; b < blocksPerSecond(); ++b) pair().sampler->renderBlock(); },
                         [] { for (int b = 0; b < blocksPerSecond(); ++b) pair().reference->renderBlock (pair().referenceOut, pair().block); },
                         5, [] { pair().sampler.reset(); pair().reference.reset(); }, checkSameResult });
    }

    //==============================================================================
    /** Real-time blocks on a thread of their own, each timed; while they run this thread may
        keep syncing the layers and rebuilding the warped copy. */
    struct BusyRun
    {
        double worstUs = 0.0, meanUs = 0.0;
        uint32_t missed = 0;
        int rebuilds = 0;
    };

    BusyRun renderBeside (bool busy)
    {
        auto& s = *pair().sampler;
        // The plugin's counter keeps running over all blocks, so a run's share is the difference.
        const auto missedBefore = s.sampler->getMissedBlockCount();
        std::atomic<bool> done { false };
        BusyRun run;
        const int blocks = blocksPerSecond() * 2;

        // The thread works on this function's locals by reference, so it must be joined before the
        // function returns.
        std::thread audioThread ([&]
        {
            double total = 0.0;
            for (int b = 0; b < blocks; ++b)
            {
                // The start time has two uses: it times the render alone, and the sleep counts
                // from it, so a block of 256 is due 5333 us after the last one began. Taking it
                // afresh each round means a late block delays the rest instead of causing a burst.
                const auto t0 = std::chrono::steady_clock::now();
                s.renderBlock (false);
                const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
                total += us;
                run.worstUs = std::max (run.worstUs, us);
                // Paced like a device: one block per block of real time.
                std::this_thread::sleep_until (t0 + std::chrono::microseconds ((int) (s.block * 1.0e6 / rate)));
            }
            run.meanUs = total / blocks;
            done = true;
        });

        // A quiet run skips this loop and waits in the join. A busy run works without a pause, and
        // as done is read only between rounds, the last rebuild may outlast the last block.
        while (busy && ! done)
        {
            s.sampler->syncLayers();
            s.sampler->rebuildWarpNow();
            ++run.rebuilds;
        }
        // worstUs and meanUs are written by the audio thread, and run may be read as a whole only
        // after this.
        audioThread.join();
        run.missed = s.sampler->getMissedBlockCount() - missedBefore;
        return run;
    }

    BusyRun& lastBusy()    { static BusyRun r; return r; }
    BusyRun& lastQuiet()   { static BusyRun r; return r; }

    const bool registered = [] {
        for (int block : { 32, 256, 1024 })
            addVoiceComparison (block);

        benchcmp::Comparison c;
        c.name = "simpler_realtime_block256_while_syncing_layers_and_warp";
        c.setUp = []
        {
            setUpPair (256);
            auto& s = *pair().sampler->sampler;
            auto layer = te::SimplerPlugin::makeLayer (pair().sampler->file, 60, 100, 110, 1, 127, 0.0, 0, 0);
            s.state.setProperty (te::SimplerPlugin::layersProp(),
                                 te::SimplerPlugin::listForState (juce::var (juce::Array<juce::var> { layer, layer })), nullptr);
            s.state.setProperty (te::SimplerPlugin::warpBpmProp(), 100.0, nullptr);
            s.state.setProperty (te::SimplerPlugin::warpOnProp(), true, nullptr);
            // Both are called directly, so the layers and the warped copy have been prepared once
            // before the first timed run.
            s.syncLayers();
            s.rebuildWarpNow();
        };
        c.quorvel = [] { lastBusy() = renderBeside (true); };
        c.peer = [] { lastQuiet() = renderBeside (false); };
        c.repeats = 3;
        c.tearDown = [] { pair().sampler.reset(); pair().reference.reset(); };
        c.budgetOnly = "the busy and the quiet run play the same chord; what is compared is the block time, not the sound";
        // Each run is paced to real time and lasts about two seconds whatever the load, so the two
        // times passed in say nothing and the figures come from the stored block times of the
        // latest runs. The name is copied into the lambda because c is gone by the time it is
        // called.
        c.figures = [name = c.name] (double, double)
        {
            std::printf ("%s.worst_block_us %.1f\n", name.c_str(), lastBusy().worstUs);
            std::printf ("%s.quiet_mean_block_us %.1f\n", name.c_str(), lastQuiet().meanUs);
            std::printf ("%s.quiet_worst_block_us %.1f\n", name.c_str(), lastQuiet().worstUs);
            // The floor avoids a division by zero. A worst block of 500 us over a quiet mean of
            // 100 us prints 5.00.
            std::printf ("%s.worst_over_quiet_mean %.2f\n", name.c_str(), lastBusy().worstUs / std::max (lastQuiet().meanUs, 1.0e-9));
            std::printf ("%s.missed_blocks %u\n", name.c_str(), lastBusy().missed);
            std::printf ("%s.quiet_missed_blocks %u\n", name.c_str(), lastQuiet().missed);
            std::printf ("%s.rebuilds %d\n", name.c_str(), lastBusy().rebuilds);
        };
        return benchcmp::add (c);
    }();
}
