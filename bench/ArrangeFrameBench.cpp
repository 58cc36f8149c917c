// The arrangement's frame work on an edit of 400 audio tracks × 1500 clips (600 000 clips
// on four 1 s mono files) with markers and a loop range, in a view of 1480 × 880 px: one
// tick stopped, one tick playing, one full paint at fit width and one at a 2 s span, each
// against the change check alone on the same view (the check that runs in front of every
// tick and paint). The frame budget is what they are measured against. The peak memory
// grows with the playing tick, not with the rebuilds: starting the transport makes the
// engine's player of every one of the 600 000 clips (heap_playing_mb against
// heap_after_build_mb), and they go with the edit.
#include "bench/ArrangeBenchEdit.h"
#include "bench/Compare.h"
#include "engine/playback/TransportControl.h"

#include <cstdio>
#include <stdexcept>

namespace arrange_frame_bench
{
    namespace te = tracktion::engine;
    using namespace arrangebench;

    constexpr int ticksPerRun = 60, paintsPerRun = 3, checksPerRun = 60;

    /** The set-up's checks: every clip has its box, and the timed work rebuilds nothing. */
    void checkHoldsEveryBoxAfter (const std::function<void()>& work)
    {
        auto& f = frame();
        if (boxCount() != numTracks * clipsPerTrack)
            throw std::runtime_error ("the view holds " + std::to_string (boxCount()) + " boxes, not 600000");

        f.firstBox = f.view->clipBoxes.getFirst();
        work();
        if (f.view->clipBoxes.getFirst() != f.firstBox || boxCount() != numTracks * clipsPerTrack)
            throw std::runtime_error ("the timed work rebuilt the clip boxes");
    }

    void ticks()
    {
        for (int i = 0; i < ticksPerRun; ++i)
            frame().view->timerCallback();
    }

    void paints()
    {
        auto& f = frame();
        for (int i = 0; i < paintsPerRun; ++i)
        {
            juce::Graphics g (f.image);
            f.view->paintEntireComponent (g, true);
        }
    }

    /** Prints each side per call in ms and in frames. */
    std::function<void (double, double)> printer (std::string tag, int perRun, int peerPerRun)
    {
        return [tag, perRun, peerPerRun] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs / perRun, peer = peerMs / peerPerRun;
            std::printf ("arrange_frame.%s_ms %.4f\n", tag.c_str(), own);
            std::printf ("arrange_frame.%s_frames %.4f\n", tag.c_str(), own / frameMs);
            std::printf ("arrange_frame.%s_change_check_ms %.4f\n", tag.c_str(), peer);
            std::printf ("arrange_frame.%s_change_check_frames %.4f\n", tag.c_str(), peer / frameMs);
            std::printf ("arrange_frame.%s_above_check_frames %.4f\n", tag.c_str(), (own - peer) / frameMs);
            std::printf ("arrange_frame.%s_per_call_ratio %.3f\n", tag.c_str(), peer > 0.0 ? own / peer : 0.0);
            std::printf ("arrange_frame.clips %d\n", boxCount());
            std::printf ("arrange_frame.build_s %.1f\n", frame().buildSeconds);
            std::printf ("arrange_frame.peak_memory_mb %.0f\n", peakMegabytes());
            std::printf ("arrange_frame.heap_after_build_mb %.0f\n", frame().heapBuiltMb);
            if (frame().heapPlayingMb >= 0.0)
                std::printf ("arrange_frame.heap_playing_mb %.0f\n", frame().heapPlayingMb);
        };
    }

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> setUp, std::function<void()> work,
                               int perRun, const std::string& why)
    {
        benchcmp::Comparison c { std::move (name), std::move (setUp), std::move (work), [] { checks (checksPerRun); }, 5 };
        c.budgetOnly = why;
        c.tearDown = release;
        c.figures = printer (std::move (tag), perRun, checksPerRun);
        return c;
    }

    const std::string tickWhy = "a tick is measured against the 60 Hz frame; the change check alone is the reference, and the two make no common result";
    const std::string paintWhy = "a paint is measured against the 60 Hz frame; the change check alone is the reference, and the two make no common result";

    const bool stoppedRegistered = benchcmp::add (make (
        "arrange_frame_tick_stopped_400x1500_vs_change_check", "tick_stopped",
        []
        {
            ensureBuilt();
            stopTransport();
            checkHoldsEveryBoxAfter ([] { frame().view->timerCallback(); frame().view->timerCallback(); });
        },
        ticks, ticksPerRun, tickWhy));

    const bool playingRegistered = benchcmp::add (make (
        "arrange_frame_tick_playing_400x1500_vs_change_check", "tick_playing",
        []
        {
            ensureBuilt();
            frame().edit->getTransport().play (false);
            checkHoldsEveryBoxAfter ([] { frame().view->timerCallback(); });
            frame().heapPlayingMb = heapMegabytes();
            if (! frame().edit->getTransport().isPlaying())
                throw std::runtime_error ("the transport did not start");
        },
        ticks, ticksPerRun, tickWhy));

    const bool fitRegistered = benchcmp::add (make (
        "arrange_frame_paint_fit_width_1480x880_vs_change_check", "paint_fit_width",
        []
        {
            ensureBuilt();
            stopTransport();
            frame().view->fitWidth();
            checkHoldsEveryBoxAfter ([] { paints(); });
        },
        paints, paintsPerRun, paintWhy));

    const bool closeRegistered = benchcmp::add (make (
        "arrange_frame_paint_2s_span_1480x880_vs_change_check", "paint_2s_span",
        []
        {
            ensureBuilt();
            stopTransport();
            frame().view->showSpanFrom (2.0, 100.0);
            checkHoldsEveryBoxAfter ([] { paints(); });
        },
        paints, paintsPerRun, paintWhy));
}
