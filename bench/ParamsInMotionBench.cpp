// Device parameters in motion: the per-block cost of evaluating automation lanes and a
// modulator on 100 device-chain plug-ins (10 lanes of 2000 points each, walked from the first
// point every block) at 64, 256 and 1024-sample blocks, against the same plug-ins without
// them; the blocks whose evaluation a writer's lock skipped during an edit storm; and loading
// plug-ins that carry 1000 lanes and 1000 modulators against the same states without them.
// The lanes aim at a device the chain does not hold, so both sides write the same samples.
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginRenderContext.h"

#include <atomic>
#include <cmath>
#include <map>
#include <cstdio>
#include <thread>

namespace params_motion_bench
{
    namespace te = tracktion::engine;

    // At 48 kHz a block of 64, 256 or 1024 samples lasts about 1.33, 5.33 or 21.33 ms.
    constexpr double rate = 48000.0;
    // lanesEach sizes the stored states and the load check, while makeRig takes its lane count
    // from its table of ten keys, so the two have to change together.
    constexpr int plugins = 100, lanesEach = 10, pointsEach = 2000;
    constexpr double seconds = 2.0;

    // One engine with its edit, the plug-ins under test and their summed output. Members are
    // destroyed in reverse order, so the plug-ins and the edit go before the engine they were made
    // from.
    struct Rig
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        juce::ReferenceCountedArray<te::Plugin> chains;
        juce::AudioBuffer<float> output;

