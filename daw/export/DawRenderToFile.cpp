/*
 * Renders an edit, a track or chosen clips to an audio file, and replaces the destination just
 * when the result holds up. renderEditToFile collects parameters under the message-manager lock,
 * refuses on missing audio, excessive reach or too little disk space, then renders detached into a
 * temporary sibling, checks its length, trims the quiet tail and renames it over the destination.
 * A RenderWatch follows the progress and ends a render whose reads fail or which stops moving. The
 * refusal helpers return an empty string when they have no objection. The globals at the top are
 * read at the moment of use, so a changed value affects running renders too.
 */
#include "DawRenderToFile.h"

#include "DawDetachedRender.h"
#include "DawMissingMedia.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawUIBehaviour.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/devices/DeviceManager.h"
#include "engine/graph/Renderer.h"
#include "engine/graph/TrackFreeze.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/ClipTrack.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/AudioFormats.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace te = tracktion::engine;

// The interval between two stall checks; look() raises anything below one second to one second.
double dawsession::g_renderStallSeconds = 60.0;
// How long a render may stand still while background jobs are still running, counted from its last
// advance. Without such jobs the stall interval alone decides.
double dawsession::g_renderProxyGraceSeconds = 600.0;

juce::int64 (*dawsession::g_freeBytesQuery) (const juce::File&) = [] (const juce::File& folder)
{
    return folder.getBytesFreeOnVolume();
};

// On POSIX systems rename replaces an existing target in one step, so a reader sees either the old
// file or the new one. Both paths must lie on the same volume, which holds here because the
// callers pass siblings.
bool (*dawsession::g_replaceFileQuery) (const juce::File&, const juce::File&) = [] (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
};

namespace render_to_file_detail
{
    /** While it lives, a request that the calling thread end also tells the render task to
        stop, so that a task waiting for the message thread (which may itself be waiting for
        this thread to end) gives up instead of blocking both. */
    struct TaskExitForwarder : juce::Thread::Listener
    {
        // The current thread is null when the caller is not a juce::Thread, such as the message
        // thread; the forwarder then does nothing.
        explicit TaskExitForwarder (juce::ThreadPoolJob& taskToStop) : task (taskToStop), thread (juce::Thread::getCurrentThread())
        {
            if (thread == nullptr)
                return;

            // Listening starts before the flag is tested. In the other order, a request arriving
            // between the test and the registration would reach neither, and the task would not be
            // told.
            thread->addListener (this);

            if (thread->threadShouldExit())
                task.signalJobShouldExit();
        }

        ~TaskExitForwarder() override
        {
            if (thread != nullptr)
                thread->removeListener (this);
        }

        void exitSignalSent() override      { task.signalJobShouldExit(); }

        juce::ThreadPoolJob& task;
        juce::Thread* const thread;

        JUCE_DECLARE_NON_COPYABLE (TaskExitForwarder)
    };

    constexpr juce::int64 mebibyte = 1 << 20;
    // 64 MiB of headroom: diskSpaceRefusal adds it to the estimate, and diskFilledRefusal takes
    // less than this free as a sign that the disk ran full.
    constexpr juce::int64 diskReserve = (juce::int64) 1 << 26;
    constexpr int blockSize = 512;
    constexpr double tailCapSeconds = 120.0;
    /** The longest a render may run: a day of sound. */
    constexpr double longestRenderSeconds = 24.0 * 3600.0;
    constexpr double infiniteTailSeconds = 30.0;
    constexpr float quietTailLevel = 0.000316227766f;   // -70 dBFS

