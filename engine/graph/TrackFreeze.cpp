/*
 * Renders a track, or a bus with what feeds it, into a freeze file in the edit's temporary folder,
 * and reads such a file back as a stereo buffer. A freeze settles its sources first, since the
 * time range, the plug-in tails and the sample rate are all worked out from them. The frozen flag
 * is set after the rendering has succeeded. No state is kept here: whether a track plays from its
 * file is answered each time from that flag and the file on disk, so both must change before
 * playback restarts.
 */
#include "TrackFreeze.h"

#include "Renderer.h"
#include "../devices/DeviceManager.h"
#include "../io/CheckedAudioFormat.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/TrackOutput.h"
#include "../model/clips/WaveAudioClip.h"
#include "../plugins/AuxSendPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"

#include <cmath>
#include <limits>

namespace tracktion::engine
{
namespace track_freeze_detail
{
    // Bounds the walks along track outputs. The test for a track feeding itself misses longer
    // loops: A into B into C and back into B would otherwise go round for ever.
    constexpr int maxHops = 64;
    constexpr double lowestRate = 44100.0;

    /** The track plays into `target`, directly or along its outputs (at most 64 hops). */
    bool feeds (const AudioTrack& track, const AudioTrack& target)
    {
        const AudioTrack* at = &track;

        for (int hop = 0; hop < maxHops; ++hop)
        {
            auto* next = at->getOutput().getDestinationTrack();

            if (next == nullptr || next == at)
                return false;

            // Tested after each step, so a track feeding the target directly is found on the first
            // hop.
            if (next == &target)
                return true;

            at = next;
        }

        return false;
    }
}

juce::File track_freeze::getFreezeFile (const AudioTrack& track)
{
    return track.edit.getTempDirectory (false).getChildFile ("trackFreeze_" + track.itemID.toString() + ".freeze");
}

juce::File track_freeze::getPreFaderFreezeFile (const AudioTrack& track)
{
    return track.edit.getTempDirectory (false).getChildFile ("trackFreeze_" + track.itemID.toString() + ".prefader.freeze");
}

bool track_freeze::hasPreFaderSend (const AudioTrack& track)
{
    for (auto* p : track.pluginList)
    {
        // The order in the list decides: a send followed by the fader answers true, the fader
        // followed by a send answers false. A disabled send is passed over, and the search goes on
        // to the next plug-in.
        if (dynamic_cast<VolumeAndPanPlugin*> (p) != nullptr)
            return false;

        if (dynamic_cast<AuxSendPlugin*> (p) != nullptr && p->isEnabled())
            return true;
    }

    return false;
}

juce::Array<AudioTrack*> track_freeze::freezeSources (const AudioTrack& track, FreezeType type)
{
    juce::Array<AudioTrack*> sources;
    sources.add (const_cast<AudioTrack*> (&track));

    // A group freeze holds everything that plays into the bus as well.
    if (type == FreezeType::groupFreeze)
        for (auto* t : getAllTracks (track.edit))
            if (auto* feeder = dynamic_cast<AudioTrack*> (t))
                if (feeder != &track && track_freeze_detail::feeds (*feeder, track))
                    sources.add (feeder);

    return sources;
}

TimeRange track_freeze::freezeContentRange (const AudioTrack& track, FreezeType type)
{
    // Lets the first clip set the range outright, so the default range is never joined in. Clips
    // at 8 to 12 s and 20 to 24 s give 8 to 24 s, gap included.
    bool any = false;
    TimeRange range;

    for (auto* source : freezeSources (track, type))
    {
        for (auto* clip : source->getClips())
        {
            const auto clipRange = clip->getEditTimeRange();
            range = any ? range.getUnionWith (clipRange) : clipRange;
            any = true;
        }
    }

    return any ? range : TimeRange();
}

double track_freeze::freezeSampleRate (const AudioTrack& track, FreezeType type)
{
    // At the device's rate, and never below the rate of what the render plays.
    auto rate = std::max (track.edit.engine.getDeviceManager().getSampleRate(), track_freeze_detail::lowestRate);

    // A 96 kHz file on a 48 kHz device makes the freeze render at 96 kHz; a file that is not valid
    // has no say.
    for (auto* source : freezeSources (track, type))
        for (auto* clip : source->getClips())
            if (auto* wave = dynamic_cast<WaveAudioClip*> (clip); wave != nullptr && wave->getAudioFile().isValid())
                rate = std::max (rate, wave->getAudioFile().getSampleRate());

    return rate;
}

juce::int64 track_freeze::freezeBytesNeeded (const AudioTrack& track, FreezeType type, TimeRange range)
{
    // Ten seconds at 48 kHz are 480000 frames, or 3840000 bytes in stereo float, doubled with a
    // pre-fader file; the fixed 4096 are added once. The range is taken as given, so a caller that
    // wants the tail counted must include it.
    const auto frames = (juce::int64) std::ceil (std::max (0.0, range.getLength().inSeconds()) * freezeSampleRate (track, type));
    const auto files = hasPreFaderSend (track) ? 2 : 1;
    return frames * 2 * (juce::int64) sizeof (float) * files + 4096;
}

namespace track_freeze_detail
{
    double sourceTails (const juce::Array<AudioTrack*>& sources)
    {
        double longest = 0.0;

        for (auto* source : sources)
        {
            // Tails add up along one source's plug-ins, while across sources the longest sum
            // counts: 2 s and 3 s on one track beside 4 s on another give 5 s.
            double chain = 0.0;

            for (auto* p : source->pluginList)
            {
                if (! p->isEnabled())
                    continue;

                const auto tail = p->getTailLength();
                chain += std::isfinite (tail) ? std::max (0.0, tail) : track_freeze::freezeTailCapSeconds;
            }

            longest = std::max (longest, chain);
        }

        return std::min (longest, track_freeze::freezeTailCapSeconds);
    }

