// The audio callback's cost: the playback context of the 32-track mix rendering one second of
// blocks, against that second's own duration. The ratio is the share of each block's time the
// callback takes (below 0.1 leaves room for the rest). These compare against a budget, the
// block's real time, which makes no samples: there is no peer result to check.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <thread>

namespace engine_callback_bench
{
    using namespace engine_bench_mix;

    /** An engine, the mix and its transport playing, driven block by block as a device would. */
    struct Player
    {
        Player (int blockSize, int threads, int chainDepth)
            : engine (makeEngine ("QuorvelCallbackBench", threads)),
              edit (makeEdit (*engine, chainDepth)), block (blockSize), left ((size_t) blockSize), right ((size_t) blockSize)
        {
            auto& transport = edit->getTransport();
            context = &engine_bench_mix::prepareBenchPlayback (*edit, block);
            transport.setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (seconds - 1.0) });
            transport.looping = true;
            transport.play (false);
            renderSeconds (0.1);   // the first block takes the graph over
        }

        void renderSeconds (double s)
        {
            float* outs[] = { left.data(), right.data() };
            for (int done = 0; done < (int) (s * rate); done += block)
                context->renderBlock (nullptr, 0, outs, 2, block);
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::EditPlaybackContext* context = nullptr;
        const int block;
        std::vector<float> left, right;
    };

    static std::unique_ptr<Player>& player()
    {
        static std::unique_ptr<Player> p;
        return p;
    }

    static void add (const std::string& name, int blockSize, int threads, int chainDepth)
    {
        benchcmp::Comparison c { name,
                                 [=] { makeSources(); player() = std::make_unique<Player> (blockSize, threads, chainDepth); },
                                 [] { player()->renderSeconds (1.0); },
                                 [] { std::this_thread::sleep_for (std::chrono::seconds (1)); },
                                 3 };
        c.tearDown = [] { player().reset(); };
        c.budgetOnly = "against the block's real time";
        benchcmp::add (std::move (c));
    }

    // The light mix on one core at two block sizes; then every track through 16 filters at
    // 64-sample blocks, on one thread and on every core.
    const bool registered = (add ("callback_32tracks_block64_vs_realtime", 64, 1, 0),
                             add ("callback_32tracks_block512_vs_realtime", 512, 1, 0),
                             add ("callback_32heavy_block64_one_thread_vs_realtime", 64, 1, 16),
                             add ("callback_32heavy_block64_all_threads_vs_realtime", 64, juce::SystemStats::getNumCpus(), 16),
                             true);
}
