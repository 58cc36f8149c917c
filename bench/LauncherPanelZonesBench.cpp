// The Rizu Vuva's spoken zones and desktop drops on a full deck: a panel of 520 x 900 on an
// edit of 128 channels x 512 filled pads with the zones forced on. Printed: one
// syncSpokenZones as a share of the 50 ms timer period it runs from (p50, p99; goal below
// 0.1), and one 32-file desktop drop on a channel up to its last slot.set_clip sent, in ms.
// The peer side does the least either must: it reads every channel's name and filled slots
// once per sync, and opens the 32 files for their lengths.
#include "bench/BenchLauncherDeck.h"
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/look/SpokenZones.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace launcher_panel_zones_bench
{
    namespace te = tracktion::engine;

    constexpr int kTracks = 128, kSlots = 512, kSyncs = 100, kDrops = 10, kFiles = 32;
    constexpr double kTimerMs = 50.0;

    using benchdeck::nowMs;
    using benchdeck::percentile;

    struct Deck
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        std::unique_ptr<LauncherPanel> panel;
        juce::File folder;

        ~Deck()
        {
            panel.reset();
            edit.reset();
            folder.deleteRecursively();
        }
        juce::StringArray files;
        std::vector<double> syncs, drops;
        int zones = 0, loads = 0, lastScene = -1, peerRows = 0, peerFiles = 0;
    };

    std::unique_ptr<Deck>& deck()
    {
        static std::unique_ptr<Deck> d;
        return d;
    }

    std::unique_ptr<Deck> makeDeck()
    {
        auto d = std::make_unique<Deck>();
        d->engine = std::make_unique<te::Engine> ("QuorvelLauncherZonesBench");
        d->edit = te::Edit::createEdit ({ *d->engine, {}, te::ProjectItemID (1, 1) });
        benchdeck::fillDeck (*d->edit, kTracks, kSlots);

        d->folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quorvel-zones-bench", {});
        const auto dir = d->folder;
        dir.createDirectory();
        juce::WavAudioFormat format;

        for (int i = 0; i < kFiles; ++i)
        {
            const auto file = dir.getChildFile ("loop" + juce::String (i) + ".wav");
            juce::AudioBuffer<float> buffer (1, 4410);

            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (0, s, 0.5f * std::sin (0.0314f * (float) s));

            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));

            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

            d->files.add (file.getFullPathName());
        }

        d->panel = std::make_unique<LauncherPanel> (*d->edit);
        d->panel->setBounds (0, 0, 520, 900);
        d->panel->pointerOverride = juce::Point<int> (200, 300);
        auto* raw = d.get();
        d->panel->dispatch = [raw] (int id, const juce::var& args)
        {
            if (dawcmd::keyForId (id) == "slot.set_clip")
            {
                ++raw->loads;
                raw->lastScene = (int) args["scene"];
            }

            return juce::JSON::parse (R"({"ok": true})");
        };
        return d;
    }

    void runPanel (Deck& d)
    {
        auto& panel = *d.panel;
        dawui::spokenZonesForced() = true;
        d.syncs.clear();
        d.drops.clear();

        for (int i = 0; i < kSyncs; ++i)
        {
            const double t0 = nowMs();
            panel.syncSpokenZones();
            d.syncs.push_back ((nowMs() - t0) / kTimerMs);
        }

        d.zones = panel.spokenZones.size();
        const int y = panel.chanRowRect ("Ch 1").getCentreY();

        for (int i = 0; i < kDrops; ++i)
        {
            d.loads = 0;
            const double t0 = nowMs();
            panel.filesDropped (d.files, 100, y);
            d.drops.push_back (nowMs() - t0);
        }

        dawui::spokenZonesForced() = false;
        panel.syncSpokenZones();
    }

    void runPeer (Deck& d)
    {
        for (int i = 0; i < kSyncs; ++i)
        {
            // Each channel's name and filled slots, read once: what lays out the rows.
            int rows = 0;

            for (auto* track : d.panel->gridTracks())
                rows += track->getName().isNotEmpty() && ! d.panel->filledSlots (track).isEmpty() ? 1 : 0;

            d.peerRows = rows;
        }

        for (int i = 0; i < kDrops; ++i)
        {
            int readable = 0;

            for (const auto& path : d.files)
                readable += te::AudioFile (juce::File (path)).getLength() > 0.0 ? 1 : 0;

            d.peerFiles = readable;
        }
    }

    const bool registered = []
    {
        static const char* const name = "launcher_panel_zones_and_drop_128x512";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 1;
        c.setUp = [] { deck() = makeDeck(); };
        c.quorvel = [] { runPanel (*deck()); };
        c.peer = [] { runPeer (*deck()); };
        c.budgetOnly = "the zone sync is measured against the panel's 50 ms timer period; the drop in milliseconds; "
                       "the peer reads every channel's name and filled slots once per sync and opens the dropped files";
        c.sameResult = []
        {
            auto& d = *deck();
            auto r = benchcmp::SameResult::agree();
            r.figure ("zones", d.zones).figure ("loads", d.loads).figure ("files", d.peerFiles);

            // The four master keys and the zones of the channels the panel shows; the drop
            // on a full channel sends every load to one past its last slot.
            if (d.zones < 5 || d.loads != kFiles || d.peerFiles != kFiles || d.peerRows != kTracks || d.lastScene != kSlots)
                r.differ ("the panel made " + std::to_string (d.zones) + " zones and sent " + std::to_string (d.loads)
                          + " loads (last into scene " + std::to_string (d.lastScene) + "), the peer read " + std::to_string (d.peerFiles)
                          + " files");

            return r;
        };
        c.figures = [] (double, double)
        {
            auto& d = *deck();
            std::printf ("%s.zone_sync_share_of_period_p50 %.6g\n", name, percentile (d.syncs, 0.50));
            std::printf ("%s.zone_sync_share_of_period_p99 %.6g\n", name, percentile (d.syncs, 0.99));
            std::printf ("%s.drop_32_files_ms_p50 %.6g\n", name, percentile (d.drops, 0.50));
            std::printf ("%s.drop_32_files_ms_max %.6g\n", name, percentile (d.drops, 1.0));
        };
        c.tearDown = [] { deck().reset(); };
        return benchcmp::add (c);
    }();
}
