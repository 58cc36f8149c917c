// The file browser's disk side. Timed against GNU find: the search walk `enumerateAudioUnder`
// over a generated tree of 15 000 entries, against `find <root> -type f` with the six audio
// extensions on the same tree; both must find the same number of files. Printed as figures
// beside it: (a) `searchItems` over 100 000 hits in five roots (one library of 20 000 files
// in five places) with the KEY chip on and no file in the song's key, against one 60 Hz
// frame, with the time the file-name key reading took (once per name in a pass); (b) the LOOPS chip over 2000 unmeasured
// files: the length jobs and searches until the list is stable and their message-thread time;
// (d) one tree poll over 2000 cached folders: the poll thread's sum and the message thread's
// handling of a changed answer.
#include "bench/Compare.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/session/DawNameTempoKey.h"
#include "tests/support/TempHome.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace browser_disk_bench
{
    constexpr double kFrameMs = 1000.0 / 60.0;

    // The steady clock never steps back when the system time is changed, so differences between
    // two readings are sound; a single value means nothing by itself.
    double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    /** CPU time of the calling thread, in ms. */
    double threadCpuMs()
    {
        timespec t {};
        // This clock advances only while the calling thread runs, so time spent asleep in the
        // message loop and time spent on worker threads are both left out. Both readings of a pair
        // must come from the same thread.
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    struct Setup
    {
        // Declared first so that it is built before the panel and, since members are destroyed in
        // reverse order, goes away after it.
        std::unique_ptr<qtest::ScopedTempHome> home = std::make_unique<qtest::ScopedTempHome>();
        juce::File folder, walkRoot, loops, polls;
        std::unique_ptr<FileBrowserPanel> panel;
        size_t walkHits = 0, findHits = 0;
        double searchItemsMs = 0, keyReadMs = 0;
        int keyReads = 0;
        size_t searchRows = 0;
        int lengthJobs = 0, searches = 0, measured = 0;
        size_t loopRows = 0;
        double loopsMessageMs = 0, loopsWallMs = 0;
        double pollThreadMs = 0, pollAnswerMs = 0;
        size_t pollQueued = 0, pollCached = 0;
    };

    // The callbacks registered below capture nothing, so they share their state through this
    // pointer. It is null until `setUp` fills it and again after `tearDown`, and the other
    // callbacks dereference it unchecked.
    std::unique_ptr<Setup>& setup()
    {
        static std::unique_ptr<Setup> s;
        return s;
    }

    // Runs the message loop in 1 ms slices, so answers posted by background jobs are delivered
    // between two looks at `done`. It must be called on the message thread, and a timeout returns
    // just like success.
    void pumpUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    /** 30 folders of 9 sub-folders; 4 files in each folder and 54 in each sub-folder: 15 000
        entries, one file in six not audio. */
    void makeWalkTree (const juce::File& root)
    {
        // Ten of the twelve names are audio, some with capitals in the extension to test matching
        // without regard to case. The tree holds 30 + 270 folders and 120 + 14 580 = 14 700 files;
        // each name comes up 1225 times, so both sides should count 12 250.
        const char* const names[] = { "Kick.wav", "Snare.WAV", "Pad.aif", "Lead.aiff", "Vox.flac", "notes.txt",
                                      "Bass.mp3", "Hat.ogg", "Clap.Wav", "Keys.FLAC", "Loop.wav", "info.asd" };
        int n = 0;
        for (int a = 0; a < 30; ++a)
        {
            auto top = root.getChildFile ("Pack " + juce::String (a));
            top.createDirectory();
            for (int f = 0; f < 4; ++f)
                top.getChildFile (juce::String (n++) + " " + names[n % 12]).create();
            for (int b = 0; b < 9; ++b)
            {
                auto sub = top.getChildFile ("Kit " + juce::String (b));
                sub.createDirectory();
                for (int f = 0; f < 54; ++f)
                    sub.getChildFile (juce::String (n++) + " " + names[n % 12]).create();
            }
        }
    }

    size_t findAudio (const juce::File& root)
    {
        juce::ChildProcess find;
        // The arguments go to the program as a list, with no shell between, so the parentheses and
        // the asterisks need no quoting. The parentheses are needed because find binds "and"
        // tighter than `-o`: without them `-type f` would apply to the first extension only.
        juce::StringArray args { "find", root.getFullPathName(), "-type", "f", "(" };
        bool first = true;
        for (auto* ext : { "wav", "aif", "aiff", "flac", "mp3", "ogg" })
        {
            // `-o` stands between two tests, so none may come before the first.
            if (! first)
                args.add ("-o");
            args.addArray ({ "-iname", juce::String ("*.") + ext });
            first = false;
        }
        args.add (")");

        if (! find.start (args, juce::ChildProcess::wantStdOut))
            return 0;

        // The output is drained before the wait: find would block on a full pipe if nobody read
        // it, and the wait would then run to its timeout.
        const auto text = find.readAllProcessOutput();
        find.waitForProcessToFinish (60000);
        size_t lines = 0;
        // find ends each path with a newline and the generated names contain none, so newlines
        // equal files. Had find not started, the 0 returned above would make the comparison fail.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            lines += *p == '\n' ? 1 : 0;
        return lines;
    }

    // Starts with an empty list on each call, so repeats do not add up. `partial` is not passed
    // on; a walk that stopped early would show as a count below find's.
    size_t walkAudio (const juce::File& root, const juce::File& project)
    {
        std::vector<FileBrowserPanel::Hit> hits;
        bool partial = false;
        FileBrowserPanel::enumerateAudioUnder (root, project, hits, partial);
        return hits.size();
    }

    void runSearchItems (Setup& s)
    {
        auto& p = *s.panel;
        std::vector<FileBrowserPanel::RootFiles> roots;
        for (int r = 0; r < 5; ++r)
        {
            FileBrowserPanel::RootFiles root { s.folder.getChildFile ("Root " + juce::String (r)), {} };
            root.hits.reserve (20000);
            // These hits are only paths, and nothing here creates the files. Number 1234 becomes
            // "Pack 2/Loop 1234 Em 120bpm.wav" in each of the five roots, so 100 000 hits share 20
            // 000 different file names.
            for (int i = 0; i < 20000; ++i)
                root.hits.push_back ({ root.root.getChildFile ("Pack " + juce::String (i / 500)).getChildFile ("Loop " + juce::String (i) + " Em 120bpm.wav"),
                                       1000, 4096 });
            roots.push_back (std::move (root));
        }

        // The window's answer reads the key from the file name; its own time is kept apart.
        p.keyForFile = [&s] (const juce::File& f)
        {
            const auto t = nowMs();
            const auto key = dawsession::keyFromFilename (f.getFileName());
            // A minor key is stored as the tonic of its relative major, three semitones up, so
            // that keys sharing their notes compare equal. E minor has tonic 4 and gives (4 + 3) %
            // 12 = 7, while the song's C is 0, so no row may match. A name without a key gives -1,
            // which is no pitch at all.
            FileBrowserPanel::KeyInfo info { key.label(), key.isKey() ? (key.minor ? (key.tonic + 3) % 12 : key.tonic) : -1 };
            s.keyReadMs += nowMs() - t;
            ++s.keyReads;
            return info;
        };
        p.songKey = [] { return FileBrowserPanel::KeyInfo { "C", 0 }; };
        p.keyMatch = true;
        // The clock starts after the roots are built, so making 100 000 paths is not counted. The
        // time in `keyForFile` is part of this figure as well as being summed apart.
        const auto t0 = nowMs();
        s.searchRows = p.searchItems ({}, roots, false).size();
        s.searchItemsMs = nowMs() - t0;
        // `runPoll` uses the same panel next, so the chip and the two answers are cleared first.
        p.keyMatch = false;
        p.keyForFile = nullptr;
        p.songKey = nullptr;
    }

    void runLoops (Setup& s)
    {
        const auto project = s.folder.getChildFile ("empty project");
        project.createDirectory();
        auto panel = std::make_unique<FileBrowserPanel> (project);
        auto& p = *panel;
        p.setBounds (0, 0, 260, 880);
        // A new panel may have jobs of its own running. They must finish before the counters and
        // clocks are read, or their cost would be booked to the LOOPS chip.
        pumpUntil ([&] { return ! p.dirJobBusy && ! p.askBusy && ! p.durationJobBusy; }, 20000);
        p.places = { s.loops };
        // A file has no tempo until its length is known, and 120 after that, so the outcome
        // depends on measuring alone and not on what the files contain.
        p.bpmForFile = [] (const juce::File&, double seconds) { return seconds > 0.0 ? 120.0 : 0.0; };

        const int firstSearch = p.searchGeneration;
        const double cpu0 = threadCpuMs(), wall0 = nowMs();
        p.loopsOnly = true;
        p.reQuery();
        bool wasBusy = false;
        const auto until = juce::Time::getMillisecondCounter() + 120000;
        while (juce::Time::getMillisecondCounter() < until)
        {
            // Counts the changes from idle to busy, not the slices spent busy: idle, busy, busy,
            // idle, busy makes two jobs.
            if (p.durationJobBusy && ! wasBusy)
                ++s.lengthJobs;
            wasBusy = p.durationJobBusy;

            // The list is stable only when no search runs, no length job runs and no file waits to
            // be measured. The count above comes first, so a job is noted before the loop can end.
            if (! p.searchBusy && ! p.durationJobBusy && p.lengthAsks.empty())
                break;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        s.loopsMessageMs = threadCpuMs() - cpu0;
        s.loopsWallMs = nowMs() - wall0;
        s.searches = p.searchGeneration - firstSearch;
        s.measured = (int) p.durationCache.size();
        s.loopRows = p.searchList.items.size();
    }

    void runPoll (Setup& s)
    {
        auto& p = *s.panel;
        juce::StringArray paths { p.projectFolder.getFullPathName() };
        // Each folder is entered as open and with an empty cached listing, as if the user had
        // unfolded it. The project folder is polled too, which makes 2001 paths.
        for (int i = 0; i < 2000; ++i)
        {
            const auto folder = s.polls.getChildFile ("Folder " + juce::String (i)).getFullPathName();
            paths.add (folder);
            p.openFolders.add (folder);
            p.dirListings[folder] = {};
        }

        double t0 = nowMs();
        // Called directly on this thread, so the figure is the cost of the sum itself, without any
        // thread start or hand-over.
        const auto sum = FileBrowserPanel::treePollSum (paths, 7, p.projectFolder);
        s.pollThreadMs = nowMs() - t0;

        // The first answer only sets the signature to compare with, and whatever it queued is
        // dropped. `sum + 1` then differs for certain, so a change is simulated without touching
        // the disk.
        p.treeSignatureKnown = false;
        p.treePollAnswered (sum);
        p.dirQueue.clear();
        s.pollCached = p.dirListings.size();
        t0 = nowMs();
        p.treePollAnswered (sum + 1);
        s.pollAnswerMs = nowMs() - t0;
        // Folders already handed to a job have left the queue, so both places are added to get the
        // number asked for.
        s.pollQueued = (size_t) p.dirsInFlight.size() + (size_t) p.dirQueue.size();
        // Lets the directory jobs finish, so they do not compete for the disk with the walk and
        // find timed later.
        pumpUntil ([&] { return ! p.dirJobBusy; }, 60000);
    }

    std::unique_ptr<Setup> make()
    {
        auto s = std::make_unique<Setup>();
        s->folder = s->home->home().getChildFile ("bench");
        s->walkRoot = s->folder.getChildFile ("walk");
        s->loops = s->folder.getChildFile ("loops");
        s->polls = s->folder.getChildFile ("polls");
        for (auto& f : { s->folder.getChildFile ("project"), s->walkRoot, s->loops, s->polls })
            f.createDirectory();
        makeWalkTree (s->walkRoot);

        // 2000 short WAV files, none measured yet.
        juce::AudioBuffer<float> tone (1, 2205);
        // A new buffer holds undefined samples. 2205 of them at 44.1 kHz make 50 ms of silence,
        // enough to give each file a length above zero.
        tone.clear();
        juce::WavAudioFormat wav;
        for (int i = 0; i < 2000; ++i)
        {
            auto out = s->loops.getChildFile ("take " + juce::String (i) + ".wav").createOutputStream();
            // The writer takes over the stream, and its destructor at the end of each pass
            // completes the WAV header, without which the length could not be read.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.release(), 44100.0, 1, 16, {}, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        }
        for (int i = 0; i < 2000; ++i)
            s->polls.getChildFile ("Folder " + juce::String (i)).createDirectory();

        s->panel = std::make_unique<FileBrowserPanel> (s->folder.getChildFile ("project"));
        s->panel->setBounds (0, 0, 260, 880);
        runSearchItems (*s);
        runLoops (*s);
        runPoll (*s);
        return s;
    }

    const bool registered = []
    {
        // Static, so that the lambdas can use it without capturing it.
        static const char* const name = "browser-disk";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 5;
        // The one-off figures are all taken inside `make`; the repeated part below is just the
        // walk and find.
        c.setUp = [] { setup() = make(); };
        c.quorvel = [] { setup()->walkHits = walkAudio (setup()->walkRoot, setup()->folder); };
        c.peer = [] { setup()->findHits = findAudio (setup()->walkRoot); };
        c.sameResult = []
        {
            auto& s = *setup();
            auto r = benchcmp::SameResult::agree();
            r.figure ("walk_files", (double) s.walkHits).figure ("find_files", (double) s.findHits);
            // The test for zero matters because two sides that both found nothing would otherwise
            // agree.
            if (s.walkHits != s.findHits || s.walkHits == 0)
                r.differ ("the walk found " + std::to_string (s.walkHits) + " audio files and find " + std::to_string (s.findHits));
            else
                std::printf ("%s.both_found %zu audio files\n", name, s.walkHits);
            if (s.searchRows != 0)
                r.differ ("searchItems built " + std::to_string (s.searchRows) + " rows where no file is in the song's key");
            // The list is full (500 files) once about 500 are measured; the rest are never looked at.
            if (s.measured < 500 || s.measured > 2000 || s.loopRows != 501)
                r.differ ("the LOOPS chip measured " + std::to_string (s.measured) + " files and shows " + std::to_string (s.loopRows) + " rows");
            // The changed answer must ask again for exactly as many folders as are cached. The
            // lower bound keeps an empty cache from passing as 0 = 0.
            if (s.pollQueued != s.pollCached || s.pollCached < 2000)
                r.differ ("the changed poll queued " + std::to_string (s.pollQueued) + " folders");
            return r;
        };
        c.figures = [] (double walkMs, double findMs)
        {
            auto& s = *setup();
            std::printf ("%s.a_searchItems_100000_hits_key_chip_ms %.6g\n", name, s.searchItemsMs);
            // One frame is about 16.67 ms, so a search of 50 ms prints as 3 frames.
            std::printf ("%s.a_searchItems_frames %.6g\n", name, s.searchItemsMs / kFrameMs);
            std::printf ("%s.a_file_name_key_reads %d\n", name, s.keyReads);
            std::printf ("%s.a_file_name_key_reading_ms %.6g\n", name, s.keyReadMs);
            std::printf ("%s.b_loops_length_jobs %d\n", name, s.lengthJobs);
            std::printf ("%s.b_loops_searches %d\n", name, s.searches);
            std::printf ("%s.b_loops_files_measured %d\n", name, s.measured);
            std::printf ("%s.b_loops_message_thread_ms %.6g\n", name, s.loopsMessageMs);
            std::printf ("%s.b_loops_until_stable_wall_ms %.6g\n", name, s.loopsWallMs);
            std::printf ("%s.c_walk_15000_entries_ms %.6g\n", name, walkMs);
            std::printf ("%s.c_find_15000_entries_ms %.6g\n", name, findMs);
            std::printf ("%s.d_poll_thread_2000_folders_ms %.6g\n", name, s.pollThreadMs);
            std::printf ("%s.d_poll_answer_message_thread_ms %.6g\n", name, s.pollAnswerMs);
        };
        c.tearDown = [] { setup().reset(); };
        return benchcmp::add (c);
    }();
}
