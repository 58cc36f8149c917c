// The Rizu Vuva panel on a full deck: a panel of 520 x 900 on an edit of 128 channels x 512
// filled pads with 26 deck snapshots and 64 pads playing. Printed: one timer tick (which
// hashes every track and slot) as a share of the 50 ms timer period (p50, p99; goal p99
// below 0.1), one whole paint as a share of the 16.7 ms frame (p50, p99; goal below 1), and
// the cost of one gridTracks() and one read of the snapshot list, which the geometry does
// again on every call. The peer side walks the same slots reading only their clips, the
// least any signature of the deck must do.
#include "bench/BenchLauncherDeck.h"
#include "bench/Compare.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/MonotonicBeat.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace launcher_panel_bench
{
    namespace te = tracktion::engine;

    // The numbers depend on each other: pads are launched on channel t * 2, so kPlaying may be at
    // most half of kTracks, and the snapshots name scenes 1 to kSnapshots, which must stay below
    // kSlots.
    constexpr int kTracks = 128, kSlots = 512, kPlaying = 64, kSnapshots = 26, kTicks = 200, kPaints = 40;
    constexpr double kTimerMs = 50.0, kFrameMs = 1000.0 / 60.0;

    using benchdeck::nowMs;
    using benchdeck::percentile;

    // Holds the objects under test and the figures that both sides leave for sameResult.
    // Destruction runs backwards through the members, so the panel goes before its edit and the
    // edit before its engine.
    struct Deck
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        std::unique_ptr<LauncherPanel> panel;
        std::vector<double> ticks, paints;
        double gridMs = 0.0, snapshotsMs = 0.0;
        int channels = 0, snapshots = 0, peerFilled = 0, panelFilled = 0;
    };

    // Only the pointer is static. setUp fills it and tearDown empties it, so the engine is gone
    // before the program destroys its statics; in between, the callers dereference it without a
    // check.
    std::unique_ptr<Deck>& deck()
    {
        static std::unique_ptr<Deck> d;
        return d;
    }

    // The snapshots are written and the pads launched before the panel is made, so the panel is
    // built on a finished deck and its first timed tick does not meet changes left over from
    // setup.
    std::unique_ptr<Deck> makeDeck()
    {
        auto d = std::make_unique<Deck>();
        d->engine = std::make_unique<te::Engine> ("QuorvelLauncherPanelBench");
        d->edit = te::Edit::createEdit ({ *d->engine, {}, te::ProjectItemID (1, 1) });
        auto& edit = *d->edit;
        benchdeck::fillDeck (edit, kTracks, kSlots);

        juce::Array<juce::var> list;

        for (int k = 0; k < kSnapshots; ++k)
        {
            // The raw pointer is handed over when it is wrapped in a juce::var, which counts
            // references to the object and frees it with the last one.
            auto* snap = new juce::DynamicObject();
            snap->setProperty ("name", "SNAP " + juce::String (k + 1));
            juce::Array<juce::var> on;

            for (int t = 0; t < 32; ++t)
            {
                auto* entry = new juce::DynamicObject();
                // Every fourth channel is named: t = 0 gives "Ch 1", t = 1 gives "Ch 5" and t = 31
                // gives "Ch 125", within the 128 channels. All 32 entries of snapshot k point at
                // the one scene k + 1.
                entry->setProperty ("track", "Ch " + juce::String (t * 4 + 1));
                entry->setProperty ("scene", k + 1);
                on.add (juce::var (entry));
            }

            snap->setProperty ("on", on);
            list.add (juce::var (snap));
        }

        dawsession::writeLauncherSnapshots (edit, list);

        // 64 pads play, their handles a beat into their loops.
        for (int t = 0; t < kPlaying; ++t)
        {
            // Takes every second channel, index 0 to 126, and scatters the rows: t = 1 gives row
            // 37, and t = 14 gives 518 % 512 = 6. getClip is used without a test, which relies on
            // fillDeck having filled every slot.
            auto* clip = te::getAudioTracks (edit)[t * 2]->getClipSlotList().getSlot ((t * 37) % kSlots)->getClip();
            auto handle = clip->getLaunchHandle();
            handle->play (std::nullopt);
            const te::MonotonicBeat m { te::BeatPosition() };
            // No audio device moves the handle here, so it is advanced by hand over one block from
            // beat 0 to beat 1, with the monotonic and the edit positions running together.
            handle->advance ({ { m, te::BeatPosition() }, { { te::BeatPosition::fromBeats (1.0) }, te::BeatPosition::fromBeats (1.0) } });
        }

        edit.getUndoManager().clearUndoHistory();
        d->panel = std::make_unique<LauncherPanel> (edit);
        d->panel->setBounds (0, 0, 520, 900);
        d->panel->pointerOverride = juce::Point<int> (200, 300);
        return d;
    }

    // Times the ticks, the paints and the two list reads one after another, then counts the filled
    // pads untimed by a clock of their own. The sample lists are cleared first, so a second run
    // would replace the figures and not mix with them.
    void runPanel (Deck& d)
    {
        auto& panel = *d.panel;
        d.ticks.clear();
        d.paints.clear();

        for (int i = 0; i < kTicks; ++i)
        {
            const double t0 = nowMs();
            panel.timerCallback();
            // Stored as a share of the period, not in milliseconds: a 5 ms tick is 0.1, the goal
            // for p99.
            d.ticks.push_back ((nowMs() - t0) / kTimerMs);
        }

        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);

        for (int i = 0; i < kPaints; ++i)
        {
            // The graphics context is set up before the clock starts, so only the painting is
            // timed, and each paint gets a context with fresh state.
            juce::Graphics g (image);
            const double t0 = nowMs();
            panel.paintEntireComponent (g, true);
            d.paints.push_back ((nowMs() - t0) / kFrameMs);
        }

        double t0 = nowMs();
        // A single call may be too short to time well, so the clock spans 20 calls and the mean is
        // kept. The count is the same on each pass, and the last one goes to sameResult.
        for (int i = 0; i < 20; ++i)
            d.channels = panel.gridTracks().size();
        d.gridMs = (nowMs() - t0) / 20.0;

        t0 = nowMs();
        for (int i = 0; i < 20; ++i)
            d.snapshots = dawsession::launcherSnapshots (*d.edit).size();
        d.snapshotsMs = (nowMs() - t0) / 20.0;

        // Must start from zero because the loop adds to it. The slots are counted through the
        // panel's own functions, so the total can be held against the peer's independent walk.
        d.panelFilled = 0;
        for (auto* track : panel.gridTracks())
            d.panelFilled += panel.filledSlots (track).size();
    }

    /** The least a signature must read: every slot's clip, for the same ticks. */
    void runPeer (Deck& d)
    {
        for (int i = 0; i < kTicks; ++i)
        {
            // Starts again on each walk, so peerFilled ends as the count of one walk, 65536 on a
            // full deck, and not the sum of 200.
            int filled = 0;

            for (auto* track : te::getAudioTracks (*d.edit))
                for (auto* slot : track->getClipSlotList().getClipSlots())
                    filled += slot->getClip() != nullptr ? 1 : 0;

            d.peerFilled = filled;
        }
    }

    const bool registered = []
    {
        // Static so that the lambdas below can use it without a capture.
        static const char* const name = "launcher_panel_tick_and_paint_128x512";
        benchcmp::Comparison c;
        c.name = name;
        // One run is enough for the percentiles, because runPanel collects 200 ticks and 40 paints
        // by itself.
        c.repeats = 1;
        c.setUp = [] { deck() = makeDeck(); };
        // This side also paints and reads the lists, so its total time is more than the ticks that
        // the peer matches. The tick figures come from the samples in d.ticks, not from that
        // total.
        c.quorvel = [] { runPanel (*deck()); };
        c.peer = [] { runPeer (*deck()); };
        c.budgetOnly = "the tick is measured against the panel's 50 ms timer period and the paint against the 16.7 ms frame; "
                       "the peer walks the same slots reading only their clips for the same number of ticks";
        c.sameResult = []
        {
            auto& d = *deck();
            auto r = benchcmp::SameResult::agree();
            r.figure ("channels", d.channels).figure ("snapshots", d.snapshots).figure ("filled", d.panelFilled);

            // Comparing the two counts alone would let an empty deck pass, as 0 equals 0, so the
            // peer's count is also held to 128 * 512 = 65536. Both sides must have run before
            // this.
            if (d.channels != kTracks || d.snapshots != kSnapshots || d.panelFilled != d.peerFilled || d.peerFilled != kTracks * kSlots)
                r.differ ("the panel saw " + std::to_string (d.panelFilled) + " filled pads on " + std::to_string (d.channels)
                          + " channels, the walk " + std::to_string (d.peerFilled));

            return r;
        };
        c.figures = [] (double, double)
        {
            auto& d = *deck();
            std::printf ("%s.tick_share_of_period_p50 %.6g\n", name, percentile (d.ticks, 0.50));
            std::printf ("%s.tick_share_of_period_p99 %.6g\n", name, percentile (d.ticks, 0.99));
            std::printf ("%s.paint_share_of_frame_p50 %.6g\n", name, percentile (d.paints, 0.50));
            std::printf ("%s.paint_share_of_frame_p99 %.6g\n", name, percentile (d.paints, 0.99));
            std::printf ("%s.grid_tracks_ms %.6g\n", name, d.gridMs);
            std::printf ("%s.snapshot_list_read_ms %.6g\n", name, d.snapshotsMs);
        };
        c.tearDown = [] { deck().reset(); };
        // The lambda is called on the spot, so initialising the constant is what registers the
        // comparison.
        return benchcmp::add (c);
    }();
}
