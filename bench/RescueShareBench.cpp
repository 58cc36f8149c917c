// A rescue of an edit of 400 tracks x 100 clips, in its two shares: the message thread's
// deep copy of the edit (`fillRescueCopy`, after the built-in plug-ins have written their
// state into it) and the rescue thread's write of that copy (`writeWhole`, to a file in the
// temporary folder), each against writing the same tree into memory in the binary form.
// The copy must fit well inside the 250 ms the rescue thread waits for it.
#include "bench/Compare.h"
#include "daw/app/RescueSave.h"
#include "daw/session/RescueState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/TempHome.h"

namespace rescue_share_bench
{
    namespace te = tracktion::engine;

    constexpr int tracks = 400, clipsPerTrack = 100;

    struct Held
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        rescuesave::Copy copy;
        juce::MemoryOutputStream streamed;
        juce::File written;
        size_t clips = 0;
    };

    std::unique_ptr<Held> held;

    /** A window on a project of 400 tracks, each with 100 one-second clips of one file. */
    void setUp()
    {
        held = std::make_unique<Held>();
        held->home = std::make_unique<qtest::ScopedTempHome>();
        const auto folder = held->home->home().getChildFile ("Rescue");
        folder.createDirectory();

        const auto take = folder.getChildFile ("take.wav");
        {
            juce::AudioBuffer<float> second (2, 48000);
            second.clear();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (take),
                                                                                  48000.0, 2, 24, {}, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
        }

        held->window = std::make_unique<DawComponent> (folder);
        auto& edit = *held->window->getEdit();
        edit.ensureNumberOfAudioTracks (tracks);
        int t = 0;

        for (auto* track : te::getAudioTracks (edit))
        {
            track->setName ("Track " + juce::String (++t));

            for (int c = 0; c < clipsPerTrack; ++c)
                if (track->insertWaveClip ("Take " + juce::String (c + 1), take,
                                           te::ClipPosition { { te::TimePosition::fromSeconds (c * 1.5),
                                                                te::TimeDuration::fromSeconds (1.0) }, {} },
                                           te::DeleteExistingClips::no) != nullptr)
                    ++held->clips;
        }

        dawsession::flushOwnStateForRescue (edit);
        held->written = folder.getChildFile ("rescue-copy.tracktionedit");
    }

    void tearDown()
    {
        held.reset();
    }

    /** The copy's tree and the tree written in memory hold the same bytes. */
    benchcmp::SameResult copyMatchesStream()
    {
        juce::MemoryOutputStream ofCopy;
        held->copy.tree.writeToStream (ofCopy);
        auto result = benchcmp::SameResult::agree();
        result.figure ("clips", (double) held->clips).figure ("bytes", (double) held->streamed.getDataSize());

        if (held->clips != (size_t) (tracks * clipsPerTrack))
            result.differ ("only " + std::to_string (held->clips) + " clips were made");
        if (ofCopy.getDataSize() != held->streamed.getDataSize()
            || std::memcmp (ofCopy.getData(), held->streamed.getData(), ofCopy.getDataSize()) != 0)
            result.differ ("the rescue copy differs from the edit written in memory");
        return result;
    }

    void streamInMemory()
    {
        held->streamed.reset();
        held->window->getEdit()->state.writeToStream (held->streamed);
    }

    benchcmp::Comparison fillComparison()
    {
        benchcmp::Comparison c { "rescue_fill_400x100_vs_write_to_stream", setUp,
                                 [] { held->window->fillRescueCopy (held->copy, false); },
                                 streamInMemory, 9, tearDown };
        c.sameResult = copyMatchesStream;
        c.figures = [] (double fillMs, double)
        {
            std::printf ("rescue_fill_400x100_vs_write_to_stream.share_of_250ms_wait %.4f\n", fillMs / 250.0);
        };
        return c;
    }

    benchcmp::Comparison writeComparison()
    {
        benchcmp::Comparison c { "rescue_write_whole_400x100_vs_write_to_stream",
                                 [] { setUp(); held->window->fillRescueCopy (held->copy, false); },
                                 [] { rescuesave::writeWhole (held->copy.tree, held->written); },
                                 streamInMemory, 9, tearDown };
        c.sameResult = []
        {
            juce::MemoryBlock onDisk;
            auto result = benchcmp::SameResult::agree();

            if (! held->written.loadFileAsData (onDisk))
                return result.differ ("writeWhole left no file");
            result.figure ("bytes", (double) onDisk.getSize());
            if (onDisk.getSize() != held->streamed.getDataSize()
                || std::memcmp (onDisk.getData(), held->streamed.getData(), onDisk.getSize()) != 0)
                result.differ ("the written file differs from the edit written in memory");
            return result;
        };
        return c;
    }

    const bool registered = benchcmp::add (fillComparison()) && benchcmp::add (writeComparison());
}
