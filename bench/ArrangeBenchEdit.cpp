// The large arrangement the arrangement benchmarks share (see the header).
#include "bench/ArrangeBenchEdit.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/TrackItem.h"
#include "engine/playback/TransportControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>
#include <malloc.h>

#include <stdexcept>

namespace arrangebench
{
    namespace te = tracktion::engine;

    // One engine for the whole process, made at the first call. release() leaves it alive, so the
    // edit can be built again on it.
    te::Engine& engine()
    {
        static te::Engine e ("QuorvelArrangeFrameBench");
        return e;
    }

    // Holds the shared edit, view and files. It is empty until ensureBuilt fills it.
    Frame& frame()
    {
        static Frame f;
        return f;
    }

    double heapMegabytes()
    {
        // glibc counts large blocks that it maps separately in hblkhd and not in uordblks, so the
        // bytes in use are the sum of both.
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / 1048576.0;
    }

    // This is the highest resident size since the process started. It never falls, so whatever ran
    // earlier is part of it.
    double peakMegabytes()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_maxrss / 1024.0;   // kilobytes on Linux
    }

    /** Four 1 s mono files of a quiet sine, so that every thumbnail stays small. */
    void writeFiles (Frame& f)
    {
        f.folder = f.folderName.getFile();
        f.folder.createDirectory();
        // Emptied first, so that building again after a release does not list the files twice.
        f.files.clear();
        juce::WavAudioFormat wav;

        for (int i = 0; i < numFiles; ++i)
        {
            auto file = f.folder.getChildFile ("tone" + juce::String (i) + ".wav");
            juce::AudioBuffer<float> buffer (1, 44100);
            // File i holds a tone of 110 x (i + 1) Hz: 110, 220, 330 and 440 Hz for the four.
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (0, s, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * (110.0 * (i + 1)) * s / 44100.0));

            // The writer is destroyed at the end of each pass, which completes the file before the
            // edit is built on it.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
                throw std::runtime_error ("could not write the bench's audio files");
            f.files.push_back (file);
        }
    }

    /** Tracks of 1500 one-second wave clips, 1.2 s apart. */
    juce::ValueTree makeEditState (const Frame& f, int tracks)
    {
        namespace IDs = te::IDs;
        // The tree is filled before any edit exists, with no undo manager, so the edit loads all
        // the clips in one go.
        auto state = te::Edit::createEmptyEditState ({ 1, 1 });
        const auto waveType = te::TrackItem::clipTypeToXMLType (te::TrackItem::Type::wave);
        // One counter serves tracks and clips alike, so no two items share an ID.
        juce::int64 nextID = 1000;

        for (int t = 0; t < tracks; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::id, nextID++, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                juce::ValueTree clip (waveType);
                clip.setProperty (IDs::id, nextID++, nullptr);
                clip.setProperty (IDs::name, "c", nullptr);
                // Clip c covers one second from c x 1.2, which leaves a gap of 0.2 s. The last of
                // 1500 starts at 1798.8 s.
                clip.setProperty (IDs::start, c * 1.2, nullptr);
                clip.setProperty (IDs::length, 1.0, nullptr);
                // Neighbouring clips use different files, and each track starts one file further
                // on than the track above it.
                clip.setProperty (IDs::source, f.files[(size_t) ((t + c) % numFiles)].getFullPathName(), nullptr);
                track.appendChild (clip, nullptr);
            }

            state.appendChild (track, nullptr);
        }

        return state;
    }

    // Gives 0 before the view is built and after release().
    int boxCount()
    {
        return frame().view == nullptr ? 0 : frame().view->clipBoxes.size();
    }

    /** Builds the edit and the view once for all four comparisons. */
    void ensureBuilt()
    {
        auto& f = frame();
        // The view is made after the files, the edit and the markers, so its presence shows that
        // they exist.
        if (f.view != nullptr)
            return;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        writeFiles (f);
        f.edit = te::Edit::createEdit ({ engine(), makeEditState (f), { 1, 1 } });

        auto& markers = f.edit->getMarkerManager();
        // Eight markers from 30 s to 1430 s, within the 1800 s or so that the clips cover.
        for (int m = 0; m < 8; ++m)
            markers.createMarker (m + 1, te::TimePosition::fromSeconds (30.0 + m * 200.0), te::TimeDuration::fromSeconds (0.0), nullptr);

        auto& transport = f.edit->getTransport();
        transport.setLoopRange ({ te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (8.0) });
        transport.looping = true;

        f.view = std::make_unique<ArrangeView> (*f.edit, juce::StringArray(), f.layout);
        f.view->setBounds (0, 0, viewW, viewH);
        // The first sync happens here, so its cost goes into buildSeconds and its memory into
        // heapBuiltMb.
        f.view->resyncIfEditChanged();
        f.buildSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        f.heapBuiltMb = heapMegabytes();
    }

    void checks (int count)
    {
        for (int i = 0; i < count; ++i)
            frame().view->resyncIfEditChanged();
    }

    // Needs an existing edit, which release() tests before calling it.
    void stopTransport()
    {
        auto& t = frame().edit->getTransport();
        if (t.isPlaying())
            t.stop (false, false);
    }

    /** Everything goes before the program's shutdown (each comparison builds it again when
        run alone). */
    void release()
    {
        auto& f = frame();
        if (f.edit != nullptr)
            stopTransport();
        // The view lets go of the edit and is destroyed first, since it was built on a reference
        // to that edit. With the view null again, ensureBuilt builds everything anew.
        if (f.view != nullptr)
            f.view->releaseEdit();
        f.view.reset();
        f.edit.reset();
        f.files.clear();
    }

}