    static juce::String dash()      { return juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")); }
    static juce::String ellipsis()  { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }

    // Rounds down but never below 1, so a message does not speak of 0 MB.
    static juce::int64 megabytes (juce::int64 bytes)   { return juce::jmax ((juce::int64) 1, bytes / mebibyte); }

    /** The clip (or marker) of the edit that ends last; null for none. */
    static te::Clip* farthestClip (te::Edit& edit)
    {
        // Compares end times, not starts, so a long clip that begins early can win. On equal ends
        // the first one met stays.
        te::Clip* farthest = nullptr;

        for (auto* track : te::getAllTracks (edit))
            if (auto* clips = dynamic_cast<te::ClipTrack*> (track))
                for (auto* clip : clips->getClips())
                    if (farthest == nullptr || clip->getEditTimeRange().getEnd() > farthest->getEditTimeRange().getEnd())
                        farthest = clip;

        return farthest;
    }

    // Puts the infix before the extension, so "song.wav" with ".exporting" becomes
    // "song.exporting.wav". The extension stays last and the file stays in the same folder, as the
    // later rename needs.
    static juce::File siblingWith (const juce::File& file, const juce::String& infix)
    {
        return file.getSiblingFile (file.getFileNameWithoutExtension() + infix + file.getFileExtension());
    }

    // Falls back to WAV when the extension is unknown or its format cannot write or cannot do
    // stereo. The destination keeps its own extension even then.
    static juce::AudioFormat* writableFormatFor (te::Engine& engine, const juce::File& destination)
    {
        auto& formats = engine.getAudioFormatManager();
        auto* format = formats.findFormatForFileExtension (destination.getFileExtension());

        if (format == nullptr || format->getPossibleBitDepths().isEmpty() || ! format->canDoStereo())
            format = formats.findFormatForFileExtension (".wav");

        return format;
    }

    // Anything but 16 or 32 becomes 24, so a request for 20 gives 24. A depth of 32 is kept for a
    // .wav destination alone, and 24 also replaces a depth the format does not offer.
    static int writtenDepth (int asked, const juce::File& destination, juce::AudioFormat& format)
    {
        auto depth = asked == 16 || asked == 32 ? asked : 24;

        if (depth == 32 && ! destination.getFileExtension().equalsIgnoreCase (".wav"))
            depth = 24;

        if (! format.getPossibleBitDepths().contains (depth))
            depth = 24;

        return depth;
    }

    static void setError (const dawsession::RenderOptions& o, const juce::String& text)
    {
        if (o.error != nullptr)
            *o.error = text;
    }

    /** The length in seconds of the longest sound of a key-zone sampler: its stored
        excerpt, or its whole file when the excerpt runs to the end. */
    static double longestSound (te::Engine& engine, te::SamplerPlugin& sampler)
    {
        double longest = 0.0;

        for (int i = 0; i < sampler.getNumSounds(); ++i)
        {
            auto length = sampler.getSoundLength (i);

            // A stored length of zero or less means the excerpt runs to the end of the file. The
            // file is then opened for its duration: a 5 s file started at 1.5 s counts as 3.5 s.
            // An unreadable file adds nothing.
            if (length <= 0.0)
                if (std::unique_ptr<juce::AudioFormatReader> reader { engine.getAudioFormatManager().createReaderFor (sampler.getSoundFile (i)) })
                    if (reader->sampleRate > 0)
                        length = (double) reader->lengthInSamples / reader->sampleRate - sampler.getSoundStartTime (i);

            longest = std::max (longest, length);
        }

        return longest;
    }

    static juce::String namesList (const juce::StringArray& names)
    {
        juce::StringArray shown;

        for (int i = 0; i < juce::jmin (4, names.size()); ++i)
            shown.add (names[i]);

        return shown.joinIntoString (", ") + (names.size() > 4 ? ", " + ellipsis() : juce::String());
    }
}

//==============================================================================
dawsession::RenderWatch::RenderWatch (te::Engine& e, double seconds)
    : engine (e), expectedSeconds (std::max (0.001, seconds)),
      failedReadsAtStart (e.getAudioFileCache().getNumFailedReads())
{
    // Both clocks start at construction, so a watch should be made right before its render; time
    // spent in between would count toward the first interval.
    lastLookMs = lastAdvanceMs = juce::Time::getMillisecondCounterHiRes();
}

dawsession::RenderWatch::Verdict dawsession::RenderWatch::look (float progress)
{
    // A verdict is final: once set, later calls return it without looking again.
    if (verdict != Verdict::none)
        return verdict;

    // Failed reads are tested on each call, ahead of the time window, so a lost file ends the
    // render at the next progress step and not after a minute.
    if (engine.getAudioFileCache().getNumFailedReads() != failedReadsAtStart)
        return verdict = Verdict::readFailed;

    // Close to the end the progress can rest while the file is being finished, so standing still
    // is not judged from here on.
    if (progress >= 0.999f || expectedSeconds <= 0.0)
        return Verdict::none;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // The least advance is 1/120 of the window in seconds of sound. With 60 s that is 0.5 s, so a
    // 200 s render must gain 0.0025 of progress between two checks to count as moving.
    const auto window = std::max (g_renderStallSeconds, 1.0) * 1000.0;

    if (now - lastLookMs < window)
        return Verdict::none;

    // A render of several passes (a freeze with its pre-fader pass) starts its progress
    // again: that is moving on too.
    if (progress < lastProgress || expectedSeconds * (double) (progress - lastProgress) >= window / 1000.0 / 120.0)
    {
        lastAdvanceMs = now;
    }
    else if (engine.getBackgroundJobs().getNumJobs() == 0
             || now - lastAdvanceMs >= std::max (g_renderProxyGraceSeconds, 1.0) * 1000.0)
    {
        // Reached when too little was gained and either no background job is left that could be
        // preparing audio, or the grace period has run out.
        return verdict = Verdict::stalled;
    }

    // The baseline also moves while a render is waiting for background jobs, but lastAdvanceMs
    // does not, so the grace period keeps running across several windows.
    lastLookMs = now;
    lastProgress = progress;
    return Verdict::none;
}

// Looks at the files after the failure to find a likely cause. It opens them from disk, so it
// belongs on the failure path and not in a progress callback.
juce::String dawsession::renderWatchFailure (te::Engine& engine, RenderWatch::Verdict verdict, const juce::Array<juce::File>& files)
{
    using namespace render_to_file_detail;
    juce::StringArray gone, unreadable;

    for (auto& file : files)
        if (! file.existsAsFile())
            gone.addIfNotAlreadyThere (file.getFileName());

    // Files are opened just when none is gone, since a vanished file already explains the failure.
    // A reader without a rate or without samples counts as unreadable, which catches a file cut
    // short to its header.
    if (gone.isEmpty())
    {
        for (auto& file : files)
        {
            std::unique_ptr<juce::AudioFormatReader> reader { engine.getAudioFormatManager().createReaderFor (file) };

            if (reader == nullptr || reader->sampleRate <= 0 || reader->lengthInSamples <= 0)
                unreadable.addIfNotAlreadyThere (file.getFileName());
        }
    }

    auto reason = juce::String ("an audio file it plays could not be read");

    if (! gone.isEmpty())
        reason << " (" << namesList (gone) << ")" << dash()
               << "it was moved, or its drive went away, while the project was open; put it back or relink it, then render again";
    else if (! unreadable.isEmpty())
        reason << " (" << namesList (unreadable) << ")" << dash()
               << "it is there, and is no longer audio that can be opened (overwritten, or cut short); replace it or relink the clip, then render again";
    else
        reason << dash() << "a file on a drive that went away, or a stretched or pitched clip whose audio could not be prepared";

    return verdict == RenderWatch::Verdict::stalled ? "the render stopped moving" + dash() + reason : reason;
}

// Guards against a render that ended early yet left a file behind. Zero or negative seconds reduce
// the test to a file that exists and is not empty.
bool dawsession::renderedFileCovers (const juce::File& file, double seconds)
{
    const auto present = file.existsAsFile() && file.getSize() > 0;

    if (seconds <= 0.0)
        return present;

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };

