// The chain view's 60 Hz timer on a chain at the 128-entry cap that shows 30 device boxes:
// a quiet tick, a full tick without a resync and a full tick with one (chain copy, signature,
// every box's sync), each with the transport playing and stopped (while it plays every tick
// is full, so the quiet tick is the stopped one's alone), for the main view alone and
// for the main view and a zoom view together. Printed as ratios to the 16.7 ms frame, all
// from one run; the two sides compared are the resync tick and the quiet tick, which must
// leave the strip showing the same values.
#include "bench/BenchDisplay.h"
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"
#include "daw/devices/chainview/DeviceBox.h"

#include <cstdio>

namespace chain_view_timer_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int ticksPerRun = 20;

    struct Rig : chainviewbench::Rig
    {
        std::unique_ptr<DeviceChainView> zoom;
        bool playing = false;
    };

    Rig*& rig()
    {
        static Rig* r = nullptr;
        return r;
    }

    enum class Kind { quiet, full, resync };

    /** One tick of that kind on the view: the tick count placed off the half-second mark, and
        for a resync the engine's apply counter forgotten, for a full tick while stopped the
        tick right after the feed stopped. */
    void tickOnce (DeviceChainView& v, Kind kind)
    {
        v.tickCount = 1;

        if (kind == Kind::resync)
            v.lastChainSerial = -1;

        v.wasFeeding = kind == Kind::full && ! rig()->playing;
        v.timerCallback();
    }

    void run (Kind kind, bool playing, bool withZoom)
    {
        rig()->playing = playing;

        for (int i = 0; i < ticksPerRun; ++i)
        {
            tickOnce (*rig()->view, kind);

            if (withZoom)
                tickOnce (*rig()->zoom, kind);
        }
    }

    void setUp()
    {
        auto* r = new Rig();
        rig() = r;

        r->start ("QuorvelChainViewTimerBench", chainviewbench::capChainOf30Boxes());

        r->zoom = std::make_unique<DeviceChainView> (*r->host);
        r->zoom->nodeId = "Vox";
        r->zoom->expandedType = "comp";
        r->zoom->expandedOccurrence = 0;

        benchdisplay::tolerateBareXServer();

        for (auto* v : { r->view.get(), r->zoom.get() })
        {
            v->stopTimer();
            v->transportPlaying = [r] { return r->playing; };
            v->setBounds (0, v == r->view.get() ? 0 : 300, 1600, 260);
            v->addToDesktop (0);
            v->setVisible (true);
            v->syncFromChain();
            v->timerCallback();
        }
    }

    void tearDown()
    {
        rig()->zoom.reset();
        delete rig();
        rig() = nullptr;
    }

    /** What the strip shows: every box's knob values. */
    juce::String stripText()
    {
        juce::String text;

        for (auto* box : rig()->view->deviceBoxes)
        {
            text << box->type << ":";

            for (auto* k : box->knobs)
                text << k->getValue() << ",";

            text << "|";
        }

        return text;
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_view_timer_resync_vs_quiet_tick_128_entries", setUp,
                                 [] { run (Kind::resync, true, false); }, [] { run (Kind::quiet, false, false); }, 5, tearDown };
        c.sameResult = []
        {
            const int before = rig()->view->resyncCount;
            run (Kind::resync, true, false);
            const auto resynced = stripText();
            const int resyncs = rig()->view->resyncCount - before;
            const int fullBefore = rig()->view->fullTicks;
            run (Kind::quiet, false, false);
            const int quietFull = rig()->view->fullTicks - fullBefore;

            if (resyncs != ticksPerRun)
                return benchcmp::SameResult().differ ("a resync tick did not resynchronise");

            if (quietFull != 0)
                return benchcmp::SameResult().differ ("a quiet tick went past the quiet check");

            if (stripText() != resynced)
                return benchcmp::SameResult().differ ("the quiet tick changed what the strip shows");

            return benchcmp::SameResult::agree().figure ("device_boxes", rig()->view->deviceBoxes.size());
        };
        c.figures = [] (double, double)
        {
            struct Case { const char* name; Kind kind; bool playing; };
            const Case cases[] = { { "quiet_stopped", Kind::quiet, false },
                                   { "full_stopped", Kind::full, false },    { "full_playing", Kind::full, true },
                                   { "resync_stopped", Kind::resync, false }, { "resync_playing", Kind::resync, true } };

            for (const bool withZoom : { false, true })
                for (const auto& k : cases)
                {
                    const double ms = benchcmp::medianMs ([&k, withZoom] { run (k.kind, k.playing, withZoom); }, 5) / ticksPerRun;
                    const char* views = withZoom ? "main_and_zoom" : "main";
                    std::printf ("chain_view_timer.%s.%s_tick_ms %.5f\n", views, k.name, ms);
                    std::printf ("chain_view_timer.%s.%s_tick_vs_frame %.5f\n", views, k.name, ms / frameMs);
                }
        };
        return benchcmp::add (std::move (c));
    }();
}
