// The stock drum kit at project opening: bringing a current kit folder up to date (the cost
// every open pays) against opening its fourteen files with a plain reader (its floor), with
// the full synthesis of an empty folder printed beside it.
#include "bench/Compare.h"
#include "daw/instruments/StockDrumKit.h"
#include "tests/support/TempHome.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace stock_kit_bench
{
    // The set-up lambda fills this folder, both timed sides work on it and the tear-down deletes
    // it. The two results below are overwritten by each run, so sameResult judges the latest one.
    juce::File folder;
    bool quorvelComplete = false;
    int peerReadable = 0;
    juce::Time newestBefore;

    // Looks at the folder's direct files without following links. An empty folder gives the
    // default Time, which is the epoch.
    juce::Time newestFile (const juce::File& dir)
    {
        juce::Time newest;
        for (auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            newest = std::max (newest, f.getLastModificationTime());
        return newest;
    }

    int openAllPlain (const juce::File& dir)
    {
        juce::AudioFormatManager formats;
        // Without registered formats createReaderFor would return null for every piece and the
        // count would stay 0.
        tracktion::engine::registerAudioFormats (formats);
        int readable = 0;

        for (auto& piece : dawsession::drumKitPieces())
        {
            // The file names come from the builder's own piece list, so a missing or unreadable
            // piece gives a null reader, and a file with a header but no samples does not count
            // either.
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dir.getChildFile (piece.name + ".wav")));
            readable += reader != nullptr && reader->lengthInSamples > 0 ? 1 : 0;
        }

        return readable;
    }

    benchcmp::Comparison currentComparison()
    {
        benchcmp::Comparison c { "drumkit_current_folder_vs_plain_open_14",
                                 []
                                 {
                                     folder = qtest::makeTempFolder ("quorvel-bench-kit");
                                     // This first call pays for the synthesis, so the timed calls
                                     // meet a folder that is already current. The newest time is
                                     // taken after it, as the mark that later calls must not move.
                                     dawsession::synthDrumKit (folder);
                                     newestBefore = newestFile (folder);
                                 },
                                 [] { quorvelComplete = dawsession::synthDrumKit (folder); },
                                 [] { peerReadable = openAllPlain (folder); },
                                 20,
                                 [] { folder.deleteRecursively(); } };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("pieces_read", peerReadable);
            if (! quorvelComplete)
                r.differ ("the kit builder did not find a complete kit");
            // The count is fixed here and in the comparison's name, so a kit with another number
            // of pieces must change both.
            if (peerReadable != 14)
                r.differ ("the plain reader did not open all fourteen pieces");
            if (newestFile (folder) != newestBefore)
                r.differ ("a current kit was written again");
            return r;
        };
        c.figures = [] (double, double)
        {
            const auto empty = qtest::makeTempFolder ("quorvel-bench-kit-empty");
            const auto ms = benchcmp::medianMs ([&empty]
            {
                // Emptying the folder inside the timed lambda makes each pass synthesise every
                // piece again; the deletion is part of the printed time.
                empty.deleteRecursively();
                empty.createDirectory();
                dawsession::synthDrumKit (empty);
            }, 3, false);
            std::printf ("drumkit_current_folder_vs_plain_open_14.empty_folder_all_14_ms %.3f\n", ms);
            empty.deleteRecursively();
        };
        return c;
    }

    const bool registered = benchcmp::add (currentComparison());
}