    // A format that can be written but not read back cannot be measured, so presence has to do.
    if (reader == nullptr)
        return present;

    if (reader->sampleRate <= 0)
        return false;

    // Allows 0.05 s of shortfall: for a 10 s range a file of 9.96 s passes and one of 9.9 s does
    // not.
    return (double) reader->lengthInSamples / reader->sampleRate >= seconds - 0.05;
}

double dawsession::pluginTailSeconds (te::Engine& engine, te::Plugin& plugin, double cap)
{
    using namespace render_to_file_detail;

    if (! plugin.isEnabled())
        return 0.0;

    auto tail = plugin.getTailLength();

    // An infinite tail would otherwise take the whole cap. With a cap of 120 s it becomes 30 s,
    // and with a cap of 20 s it becomes 20 s.
    if (std::isinf (tail))
        tail = std::min (cap, infiniteTailSeconds);

    // A key-zone sound can ring on after its note, so the longest sound counts as a tail: an 8 s
    // sample gives at least 8 s, before the cap.
    if (auto* sampler = dynamic_cast<te::SamplerPlugin*> (&plugin))
        tail = std::max (tail, longestSound (engine, *sampler));

    // A negative or NaN tail ends as zero, so callers can add and compare the result without
    // further tests.
    return tail > 0.0 && std::isfinite (tail) ? std::min (tail, cap) : 0.0;
}

