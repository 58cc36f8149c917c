// The sample-pack store on the message thread: a refresh of the listing over 200 packs of
// 500 sounds, and pack.read with its audit of one pack of 500 sounds in a folder of 2000
// files, each against one 60 Hz frame; and the audit's walk against find(1) on that folder.
#include "bench/Compare.h"
#include "daw/content/SamplePacks.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace pack_store_bench
{
    // About 16.67 ms. The two budget comparisons hand this to the harness as the peer's time, and
    // their frame counts divide by it, so a run of 50 ms prints 3.000 frames.
    constexpr double frameMs = 1000.0 / 60.0;
    // filesInPack includes pack.json. With 500 named sounds and 500 presets that leaves 1999 -
    // 1000 = 999 loop files for writeReadPack, and 1999 - 500 = 1499 audio files for the walk to
    // find. Change one of these numbers and the counts written into the checks below have to
    // follow.
    constexpr int packCount = 200, soundsPerPack = 500, filesInPack = 2000;

    // The folder is made on the first call and the same one is returned after that. Registering
    // the comparisons doesn't call this, so a run that skips them leaves no folder behind.
    juce::File benchRoot()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-bench-packs");
        return folder;
    }

    /** Removes the bench's folder once nothing of it is left in use. */
    void cleanUp()
    {
        // deleteFile removes a directory only when it is empty, so the inner folder goes first. If
        // another comparison's packs are still there, the root stays in place, and the last
        // tearDown removes it.
        benchRoot().getChildFile ("read").deleteFile();
        benchRoot().deleteFile();
    }

    // The 200 small packs and the big pack live in separate subfolders, so the listing never
    // counts the big pack and refreshComparison can expect exactly packCount.
    juce::File packsRoot()   { return benchRoot().getChildFile ("packs"); }
    juce::File readPack()    { return benchRoot().getChildFile ("read/Big Pack"); }

    // Name, file, loop flag and preset depend on i, the rest is the same for each sound. For i = 7
    // the file is Kick_0007.wav but the preset is Kick_7.vessom: writeReadPack builds both names
    // again with the same padding, and the two places must stay in step or the audit will miss
    // files.
    juce::var soundEntry (int i)
    {
        // The object is reference counted. The var returned at the end takes hold of it and frees
        // it with its last copy, so the raw pointer serves just to fill it in.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", "Kick " + juce::String (i));
        entry->setProperty ("kind", "kick");
        entry->setProperty ("file", "One Shots/Kicks/Kick_" + juce::String (i).paddedLeft ('0', 4) + ".wav");
        entry->setProperty ("loop", i % 3 == 0);
        entry->setProperty ("length_s", 0.512);
        entry->setProperty ("channels", 2);
        entry->setProperty ("peak_dbtp", -1.0);
        entry->setProperty ("rms_dbfs", -14.25);
        entry->setProperty ("preset", "Presets/Kick_" + juce::String (i) + ".vessom");
        entry->setProperty ("source", "preset:Bass/Deep + patch");
        juce::Array<juce::var> notes;
        // Gives four rows, from [36, 0, 0.5, 100] to [39, 1.5, 0.5, 100], so each entry carries a
        // nested array and not just flat fields.
        for (int n = 0; n < 4; ++n)
            notes.add (juce::Array<juce::var> { 36 + n, n * 0.5, 0.5, 100 });
        entry->setProperty ("notes", notes);
        entry->setProperty ("finish", juce::JSON::parse (R"({"lead_trimmed_ms": 1.5, "tail_trimmed_ms": 20.0, "gain_db": 2.5})"));
        entry->setProperty ("added", "2025-03-01T14:05:09.120+01:00");
        return juce::var (entry);
    }

    // Builds the whole manifest in memory. The result depends on nothing but the two arguments,
    // which lets writePacks turn it into text once and lets writeReadPack reuse it for the big
    // pack. A count of 0 gives an empty sounds array.
    juce::var manifestOf (const juce::String& name, int sounds)
    {
        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("quorvel", "sample-pack");
        manifest->setProperty ("format", 1);
        manifest->setProperty ("name", name);
        manifest->setProperty ("description", "a pack for the bench");
        manifest->setProperty ("created", "2025-03-01T14:05:09.120+01:00");
        juce::Array<juce::var> entries;
        for (int i = 0; i < sounds; ++i)
            entries.add (soundEntry (i));
        manifest->setProperty ("sounds", entries);
        manifest->setProperty ("instruments", juce::Array<juce::var>());
        return juce::var (manifest);
    }

    // Each pack folder gets a pack.json and no sound files, so a refresh has nothing but manifests
    // to work through. The folder's path then replaces any value already in QUORVEL_PACKS_DIR, as
    // the last argument of setenv asks for overwriting.
    void writePacks()
    {
        // Serialised once, outside the loop: all 200 files hold the same text, and even the name
        // field is the same. The packs differ by folder name alone.
        const auto text = juce::JSON::toString (manifestOf ("Pack", soundsPerPack), false, 15) + "\n";
        for (int p = 0; p < packCount; ++p)
        {
            // Padding gives "Pack 000" to "Pack 199". The figures further down open "Pack 000" by
            // that exact name, so the width can't change on its own.
            const auto folder = packsRoot().getChildFile ("Pack " + juce::String (p).paddedLeft ('0', 3));
            folder.createDirectory();
            folder.getChildFile ("pack.json").replaceWithText (text);
        }
        ::setenv ("QUORVEL_PACKS_DIR", packsRoot().getFullPathName().toRawUTF8(), 1);
    }

    /** The pack of pack.read: 500 named sounds, 1000 unlisted audio files in loop folders
        and 500 presets, 2000 files with the manifest beside them. */
    void writeReadPack()
    {
        const auto pack = readPack();

        // Two comparisons use this as their setUp. The manifest marks a pack that is already
        // written; after a tearDown has deleted the pack it is gone, and the next setUp writes
        // everything again.
        if (pack.getChildFile ("pack.json").existsAsFile())
            return;

        pack.createDirectory();
        samplepacks::writeManifest (pack, manifestOf (pack.getFileName(), soundsPerPack));
        const char* const loopFolders[] = { "Loops/Drums", "Loops/Bass", "Loops/FX", "Loops/Synths" };
        // Runs on through the three loops and counts each file except the manifest, so the last
        // loop can fill the folder up to the wanted total.
        int files = 0;

        // These are the files the manifest names. Each holds just four characters, so the folder
        // costs the audit in number of entries and hardly in bytes.
        for (int i = 0; i < soundsPerPack; ++i, ++files)
        {
            const auto file = pack.getChildFile ("One Shots/Kicks/Kick_" + juce::String (i).paddedLeft ('0', 4) + ".wav");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("RIFF");
        }

        // One preset for each sound, under the name soundEntry puts in its preset field. Their
        // extension isn't an audio one, so they don't count in the comparison with find.
        for (int i = 0; i < 500; ++i, ++files)
        {
            const auto file = pack.getChildFile ("Presets/Kick_" + juce::String (i) + ".vessom");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("{}");
        }

        // Starts with files at 1000 and stops at 1999, which makes 999 loops: 250 in each of the
        // first three folders and 249 in the fourth. No manifest entry names them, so they are
        // what the audit reports as unlisted.
        for (int i = 0; files < filesInPack - 1; ++i, ++files)
        {
            const auto file = pack.getChildFile (juce::String (loopFolders[i % 4]) + "/Loop_" + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("RIFF");
        }
    }

    // The timed lambdas return nothing, so they leave their counts here for sameResult to judge.
    // Each run overwrites them, and the check sees those of the last run.
    size_t listedPacks = 0, summarised = 0, unlisted = 0;

    benchcmp::Comparison refreshComparison()
    {
        benchcmp::Comparison c;
        c.name = "packs-store.refresh_200_packs_of_500_sounds_vs_frame";
        c.setUp = writePacks;
        c.quorvel = []
        {
            samplepacks::refresh();
            // The count is taken from the cached listing after the refresh, so the check looks at
            // what the refresh left for its readers.
            listedPacks = samplepacks::cached().packs.size();
        };
        // With no rival to run, the peer does nothing and peerReportedMs supplies the fixed frame
        // time in place of a measured one.
        c.peer = [] {};
        c.peerReportedMs = [] { return frameMs; };
        c.repeats = 3;
        // The packs must go first, as cleanUp can remove the root only once it is empty.
        c.tearDown = [] { packsRoot().deleteRecursively(); cleanUp(); };
        c.budgetOnly = "a refresh is measured against one 60 Hz frame (16.7 ms): there is no peer that lists packs";
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("packs_listed", (double) listedPacks);
            // A refresh that skipped packs would look fast, so the time counts only if the listing
            // has exactly 200.
            if (listedPacks != (size_t) packCount)
                r.differ ("the refresh listed " + std::to_string (listedPacks) + " packs of " + std::to_string (packCount));
            return r;
        };
        // Splits the refresh into its parts by measuring them again separately. The second
        // argument, the peer's time, has no name because it is just the constant frame.
        c.figures = [] (double quorvelMs, double)
        {
            // What dominates: reading the manifests' bytes, or parsing them.
            const auto readMs = benchcmp::medianMs ([]
            {
                // Lists the folder without going deeper and drops each text at once, so this
                // figure covers the directory listing and the loading, with no parsing.
                for (const auto& entry : juce::RangedDirectoryIterator (packsRoot(), false, "*", juce::File::findDirectories))
                    entry.getFile().getChildFile ("pack.json").loadFileAsString();
            }, 3);
            // Loaded before the measurement, so the skimming figure has no disk time in it. As the
            // manifests are all the same, skimming this one 200 times does the work of skimming
            // all of them.
            juce::MemoryBlock bytes;
            packsRoot().getChildFile ("Pack 000/pack.json").loadFileAsData (bytes);
            const auto skimMs = benchcmp::medianMs ([&bytes]
            {
                samplepacks::Info info;
                for (int p = 0; p < packCount; ++p)
                    samplepacks::skimManifest (bytes, info);
            }, 3);
            // For comparison: what parsing every manifest into objects would cost.
            const auto parseMs = benchcmp::medianMs ([]
            {
                static const auto text = packsRoot().getChildFile ("Pack 000/pack.json").loadFileAsString();
                // Builds and drops the full object tree 200 times. Set beside the skimming figure,
                // it shows what the refresh would pay for parsing every manifest.
                for (int p = 0; p < packCount; ++p)
                    juce::JSON::parse (text);
            }, 1);
            // The goal is printed beside the result and not enforced here. 12 frames are 200 ms,
            // so a refresh of 150 ms prints 9.000 and is within it.
            std::printf ("packs-store.refresh_200_packs_of_500_sounds_vs_frame.refresh_ms %.3f\n"
                         "packs-store.refresh_200_packs_of_500_sounds_vs_frame.reading_bytes_ms %.3f\n"
                         "packs-store.refresh_200_packs_of_500_sounds_vs_frame.skimming_ms %.3f\n"
                         "packs-store.refresh_200_packs_of_500_sounds_vs_frame.parsing_into_objects_ms %.3f\n"
                         "packs-store.refresh_200_packs_of_500_sounds_vs_frame.frames %.3f\n"
                         "packs-store.refresh_200_packs_of_500_sounds_vs_frame.goal_frames_below 12\n",
                         quorvelMs, readMs, skimMs, parseMs, quorvelMs / frameMs);
        };
        return c;
    }

    benchcmp::Comparison readComparison()
    {
        benchcmp::Comparison c;
        c.name = "packs-store.read_500_sounds_in_2000_files_vs_frame";
        c.setUp = writeReadPack;
        c.quorvel = []
        {
            juce::String error;
            // The manifest is read from disk inside the timed run, so the figure covers loading
            // and parsing it as well as the audit of the folder.
            const auto answer = samplepacks::readVar (readPack(), samplepacks::readManifest (readPack(), error));
            // A property that is missing gives an empty var of size 0, so an answer without these
            // lists fails the check below and doesn't stop the bench.
            summarised = (size_t) answer["sounds"].size();
            unlisted = (size_t) answer["files_not_in_manifest"].size();
            // Every named sound was written by writeReadPack, so a report of missing files means a
            // wrong audit. Setting the count to 0 makes sameResult fail without a further flag.
            if (answer.hasProperty ("files_missing"))
                summarised = 0;
        };
        c.peer = [] {};
        c.peerReportedMs = [] { return frameMs; };
        c.repeats = 5;
        c.tearDown = [] { readPack().deleteRecursively(); cleanUp(); };
        c.budgetOnly = "pack.read is measured against one 60 Hz frame (16.7 ms)";
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("sounds", (double) summarised).figure ("unlisted_shown", (double) unlisted);
            // The answer is expected to show a part of each list: 200 of the 500 sounds and 50 of
            // the 999 unlisted files.
            if (summarised != 200 || unlisted != 50)
                r.differ ("pack.read answered " + std::to_string (summarised) + " summaries and " + std::to_string (unlisted)
                          + " unlisted files, not 200 and 50 with nothing missing");
            return r;
        };
        c.figures = [] (double quorvelMs, double)
        {
            // The goal of 3 frames is 50 ms.
            std::printf ("packs-store.read_500_sounds_in_2000_files_vs_frame.frames %.3f\n"
                         "packs-store.read_500_sounds_in_2000_files_vs_frame.goal_frames_below 3\n", quorvelMs / frameMs);
        };
        return c;
    }

    // Sets, so the order in which each side meets the files makes no difference when they are
    // compared.
    std::set<std::string> walked, found;

    /** What find(1) lists of the folder that the audit would consider: audio files whose own
        name does not start with ".", relative to the folder. */
    std::set<std::string> findsAudio (const juce::File& folder)
    {
        std::set<std::string> names;
        const auto base = folder.getFullPathName().toStdString();
        // The quotes keep a path with a space, such as the one ending in "Big Pack", together as
        // one argument of the shell.
        auto* pipe = ::popen (("find '" + base + "' -type f").c_str(), "r");
        // An empty set can't equal the 1499 files of the walk, so a find that doesn't start shows
        // up as a difference.
        if (pipe == nullptr)
            return names;

        char line[4096];
        while (std::fgets (line, sizeof (line), pipe) != nullptr)
        {
            // fgets keeps the line break at the end of each path, and trimEnd takes it off before
            // the path becomes a File.
            const auto path = juce::String::fromUTF8 (line).trimEnd();
            const juce::File file (path);
            // Of the 2000 files this drops pack.json and the 500 presets, which leaves 1499.
            if (file.getFileName().startsWith (".") || ! file.hasFileExtension ("wav;aif;aiff;flac;mp3;ogg"))
                continue;
            // Stored relative to the pack because the audit's paths are too, and sameResult
            // compares them as plain strings.
            names.insert (file.getRelativePathFrom (folder).toStdString());
        }

        ::pclose (pipe);
        return names;
    }

    benchcmp::Comparison walkComparison()
    {
        benchcmp::Comparison c;
        c.name = "packs-store.audit_walk_vs_find";
        c.setUp = writeReadPack;
        c.quorvel = []
        {
            // With an empty manifest the audit keeps every audio file it walks over.
            const auto none = juce::JSON::parse (R"({"sounds": [], "instruments": []})");
            // Cleared on each run, or files from an earlier run could hide one that the latest
            // walk missed.
            walked.clear();
            for (const auto& path : samplepacks::strays (readPack(), none))
                walked.insert (path.toStdString());
        };
        // The pack's folder is named when the comparison runs, so that registering it makes
        // no folder in every run of the benchmarks.
        c.peer = []
        {
            // The command is built on the first run, when setUp has already made the pack, and
            // kept for the others. With -fprint, find still writes out each path, but to
            // /dev/null, so no pipe has to be read.
            static const auto find = benchcmp::command ("/usr/bin/find", { readPack().getFullPathName().toStdString(), "-type", "f", "-fprint", "/dev/null" });
            find();
        };
        c.repeats = 7;
        c.sameResult = []
        {
            // The timed find throws its output away, so the list to compare with is fetched here,
            // outside the timing.
            found = findsAudio (readPack());
            auto r = benchcmp::SameResult::agree();
            r.figure ("walk_files", (double) walked.size()).figure ("find_files", (double) found.size());
            // Two empty sets would be equal as well, so the count of 1499 is checked after the
            // comparison.
            if (walked != found)
                r.differ ("the audit's walk and find found different audio files");
            else if (walked.size() != (size_t) (filesInPack - 1 - 500))
                r.differ ("the walk found " + std::to_string (walked.size()) + " audio files");
            return r;
        };
        c.tearDown = [] { readPack().deleteRecursively(); cleanUp(); };
        return c;
    }

    // Initialising this constant at program start is what registers the comparisons. Each && goes
    // on only if the add before it returned true, and the order written here is the order of
    // registering.
    const bool registered = benchcmp::add (refreshComparison()) && benchcmp::add (readComparison()) && benchcmp::add (walkComparison());
}
