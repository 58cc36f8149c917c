// The launcher's work inside the 30 Hz session tick on a full deck (64 channels x 512 filled
// pads). (a) The jam capture: sampleLauncherCapture and syncLauncherCapturePreview each tick
// with 32 pads playing for ten simulated minutes (18000 ticks; the pads' launch handles move
// through each tick's beats as playback moves them), against the same ticks without the
// capture; printed as the capture's share of the tick period (p50, p99; goal p99 below 0.1)
// and the time of the finishLauncherCapture that prints the runs. (b) With 26 deck snapshots:
// a recall, a scene delete with its snapshot remap and a save, each as a share of the tick
// (goal below 0.5), against reading the snapshot list from its text once (which every one
// of them does).
#include "bench/BenchLauncherDeck.h"
#include "bench/Compare.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherScenes.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace launcher_capture_bench
{
    namespace te = tracktion::engine;

    constexpr int kTracks = 64, kSlots = 512, kPlaying = 32, kTicks = 18000, kSnapshots = 26;
    constexpr double kTickMs = 1000.0 / 30.0;
    // One tick of playback at 120 BPM: 1/30 s is 1/15 of a beat.
    constexpr double kTickBeats = 2.0 / 30.0;

    void print (const char* name, const char* key, double value)
    {
        std::printf ("%s.%s %.6g\n", name, key, value);
    }

    double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    struct Deck
    {
        std::unique_ptr<DawComponent> w;
        std::vector<std::shared_ptr<te::LaunchHandle>> playing;
        std::vector<te::Clip*> playingClips;
        std::vector<double> shares;
        double finishMs = 0.0;
        int placed = 0, runsAtFinish = 0, peerTicks = 0, captureTicks = 0;
        std::vector<double> recallShares, deleteShares, saveShares;
        int recallLaunched = 0, snapshotsRead = 0;
    };

    std::unique_ptr<Deck>& deck()
    {
        static std::unique_ptr<Deck> d;
        return d;
    }

    te::Edit& editOf (Deck& d)     { return *d.w->getEdit(); }

    /** A window on 64 channels whose 512 pads each hold a one-bar MIDI loop. */
    std::unique_ptr<Deck> makeDeck (const char* folderName)
    {
        auto d = std::make_unique<Deck>();
        const auto folder = qtest::makeTempFolder (folderName);
        d->w = std::make_unique<DawComponent> (folder.getChildFile ("Song"));
        qtest::pumpFor (30);

        if (d->w->getEdit() == nullptr)
            throw std::runtime_error ("the session window opened no edit");

        d->w->stopSessionTimer();
        auto& edit = editOf (*d);
        benchdeck::fillDeck (edit, kTracks, kSlots);
        return d;
    }

    /** Every pad stopped, then 32 pads launched at once; the handles start at beat 0. */
    void launchPads (Deck& d)
    {
        auto& edit = editOf (d);
        dawsession::stopAllClips (edit);
        d.playing.clear();
        d.playingClips.clear();

        for (int t = 0; t < kPlaying; ++t)
        {
            auto& track = *te::getAudioTracks (edit)[t * 2];
            auto* clip = track.getClipSlotList().getSlot ((t * 37) % kSlots)->getClip();
            auto handle = clip->getLaunchHandle();
            handle->play (std::nullopt);
            d.playing.push_back (handle);
            d.playingClips.push_back (clip);
        }
    }

    void advancePads (Deck& d, int tick)
    {
        const auto at = [] (int k) { return te::BeatPosition::fromBeats (k * kTickBeats); };
        const te::SyncRange range { { { at (tick) }, at (tick) }, { { at (tick + 1) }, at (tick + 1) } };

        for (auto& h : d.playing)
            h->advance (range);
    }

    /** Ten minutes of ticks; with capture, the capture's steps are timed each tick. Every
        ten seconds one playing pad's gain changes, so its run splits. */
    void runTicks (Deck& d, bool capture)
    {
        auto& w = *d.w;
        launchPads (d);
        w.captureRuns.clear();
        w.captureEvents.clear();
        w.captureStartBeat = 0.0;
        w.launcherCapture = capture;

        if (capture)
        {
            d.shares.clear();
            d.shares.reserve (kTicks);
        }

        for (int tick = 0; tick < kTicks; ++tick)
        {
            advancePads (d, tick);

            if (tick % 300 == 299)
                d.playingClips[(size_t) ((tick / 300) % kPlaying)]->state.setProperty ("gain", 0.5 + 0.01 * (tick / 300), nullptr);

            if (! capture)
            {
                ++d.peerTicks;
                continue;
            }

            const double t0 = nowMs();
            w.sampleLauncherCapture();
            w.syncLauncherCapturePreview();
            d.shares.push_back ((nowMs() - t0) / kTickMs);
            ++d.captureTicks;
        }

        if (capture)
        {
            d.runsAtFinish = (int) (w.captureEvents.size() + w.captureRuns.size());
            const double t0 = nowMs();
            d.placed = w.finishLauncherCapture();
            d.finishMs = nowMs() - t0;
            editOf (d).getUndoManager().undo();     // the next run prints onto the same arrangement
        }

        w.launcherCapture = false;
    }

    double percentile (std::vector<double> v, double p)
    {
        if (v.empty())
            return 0.0;

        std::sort (v.begin(), v.end());
        return v[(size_t) std::min ((double) v.size() - 1.0, std::floor (p * (double) (v.size() - 1) + 0.5))];
    }

    const bool captureRegistered = []
    {
        static const char* const name = "launcher_capture_tick_share_64x512";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 1;
        c.setUp = [] { deck() = makeDeck ("LauncherCaptureBench"); };
        c.quorvel = [] { runTicks (*deck(), true); };
        c.peer = [] { runTicks (*deck(), false); };
        c.budgetOnly = "the capture's time is measured against the 33.3 ms session tick; the peer side moves the same "
                       "launch handles through the same ticks without the capture, so the ratio is the capture's cost "
                       "over the bookkeeping of playback";
        c.sameResult = []
        {
            auto& d = *deck();
            auto r = benchcmp::SameResult::agree();
            r.figure ("runs_printed", d.placed).figure ("runs_at_finish", d.runsAtFinish);

            // 32 runs, and a split for every gain change of the ten minutes (60 of them).
            if (d.placed != kPlaying + kTicks / 300 || d.runsAtFinish != d.placed)
                r.differ ("the capture printed " + std::to_string (d.placed) + " clips of " + std::to_string (d.runsAtFinish)
                          + " runs, not one per pad and gain change");

            return r;
        };
        c.figures = [] (double, double)
        {
            auto& d = *deck();
            print (name, "capture_share_of_tick_p50", percentile (d.shares, 0.50));
            print (name, "capture_share_of_tick_p99", percentile (d.shares, 0.99));
            print (name, "capture_share_of_tick_max", percentile (d.shares, 1.0));
            print (name, "finish_print_ms", d.finishMs);
            print (name, "finish_share_of_tick", d.finishMs / kTickMs);
        };
        c.tearDown = [] { deck().reset(); };
        return benchcmp::add (c);
    }();

    //==============================================================================
    /** 26 snapshots, each of 32 pads on rows 1 to 26 (scene 0 is the one deleted). */
    void storeSnapshots (te::Edit& edit)
    {
        juce::Array<juce::var> list;

        for (int i = 0; i < kSnapshots; ++i)
        {
            juce::Array<juce::var> on;

            for (int t = 0; t < kPlaying; ++t)
            {
                auto* track = te::getAudioTracks (edit)[(t * 2 + i) % kTracks];
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("track", track->getName());
                entry->setProperty ("track_id", track->itemID.toString());
                entry->setProperty ("scene", 1 + i);
                on.add (juce::var (entry));
            }

            auto* snapshot = new juce::DynamicObject();
            snapshot->setProperty ("name", "SNAP " + juce::String::charToString ((juce::juce_wchar) ('A' + i)));
            snapshot->setProperty ("on", on);
            list.add (juce::var (snapshot));
        }

        dawsession::writeLauncherSnapshots (edit, list);
    }

    const bool snapshotsRegistered = []
    {
        static const char* const name = "launcher_snapshots_26_tick_share_64x512";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 9;
        c.setUp = []
        {
            deck() = makeDeck ("LauncherSnapshotBench");
            storeSnapshots (editOf (*deck()));
        };
        c.quorvel = []
        {
            auto& d = *deck();
            auto& edit = editOf (d);

            double t0 = nowMs();
            const auto recalled = dawsession::recallLauncherSnapshot (edit, "SNAP M", std::nullopt);
            d.recallShares.push_back ((nowMs() - t0) / kTickMs);
            d.recallLaunched = recalled.launched;

            // Row 0 is named by no snapshot: the remap moves every entry up one row.
            t0 = nowMs();
            dawsession::deleteScene (edit, 0);
            d.deleteShares.push_back ((nowMs() - t0) / kTickMs);

            t0 = nowMs();
            const auto saved = dawsession::saveLauncherSnapshot (edit, {}, -1);
            d.saveShares.push_back ((nowMs() - t0) / kTickMs);

            // Back to 26 snapshots and 512 rows for the next run.
            dawsession::deleteLauncherSnapshot (edit, saved);
            dawsession::stopAllClips (edit);
            edit.getSceneList().ensureNumberOfScenes (kSlots);
            storeSnapshots (edit);
            edit.getUndoManager().clearUndoHistory();
        };
        c.peer = []
        {
            auto& d = *deck();
            d.snapshotsRead = dawsession::launcherSnapshots (editOf (d)).size();
        };
        c.budgetOnly = "each operation is measured against the 33.3 ms session tick (the deck-follow watcher recalls "
                       "from it); the peer side reads the snapshot list from its stored text once, as each of them does";
        c.sameResult = []
        {
            auto& d = *deck();
            auto r = benchcmp::SameResult::agree();
            r.figure ("recall_launched", d.recallLaunched).figure ("snapshots_read", d.snapshotsRead);

            if (d.recallLaunched != kPlaying || d.snapshotsRead != kSnapshots)
                r.differ ("the recall launched " + std::to_string (d.recallLaunched) + " pads and the list read "
                          + std::to_string (d.snapshotsRead) + " snapshots");

            d.recallShares.clear();
            d.deleteShares.clear();
            d.saveShares.clear();
            return r;
        };
        c.figures = [] (double, double)
        {
            auto& d = *deck();
            print (name, "recall_share_of_tick", percentile (d.recallShares, 0.5));
            print (name, "scene_delete_share_of_tick", percentile (d.deleteShares, 0.5));
            print (name, "save_share_of_tick", percentile (d.saveShares, 0.5));
        };
        c.tearDown = [] { deck().reset(); };
        return benchcmp::add (c);
    }();
}