// Takes the longest single tail, not a sum along a chain: plug-ins of 3 s and 5 s give 5 s.
// freezeTailSeconds adds them up instead.
double dawsession::exportTailSeconds (te::Edit& edit, double cap)
{
    double longest = 0.0;

    for (auto* plugin : edit.getAllPlugins())
        longest = std::max (longest, pluginTailSeconds (edit.engine, *plugin, cap));

    return std::min (longest, cap);
}

double dawsession::freezeTailSeconds (te::AudioTrack& track, te::FreezeType type)
{
    const auto cap = te::track_freeze::freezeTailCapSeconds;
    double longest = 0.0;

    for (auto* source : te::track_freeze::freezeSources (track, type))
    {
        // Tails add up within one source, because each plug-in is fed by the ringing of the one
        // before it: 3 s and 5 s give 8 s. Sources sound side by side, so among them the longest
        // counts.
        double chain = 0.0;

        for (auto* plugin : source->pluginList)
            chain += pluginTailSeconds (track.edit.engine, *plugin, cap);

        longest = std::max (longest, chain);
    }

    return std::min (longest, cap);
}

juce::String dawsession::diskSpaceRefusal (const juce::File& folder, juce::int64 bytesNeeded)
{
    using namespace render_to_file_detail;
    // The headroom is part of the figure shown. An estimate of 31,752,000 bytes plus 64 MiB reads
    // as about 94 MB.
    const auto needed = bytesNeeded + diskReserve;

    if (const auto free = g_freeBytesQuery (folder); free < needed)
        return "the disk is full: this render needs about " + juce::String (megabytes (needed)) + " MB and "
                 + juce::String (megabytes (free)) + " MB are free - free some space and try again";

    return {};
}

juce::String dawsession::renderReachRefusal (te::Edit& edit, double endSeconds)
{
    using namespace render_to_file_detail;

    // The finite test also sends NaN and infinity on to a refusal. renderEditToFile relies on this
    // check coming before its size estimate, which converts seconds to a whole number of frames.
    if (std::isfinite (endSeconds) && endSeconds <= longestRenderSeconds)
        return {};

    // Named by what lies farthest out: a marker or clip put there by a command or a file.
    auto* farthest = farthestClip (edit);

    const auto reach = juce::String (longestRenderSeconds / 3600.0, 0) + " hours";

    // When no clip reaches that far, the range itself was asked for too long, so no clip is
    // blamed.
    if (farthest == nullptr || farthest->getEditTimeRange().getEnd().inSeconds() < longestRenderSeconds)
        return "the range ends past what a render can reach (" + reach + ")";

    const auto at = juce::String (farthest->getPosition().getStart().inSeconds());
    const auto what = dynamic_cast<te::MarkerClip*> (farthest) != nullptr
                        ? "a marker at " + at + " s"
                        : "the clip \"" + farthest->getName() + "\" at " + at + " s";
    return what + " is past what a render can reach (" + reach + ") - move or delete it";
}

juce::String dawsession::lengthRefusal (te::Edit& edit, double rangeSeconds)
{
    constexpr double longRender = 3600.0;
    // Written as a negation so that a NaN length returns empty as well. From one hour on there is
    // a text: 5400 s reads "1.5 hours". The caller uses it to explain a lack of disk space, not to
    // forbid long renders.
    if (! (rangeSeconds >= longRender))
        return {};

    auto* farthest = render_to_file_detail::farthestClip (edit);
    const auto hours = juce::String (rangeSeconds / 3600.0, 1) + " hours";
    if (farthest == nullptr)
        return "this render runs " + hours;

    const auto range = farthest->getEditTimeRange();
    const auto what = dynamic_cast<te::MarkerClip*> (farthest) != nullptr ? "the marker \"" + farthest->getName() + "\""
                                                                          : "the clip \"" + farthest->getName() + "\"";
    return "this render runs " + hours + ", to the end of " + what + " (from " + juce::String (range.getStart().inSeconds(), 1)
           + " s to " + juce::String (range.getEnd().inSeconds(), 1) + " s) - shorten or delete it to render the music alone";
}

