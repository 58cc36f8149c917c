/*
 * Turns what launcher clips play into runs measured in beats and prints those runs as clips on the
 * tracks' timelines. A played range becomes a sample, beginCaptureRun opens a run from a sample,
 * and growCaptureRun either stretches the run or hands back a finished piece. materializeCapture
 * places the collected pieces, all moved by the one shift that captureAppendDeltaBeats finds. Each
 * run carries a copy of its clip's state, so edits made after a piece was played do not change
 * what is printed.
 */
#include "DawLauncherCapture.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <cmath>
#include <set>

namespace te = tracktion::engine;

namespace launcher_capture_detail
{
    // Tolerance in beats for treating two positions as the same, since they come from
    // floating-point sums.
    constexpr double sameBeat = 0.00001;

    /** The clip settings that change what a printed run sounds like, named once. */
    const std::vector<juce::Identifier>& fingerprintIds()
    {
        static const std::vector<juce::Identifier> ids {
            "source", "gain", "pitchChange", "transpose", "speed", "loopStart", "loopLength",
            "loopStartBeats", "loopLengthBeats", "offset", "autoTempo", "autoPitch", "isReversed",
            storedids::loopStartBeats, storedids::loopLenBeats
        };
        return ids;
    }

    // The beat at which the launch itself began. Samples of one launch share it even when their
    // start was cut: played from 4 but captured from 6 gives start 6, offset 2 and origin 4.
    double origin (const dawsession::CaptureEvent& e)    { return e.start - e.offset; }

    te::BeatPosition beatsAt (double b)                   { return te::BeatPosition::fromBeats (b); }
}

//==============================================================================
juce::String dawsession::captureFingerprint (const te::Clip& clip)
{
    // The clip's id leads the text, so another clip in the same slot differs even with equal
    // settings. Absent properties are skipped, and adding one later therefore also counts as a
    // change.
    auto text = clip.itemID.toString();

    for (const auto& id : launcher_capture_detail::fingerprintIds())
        if (const auto* value = clip.state.getPropertyPointer (id))
            text << "|" << id.toString() << "=" << value->toString();

    return text;
}

std::optional<dawsession::CaptureEvent> dawsession::captureEventFromPlayedRange (const juce::String& track, int slot,
                                                                                 te::BeatRange played,
                                                                                 double captureStartBeat)
{
    const double from = played.getStart().inBeats(), to = played.getEnd().inBeats();
    const double start = std::max (from, captureStartBeat);

    // Nothing is left when the clip stopped before the capture began, or when the rest is too
    // short to matter.
    if (to <= start + 0.000001)
        return std::nullopt;

    CaptureEvent sample;
    sample.track = track;
    sample.slot = slot;
    sample.start = start;
    sample.end = to;
    sample.offset = start - from;
    return sample;
}

dawsession::CaptureEvent dawsession::beginCaptureRun (CaptureEvent sample, te::Clip& clip)
{
    sample.fingerprint = captureFingerprint (clip);
    sample.clipState = clip.state.createCopy();
    return sample;
}

// True means `finished` holds a piece to keep; on false the caller must ignore it, since the last
// path fills it even for an empty piece.
bool dawsession::growCaptureRun (CaptureEvent& run, CaptureEvent sample, te::Clip& clip, CaptureEvent& finished)
{
    using namespace launcher_capture_detail;
    const auto now = captureFingerprint (clip);

    // A relaunch moves the origin. An end that falls back also counts as a new launch, because
    // within one launch the played range only grows.
    const bool sameLaunch = run.track == sample.track && run.slot == sample.slot
                         && std::abs (origin (run) - origin (sample)) < sameBeat
                         && run.end <= sample.end + sameBeat;

    if (! sameLaunch)
    {
        // Launched again (or another slot): the old run is over, the sample starts anew.
        finished = run;
        sample.fingerprint = now;
        sample.clipState = clip.state.createCopy();
        run = std::move (sample);
        return true;
    }

    if (run.fingerprint.isEmpty() || run.fingerprint == now)
    {
        run.end = sample.end;
        return false;
    }

    // The clip's settings changed while it played: the piece so far prints as it was.
    finished = run;
    const double length = finished.end - finished.start;
    // The cut lies at the last end seen with the old settings. A run from 4 to 8 with offset 0,
    // changed by a sample ending at 9, leaves 4 to 8 finished and goes on from 8 to 9 with offset
    // 4, so the origin stays 4.
    run.start = finished.end;
    run.end = std::max (finished.end, sample.end);
    run.offset = finished.offset + length;
    run.fingerprint = now;
    run.clipState = clip.state.createCopy();
    return length > 0.0;
}

