// What idle chains and live parameter writes cost: 100 chain engines asleep on silence against
// the bare silence test they cannot avoid; 100 engines taking 10 live writes each per block
// against the same writes into a state nobody else holds; and the load path's target checks of
// a project with 1000 lanes against loading that project's edit file.
#include "Compare.h"

#include "daw/devices/DeviceChain.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginIdentifiers.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <map>
#include <cstring>
#include <stdexcept>

namespace chain_idle_live_bench
{
    constexpr double kRate = 48000.0;
    constexpr int kEngines = 100;

    // One chain serves all three comparisons. Its four "eq" entries are what the targets eq#0 to
    // eq#3 refer to, so adding, removing or reordering an eq here changes what kLiveTargets writes
    // to.
    const char* const kBusyChain = R"({"entries": [
        {"type": "gain", "gain_db": -3}, {"type": "eq", "shape": "hpf", "freq_hz": 80, "slope_db_oct": 24},
        {"type": "eq", "freq_hz": 400, "gain_db": -2, "q": 1.2}, {"type": "eq", "freq_hz": 3000, "gain_db": 2},
        {"type": "eq", "shape": "high_shelf", "freq_hz": 9000, "gain_db": 1.5}, {"type": "tilt", "tilt_db": 1},
        {"type": "comp", "ratio": 3}, {"type": "utility", "gain_db": -1}, {"type": "limiter"},
        {"type": "return_delay", "delay_ms": 375, "mix": 0.2}]})";

    void print (const std::string& name, const char* key, double value)
    {
        std::printf ("%s.%s %.6g\n", name.c_str(), key, value);
        std::fflush (stdout);
    }

    // Every engine is prepared for the block size its caller will use and gets its own parsed copy
    // of the chain, so that the 100 engines share no chain state with each other.
    std::vector<std::unique_ptr<DeviceChain>> makeEngines (int block)
    {
        std::vector<std::unique_ptr<DeviceChain>> engines;

        for (int i = 0; i < kEngines; ++i)
        {
            auto e = std::make_unique<DeviceChain>();
            e->prepare (kRate, 2, block, false);
            e->applyDeviceChain (juce::JSON::parse (kBusyChain), true);
            e->setProcessed (true);
            engines.push_back (std::move (e));
        }

        return engines;
    }

    /** A block of zeros the way a host hands it over: written, not marked clear, so that the
        silence test has to look at every sample. */
    void writeSilence (juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (b.getWritePointer (c), b.getNumSamples());
    }

    //==============================================================================
    // Idle chains
    struct Idle
    {
        // A run is 2000 blocks of 512 samples, about 21.3 s of audio at 48 kHz, for each of the
        // 100 engines.
        static constexpr int kBlock = 512, kBlocks = 2000;
        std::vector<std::unique_ptr<DeviceChain>> engines;
        // One buffer goes to all engines in turn and to the scan, which is why it is filled with
        // zeros again before each use.
        juce::AudioBuffer<float> block { 2, kBlock };
        std::int64_t position = 0;
        // Both counts start again from zero in each run of their side, so sameResult compares the
        // latest run of each.
        long engineSleptBlocks = 0, scanSilentBlocks = 0;
        bool outputsSilent = true;
        bool verifying = true;   // the outputs are looked at in the untimed run only
    };

    Idle& idle()
    {
        static Idle state;
        return state;
    }

    // Brings the engines to the state that idleEngines measures, so that the time until they fall
    // asleep stays out of the figure.
    void idleSetUp()
    {
        auto& s = idle();
        // At 48 kHz this is 96000 / 512 = 187 whole blocks plus 2, so 189 blocks or 96768 samples:
        // a little over the 2 s even though the division rounds down.
        s.engines = makeEngines (Idle::kBlock);

        // Until every engine sleeps: 2 s of silence (the delay's ring never held sound).
        for (int k = 0; k < (int) (2.0 * kRate) / Idle::kBlock + 2; ++k)
        {
            for (auto& e : s.engines)
            {
                writeSilence (s.block);
                e->process (s.block, nullptr, s.position, true, 0);
            }

            // The position moves on only after all engines had their block, so they share one
            // timeline without gaps. idleEngines carries on from the same value, in each run.
            s.position += Idle::kBlock;
        }

        // One engine still awake would put full processing into a figure meant for sleeping ones,
        // so the set-up stops here instead.
        for (auto& e : s.engines)
            if (! e->sleeping)
                throw std::runtime_error ("an engine did not fall asleep after 2 s of silence");
    }

    void idleEngines()
    {
        auto& s = idle();
        s.engineSleptBlocks = 0;
        s.outputsSilent = true;

        for (int k = 0; k < Idle::kBlocks; ++k)
        {
            for (auto& e : s.engines)
            {
                // The slept count is read before and after the call, and the difference tells
                // whether this block was slept through. Relaxed order is enough, because both
                // reads and the call are made on this thread.
                const int before = e->sleptBlocks.load (std::memory_order_relaxed);
                writeSilence (s.block);
                e->process (s.block, nullptr, s.position, true, 0);
                s.engineSleptBlocks += e->sleptBlocks.load (std::memory_order_relaxed) - before;
                // Looking at the output costs about as much as the silence test itself, so it has
                // to stay out of the timed runs. Once one block had sound, the flag stays false
                // for the rest of the run.
                if (s.verifying)
                    s.outputsSilent = s.outputsSilent && s.block.getMagnitude (0, Idle::kBlock) == 0.0f;
            }

            s.position += Idle::kBlock;
        }
    }

    /** The least an idle engine must do: look at both channels of the block for a sample. */
    void idleScan()
    {
        // The zeros are written here as well, so that filling the buffer costs both sides the same
        // and the difference is the engine's own work.
        auto& s = idle();
        s.scanSilentBlocks = 0;

        for (int k = 0; k < Idle::kBlocks; ++k)
        {
            for (int e = 0; e < kEngines; ++e)
            {
                writeSilence (s.block);
                bool silent = true;

                for (int c = 0; c < 2 && silent; ++c)
                {
                    const float* d = s.block.getReadPointer (c);

                    // The loop has no early exit, so a silent block costs the full 2 x 512
                    // comparisons, as it must for any test that proves silence.
                    for (int i = 0; i < Idle::kBlock; ++i)
                        silent = silent && d[i] == 0.0f;
                }

                s.scanSilentBlocks += silent ? 1 : 0;
            }
        }
    }

    // Has to stand above idleRegistered: objects at namespace level are initialised from top to
    // bottom within a file, and the registration copies this string.
    const std::string kIdleName = "chain_idle_100_engines_vs_silence_test";

    const bool idleRegistered = [] {
        benchcmp::Comparison c;
        c.name = kIdleName;
        c.setUp = idleSetUp;
        c.quorvel = idleEngines;
        c.peer = idleScan;
        c.repeats = 5;
        c.sameResult = []
        {
            auto& s = idle();
            // Switches off the output check in idleEngines for the runs that follow. The result of
            // the run just made is still in outputsSilent.
            s.verifying = false;
            auto r = benchcmp::SameResult::agree();
            r.figure ("engine_asleep_blocks", (double) s.engineSleptBlocks).figure ("scan_silent_blocks", (double) s.scanSilentBlocks);

            // Both counts should be 2000 blocks times 100 engines, 200000. A lower engine count
            // means that some engine woke up on silence.
            if (s.engineSleptBlocks != s.scanSilentBlocks)
                r.differ ("the engines slept through " + std::to_string (s.engineSleptBlocks) + " blocks, the scan found "
                          + std::to_string (s.scanSilentBlocks) + " silent");
            if (! s.outputsSilent)
                r.differ ("an asleep engine put out sound");
            return r;
        };
        c.figures = [] (double quorvelMs, double)
        {
            // A block lasts 10.67 ms. If a run takes 200 ms, that is 0.1 ms per block for all 100
            // engines together, a fraction of 0.0094, and 1000 ns for each engine and block.
            const double blockMs = 1000.0 * Idle::kBlock / kRate;
            print (kIdleName, "fraction_of_block", quorvelMs / Idle::kBlocks / blockMs);
            print (kIdleName, "per_engine_block_ns", quorvelMs * 1.0e6 / Idle::kBlocks / kEngines);
        };
        return benchcmp::add (c);
    }();

    //==============================================================================
    // Live writes: 10 per engine and block, as lanes, modulators and scalar parameters send them.
    const char* const kLiveTargets[10] = { "gain.gain_db", "eq#0.freq_hz", "eq#1.gain_db", "eq#2.q", "eq#3.freq_hz",
                                           "tilt.tilt_db", "comp.ratio", "utility.gain_db", "limiter.release_ms", "return_delay.mix" };

    /** The value target t takes in block k: moving every block, inside each parameter's range. */
    float liveValue (int t, int k)
    {
        // 7 and 40 have no common factor, so the phase takes all 40 steps before it repeats and
        // differs from block to block. It ends at 39/40, never 1. For t = 2 and k = 1 it is 13/40
        // = 0.325, which gives -6 + 12 * 0.325 = -2.1 dB.
        const float phase = (float) ((k * 7 + t * 3) % 40) / 40.0f;
        // The cases follow the order of kLiveTargets. Moving a target there without its case here
        // would send it values from another parameter's range.
        switch (t)
        {
            case 0:  return -12.0f + 6.0f * phase;
            case 1:  return 60.0f + 100.0f * phase;
            case 2:  return -6.0f + 12.0f * phase;
            case 3:  return 0.5f + 2.0f * phase;
            case 4:  return 6000.0f + 6000.0f * phase;
            case 5:  return -3.0f + 6.0f * phase;
            case 6:  return 1.5f + 4.0f * phase;
            case 7:  return -6.0f + 6.0f * phase;
            case 8:  return 50.0f + 500.0f * phase;
            default: return phase;
        }
    }

    struct Live
    {
        int block = 0, blocks = 0;
        std::vector<std::unique_ptr<DeviceChain>> engines;
        std::vector<std::unique_ptr<DeviceChain::ChainState>> plain;   // the peer: states no lock guards
        juce::StringArray targets;
        double sampleRate = kRate;
    };

    // Keyed by block size, so the three comparisons keep separate engines and states. The lambdas
    // look their entry up again by block, and tearDown erases it, which frees the engines.
    std::map<int, Live>& lives()
    {
        static std::map<int, Live> m;
        return m;
    }

    benchcmp::Comparison liveComparison (int block)
    {
        const std::string name = "chain_live_write_" + std::to_string (block);
        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [block]
        {
            auto& s = lives()[block];
            s.block = block;
            // Gives 750 blocks at 64 samples and 187 at 256. At 1024 the division gives 46, and
            // the lower limit raises it to 50.
            s.blocks = std::max (50, 48000 / block);   // one second of blocks
            s.engines = makeEngines (block);
            s.plain.clear();

            for (auto& e : s.engines)
            {
                // Bytewise, padding included, so that the two sides can be compared bytewise.
                auto state = std::make_unique<DeviceChain::ChainState>();
                // Copied after the chain was applied, so both sides start from equal bytes. The
                // casts limit the copy to the plain base part; whatever else ChainState holds
                // stays as constructed.
                std::memcpy (static_cast<monitorchain::ChainStatePlain*> (state.get()),
                             static_cast<const monitorchain::ChainStatePlain*> (&e->live()), sizeof (monitorchain::ChainStatePlain));
                s.plain.push_back (std::move (state));
            }

            // The names become juce::Strings here, so that building them is not timed as part of a
            // write.
            for (auto* t : kLiveTargets)
                s.targets.add (t);
        };
        c.quorvel = [block]
        {
            // k starts at 0 in each run, so every run ends on the same last values, and the states
            // can be compared however many runs each side made.
            auto& s = lives()[block];

            for (int k = 0; k < s.blocks; ++k)
                for (auto& e : s.engines)
                    for (int t = 0; t < 10; ++t)
                        e->setLiveParam (s.targets[t], liveValue (t, k));
        };
        c.peer = [block]
        {
            // Same targets, values and order as the engine side, with the rate the engines were
            // prepared with. What differs is the path: straight into a state that only this
            // benchmark holds.
            auto& s = lives()[block];

            for (int k = 0; k < s.blocks; ++k)
                for (auto& state : s.plain)
                    for (int t = 0; t < 10; ++t)
                        DeviceChain::writeLiveParam (*state, s.targets[t], liveValue (t, k), s.sampleRate);
        };
        c.repeats = 5;
        c.tearDown = [block] { lives().erase (block); };
        c.sameResult = [block]
        {
            auto& s = lives()[block];
            auto r = benchcmp::SameResult::agree();
            int differing = 0;

            // Comparing all bytes also catches a write that changed a field other than its
            // target's. It works because the set-up copied the padding too.
            for (size_t i = 0; i < s.engines.size(); ++i)
            {
                const auto& live = static_cast<const monitorchain::ChainStatePlain&> (s.engines[i]->live());
                const auto& plain = static_cast<const monitorchain::ChainStatePlain&> (*s.plain[i]);
                differing += std::memcmp (&live, &plain, sizeof (monitorchain::ChainStatePlain)) != 0 ? 1 : 0;
            }

            r.figure ("states_differing", differing);
            if (differing > 0)
                r.differ (std::to_string (differing) + " engine states differ from the same writes made without the lock");
            return r;
        };
        c.figures = [name, block] (double quorvelMs, double)
        {
            const auto& s = lives()[block];
            const double blockMs = 1000.0 * block / kRate;
            // At 64 samples a block lasts 1.33 ms. If a run of 750 blocks takes 75 ms, that is 0.1
            // ms per block, a fraction of 0.075, and 100 ns for each of its 750000 writes.
            print (name, "fraction_of_block", quorvelMs / s.blocks / blockMs);
            print (name, "per_write_ns", quorvelMs * 1.0e6 / s.blocks / kEngines / 10.0);

            // What each target costs on its own (one engine, 2000 moving writes).
            for (int t = 0; t < 10; ++t)
            {
                // Timed once, without repeats, so these figures are rougher than the ones above.
                // The writes reach only engine 0, which afterwards no longer matches its plain
                // state, so sameResult has to run before this.
                const auto t0 = juce::Time::getHighResolutionTicks();
                for (int k = 0; k < 2000; ++k)
                    s.engines[0]->setLiveParam (s.targets[t], liveValue (t, k));
                const double ns = 1.0e9 * juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) / 2000.0;
                std::printf ("%s.per_write_ns.%s %.1f\n", name.c_str(), kLiveTargets[t], ns);
            }

        };
        return c;
    }

    // The initialisers register the comparisons at program start. The engines are not built until
    // a comparison's setUp runs.
    const bool live64 = benchcmp::add (liveComparison (64));
    const bool live256 = benchcmp::add (liveComparison (256));
    const bool live1024 = benchcmp::add (liveComparison (1024));

    //==============================================================================
    // The load path: a project with 1000 lanes (100 tracks of 10) checks each lane's target once.
    const std::string kTargetsName = "chain_live_targets_1000_vs_edit_load";

    // Built on first use, in targetsSetUp, so that a run of other benchmarks does not start this
    // engine.
    tracktion::engine::Engine& benchEngine()
    {
        static tracktion::engine::Engine e ("QuorvelChainTargetsBench");
        return e;
    }

    juce::File targetsEditFile()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-chain-targets-bench");
        return folder.getChildFile ("lanes.tracktionedit");
    }

    juce::StringArray& laneTargets()
    {
        static juce::StringArray t;
        return t;
    }

    // Keeps the latest loaded edit, so loading again destroys the one before within the timed
    // call. First used after benchEngine, it is destroyed before it at exit, as an edit must not
    // outlive its engine.
    std::unique_ptr<tracktion::engine::Edit>& targetsEdit()
    {
        static std::unique_ptr<tracktion::engine::Edit> e;
        return e;
    }

    // Holds the count for the figures. Storing it also gives the timed loop a result that is used,
    // so the checks cannot be dropped as dead code.
    int& targetsAccepted()
    {
        static int n = 0;
        return n;
    }

    void targetsSetUp()
    {
        namespace IDs = tracktion::engine::IDs;
        auto state = tracktion::engine::Edit::createEmptyEditState ({ 1, 1 });
        // One counter numbers tracks and plug-ins alike, two per track, so the ids run from 5000
        // to 5199 without a duplicate.
        juce::int64 nextID = 5000;
        laneTargets().clear();

        for (int t = 0; t < 100; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::id, nextID++, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);

            juce::Array<juce::var> lanes;

            for (int l = 0; l < 10; ++l)
            {
                const juce::String target = l < 4 ? "eq#" + juce::String (l) + ".freq_hz" : juce::String (kLiveTargets[l]);
                laneTargets().add (target);
                // The object is reference counted: the var made when the lane is added to the
                // array takes ownership, so nothing deletes it by hand.
                auto* lane = new juce::DynamicObject();
                lane->setProperty ("target", target);
                juce::Array<juce::var> points;
                // Each lane gets 16 points, their first numbers going from 0 to 7.5 in steps of
                // 0.5, which makes 16000 points in the file that the peer loads.
                for (int p = 0; p < 16; ++p)
                    points.add (juce::Array<juce::var> { p * 0.5, (double) liveValue (l, p), 0.0 });
                lane->setProperty ("points", points);
                lanes.add (juce::var (lane));
            }

            juce::ValueTree plugin (IDs::PLUGIN);
            plugin.setProperty (IDs::type, "pelvaronChain", nullptr);
            plugin.setProperty (IDs::id, nextID++, nullptr);
            // Parsing the text and printing it again puts the chain on one line, without the line
            // breaks of the literal above.
            plugin.setProperty ("pelChain", juce::JSON::toString (juce::JSON::parse (kBusyChain), true), nullptr);
            plugin.setProperty ("pelAutomation", juce::JSON::toString (juce::var (lanes), true), nullptr);
            track.appendChild (plugin, nullptr);
            state.appendChild (track, nullptr);
        }

        // The file is written from the edit's own state rather than the hand-made tree, so it
        // holds what the engine made of that tree. This edit is gone when the set-up returns; the
        // peer loads its own.
        auto edit = tracktion::engine::Edit::createEdit ({ benchEngine(), state, { 1, 1 } });
        tracktion::engine::EditFileOperations::writeValueTreeToFile (edit->state, targetsEditFile());
    }

    const bool targetsRegistered = [] {
        benchcmp::Comparison c;
        c.name = kTargetsName;
        c.setUp = targetsSetUp;
        c.quorvel = []
        {
            int accepted = 0;
            // isLiveParamTarget is static and takes only the target's name, so the 1000 checks
            // need no engine or chain.
            for (const auto& t : laneTargets())
                accepted += DeviceChain::isLiveParamTarget (t) ? 1 : 0;
            targetsAccepted() = accepted;
        };
        c.peer = [] { targetsEdit() = tracktion::engine::loadEditFromFile (benchEngine(), targetsEditFile()); };
        c.repeats = 5;
        c.budgetOnly = "the load of the edit file is the yardstick the target checks are measured against; the two sides do "
                       "different work and make no common result";
        c.figures = [] (double, double)
        {
            // The two figures are equal when every lane's target was accepted. A lower second
            // number shows names that the check turned down.
            print (kTargetsName, "lanes", laneTargets().size());
            print (kTargetsName, "targets_accepted", targetsAccepted());
        };
        return benchcmp::add (c);
    }();
}