// Meant for after a failed render: it infers the cause from how little space is left now, so it
// must run once the failure is known and the temporary is gone.
juce::String dawsession::diskFilledRefusal (const juce::File& folder)
{
    using namespace render_to_file_detail;

    if (const auto free = g_freeBytesQuery (folder); free < diskReserve)
        return "the disk is full: it filled up during the render (" + juce::String (megabytes (free))
                 + " MB free) - free some space and try again";

    return {};
}

juce::BigInteger dawsession::exportTrackBits (te::Edit& edit)
{
    juce::BigInteger bits;
    const auto tracks = te::getAllTracks (edit);

    // Bit positions are indices into getAllTracks, the same order renderEditToFile uses for a
    // single track. Tracks whose output goes straight to a device are left out of the mix.
    for (int i = 0; i < tracks.size(); ++i)
        if (! tracks[i]->state[storedids::outputTarget].toString().startsWith ("device:"))
            bits.setBit (i);

    return bits;
}

// Reads the part after contentEndSeconds for the last block above the quiet level and rewrites the
// file to end shortly after it. Sound before that time is never cut, however quiet. Returns true
// when there is nothing to cut.
bool dawsession::trimQuietTail (const juce::File& file, juce::AudioFormat& format, double contentEndSeconds)
{
    using namespace render_to_file_detail;
    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const auto length = reader->lengthInSamples;
    // Rounded up and held within the file, so a content end past the last sample leaves nothing to
    // scan and the length stays as it is.
    const auto scanStart = juce::jlimit ((juce::int64) 0, length, (juce::int64) std::ceil (contentEndSeconds * reader->sampleRate));
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::int64 lastLoud = -1;

    for (auto pos = scanStart; pos < length; pos += blockSize)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, length - pos);
        reader->read (&block, 0, n, pos, true, true);
        float peak = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, block.getMagnitude (ch, 0, n));

        if (peak > quietTailLevel)
            lastLoud = pos + n;
    }

    // One extra block is kept after the last loud one. At 44100 Hz with content ending at 10 s,
    // the scan starts at 441000; if the second block is the last loud one, lastLoud is 442024 and
    // the file ends at 442536. With no loud block it ends at 441000.
    const auto newLength = std::min (length, lastLoud >= 0 ? lastLoud + blockSize : scanStart);

    if (newLength >= length)
        return true;

    const auto cut = siblingWith (file, ".tail");
    cut.deleteFile();
    bool written = false;

    if (auto stream = std::make_unique<juce::FileOutputStream> (cut, 32768); ! stream->failedToOpen())
    {
        std::unique_ptr<juce::AudioFormatWriter> writer { format.createWriterFor (stream.get(), reader->sampleRate, reader->numChannels,
                                                                                  (int) reader->bitsPerSample, reader->metadataValues, 0) };
        if (writer != nullptr)
        {
            // The writer owns the stream once it has been created, so the stream is released here
            // and not earlier: without a writer the unique_ptr still has to delete it.
            stream.release();
            written = writer->writeFromAudioReader (*reader, 0, newLength);
        }
    }

    // The source must be closed before it is replaced, since some platforms refuse to rename over
    // or delete an open file.
    reader.reset();

    if (! written)
    {
        cut.deleteFile();
        return false;
    }

    if (g_replaceFileQuery (cut, file))
        return true;

    file.deleteFile();
    return cut.moveFileTo (file);
}

