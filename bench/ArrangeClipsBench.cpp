// The arrangement's clip painting on an edit of 400 audio tracks × 1500 clips, the lanes in
// view holding clips of three one-minute files and the others clips of 1 s mono files, every
// thumbnail loaded, in a view of 1480 × 880 px: a full paint at fit width (envelopes), a
// paint at a 2 s span reading the exact samples, the same paint with the slices cached, and
// a paint of 100 looping MIDI clips of 64 notes each; each against the change check alone
// on the same view (the check every paint runs first).
#include "bench/Compare.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/TrackItem.h"
#include "engine/model/midi/MidiList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace arrange_clips_bench
{
    namespace te = tracktion::engine;

    // The first 7 lanes play from the one-minute files, and the slice helpers below stop at this
    // same number. If more lanes come into view, raise it, or slices filled further down are
    // neither counted nor forgotten.
    constexpr int numTracks = 400, clipsPerTrack = 1500, numShortFiles = 4, numLongFiles = 3, longLanes = 7;
    constexpr int viewW = 1480, viewH = 880;
    // One run does 3 paints on the one side and 60 checks on the other, so each side's time must
    // be divided by its own count before the two are compared.
    constexpr int paintsPerRun = 3, checksPerRun = 60;
    constexpr double frameMs = 1000.0 / 60.0;

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelArrangeClipsBench");
        return e;
    }

    // Members are destroyed in reverse order, so the view goes before the layout and the edit it
    // was built on. Keep `view` below both.
    struct Clips
    {
        juce::TemporaryFile folderName;
        juce::File folder;
        std::vector<juce::File> shortFiles, longFiles;
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        juce::Image image { juce::Image::ARGB, viewW, viewH, true };
        double buildSeconds = 0.0;
        // Stays at -1 until the cached comparison has run. It lives in the static object and not
        // in the view, so it outlasts `release`.
        long readsWhileCached = -1;
    };

    Clips& clips()
    {
        // The engine is made first so that it goes last, after any edit still held here.
        static te::Engine& e = engine();
        static Clips c;
        // The reference is there only to fix the order of construction; this line keeps the
        // compiler from warning about it.
        juce::ignoreUnused (e);
        return c;
    }

    double peakMegabytes()
    {
        // Linux gives `ru_maxrss` in kilobytes, hence the division by 1024. It is the highest
        // value since the process started and never falls, so a comparison run late also shows the
        // peak of those before it.
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_maxrss / 1024.0;
    }

    // Writes a 16-bit 44.1 kHz sine at 0.3 of full scale, the same in every channel. The whole
    // signal is first held in memory as floats: 60 s in stereo is 2 × 2 646 000 samples.
    juce::File writeSine (const juce::File& file, double seconds, int channels, double frequency)
    {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> buffer (channels, (int) (seconds * 44100.0));
        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (c, s, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * s / 44100.0));

        // The writer owns the stream. It is destroyed as the function returns, which completes the
        // WAV header and closes the file, so the caller can open the file at once.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, (unsigned int) channels, 16, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            throw std::runtime_error ("could not write the bench's audio files");

        return file;
    }

    /** 400 tracks of 1500 one-second wave clips, 1.2 s apart; the first lanes play from the
        one-minute files at offsets that walk through them. */
    juce::ValueTree makeEditState (const Clips& f)
    {
        namespace IDs = te::IDs;
        auto state = te::Edit::createEmptyEditState ({ 1, 1 });
        const auto waveType = te::TrackItem::clipTypeToXMLType (te::TrackItem::Type::wave);
        // One counter serves tracks and clips, so no two items of this state share an ID. With 400
        // tracks of one ID plus 1500 clip IDs each, the last one given is 601 399.
        juce::int64 nextID = 1000;

        for (int t = 0; t < numTracks; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::id, nextID++, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                // Only the lane decides which kind of file a clip plays from, so a lane never
                // mixes long and short files.
                const bool longFile = t < longLanes;
                juce::ValueTree clip (waveType);
                clip.setProperty (IDs::id, nextID++, nullptr);
                clip.setProperty (IDs::name, "c", nullptr);
                // Each clip is 1 s long and starts 1.2 s after the one before, which leaves a 0.2
                // s gap and no overlaps. The last clip starts at 1798.8 s and ends at 1799.8 s.
                clip.setProperty (IDs::start, c * 1.2, nullptr);
                clip.setProperty (IDs::length, 1.0, nullptr);
                // The offset runs from 0 to 57 s and then begins again, so clip 59 starts 1 s into
                // its file. The furthest read ends at 58 s, inside the 60 s file. A short file is
                // just as long as its clip, so its offset must stay 0.
                clip.setProperty (IDs::offset, longFile ? (double) (c % 58) : 0.0, nullptr);
                // Adding the lane to the clip number makes neighbours differ both along a lane and
                // from one lane to the next: clip 5 of lane 2 takes long file (2 + 5) % 3 = 1, and
                // clip 5 of lane 3 takes file 2.
                clip.setProperty (IDs::source, (longFile ? f.longFiles[(size_t) ((t + c) % numLongFiles)]
                                                         : f.shortFiles[(size_t) ((t + c) % numShortFiles)]).getFullPathName(), nullptr);
                track.appendChild (clip, nullptr);
            }

            state.appendChild (track, nullptr);
        }

        return state;
    }

    // Runs the message loop for the given time instead of sleeping, so that messages posted to
    // this thread are delivered while the bench waits. Call it on the message thread.
    void pump (int ms)   { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The view is made last but for the waiting, so a view that is present means the build was
    // done and the call returns at once. After `release` the next call builds again.
    void ensureBuilt()
    {
        auto& f = clips();
        if (f.view != nullptr)
            return;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        f.folder = f.folderName.getFile();
        f.folder.createDirectory();
        for (int i = 0; i < numShortFiles; ++i)
            f.shortFiles.push_back (writeSine (f.folder.getChildFile ("short" + juce::String (i) + ".wav"), 1.0, 1, 110.0 * (i + 1)));
        for (int i = 0; i < numLongFiles; ++i)
            f.longFiles.push_back (writeSine (f.folder.getChildFile ("long" + juce::String (i) + ".wav"), 60.0, 2, 220.0 * (i + 1)));

        // One thumbnail per file read first, so that the engine's thumbnail cache holds them
        // and the view's 600 000 thumbnails take their peaks from it.
        {
            // Declared before the thumbnails that are given a reference to it, so it is destroyed
            // after them.
            juce::Component owner;
            std::vector<std::unique_ptr<te::SmartThumbnail>> first;
            for (const auto* files : { &f.shortFiles, &f.longFiles })
                for (const auto& file : *files)
                    first.push_back (std::make_unique<te::SmartThumbnail> (engine(), te::AudioFile (file), owner, nullptr));

            // Waits for at most 3000 rounds of 20 ms, about a minute, and then goes on without an
            // error. A file that is still loading is caught by the longer wait below.
            for (int guard = 0; guard < 3000; ++guard)
            {
                if (std::all_of (first.begin(), first.end(), [] (const auto& t) { return t->hasFinishedLoading(); }))
                    break;
                pump (20);
            }
        }

        // The edit is made only after the files exist, because its state names them by their full
        // paths.
        f.edit = te::Edit::createEdit ({ engine(), makeEditState (f), { 1, 1 } });
        f.view = std::make_unique<ArrangeView> (*f.edit, juce::StringArray(), f.layout);
        f.view->setBounds (0, 0, viewW, viewH);
        // The boxes have to exist before the wait below: with none of them, the loop would find
        // nothing waiting and end at once. The box count in `checkEveryThumbnailLoaded` catches
        // that case.
        f.view->resyncIfEditChanged();

        // Every thumbnail read before anything is timed.
        for (int guard = 0; guard < 30000; ++guard)
        {
            const ArrangeView::ClipBox* waiting = nullptr;
            // The search ends at the first box that is not ready, so a round is cheap early on and
            // goes over all the boxes only near the end. A thumbnail that has finished with a
            // length of 0 still counts as waiting.
            for (auto* box : f.view->clipBoxes)
                if (box->thumbnail == nullptr || ! box->thumbnail->hasFinishedLoading() || box->thumbnail->getTotalLength() <= 0.0)
                {
                    waiting = box;
                    break;
                }

            if (waiting == nullptr)
                break;

            // Reports on the first round and then every 500 rounds, about every 10 s of pumping,
            // so that a long load can be told from a stuck one. The wait gives up after 30 000
            // rounds, at least 10 minutes, without throwing.
            if (guard % 500 == 0)
                std::fprintf (stderr, "arrange_clips: waiting for the thumbnail of lane %d (%s): %lld samples of %.2f s read\n", waiting->lane,
                              waiting->file.getFileName().toRawUTF8(),
                              waiting->thumbnail != nullptr ? (long long) waiting->thumbnail->getNumSamplesFinished() : -1LL,
                              waiting->thumbnail != nullptr ? waiting->thumbnail->getTotalLength() : -1.0);

            pump (20);
        }

        // Covers the writing of the audio files, the edit, the view and all the waiting for
        // thumbnails, not just the making of the edit.
        f.buildSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    // `ensureBuilt` gives up quietly when its time is over, so each set-up that uses this view
    // calls this next. Without it a paint could be timed with waveforms missing and look faster
    // than it is.
    void checkEveryThumbnailLoaded()
    {
        auto& f = clips();
        if (f.view->clipBoxes.size() != numTracks * clipsPerTrack)
            throw std::runtime_error ("the view holds " + std::to_string (f.view->clipBoxes.size()) + " boxes, not 600000");

        for (auto* box : f.view->clipBoxes)
            if (box->thumbnail == nullptr || ! box->thumbnail->hasFinishedLoading())
                throw std::runtime_error ("a thumbnail has not loaded");
    }

    void fitWidth()
    {
        auto& v = *clips().view;
        // Start and zoom are set to known values before the fit, so that the result does not
        // depend on where the view stood.
        v.viewStart = 0.0;
        v.zoom = v.clampZoom (1.0);
        v.fitWidth();
    }

    // The zoom is the ratio of the whole length to the length in view, so a length of 1800 s would
    // give 900. The lower bound of 1 keeps the zoom above zero for an empty view. From 30 s to 32
    // s each lane shows clip 25 (30.0 to 31.0 s) and the first 0.8 s of clip 26, which starts at
    // 31.2 s.
    void twoSecondSpan()
    {
        auto& v = *clips().view;
        v.viewStart = 30.0;
        v.zoom = std::max (v.viewLen, 1.0) / 2.0;
        v.viewStart = 30.0;
    }

    void paints()
    {
        auto& f = clips();
        for (int i = 0; i < paintsPerRun; ++i)
        {
            // A new context for each paint starts with a fresh clip region and state. The image is
            // not cleared in between, so the paints of a run draw over one another.
            juce::Graphics g (f.image);
            f.view->paintEntireComponent (g, true);
        }
    }

    /** Fills of high-zoom slices so far over the lanes in view (each fill is one read). */
    long sliceFills()
    {
        long n = 0;
        for (auto* box : clips().view->clipBoxes)
        {
            // Stopping here relies on the boxes being in lane order. It cuts the walk from 600 000
            // boxes to the 10 500 of the first 7 lanes.
            if (box->lane >= longLanes)
                break;
            n += (long) box->slices.size() + box->sliceCursor;
        }
        return n;
    }

    void forgetSlices()
    {
        for (auto* box : clips().view->clipBoxes)
        {
            if (box->lane >= longLanes)
                break;
            // The list and the cursor are reset together because `sliceFills` adds them up; a
            // cursor left over would count reads of slices that are gone.
            box->slices.clear();
            box->sliceCursor = 0;
        }
    }

    void checks()
    {
        for (int i = 0; i < checksPerRun; ++i)
            clips().view->resyncIfEditChanged();
    }

    void release()
    {
        auto& f = clips();
        // The view lets go of the edit first, then is destroyed, and only then the edit, since the
        // view was built on a reference to it. The check for null lets this run when nothing was
        // built.
        if (f.view != nullptr)
            f.view->releaseEdit();
        f.view.reset();
        f.edit.reset();
    }

    // Turns the times of a whole run into figures per call. 30 ms for a run of 3 paints gives 10
    // ms each, or 0.6 of a 16.67 ms frame. The tag and the count are captured by value because the
    // returned function outlives this call.
    std::function<void (double, double)> printer (std::string tag, int perRun)
    {
        return [tag, perRun] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs / perRun, peer = peerMs / checksPerRun;
            std::printf ("arrange_clips.%s_ms %.4f\n", tag.c_str(), own);
            std::printf ("arrange_clips.%s_frames %.4f\n", tag.c_str(), own / frameMs);
            std::printf ("arrange_clips.%s_change_check_ms %.4f\n", tag.c_str(), peer);
            std::printf ("arrange_clips.%s_change_check_frames %.4f\n", tag.c_str(), peer / frameMs);
            // Takes the check's time off the paint's, since every paint includes one check. Noise
            // can push the figure below zero when the two are close.
            std::printf ("arrange_clips.%s_above_check_frames %.4f\n", tag.c_str(), (own - peer) / frameMs);
            std::printf ("arrange_clips.%s_per_call_ratio %.3f\n", tag.c_str(), peer > 0.0 ? own / peer : 0.0);
            // This text must match the tag given where the cached comparison is registered, or the
            // count of reads is silently not printed.
            if (tag == "span2s_cached")
                std::printf ("arrange_clips.span2s_cached_file_reads %ld\n", clips().readsWhileCached);
            std::printf ("arrange_clips.build_s %.1f\n", clips().buildSeconds);
            std::printf ("arrange_clips.peak_memory_mb %.0f\n", peakMegabytes());
        };
    }

    // Must stay above the registrations: they copy it while the statics of this file are
    // initialised, which happens from top to bottom.
    const std::string why = "a paint is measured against the 60 Hz frame; the change check alone is the reference, and the two make no common result";

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> setUp, std::function<void()> work, int perRun)
    {
        benchcmp::Comparison c { std::move (name), std::move (setUp), std::move (work), checks, 5 };
        c.budgetOnly = why;
        // Each comparison made here drops the edit and the view afterwards, so its set-up has to
        // call `ensureBuilt` itself and must not count on what another one left.
        c.tearDown = release;
        c.figures = printer (std::move (tag), perRun);
        return c;
    }

    const bool fitRegistered = benchcmp::add (make (
        "arrange_clips_fit_width_envelopes_vs_change_check", "fit_width",
        [] { ensureBuilt(); checkEveryThumbnailLoaded(); fitWidth(); }, paints, paintsPerRun));

    /** The fit-width paint with runs of narrow clips against the same paint drawing each
        clip alone: the two images must be the same to the pixel. */
    juce::Image paintedWith (bool oneByOne)
    {
        auto& v = *clips().view;
        v.paintClipsOneByOne = oneByOne;
        // Each call paints on a new, cleared image. On a shared one the second paint would blend
        // over the first, and the comparison would mean nothing.
        juce::Image image (juce::Image::ARGB, viewW, viewH, true);
        {
            // The context goes out of scope before the image is returned, so the drawing is
            // finished when the pixels are read.
            juce::Graphics g (image);
            v.paintEntireComponent (g, true);
        }
        // Puts the flag back so that later paints draw runs again.
        v.paintClipsOneByOne = false;
        return image;
    }

    /** The two paints agree where every channel of every pixel is within 1 of the other:
        the renderer rounds the first pixel of a stretch of equal coverage in a mask apart
        from the rest, and a run's mask begins its stretches elsewhere than each clip's. */
    benchcmp::SameResult samePixels()
    {
        const auto runs = paintedWith (false), alone = paintedWith (true);
        const juce::Image::BitmapData a (runs, juce::Image::BitmapData::readOnly), b (alone, juce::Image::BitmapData::readOnly);
        long differing = 0;
        int largest = 0;

        for (int y = 0; y < viewH; ++y)
            for (int x = 0; x < viewW; ++x)
            {
                const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
                // A pixel counts by its worst channel. If red differs by 2 and the others by 0,
                // the result is 2, which fails; a difference of 1 is counted in the figures but
                // still passes.
                const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
                differing += d > 0 ? 1 : 0;
                largest = std::max (largest, d);
            }

        auto result = benchcmp::SameResult::agree().figure ("differing_pixels", (double) differing).figure ("max_channel_diff", (double) largest);
        if (largest > 1)
            result.differ ("a pixel differs by " + std::to_string (largest) + " between the paint with runs and the paint of each clip alone");
        return result;
    }

    const bool runsRegistered = benchcmp::add ([]
    {
        // Both sides paint the same view and differ only in the flag. Each sets it before painting
        // and the peer clears it afterwards, so it does not matter which side runs first.
        benchcmp::Comparison c {
            "arrange_clips_fit_width_runs_vs_one_by_one",
            [] { ensureBuilt(); checkEveryThumbnailLoaded(); fitWidth(); },
            [] { clips().view->paintClipsOneByOne = false; paints(); },
            [] { clips().view->paintClipsOneByOne = true; paints(); clips().view->paintClipsOneByOne = false; },
            5
        };
        // Paints the shared view twice more, so it has to be called before the tear-down destroys
        // that view.
        c.sameResult = samePixels;
        c.tearDown = release;
        c.figures = [] (double quorvelMs, double peerMs)
        {
            std::printf ("arrange_clips.runs_ms %.4f\n", quorvelMs / paintsPerRun);
            std::printf ("arrange_clips.runs_frames %.4f\n", quorvelMs / paintsPerRun / frameMs);
            std::printf ("arrange_clips.one_by_one_ms %.4f\n", peerMs / paintsPerRun);
            std::printf ("arrange_clips.one_by_one_frames %.4f\n", peerMs / paintsPerRun / frameMs);
            std::printf ("arrange_clips.peak_memory_mb %.0f\n", peakMegabytes());
        };
        return c;
    }());

    const bool firstReadRegistered = benchcmp::add (make (
        "arrange_clips_span2s_first_read_vs_change_check", "span2s_first_read",
        [] { ensureBuilt(); checkEveryThumbnailLoaded(); twoSecondSpan(); },
        []
        {
            // Each paint reads the slices afresh, as the first paint at this span does.
            for (int i = 0; i < paintsPerRun; ++i)
            {
                // Done before each paint and not once per run, or only the first of the three
                // would read the files. The walk over the boxes is inside the timed part.
                forgetSlices();
                juce::Graphics g (clips().image);
                clips().view->paintEntireComponent (g, true);
            }
        },
        paintsPerRun));

    const bool cachedRegistered = benchcmp::add ([]
    {
        auto c = make ("arrange_clips_span2s_cached_vs_change_check", "span2s_cached",
                       []
                       {
                           ensureBuilt();
                           checkEveryThumbnailLoaded();
                           twoSecondSpan();
                           // Fills the slices before the timing starts. The count after it proves
                           // that this span draws from exact samples; at zero, the comparison
                           // would be timing some other way of drawing.
                           paints();
                           if (sliceFills() == 0)
                               throw std::runtime_error ("the 2 s span drew no exact waveform");
                       },
                       []
                       {
                           const long before = sliceFills();
                           paints();
                           // Keeps the worst run, so one run that had to read again is not hidden
                           // by later ones. A result of 0 means that no counted slice was filled
                           // during the timed paints.
                           clips().readsWhileCached = std::max (clips().readsWhileCached, sliceFills() - before);
                       },
                       paintsPerRun);
        return c;
    }());

    //==============================================================================
    /** 100 looping MIDI clips of 64 notes on six lanes in view, in a view of their own. */
    struct Notes
    {
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        juce::Image image { juce::Image::ARGB, viewW, viewH, true };
    };

    Notes& notes()
    {
        // Makes the engine before the notes, as `clips` does, so that it outlives an edit still
        // held at exit.
        static te::Engine& e = engine();
        static Notes n;
        juce::ignoreUnused (e);
        return n;
    }

    void ensureNotes()
    {
        auto& n = notes();
        if (n.view != nullptr)
            return;

        n.edit = te::Edit::createEdit ({ engine(), te::Edit::createEmptyEditState ({ 1, 2 }), { 1, 2 } });
        n.edit->ensureNumberOfAudioTracks (6);
        auto tracks = te::getAudioTracks (*n.edit);

        // The clips are dealt over the lanes in turn, with a new 2 s slot after every sixth. Clip
        // 99 lands on lane 3 in slot 16, from 32.0 to 33.9 s. Lanes 0 to 3 get 17 clips, and lanes
        // 4 and 5 get 16.
        for (int i = 0; i < 100; ++i)
        {
            auto clip = tracks[i % 6]->insertMIDIClip ("m", { te::TimePosition::fromSeconds ((i / 6) * 2.0),
                                                              te::TimePosition::fromSeconds ((i / 6) * 2.0 + 1.9) });
            // Pitches go up by 7 and wrap within 48, so they stay from 36 to 83: note 6 is 78 and
            // note 7 wraps to 37. Note 63 starts at beat 3.9375 and ends at 3.9875, so all 64 fit
            // into the 4-beat loop set below.
            for (int k = 0; k < 64; ++k)
                clip->getSequence().addNote (36 + (k * 7) % 48, te::BeatPosition::fromBeats (k * 0.0625), te::BeatDuration::fromBeats (0.05),
                                             100, 0, nullptr);
            clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (4.0) });
        }

        n.view = std::make_unique<ArrangeView> (*n.edit, juce::StringArray(), n.layout);
        n.view->setBounds (0, 0, viewW, viewH);
        n.view->resyncIfEditChanged();
        n.view->fitWidth();

        // A view that missed a clip would paint faster, so a wrong count stops the comparison
        // before anything is timed.
        if (n.view->midiBoxes.size() != 100)
            throw std::runtime_error ("the note view holds " + std::to_string (n.view->midiBoxes.size()) + " MIDI boxes, not 100");
    }

    const bool notesRegistered = benchcmp::add ([]
    {
        benchcmp::Comparison c {
            "arrange_clips_looping_midi_100x64_vs_change_check", ensureNotes,
            []
            {
                auto& n = notes();
                for (int i = 0; i < paintsPerRun; ++i)
                {
                    juce::Graphics g (n.image);
                    n.view->paintEntireComponent (g, true);
                }
            },
            []
            {
                // Has its own loop because `checks` goes to the other view, which is null once
                // `release` has run.
                for (int i = 0; i < checksPerRun; ++i)
                    notes().view->resyncIfEditChanged();
            },
            5
        };
        c.budgetOnly = why;
        c.tearDown = []
        {
            // The view goes before the edit it was built on. With the view null, `ensureNotes`
            // builds both again on its next call.
            notes().view.reset();
            notes().edit.reset();
        };
        c.figures = [] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs / paintsPerRun, peer = peerMs / checksPerRun;
            std::printf ("arrange_clips.looping_midi_ms %.4f\n", own);
            std::printf ("arrange_clips.looping_midi_frames %.4f\n", own / frameMs);
            std::printf ("arrange_clips.looping_midi_change_check_ms %.4f\n", peer);
            std::printf ("arrange_clips.looping_midi_above_check_frames %.4f\n", (own - peer) / frameMs);
        };
        return c;
    }());
}
