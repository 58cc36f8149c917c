// The audio callback's cost: the playback context of the 32-track mix rendering one second of
// blocks of 64 and of 512 samples, on one core, against that second's own duration. The ratio
// is the share of each block's time the callback takes (below 0.1 leaves room for the rest).
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <thread>

namespace engine_callback_bench
{
    using namespace engine_bench_mix;

    struct OneCore : public te::EngineBehaviour
    {
        int getNumberOfCPUsToUseForAudio() override     { return 1; }
    };

    /** An engine, the mix and its transport playing, driven block by block as a device would. */
    struct Player
    {
        explicit Player (int blockSize)
            : engine (std::make_unique<te::PropertyStorage> ("QuorvelCallbackBench"), nullptr, std::make_unique<OneCore>()),
              edit (makeEdit (engine)), block (blockSize), left ((size_t) blockSize), right ((size_t) blockSize)
        {
            auto& transport = edit->getTransport();
            transport.ensureContextAllocated();
            context = transport.getCurrentPlaybackContext();
            if (context == nullptr)
                throw std::runtime_error ("no playback context");

            context->deviceAboutToStart (rate, block);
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

        te::Engine engine;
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

    static void add (int blockSize)
    {
        auto name = "callback_32tracks_block" + std::to_string (blockSize) + "_vs_realtime";
        benchcmp::add ({ name,
                         [blockSize] { makeSources(); player() = std::make_unique<Player> (blockSize); },
                         [] { player()->renderSeconds (1.0); },
                         // Real time; the player is done with by now (the first, untimed call frees it).
                         [] { player().reset(); std::this_thread::sleep_for (std::chrono::seconds (1)); },
                         3 });
    }

    const bool registered = (add (64), add (512), true);
}