//==============================================================================
bool dawsession::renderEditToFile (te::Engine& engine, te::Edit& edit, const juce::File& destination, const RenderOptions& o)
{
    using namespace render_to_file_detail;

    // MP3 is turned down here without an error text, before anything on disk is touched.
    if (destination.getFileExtension().equalsIgnoreCase (".mp3"))
        return false;

    // A leftover from an earlier run is removed first, so it cannot be taken for the result of
    // this one.
    const auto temporary = siblingWith (destination, ".exporting");
    temporary.deleteFile();

    auto* format = writableFormatFor (engine, destination);
    // The parameters need the edit to be constructed and must be filled under the lock, yet they
    // outlive that scope; the optional allows both.
    std::optional<te::Renderer::Parameters> madeParams;
    juce::Array<juce::File> sources;
    double contentEnd = 0.0;
    bool trimTail = false;

    {
        // The edit is read under this lock, so its tracks and clips cannot change meanwhile.
        // Passing the current thread lets the wait end when that thread is asked to stop, which is
        // why the gain is tested.
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

        if (! lock.lockWasGained())
            return false;

        auto* audioTrack = dynamic_cast<te::AudioTrack*> (o.track);
        const auto* clips = o.clips.isEmpty() ? nullptr : &o.clips;

        // A track that is not an audio track arrives here as null, and the check then covers the
        // whole arrangement.
        if (auto missing = missingArrangementAudio (edit, o.track != nullptr ? audioTrack : nullptr, clips); ! missing.isEmpty())
        {
            setError (o, missingAudioRefusal (missing));
            return false;
        }

        sources = arrangementAudioFiles (edit, o.track != nullptr ? audioTrack : nullptr, clips);

        auto& params = madeParams.emplace (edit);
        params.destFile = temporary;
        params.audioFormat = format;
        params.bitDepth = writtenDepth (o.bitDepth, destination, *format);
        params.ditheringEnabled = o.dither && params.bitDepth < 32;
        params.blockSizeForAudio = blockSize;
        // Without a requested rate the device's rate is used, but not less than 44100 Hz.
        params.sampleRateForAudio = o.sampleRate > 0.0 ? o.sampleRate
                                                       : std::max (engine.getDeviceManager().getSampleRate(), 44100.0);
        params.shouldNormalise = o.normalise;
        params.normaliseToLevelDb = o.normaliseDb;
        params.trimSilenceAtEnds = o.trimSilence;

        const auto editLength = edit.getLength().inSeconds();

        // An explicit range is rendered exactly, without a tail and without trimming. An empty or
        // reversed range means the whole edit from zero.
        if (o.end > o.start)
        {
            params.time = { te::TimePosition::fromSeconds (o.start), te::TimePosition::fromSeconds (o.end) };
        }
        else
        {
            const auto tail = exportTailSeconds (edit, tailCapSeconds);
            params.time = { te::TimePosition(), te::TimePosition::fromSeconds (editLength + tail) };
            // The millisecond of slack keeps rounding from making an end equal to the edit's
            // length look like an earlier one. With a 120 s edit, a 2 s tail and a content end of
            // 90 s, 122 s are rendered and the quiet part is sought from 90 s on.
            const auto givenEnd = o.contentEnd > 0.0 && o.contentEnd < editLength - 0.001;
            contentEnd = givenEnd ? o.contentEnd : editLength;
            // The renderer's own silence trimming takes the place of this one, so the two do not
            // both run.
            trimTail = ! o.trimSilence && (tail > 0.0 || givenEnd);
        }

        params.tracksToDo.clear();

        if (o.track != nullptr)
        {
            // A single track is rendered without the master plug-ins, and allowedClips narrows it
            // further to the chosen clips.
            params.tracksToDo.setBit (te::getAllTracks (edit).indexOf (o.track));
            params.usePlugins = ! o.dry;
            params.useMasterPlugins = false;
            params.allowedClips = o.clips;
        }
        else
        {
            params.tracksToDo = exportTrackBits (edit);
            params.usePlugins = true;
            params.useMasterPlugins = ! o.noMasterDevices;
        }
    }

    const auto& params = *madeParams;
    const auto rangeSeconds = params.time.getLength().inSeconds();
    const auto folder = destination.getParentDirectory();

    if (const auto refusal = renderReachRefusal (edit, params.time.getEnd().inSeconds()); refusal.isNotEmpty())
    {
        setError (o, refusal);
        return false;
    }

    // The estimate counts four samples per frame. One minute at 44100 Hz and 24 bits is 3 ×
    // 2,646,000 × 4, or 31,752,000 bytes.
    const auto bytesPerSample = (juce::int64) std::max (params.bitDepth / 8, 1);
    const auto frames = (juce::int64) (params.sampleRateForAudio * std::max (rangeSeconds, 0.0));
    if (auto refusal = diskSpaceRefusal (folder, bytesPerSample * frames * 4); refusal.isNotEmpty())
    {
        // A render far longer than its music (a clip that runs for hours) is said as what it
        // is: what makes it that long, before what the disk holds.
        if (const auto length = lengthRefusal (edit, rangeSeconds); length.isNotEmpty())
            refusal = length + " (it needs about " + juce::String (render_to_file_detail::megabytes (bytesPerSample * frames * 4))
                      + " MB of disk, " + juce::String (render_to_file_detail::megabytes (g_freeBytesQuery (folder))) + " MB are free)";
        setError (o, refusal);
        return false;
    }

    // Progress or cancelling needs control between steps, so the task is then run here piece by
    // piece. Otherwise the renderer runs as one call and reports through the UI behaviour.
    const auto stepping = o.progress != nullptr || o.cancel != nullptr;
    auto isCancelled = [&o] { return o.cancel != nullptr && o.cancel->load (std::memory_order_acquire); };
    bool rendered = false;

    ScopedDetachedRender detached (engine, edit);

    // Without the lock the live graph was not let go of: a render now would run the plug-ins
    // the device's callback runs.
    if (detached.renderStatus == nullptr)
        return false;

    RenderWatch watch (engine, rangeSeconds);

    if (stepping)
    {
        if (auto task = te::render_utils::createRenderTask (params, "Export", nullptr, nullptr))
        {
            // Declared after the task so that it is destroyed first; it holds a reference to the
            // task and must stop listening before the task goes away.
            const TaskExitForwarder forwarder (*task);

            while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
            {
                const auto p = juce::jlimit (0.0f, 1.0f, task->getCurrentTaskProgress());

                if (o.progress != nullptr)
                    o.progress->store (o.progressBase + o.progressSpan * p, std::memory_order_release);

                // Cancelling just asks the task to stop. The loop goes on until runJob reports
                // that it is done, so the task can close its file.
                if (isCancelled())
                    task->signalJobShouldExit();

                // The first test keeps the stop request from being sent again on each later step.
                if (watch.verdict == RenderWatch::Verdict::none && watch.look (p) != RenderWatch::Verdict::none)
                    task->signalJobShouldExit();
            }

            rendered = task->errorMessage.isEmpty();
        }
    }
    else
    {
        auto* ui = dynamic_cast<DawUIBehaviour*> (&engine.getUIBehaviour());

        // The lambda holds a reference to the local watch, so it has to be cleared right after the
        // render, before that watch goes out of scope.
        if (ui != nullptr)
            ui->onTaskProgress = [&watch] (float p) { return watch.look (p) != RenderWatch::Verdict::none; };

        rendered = te::Renderer::renderToFile ("Export", params).existsAsFile();

        if (ui != nullptr)
            ui->onTaskProgress = nullptr;
    }

    // Catches reads that failed after the last progress step, which no call to look() has seen.
    // Without it, a file with a gap near its end could be taken for a good one.
    if (watch.verdict == RenderWatch::Verdict::none
        && engine.getAudioFileCache().getNumFailedReads() != watch.failedReadsAtStart)
        watch.verdict = RenderWatch::Verdict::readFailed;

    if (watch.verdict != RenderWatch::Verdict::none)
    {
        setError (o, renderWatchFailure (engine, watch.verdict, sources));
        temporary.deleteFile();
        return false;
    }

    if (rendered && ! (stepping && isCancelled()))
    {
        // Trimmed silence makes a shorter file legitimate, so with that option the length is not
        // compared and a file that is not empty passes.
        if (renderedFileCovers (temporary, o.trimSilence ? 0.0 : rangeSeconds))
        {
            // The result is not acted on: when the trimmed copy cannot be written, the untrimmed
            // render is left in place and goes on to the rename.
            if (trimTail)
                trimQuietTail (temporary, *format, contentEnd);

            if (o.progress != nullptr)
                o.progress->store (o.progressBase + o.progressSpan, std::memory_order_release);

            // One rename over the destination: when it fails the earlier file stays whole.
            if (g_replaceFileQuery (temporary, destination))
                return ! stepping || destination.existsAsFile();

            temporary.deleteFile();
            return false;
        }
    }

    temporary.deleteFile();

    // Runs after the temporary is deleted, so the free space it reads includes what the partial
    // file took. A cancelled render gets no reason, and an error text already present is kept.
    if (! isCancelled() && (o.error == nullptr || o.error->isEmpty()))
        if (const auto filled = diskFilledRefusal (folder); filled.isNotEmpty())
            setError (o, filled);

    return false;
}