    /** Renders one freeze file, answering the renderer's reason when it failed. */
    bool renderFreezeFile (const juce::String& name, const Renderer::Parameters& params, juce::String& error)
    {
        auto task = render_utils::createRenderTask (params, "Freezing " + name, nullptr, nullptr);

        if (task == nullptr)
        {
            error = "nothing to render";
            return false;
        }

        params.engine->getUIBehaviour().runTaskWithProgressBar (*task);

        // A failed render may leave part of a file behind. It is removed because playsFreezeFile
        // goes by the file's existence, not its content.
        if (task->errorMessage.isNotEmpty())
        {
            error = task->errorMessage;
            params.destFile.deleteFile();
            return false;
        }

        if (! params.destFile.existsAsFile())
        {
            error = "the render wrote no file";
            return false;
        }

        return true;
    }
}

// Each failing return comes before setFrozen, so a failure here never sets the flag.
bool track_freeze::freezeTrack (AudioTrack& track, FreezeType type, FreezeRender* render)
{
    FreezeRender ownRender;
    auto& r = render != nullptr ? *render : ownRender;
    r.error = {};

    auto& edit = track.edit;
    edit.getTempDirectory (true);
    const auto file = getFreezeFile (track);
    const auto all = getAllTracks (edit);
    const auto sources = freezeSources (track, type);

    auto range = r.range;

    // A range from the caller is rendered as it stands, with no tail added. Otherwise content from
    // 8 to 24 s with 2 s of tails renders 8 to 26 s.
    if (range.isEmpty())
    {
        range = freezeContentRange (track, type);
        range = range.isEmpty() ? TimeRange (TimePosition(), TimePosition::fromSeconds (0.1))
                                : range.withEnd (range.getEnd() + TimeDuration::fromSeconds (track_freeze_detail::sourceTails (sources)));
    }

    Renderer::Parameters params (edit);
    params.engine = &edit.engine;
    params.destFile = file;
    params.bitDepth = 32;
    params.time = range;
    // The file plays back inside the edit, where master plug-ins rendered into it would be applied
    // a second time.
    params.useMasterPlugins = false;
    params.tracksToDo.clear();

    // Each bit is a track's index in the list of all tracks, not in sources.
    for (auto* source : sources)
        params.tracksToDo.setBit (all.indexOf (source));

    params.sampleRateForAudio = freezeSampleRate (track, type);

    // Where the render starts on the timeline goes with the file, so that the graph plays it
    // from there.
    const auto startSample = (juce::int64) std::llround (range.getStart().inSeconds() * params.sampleRateForAudio);
    params.metadata = juce::WavAudioFormat::createBWAVMetadata ("Quorvel track freeze", "Quorvel", {}, juce::Time::getCurrentTime(),
                                                                startSample, {});

    if (! track_freeze_detail::renderFreezeFile (track.getName(), params, r.error))
    {
        // Also needed when no task could be created: renderFreezeFile then deletes nothing, and a
        // file from an earlier freeze could remain.
        file.deleteFile();
        return false;
    }

    // What the pre-fader sends pick up, rendered apart: the freeze file holds the track
    // after its fader. Without it they fall back on the freeze file.
    const auto preFader = getPreFaderFreezeFile (track);
    // Done even when the track has no pre-fader send now, so that a file from an earlier freeze is
    // not left beside the new one.
    preFader.deleteFile();

    if (hasPreFaderSend (track))
    {
        // The other parameters stay as they were, so both files share their range, rate and start
        // sample.
        params.destFile = preFader;
        params.preFaderTapOf = track.itemID;
        juce::String preFaderError;

        if (! track_freeze_detail::renderFreezeFile (track.getName(), params, preFaderError))
        {
            preFader.deleteFile();

            // A disk that filled during the second render fails the whole freeze.
            if (preFaderError.isNotEmpty() && ! preFaderError.contains ("stopped"))
            {
                r.error = preFaderError;
                file.deleteFile();
                return false;
            }
        }
    }

    track.setFrozen (true, type);
    edit.restartPlayback();
    return true;
}

void track_freeze::unfreezeTrack (AudioTrack& track, FreezeType type)
{
    // The flag goes first, so the track no longer counts as playing its file by the time the file
    // is deleted.
    track.setFrozen (false, type);
    getFreezeFile (track).deleteFile();
    getPreFaderFreezeFile (track).deleteFile();
    track.edit.restartPlayback();
}

bool track_freeze::playsFreezeFile (const AudioTrack& track)
{
    return track.isFrozen (FreezeType::anyFreeze) && getFreezeFile (track).existsAsFile();
}

// With a drum track into bus A into bus B, and B group-frozen, both the drum track and A answer
// true. B itself does not, as the walk starts at its destination. A frozen bus whose file is gone
// does not count, and the walk goes on past it.
bool track_freeze::heardThroughGroupFreeze (const AudioTrack& track)
{
    const AudioTrack* at = &track;

    for (int hop = 0; hop < track_freeze_detail::maxHops; ++hop)
    {
        auto* next = at->getOutput().getDestinationTrack();

        if (next == nullptr || next == at)
            return false;

        if (next->isFrozen (FreezeType::groupFreeze) && playsFreezeFile (*next))
            return true;

        at = next;
    }

    return false;
}

std::shared_ptr<const juce::AudioBuffer<float>> track_freeze::loadFreezeAudio (const juce::File& file, double sampleRate,
                                                                                 juce::int64* startSample)
{
    if (startSample != nullptr)
        *startSample = 0;

    // The file lies in the project folder: its header is checked as any file from outside.
    CheckedAudioFormat wav (std::make_unique<juce::WavAudioFormat>(), CheckedAudioFormat::Header::wav);
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0 || sampleRate <= 0)
        return {};

