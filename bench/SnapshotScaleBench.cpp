// The edit snapshot behind every command at 200 tracks: a session window on a project of
// 200 MIDI tracks built by commands, each with a synth, two devices on its chain and ten
// clips of eight notes. (a) After a one-track edit, the message thread's time to build the
// snapshot that follows and write it as the brain's "edit_state" line, against building
// it from nothing (no piece kept from an earlier build). (b) A whole `track.select` through
// the interpreter as the window runs it: the command, the posted messages it leaves, and
// the fresh snapshot pushed with its line, the playhead stored before each as while playing. Each first checks that the snapshot built from
// what changed is the same text, byte for byte, as one built from nothing. The figures are
// medians of wall times, each beside the message thread's own processor time (_thread_ms).
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/snapshot/SnapshotRecordCache.h"
#include "daw/window/DawComponent.h"
#include "engine/io/JsonWriter.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace snapshot_scale_bench
{
    constexpr int scaleTracks = 200, clipsPerTrack = 10;

    struct Scale
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        int edits = 0, selects = 0, recordsBuilt = 0, selectRecordsBuilt = 0;
        /** Per build or command: the wall time, and the message thread's processor time. */
        std::vector<double> snapshotMs, commandMs, snapshotThreadMs, commandThreadMs, fromNothingThreadMs;
        size_t lineBytes = 0;
    };

    Scale& scale()
    {
        static Scale s;
        return s;
    }

    juce::var run (DawComponent& w, const char* key, std::initializer_list<std::pair<const char*, juce::var>> args)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [name, value] : args)
            o->setProperty (name, value);

        auto reply = w.invokeCommand (dawcmd::idForKey (key), juce::var (o));

        if (! (bool) reply.getProperty ("ok", false))
            throw std::runtime_error (std::string (key) + " failed: " + juce::JSON::toString (reply, true).toStdString());

        return reply;
    }

    void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    double threadMs();
    double wallMs();

    juce::String trackName (int i)   { return "Track " + juce::String (i + 1); }

    void setUp()
    {
        auto& s = scale();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Scale");
        folder.createDirectory();
        s.window = std::make_unique<DawComponent> (folder);
        s.window->stopSessionTimer();
        auto& w = *s.window;

        for (int t = 0; t < scaleTracks; ++t)
        {
            const auto name = trackName (t);
            run (w, "track.add_midi", { { "name", name }, { "instrument", "synth" } });
            run (w, "device.add", { { "track", name }, { "type", "eq" } });
            run (w, "device.add", { { "track", name }, { "type", "comp" } });

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                run (w, "midi.add_clip", { { "track", name }, { "start_s", c * 2.0 }, { "length_s", 1.5 } });

                for (int n = 0; n < 8; ++n)
                    run (w, "midi.add_note", { { "track", name }, { "clip", c }, { "pitch", 48 + n * 3 },
                                               { "start_beat", n * 0.25 }, { "length_beats", 0.25 } });
            }

            pump();
        }

        if ((int) tracktion::engine::getAudioTracks (*w.getEdit()).size() < scaleTracks)
            throw std::runtime_error ("the project did not get its 200 tracks");

        // The first snapshot of the project, as the window made it once the project was built.
        pump();
        w.buildEditSnapshot (true);
    }

    /** The line the brain is sent for a snapshot, as the window writes it. */
    juce::String lineOf (const juce::var& snapshot)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("method", "edit_state");
        o->setProperty ("params", snapshot);
        return tracktion::engine::json::toString (juce::var (o), true, 15) + "\n";
    }

    /** The "seq" stamp differs between two builds by construction: both are written with 0. */
    juce::String unstampedLine (juce::var snapshot)
    {
        if (auto* o = snapshot.getDynamicObject())
            o->setProperty ("seq", 0);
        return lineOf (snapshot);
    }

    /** A snapshot built from nothing: with a record cache of its own, empty, in place of the
        window's (which keeps its records for the next build). */
    juce::var buildFromNothing (DawComponent& w)
    {
        auto kept = w.snapshotRecords;
        w.snapshotRecords = std::make_shared<snapshotcache::RecordCache>();
        auto snapshot = w.buildEditSnapshot (true);
        w.snapshotRecords = kept;
        return snapshot;
    }

    /** Its line written afresh, value by value (a deep copy carries no kept text). */
    juce::String fromNothingLine (DawComponent& w)
    {
        return unstampedLine (buildFromNothing (w).clone());
    }

    /** A one-track edit (its volume), then the snapshot that follows it and its line. */
    void oneTrackEditAndSnapshot()
    {
        auto& s = scale();
        auto& w = *s.window;
        const int edit = s.edits++;
        run (w, "track.set_gain", { { "track", trackName ((edit * 37) % scaleTracks) }, { "gain_db", -6.0 - (edit % 12) } });
        pump();

        const int builtBefore = w.snapshotRecords != nullptr ? w.snapshotRecords->recordsBuilt : 0;
        const auto start = wallMs();
        const auto startThread = threadMs();
        const auto line = lineOf (w.buildEditSnapshot (true));
        s.snapshotThreadMs.push_back (threadMs() - startThread);
        s.snapshotMs.push_back (wallMs() - start);
        s.recordsBuilt = w.snapshotRecords->recordsBuilt - builtBefore;
        s.lineBytes = (size_t) line.getNumBytesAsUTF8();
    }

    void fromNothing()
    {
        const auto start = threadMs();
        lineOf (buildFromNothing (*scale().window));
        scale().fromNothingThreadMs.push_back (threadMs() - start);
    }

    /** `track.select` as the window runs it: the command, its posted messages, the fresh
        snapshot and its line. */
    void selectCommand()
    {
        auto& s = scale();
        auto& w = *s.window;
        const auto name = trackName ((s.selects++ * 53) % scaleTracks);

        // The window here has no audio device to play on: the playhead is stored as the
        // transport's timer stores it while playing, between one command and the next.
        w.getEdit()->getTransport().setPosition (tracktion::engine::TimePosition::fromSeconds (0.5 * s.selects));
        pump();

        const int builtBefore = w.snapshotRecords->recordsBuilt;
        const auto start = wallMs();
        const auto startThread = threadMs();
        run (w, "track.select", { { "track", name } });
        pump();
        w.storeEditSnapshot (w.buildEditSnapshot (true));
        juce::var stored;
        {
            const juce::ScopedLock sl (w.snapshotLock);
            stored = w.storedEditSnapshot;
        }
        lineOf (stored);
        s.commandThreadMs.push_back (threadMs() - startThread);
        s.commandMs.push_back (wallMs() - start);
        s.selectRecordsBuilt = w.snapshotRecords->recordsBuilt - builtBefore;
    }

    /** The calling thread's own processor time, in milliseconds: what the message thread
        spends, apart from the time other programs on a loaded machine take from it. */
    double wallMs()
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    double threadMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    double median (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }

    /** After an edit and a selection, the kept pieces make the same text as a build from nothing. */
    benchcmp::SameResult sameAsFromNothing (bool select)
    {
        auto& w = *scale().window;
        auto r = benchcmp::SameResult::agree();

        for (int i = 0; i < 3; ++i)
        {
            if (select)
                run (w, "track.select", { { "track", trackName (i * 71 % scaleTracks) } });
            else
                run (w, "track.set_gain", { { "track", trackName (i * 71 % scaleTracks) }, { "gain_db", -3.0 - i } });
            pump();

            const auto kept = unstampedLine (w.buildEditSnapshot (true));
            const auto again = unstampedLine (w.buildEditSnapshot (true));
            const auto fresh = fromNothingLine (w);
            r.figure ("snapshot_bytes", (double) kept.getNumBytesAsUTF8());

            if (kept != fresh || again != fresh)
                return r.differ ("the snapshot built from what changed is not the one built from nothing");
        }

        return r;
    }

    void tearDown()
    {
        auto& s = scale();
        s.window.reset();
        s.home.reset();
    }

    const bool registered = []
    {
        {
            benchcmp::Comparison c { "snapshot_one_track_edit_200_tracks_vs_from_nothing", setUp,
                                     oneTrackEditAndSnapshot, fromNothing, 9 };
            c.sameResult = [] { return sameAsFromNothing (false); };
            c.figures = [] (double, double fromNothingMs)
            {
                auto& s = scale();
                std::printf ("snapshot_one_track_edit_200_tracks_line_bytes %zu\n", s.lineBytes);
                std::printf ("snapshot_one_track_edit_200_tracks_records_built %d\n", s.recordsBuilt);
                std::printf ("snapshot_from_nothing_200_tracks_ms %.3f\n", fromNothingMs);
                std::printf ("snapshot_from_nothing_200_tracks_thread_ms %.3f\n", median (s.fromNothingThreadMs));
                std::printf ("snapshot_one_track_edit_200_tracks_thread_ms %.3f\n", median (s.snapshotThreadMs));
                std::printf ("snapshot_one_track_edit_200_tracks_ms %.3f\n", median (s.snapshotMs));
            };
            c.tearDown = tearDown;
            benchcmp::add (c);
        }
        {
            benchcmp::Comparison c { "command_track_select_200_tracks_vs_snapshot_from_nothing", setUp,
                                     selectCommand, fromNothing, 9 };
            c.sameResult = [] { return sameAsFromNothing (true); };
            c.figures = [] (double, double)
            {
                std::printf ("command_track_select_200_tracks_records_built %d\n", scale().selectRecordsBuilt);
                std::printf ("command_track_select_200_tracks_thread_ms %.3f\n", median (scale().commandThreadMs));
                std::printf ("command_track_select_200_tracks_ms %.3f\n", median (scale().commandMs));
            };
            c.tearDown = tearDown;
            benchcmp::add (c);
        }
        return true;
    }();
}
