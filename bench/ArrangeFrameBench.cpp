// The arrangement's frame work on an edit of 400 audio tracks × 1500 clips (600 000 clips
// on four 1 s mono files) with markers and a loop range, in a view of 1480 × 880 px: one
// tick stopped, one tick playing, one full paint at fit width and one at a 2 s span, each
// against the change check alone on the same view (the check that runs in front of every
// tick and paint). The frame budget is what they are measured against.
#include "bench/Compare.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/TrackItem.h"
#include "engine/playback/TransportControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>

namespace arrange_frame_bench
{
    namespace te = tracktion::engine;

    constexpr int numTracks = 400, clipsPerTrack = 1500, numFiles = 4;
    constexpr int viewW = 1480, viewH = 880;
    constexpr int ticksPerRun = 60, paintsPerRun = 3, checksPerRun = 60;
    constexpr double frameMs = 1000.0 / 60.0;

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelArrangeFrameBench");
        return e;
    }

    struct Frame
    {
        juce::TemporaryFile folderName;
        juce::File folder;
        std::vector<juce::File> files;
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        juce::Image image { juce::Image::ARGB, viewW, viewH, true };
        const ArrangeView::ClipBox* firstBox = nullptr;
        double buildSeconds = 0.0;
    };

    Frame& frame()
    {
        static Frame f;
        return f;
    }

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
        f.files.clear();
        juce::WavAudioFormat wav;

        for (int i = 0; i < numFiles; ++i)
        {
            auto file = f.folder.getChildFile ("tone" + juce::String (i) + ".wav");
            juce::AudioBuffer<float> buffer (1, 44100);
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (0, s, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * (110.0 * (i + 1)) * s / 44100.0));

            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
                throw std::runtime_error ("could not write the bench's audio files");
            f.files.push_back (file);
        }
    }

    /** 400 tracks of 1500 one-second wave clips, 1.2 s apart. */
    juce::ValueTree makeEditState (const Frame& f)
    {
        namespace IDs = te::IDs;
        auto state = te::Edit::createEmptyEditState ({ 1, 1 });
        const auto waveType = te::TrackItem::clipTypeToXMLType (te::TrackItem::Type::wave);
        juce::int64 nextID = 1000;

        for (int t = 0; t < numTracks; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::id, nextID++, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                juce::ValueTree clip (waveType);
                clip.setProperty (IDs::id, nextID++, nullptr);
                clip.setProperty (IDs::name, "c", nullptr);
                clip.setProperty (IDs::start, c * 1.2, nullptr);
                clip.setProperty (IDs::length, 1.0, nullptr);
                clip.setProperty (IDs::source, f.files[(size_t) ((t + c) % numFiles)].getFullPathName(), nullptr);
                track.appendChild (clip, nullptr);
            }

            state.appendChild (track, nullptr);
        }

        return state;
    }

    int boxCount()
    {
        return frame().view == nullptr ? 0 : frame().view->clipBoxes.size();
    }

    /** Builds the edit and the view once for all four comparisons. */
    void ensureBuilt()
    {
        auto& f = frame();
        if (f.view != nullptr)
            return;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        writeFiles (f);
        f.edit = te::Edit::createEdit ({ engine(), makeEditState (f), { 1, 1 } });

        auto& markers = f.edit->getMarkerManager();
        for (int m = 0; m < 8; ++m)
            markers.createMarker (m + 1, te::TimePosition::fromSeconds (30.0 + m * 200.0), te::TimeDuration::fromSeconds (0.0), nullptr);

        auto& transport = f.edit->getTransport();
        transport.setLoopRange ({ te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (8.0) });
        transport.looping = true;

        f.view = std::make_unique<ArrangeView> (*f.edit, juce::StringArray(), f.layout);
        f.view->setBounds (0, 0, viewW, viewH);
        f.view->resyncIfEditChanged();
        f.buildSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    /** The set-up's checks: every clip has its box, and the timed work rebuilds nothing. */
    void checkHoldsEveryBoxAfter (const std::function<void()>& work)
    {
        auto& f = frame();
        if (boxCount() != numTracks * clipsPerTrack)
            throw std::runtime_error ("the view holds " + std::to_string (boxCount()) + " boxes, not 600000");

        f.firstBox = f.view->clipBoxes.getFirst();
        work();
        if (f.view->clipBoxes.getFirst() != f.firstBox || boxCount() != numTracks * clipsPerTrack)
            throw std::runtime_error ("the timed work rebuilt the clip boxes");
    }

    void ticks()
    {
        for (int i = 0; i < ticksPerRun; ++i)
            frame().view->timerCallback();
    }

    void paints()
    {
        auto& f = frame();
        for (int i = 0; i < paintsPerRun; ++i)
        {
            juce::Graphics g (f.image);
            f.view->paintEntireComponent (g, true);
        }
    }

    void checks (int count)
    {
        for (int i = 0; i < count; ++i)
            frame().view->resyncIfEditChanged();
    }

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
        if (f.view != nullptr)
            f.view->releaseEdit();
        f.view.reset();
        f.edit.reset();
        f.files.clear();
    }

    /** Prints each side per call in ms and in frames. */
    std::function<void (double, double)> printer (std::string tag, int perRun, int peerPerRun)
    {
        return [tag, perRun, peerPerRun] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs / perRun, peer = peerMs / peerPerRun;
            std::printf ("arrange_frame.%s_ms %.4f\n", tag.c_str(), own);
            std::printf ("arrange_frame.%s_frames %.4f\n", tag.c_str(), own / frameMs);
            std::printf ("arrange_frame.%s_change_check_ms %.4f\n", tag.c_str(), peer);
            std::printf ("arrange_frame.%s_change_check_frames %.4f\n", tag.c_str(), peer / frameMs);
            std::printf ("arrange_frame.%s_above_check_frames %.4f\n", tag.c_str(), (own - peer) / frameMs);
            std::printf ("arrange_frame.%s_per_call_ratio %.3f\n", tag.c_str(), peer > 0.0 ? own / peer : 0.0);
            std::printf ("arrange_frame.clips %d\n", boxCount());
            std::printf ("arrange_frame.build_s %.1f\n", frame().buildSeconds);
            std::printf ("arrange_frame.peak_memory_mb %.0f\n", peakMegabytes());
        };
    }

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> setUp, std::function<void()> work,
                               int perRun, const std::string& why)
    {
        benchcmp::Comparison c { std::move (name), std::move (setUp), std::move (work), [] { checks (checksPerRun); }, 5 };
        c.budgetOnly = why;
        c.tearDown = release;
        c.figures = printer (std::move (tag), perRun, checksPerRun);
        return c;
    }

    const std::string tickWhy = "a tick is measured against the 60 Hz frame; the change check alone is the reference, and the two make no common result";
    const std::string paintWhy = "a paint is measured against the 60 Hz frame; the change check alone is the reference, and the two make no common result";

    const bool stoppedRegistered = benchcmp::add (make (
        "arrange_frame_tick_stopped_400x1500_vs_change_check", "tick_stopped",
        []
        {
            ensureBuilt();
            stopTransport();
            checkHoldsEveryBoxAfter ([] { frame().view->timerCallback(); frame().view->timerCallback(); });
        },
        ticks, ticksPerRun, tickWhy));

    const bool playingRegistered = benchcmp::add (make (
        "arrange_frame_tick_playing_400x1500_vs_change_check", "tick_playing",
        []
        {
            ensureBuilt();
            frame().edit->getTransport().play (false);
            checkHoldsEveryBoxAfter ([] { frame().view->timerCallback(); });
            if (! frame().edit->getTransport().isPlaying())
                throw std::runtime_error ("the transport did not start");
        },
        ticks, ticksPerRun, tickWhy));

    const bool fitRegistered = benchcmp::add (make (
        "arrange_frame_paint_fit_width_1480x880_vs_change_check", "paint_fit_width",
        []
        {
            ensureBuilt();
            stopTransport();
            frame().view->fitWidth();
            checkHoldsEveryBoxAfter ([] { paints(); });
        },
        paints, paintsPerRun, paintWhy));

    const bool closeRegistered = benchcmp::add (make (
        "arrange_frame_paint_2s_span_1480x880_vs_change_check", "paint_2s_span",
        []
        {
            ensureBuilt();
            stopTransport();
            frame().view->showSpanFrom (2.0, 100.0);
            checkHoldsEveryBoxAfter ([] { paints(); });
        },
        paints, paintsPerRun, paintWhy));
}
