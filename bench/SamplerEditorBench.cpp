// What the sampler editor's timers cost on an edit of 400 MIDI tracks, each with a sampler,
// with the editor open on one of them: a 60 Hz tick with nothing changed, a 30 Hz voice poll
// and a tick that refreshes after a change, each per call, against the bare publish-counter
// check every tick has to make; the unchanged tick once more on a 1-track edit, to show it
// does not grow with the edit. The editor's ticks and the check make no common result.
#include "Compare.h"
#include "SamplerBenchEdit.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"

#include <cstdio>
#include <stdexcept>

namespace sampler_editor_bench
{
    namespace te = tracktion::engine;
    constexpr int kTracks = 400;
    constexpr int kCalls = 2000;

    struct Rig : sampler_bench_edit::SamplerEdit
    {
        std::unique_ptr<SimplerEditorView> view;
        uint32_t seen = 0;
        long changesSeen = 0;
    };

    /** The rig the running comparison uses: the 400-track one or the 1-track one. */
    Rig*& current()
    {
        static Rig* r = nullptr;
        return r;
    }

    Rig& rig()  { return *current(); }

    void build (int tracks)
    {
        static Rig many, one;
        current() = tracks == kTracks ? &many : &one;
        auto& r = rig();
        if (r.view != nullptr)
            return;

        sampler_bench_edit::build (r, "QuorvelSamplerEditorBench", tracks);

        r.view = std::make_unique<SimplerEditorView> (*r.edit, *r.track, *r.sampler);
        r.view->setBounds (0, 0, 1200, 420);
        r.view->onClose = [] { throw std::runtime_error ("the editor closed itself"); };
        r.seen = r.sampler->getChangeCount();
    }

    void release()
    {
        auto& r = rig();
        r.view.reset();
        r.edit.reset();
        r.engine.reset();
    }

    /** The least a tick does: read the publish counter and compare it with the last one seen. */
    void counterChecks()
    {
        auto& r = rig();
        for (int i = 0; i < kCalls; ++i)
            if (r.sampler->getChangeCount() != r.seen)
                ++r.changesSeen;
    }

    std::function<void (double, double)> printer (std::string tag, int tracks)
    {
        return [tag, tracks] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs * 1000.0 / kCalls, peer = peerMs * 1000.0 / kCalls;
            std::printf ("sampler_editor.%s_us %.4f\n", tag.c_str(), own);
            std::printf ("sampler_editor.%s_frame_share %.6f\n", tag.c_str(), own / (1000000.0 / 60.0));
            std::printf ("sampler_editor.counter_check_us %.5f\n", peer);
            std::printf ("sampler_editor.%s_tracks %d\n", tag.c_str(), tracks);
            std::fflush (stdout);
        };
    }

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> work, int tracks = kTracks)
    {
        benchcmp::Comparison c { std::move (name), [tracks] { build (tracks); }, std::move (work), counterChecks, 5 };
        c.budgetOnly = "a tick is measured against the 60 Hz frame; the counter check alone is the reference, and the two make no common result";
        c.tearDown = release;
        c.figures = printer (std::move (tag), tracks);
        return c;
    }

    void unchangedTicks()
    {
        for (int i = 0; i < kCalls; ++i)
            rig().view->timerTick();
    }

    const bool idleRegistered = benchcmp::add (make ("sampler-editor-1_tick_unchanged_400_vs_counter_check", "tick_unchanged", unchangedTicks));
    const bool idleOneRegistered = benchcmp::add (make ("sampler-editor-1_tick_unchanged_1_vs_counter_check", "tick_unchanged_1_track",
                                                        unchangedTicks, 1));

    const bool pollRegistered = benchcmp::add (make ("sampler-editor-1_voice_poll_400_vs_counter_check", "voice_poll", []
    {
        for (int i = 0; i < kCalls; ++i)
            rig().view->pollVoiceUi();
    }));

    const bool refreshRegistered = benchcmp::add (make ("sampler-editor-1_tick_after_change_400_vs_counter_check", "tick_after_change", []
    {
        auto& r = rig();
        for (int i = 0; i < kCalls; ++i)
        {
            r.sampler->syncAtomicsFromCached();
            r.view->timerTick();
            if (r.view->lastSeenGeneration != r.sampler->getChangeCount())
                throw std::runtime_error ("the tick did not take the change");
        }
    }));
}