        ~Rig()
        {
            // load() puts plug-ins in chains without initialising them, so the check limits the
            // call to those that were prepared.
            for (auto* p : chains)
                if (p->isInitialised())
                    p->baseClassDeinitialise();
        }
    };

    // Builds one side of a comparison: the same gain and width chain on all plug-ins, with lanes
    // and a modulator added when withMotion is set. The plug-ins are prepared for blockSize, so
    // runBlocks has to be given the same size.
    std::unique_ptr<Rig> makeRig (bool withMotion, int blockSize)
    {
        juce::MessageManager::getInstance();
        auto rig = std::make_unique<Rig>();
        rig->engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelParamsMotionBench"), nullptr, nullptr);
        dawsession::registerNativeNodes (*rig->engine);
        rig->edit = te::Edit::createEdit ({ *rig->engine, {}, te::ProjectItemID (1, 1) });

        // 2000 points over 100 s of ramps, ten lanes on the parameters of a missing comp.
        static const char* const keys[] = { "threshold_db", "ratio", "attack_ms", "release_ms", "knee_db",
                                            "makeup_db", "mix", "mid_ratio", "side_ratio", "mid_mix" };
        std::vector<te::DeviceChainPlugin::Point> points;

        // Points lie 0.05 s apart, the last at 99.95 s. Values climb from 0 to 6 and drop back to
        // 0, and one point in three has a curve of 0.3: point 9 is at 0.45 s with value 2 and
        // curve 0.3.
        for (int i = 0; i < pointsEach; ++i)
            points.push_back ({ i * 0.05, (float) (i % 7), i % 3 == 0 ? 0.3f : 0.0f });

        for (int p = 0; p < plugins; ++p)
        {
            auto plugin = rig->edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
            auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*plugin);
            chain.setChain (juce::JSON::parse (R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "width", "width": 0.8}]})"));

            if (withMotion)
            {
                std::vector<te::DeviceChainPlugin::Lane> lanes;

                // Each lane gets its own copy of the points, which makes 20000 points a plug-in
                // and two million in the rig.
                for (auto* key : keys)
                    lanes.push_back ({ juce::String ("comp.") + key, points });

                chain.setLanes (std::move (lanes));
                // At 0.5 Hz one cycle takes 2 s, as long as the test signal.
                chain.addModifier (juce::JSON::parse (R"({"target": "comp#1.threshold_db", "type": "lfo", "rate_hz": 0.5, "depth": 6})"));
            }

            chain.baseClassInitialise ({ te::TimePosition(), rate, blockSize });
            rig->chains.add (plugin);
        }

        // Two channels of 96000 samples, sized here so that the timed runBlocks need not allocate
        // them.
        rig->output.setSize (2, (int) (seconds * rate));
        return rig;
    }

    /** Runs every plug-in over `seconds` of a test signal in blocks; the sum of their outputs
        is kept for the same-result check. */
    void runBlocks (Rig& rig, int blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        // The blocks are added to the output, so without the clear a second run would stack on the
        // first.
        rig.output.clear();
        const int total = rig.output.getNumSamples();

        // A last block that would not fit is left out: 1024 goes into 96000 samples 93 times, and
        // the remaining 768 samples stay silent on both sides.
        for (int start = 0; start + blockSize <= total; start += blockSize)
            for (auto* plugin : rig.chains)
            {
                // applyToBuffer works in place, so the block is refilled for each plug-in;
                // otherwise one plug-in would process the output of the one before. The phase
                // follows start + i, which keeps the sine continuous across blocks. Both sides pay
                // for the filling, so it drops out of their difference.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (ch, i, 0.25f * (float) std::sin (0.01 * (start + i) + ch));

                te::PluginRenderContext rc;
                rc.destBuffer = &block;
                rc.bufferNumSamples = blockSize;
                // The range has to match the samples in the block: with 256-sample blocks the
                // second one covers 5.33 to 10.67 ms.
                rc.editTime = { te::TimePosition::fromSeconds (start / rate), te::TimePosition::fromSeconds ((start + blockSize) / rate) };
                rc.isPlaying = true;
                rc.isRendering = true;
                plugin->applyToBuffer (rc);

                for (int ch = 0; ch < 2; ++ch)
                    rig.output.addFrom (ch, start, block, ch, 0, blockSize);
            }
    }

    // The two rigs of one block size, kept between set-up, the timed runs, the result check and
    // tear-down.
    struct Sides
    {
        std::unique_ptr<Rig> with, without;
    };

    // The callbacks capture just the block size and find their rigs here. The first call for a
    // size adds an empty entry, and std::map keeps references to its entries valid when others are
    // added.
    Sides& sidesFor (int blockSize)
    {
        static std::map<int, Sides> all;
        return all[blockSize];
    }

    /** A writer that rewrites a stretch of every plug-in's first lane every 10 ms while an
        audio thread runs 256-sample blocks at real-time pace; answers the skipped blocks. */
    void editStorm (Rig& rig)
    {
        // These two are shared by the writer and the audio thread, hence atomic.
        std::atomic<bool> running { true };
        std::atomic<long> blocks { 0 };
        int missesBefore = 0;

        // The miss counters run on over a plug-in's life, so their sum before the storm is taken
        // off the sum after it.
        for (auto* p : rig.chains)
            missesBefore += dynamic_cast<te::DeviceChainPlugin&> (*p).getLaneLockMisses();

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> block (2, 256);
            double t = 0.0;

            while (running.load())
            {
                // The deadline is set before the work, so processing time counts towards the 5.33
                // ms. A round that overruns is followed at once by the next, and the lost time is
                // not made up.
                const auto due = juce::Time::getMillisecondCounterHiRes() + 256.0 / rate * 1000.0;

                for (auto* plugin : rig.chains)
                {
                    block.clear();
                    te::PluginRenderContext rc;
                    rc.destBuffer = &block;
                    rc.bufferNumSamples = 256;
                    rc.editTime = { te::TimePosition::fromSeconds (t), te::TimePosition::fromSeconds (t + 256.0 / rate) };
                    rc.isPlaying = true;
                    plugin->applyToBuffer (rc);
                }

                t += 256.0 / rate;
                ++blocks;

                // Yields in a loop instead of sleeping, because a sleep in whole milliseconds
                // cannot hit a 5.33 ms period.
                while (juce::Time::getMillisecondCounterHiRes() < due)
                    std::this_thread::yield();
            }
        });

        // The storm lasts 10 s. The sleep comes on top of the time the writes take, so there are
        // at most about 1000 rounds.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        int writes = 0;

        for (int step = 0; juce::Time::getMillisecondCounterHiRes() < end; ++step)
        {
            // The written stretch moves 0.1 s a round and wraps after 1000 rounds, which keeps it
            // within the lane's 100 s. Step 25 writes -10 at 2.5 s and -20 at 2.55 s.
            const double at = (step % 1000) * 0.1;

            for (auto* p : rig.chains)
                dynamic_cast<te::DeviceChainPlugin&> (*p).writeAutomation (
                    "comp.threshold_db", juce::JSON::parse ("[{\"t_s\": " + juce::String (at) + ", \"value\": -10}, {\"t_s\": "
                                                            + juce::String (at + 0.05) + ", \"value\": -20}]"),
                    te::DeviceChainPlugin::LaneWrite::stretch, nullptr, false);

            ++writes;
            juce::Thread::sleep (10);
        }

        // The thread uses the rig and this function's locals, so it is stopped and joined before
        // the counters are read and the locals go away.
        running = false;
        audio.join();
        int misses = -missesBefore;

        for (auto* p : rig.chains)
            misses += dynamic_cast<te::DeviceChainPlugin&> (*p).getLaneLockMisses();

        std::printf ("params_motion_edit_storm.write_rounds %d\n", writes);
        // blocks counts rounds over the whole rig; multiplied by the number of plug-ins it is on
        // the same scale as the misses.
        std::printf ("params_motion_edit_storm.plugin_blocks %ld\n", blocks.load() * plugins);
        std::printf ("params_motion_edit_storm.lane_lock_misses %d\n", misses);
    }

    // Registers the comparison for one block size. Both rigs are built in the set-up callback,
    // outside the timed work.
    void addLaneComparison (int blockSize)
    {
        const auto name = "params_motion_lanes_" + std::to_string (blockSize) + "_vs_no_lanes";
        benchcmp::Comparison c { name,
                                 [blockSize]
                                 {
                                     sidesFor (blockSize).with = makeRig (true, blockSize);
                                     sidesFor (blockSize).without = makeRig (false, blockSize);
                                 },
                                 [blockSize] { runBlocks (*sidesFor (blockSize).with, blockSize); },
                                 [blockSize] { runBlocks (*sidesFor (blockSize).without, blockSize); },
                                 5 };
        c.sameResult = [blockSize]
        {
            auto& s = sidesFor (blockSize);
            float largest = 0.0f;

            // Compares all samples of both channels with no tolerance: the smallest difference
            // makes the results differ.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < s.with->output.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (s.with->output.getSample (ch, i) - s.without->output.getSample (ch, i)));

            auto r = largest == 0.0f ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the outputs differ");
            return r.figure ("largest_difference", largest);
        };
        c.figures = [blockSize, name] (double withMs, double withoutMs)
        {
            // Rounded down to match the whole blocks runBlocks processes, for example 93 at 1024
            // samples. The printed share is the extra time of all 100 plug-ins together for one
            // block, divided by that block's duration.
            const double blocks = std::floor (seconds * rate / blockSize);
            const double blockMs = blockSize / rate * 1000.0;
            std::printf ("%s.with_ms %.2f\n", name.c_str(), withMs);
            std::printf ("%s.without_ms %.2f\n", name.c_str(), withoutMs);
            std::printf ("%s.evaluation_per_block_over_block_duration %.5f\n", name.c_str(),
                         (withMs - withoutMs) / blocks / blockMs);

            // The storm's audio thread renders 256-sample blocks, so it needs the rig prepared for
            // that size.
            if (blockSize == 256)
                editStorm (*sidesFor (blockSize).with);
        };
        // Assigning an empty pair frees both rigs, while the map entry itself stays.
        c.tearDown = [blockSize] { sidesFor (blockSize) = {}; };
        benchcmp::add (std::move (c));
    }

    //==============================================================================
    juce::Array<juce::ValueTree> storedStates (bool withMotion)
    {
        juce::Array<juce::ValueTree> states;

        // Unlike in makeRig, the chain here holds the comp and the eq that the lanes and
        // modulators name. Both sides store the same chain text, which the result check relies on.
        for (int p = 0; p < plugins; ++p)
        {
            juce::ValueTree tree (te::IDs::PLUGIN);
            tree.setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr);
            tree.setProperty ("pelChain", R"({"eq_law": 2, "entries": [{"type": "comp", "threshold_db": -20}, {"type": "eq", "shape": "peak", "q": 1}]})", nullptr);

            if (withMotion)
            {
                juce::Array<juce::var> lanes, mods;

                // Even entries aim at the comp and odd ones at the eq, so five lanes share each
                // parameter. The modulator types run 0, 1, 2, 3 and start over, giving 0 and 1
                // three times and 2 and 3 twice.
                for (int l = 0; l < lanesEach; ++l)
                {
                    auto* lane = new juce::DynamicObject();
                    lane->setProperty ("param", l % 2 == 0 ? "comp.threshold_db" : "eq#0.gain_db");
                    lane->setProperty ("points", juce::JSON::parse (R"([{"t_s": 0, "value": -10}, {"t_s": 4, "value": -20, "curve": 0.2}])"));
                    lanes.add (juce::var (lane));

                    auto* mod = new juce::DynamicObject();
                    mod->setProperty ("target", l % 2 == 0 ? "comp.ratio" : "eq#0.freq_hz");
                    mod->setProperty ("type", l % 4);
                    mod->setProperty ("depth", 1.5);
                    mods.add (juce::var (mod));
                }

                // Lanes and modulators are stored as JSON text, so loading a state includes
                // parsing them.
                tree.setProperty ("pelAutomation", juce::JSON::toString (lanes, true), nullptr);
                tree.setProperty ("pelModifiers", juce::JSON::toString (mods, true), nullptr);
            }

            states.add (tree);
        }

        return states;
    }

    // One side of the load comparison: the states to load, the plug-ins made from them and, in
    // chains, the chain each plug-in reports, as text.
    struct LoadSide
    {
        std::unique_ptr<Rig> rig;
        juce::Array<juce::ValueTree> states;
        juce::StringArray chains;
    };

    LoadSide& loadSide (bool withMotion)
    {
        static LoadSide sides[2];
        return sides[withMotion ? 1 : 0];
    }

    // Makes one plug-in from each stored state. The plug-ins stay in the rig after the run so that
    // the result check can count their lanes and modulators. Reading the chain back as text is
    // timed too, on both sides alike.
    void load (bool withMotion)
    {
        auto& side = loadSide (withMotion);
        side.rig->chains.clear();
        side.chains.clear();

        for (auto& state : side.states)
        {
            // The plug-in gets a copy, so the stored tree stays as it was for the next run.
            auto plugin = side.rig->edit->getPluginCache().createNewPlugin (state.createCopy());
            side.chains.add (juce::JSON::toString (dynamic_cast<te::DeviceChainPlugin&> (*plugin).getChainVar(), true));
            side.rig->chains.add (plugin);
        }
    }

    // Runs during static initialisation and just registers; the engines and edits are made later,
    // when a set-up callback is called.
    const bool registered = []
    {
        for (int blockSize : { 64, 256, 1024 })
            addLaneComparison (blockSize);

        benchcmp::Comparison c { "params_motion_load_1000_lanes_and_modulators_vs_none",
                                 []
                                 {
                                     for (bool with : { true, false })
                                     {
                                         // The load needs this rig's engine and edit; its
                                         // ready-made plug-ins are dropped and load() fills the
                                         // list instead.
                                         loadSide (with).rig = makeRig (false, 256);
                                         loadSide (with).rig->chains.clear();
                                         loadSide (with).states = storedStates (with);
                                     }
                                 },
                                 [] { load (true); },
                                 [] { load (false); },
                                 5 };
        c.sameResult = []
        {
            // Equal chains alone would not show that the motion was loaded, so the lanes and
            // modulators are counted as well: 100 plug-ins with 10 of each must give 1000 and
            // 1000.
            if (loadSide (true).chains != loadSide (false).chains)
                return benchcmp::SameResult().differ ("the chains loaded differ");

            int lanes = 0, mods = 0;

            for (auto* p : loadSide (true).rig->chains)
            {
                auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*p);
                lanes += (int) chain.getLanes().size();
                mods += (int) chain.getModifiers().size();
            }

            auto r = lanes == plugins * lanesEach && mods == plugins * lanesEach
                         ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("not every lane or modulator loaded");
            return r.figure ("lanes", lanes).figure ("modulators", mods);
        };
        c.tearDown = [] { loadSide (true) = {}; loadSide (false) = {}; };
        return benchcmp::add (std::move (c));
    }();
}