void dawsession::noteQueuedStop (CaptureEvent& run, const te::LaunchHandle& handle)
{
    const auto queued = handle.getQueuedStatus();
    const auto at = handle.getQueuedEventPosition();

    // -1 marks that no stop with a known position is queued, which also clears one that was
    // cancelled.
    if (! queued || *queued != te::LaunchHandle::QueueState::stopQueued || ! at)
    {
        run.queuedStop = -1.0;
        return;
    }

    const auto played = handle.getPlayedRange();
    const auto monotonic = handle.getPlayedMonotonicRange();

    // The queued position is on the monotonic beat count, so its distance from that range's start
    // is carried over to the played range: starts of 16 and 100 with a stop at 104 give 20. This
    // holds only while both ranges are equally long; otherwise the earlier value stays.
    if (played && monotonic
        && std::abs (played->getLength().inBeats() - monotonic->getLength().inBeats()) <= 0.000000001)
        run.queuedStop = played->getStart().inBeats() + (at->v.inBeats() - monotonic->getStart().inBeats());
}

//==============================================================================
double dawsession::captureAppendDeltaBeats (te::Edit& edit, const std::vector<CaptureEvent>& events)
{
    std::set<juce::String> names;
    std::optional<double> earliest;

    for (const auto& e : events)
        if (e.end - e.start > 0.0)
        {
            names.insert (e.track);
            earliest = earliest ? std::min (*earliest, e.start) : e.start;
        }

    if (! earliest)
        return 0.0;

    double latestEnd = 0.0;

    // Just the tracks that will receive a piece count, so clips elsewhere do not push the take
    // back.
    for (auto* track : te::getAudioTracks (edit))
        if (names.count (track->getName()) > 0)
            for (auto* clip : track->getClips())
                latestEnd = std::max (latestEnd, edit.tempoSequence.toBeats (clip->getEditTimeRange().getEnd()).inBeats());

    if (*earliest >= latestEnd)
        return 0.0;

    const double perBar = std::max (1, edit.tempoSequence.getTimeSigAt (launcher_capture_detail::beatsAt (*earliest)).getNumerator());
    // Rounding up to whole bars keeps each piece at its place in the bar. With four beats a bar, a
    // take from beat 2 and clips up to 9 give ceil(7 / 4) * 4 = 8, so it starts at 10.
    return std::ceil ((latestEnd - *earliest) / perBar) * perBar;
}

int dawsession::materializeCapture (te::Edit& edit, const std::vector<CaptureEvent>& events)
{
    using launcher_capture_detail::beatsAt;
    // Worked out once before anything is placed, because the new clips would count as existing
    // material, and one shift for all pieces keeps the tracks in step.
    const double shift = captureAppendDeltaBeats (edit, events);
    auto& tempo = edit.tempoSequence;
    int placed = 0;

    for (const auto& e : events)
    {
        te::AudioTrack* track = nullptr;

        for (auto* t : te::getAudioTracks (edit))
            if (t->getName() == e.track)
            {
                track = t;
                break;
            }

        if (track == nullptr || e.slot < 0 || e.end - e.start <= 0.0)
            continue;

        te::Clip* clip = nullptr;

        if (e.clipState.isValid())
        {
            auto copy = e.clipState.createCopy();
            // The copied state still carries the launcher clip's id, so the clip and its
            // automation modifiers get new ones before insertion.
            edit.createNewItemID().writeID (copy, nullptr);
            te::assignNewIDsToAutomationCurveModifiers (edit, copy);
            clip = te::insertClipWithState (*track, copy);
        }
        else if (auto* slot = track->getClipSlotList().getSlot (e.slot))
        {
            if (auto* source = slot->getClip())
                clip = cloneClipInto (*track, *source);
        }

        if (clip == nullptr)
            continue;

        const double start = shift + e.start, end = shift + e.end, offset = std::max (0.0, e.offset);
        // The clip is first laid out from its launch point and trimmed afterwards. With shift 8,
        // start 6, end 10 and offset 2 it goes to 12, ends at 18 and is then cut to start at 14.
        clip->setStart (tempo.toTime (beatsAt (start - offset)), false, true);
        clip->setEnd (tempo.toTime (beatsAt (end)), true);

        // A run that began inside the clip's playback starts there, its content in place.
        if (offset > 0.000001)
            clip->setStart (tempo.toTime (beatsAt (start)), true, false);

        // Done last, when the clip has its final edges; before the trim it would still cover the
        // beats ahead of its real start.
        clearClipOverlaps (*track, clip);
        ++placed;
    }

    return placed;
}