    // One buffer counts its samples in an int.
    const auto maxFrames = (juce::int64) std::numeric_limits<int>::max() / 2;
    // File frames per frame asked for: 96 kHz read at 48 kHz gives 2. A ratio below 1 lengthens
    // the audio, so the limit is tested before and after conversion, which keeps the int casts
    // below in range.
    const double ratio = reader->sampleRate / sampleRate;

    if (reader->lengthInSamples > maxFrames || (double) reader->lengthInSamples / ratio > (double) maxFrames)
        return {};

    // The reference counts in the file's own rate. 384000 at 48 kHz is 8 s, and becomes 352800
    // when 44.1 kHz is asked for.
    const auto reference = reader->metadataValues[juce::WavAudioFormat::bwavTimeReference].getLargeIntValue();

    if (startSample != nullptr && reference > 0)
        *startSample = (juce::int64) std::llround ((double) reference / ratio);

    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> read (2, frames);
    // The buffer has two channels whatever the file has; from a mono file JUCE fills both with the
    // same samples.
    reader->read (&read, 0, frames, 0, true, reader->numChannels > 1);

    if (std::abs (reader->sampleRate - sampleRate) < 0.5)
        return std::make_shared<const juce::AudioBuffer<float>> (std::move (read));

    // Rendered at another rate: converted once, here.
    const auto outFrames = (int) std::ceil (frames / ratio);
    auto converted = std::make_shared<juce::AudioBuffer<float>> (2, outFrames);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The interpolator carries samples over between calls, so each channel gets a fresh one; a
        // shared one would let the end of the left run into the start of the right.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, read.getReadPointer (ch), converted->getWritePointer (ch), outFrames, frames, 0);
    }

    return converted;
}
}
