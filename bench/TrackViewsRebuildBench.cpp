// The window's track views are rebuilt whole on every rename, fold or reorder. On edits of
// 100 and 200 tracks (with 8 group buses, 16 returns and 4 VCA folders): one rebuild of the
// strips, the arrangement, the launcher and the header column against the same strips
// constructed alone, printed also in 60 Hz frames; and one focus change across all strips
// against a frame.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawOpening.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace track_views_rebuild_bench
{
    namespace te = tracktion::engine;
    constexpr double frameMs = 1000.0 / 60.0;
    // The first busCount * 4 = 32 tracks go into the buses and the next vcaCount * 4 = 16 under
    // the VCAs, so the track count given to open() must be at least 48.
    constexpr int busCount = 8, returnCount = 16, vcaCount = 4;

    // Members are destroyed in reverse order: the loose strips first, then the window whose tracks
    // they were built on, then the temporary home that holds its folder. Keep the declarations in
    // this order.
    struct Window
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
        juce::OwnedArray<ChannelStrip> alone;
        // focusStep is not reset between windows; focusAcross() takes it modulo trackCount, so it
        // stays in range for any size.
        int trackCount = 0, focusStep = 0;
    };

    Window& window()
    {
        static Window s;
        return s;
    }

    void open (int trackCount)
    {
        auto& s = window();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        s.trackCount = trackCount;

        auto& edit = *s.w->getEdit();
        // With 100 tracks this makes 124: indices 0 to 99 are plain tracks, 100 to 107 the buses
        // and 108 to 123 the returns. The naming below and the bus routing rely on this order.
        edit.ensureNumberOfAudioTracks (trackCount + busCount + returnCount);
        const auto tracks = te::getAudioTracks (edit);
        juce::StringArray names;

        for (int i = 0; i < tracks.size(); ++i)
        {
            const auto name = i < trackCount ? "Track " + juce::String (i + 1)
                            : i < trackCount + busCount ? "bus:" + juce::String (i - trackCount + 1)
                                                        : "return:R" + juce::String (i - trackCount - busCount + 1);
            tracks[i]->setName (name);
            names.add (name);
        }

        // names runs parallel to the edit's audio tracks, one entry per track in the same order.
        s.w->trackedNodes = dawsession::insertTrackedNodes (edit, names);

        // Four tracks into each group bus; four other tracks under each VCA.
        for (int g = 0; g < busCount; ++g)
            for (int m = 0; m < 4; ++m)
                tracks[g * 4 + m]->getOutput().setOutputToTrack (tracks[trackCount + g]);

        for (int v = 0; v < vcaCount; ++v)
        {
            juce::Array<juce::var> members;

            // The members follow the 32 bus-routed tracks, so that no track is in both kinds of
            // group: the first VCA takes Track 33 to Track 36, the last Track 45 to Track 48.
            for (int m = 0; m < 4; ++m)
                members.add ("Track " + juce::String (busCount * 4 + v * 4 + m + 1));

            auto* args = new juce::DynamicObject();
            args->setProperty ("name", "VCA " + juce::String (v + 1));
            args->setProperty ("members", juce::var (members));
            s.w->invokeCommand (dawcmd::idForKey ("vca.create"), juce::var (args));
        }

        s.w->buildTrackUI();
        // For 100 tracks: 100 + 8 + 16 + 4 + 1 = 129 strips, one more than the tracks and folders
        // made here. Any other number stops the run, so that a smaller window is never timed.
        const int expected = trackCount + busCount + returnCount + vcaCount + 1;

        if (s.w->strips.size() != expected || (int) dawsession::vcaFolders (edit).size() != vcaCount)
            throw std::runtime_error ("the edit did not take its tracks, buses, returns and VCAs");
    }

    // Runs after the focus comparison only, because that one works on the window the rebuild
    // comparison opened. The loose strips must go before the window, whose edit owns their tracks.
    void close()
    {
        auto& s = window();
        s.alone.clear();
        s.w.reset();
        s.home.reset();
    }

    void rebuild()
    {
        window().w->buildTrackUI();
    }

    /** The reference: the same strips constructed alone, on the same tracks and plug-ins. */
    void stripsAlone()
    {
        auto& s = window();
        // Destroying the previous set belongs to the timed work from the second run on, and keeps
        // no more than one extra set alive.
        s.alone.clear();

        for (auto* strip : s.w->strips)
            s.alone.add (new ChannelStrip (strip->track, strip->key, strip->displayName, strip->volumePlugin,
                                           strip->hasTrackControls, strip->headColour, strip->liveChain()));
    }

    benchcmp::SameResult sameStrips()
    {
        auto& s = window();
        // The rebuild comes first because stripsAlone() reads its arguments from the window's
        // current strips.
        rebuild();
        stripsAlone();

        // An index past the end of an OwnedArray gives nullptr, so a short second set is caught
        // here; a longer one fails the size check below. Strips are matched by key alone.
        for (int i = 0; i < s.w->strips.size(); ++i)
            if (s.alone[i] == nullptr || s.alone[i]->key != s.w->strips[i]->key)
                return { false, {}, "strip " + std::to_string (i) + " differs" };

        benchcmp::SameResult result { s.alone.size() == s.w->strips.size(), {}, "the two sides made different strips" };
        return result.figure ("strips", (double) s.alone.size());
    }

    void focusAcross()
    {
        auto& s = window();
        // The step is raised before use, so the first call picks Track 2, the 99th Track 100 and
        // the 100th Track 1. Successive calls name different tracks, so each has a real change of
        // focus to make.
        const auto id = "Track " + juce::String ((++s.focusStep % s.trackCount) + 1);
        s.w->selectNode (id);

        if (s.w->stripFor (id) != nullptr && ! s.w->stripFor (id)->focused)
            throw std::runtime_error ("the focus did not reach the strip");
    }

    void add (int trackCount)
    {
        const auto tag = std::to_string (trackCount);
        benchcmp::Comparison build { "track_views_rebuild_" + tag + "_tracks_vs_strips_alone",
                                     [trackCount] { open (trackCount); }, rebuild, stripsAlone, 5 };
        build.sameResult = sameStrips;
        build.figures = [tag] (double ms, double aloneMs)
        {
            // A rebuild of 50 ms prints as 3.000 frames.
            std::printf ("track_views_rebuild_%s_tracks.frames %.3f\n", tag.c_str(), ms / frameMs);
            std::printf ("track_views_strips_alone_%s_tracks.frames %.3f\n", tag.c_str(), aloneMs / frameMs);
        };
        benchcmp::add (std::move (build));

        // There is no preparation and no peer function: the window is left over from the
        // comparison added just above, and the frame length stands in for the peer's time.
        benchcmp::Comparison focus { "track_views_focus_across_strips_" + tag + "_tracks", {}, focusAcross, {}, 9 };
        focus.peerReportedMs = [] { return frameMs; };
        focus.budgetOnly = "against one 60 Hz frame (16.7 ms)";
        focus.tearDown = close;
        focus.figures = [tag] (double ms, double)
        {
            std::printf ("track_views_focus_across_strips_%s_tracks.frames %.4f\n", tag.c_str(), ms / frameMs);
        };
        benchcmp::add (std::move (focus));
    }

    const bool registered = []
    {
        add (100);
        add (200);
        return true;
    }();
}
