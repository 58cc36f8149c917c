/*
 * Records takes into launcher slots, from arming the inputs to launching what landed. Arming
 * points inputs at a slot and returns one record per input, naming the input, the slot and, where
 * the track's own arming was taken over, the track. The caller keeps these records: launching
 * finds the recorded slots by them, and restoring uses them to remove the slot targets and give
 * the tracks their arming back. In between, the take is started on the transport, its span is set
 * by the launch quantisation, and the landed clip gets its loop start and length.
 */
#include "daw/session/DawSlotRecording.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawSlotLoopInfo.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/devices/InputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace te = tracktion::engine;

namespace slot_recording_detail
{
    /** Whether the track records a MIDI take: its stored kind, else what it plays. */
    bool takesMidi (te::AudioTrack& track)
    {
        const auto kind = track.state.getProperty ("qorTrackKind").toString();

        if (kind == "midi")
            return true;

        // A stored "audio" only rules out the inferred kind; the track still takes MIDI when it
        // plays MIDI.
        if (kind != "audio" && dawsession::inferTrackKind (track) == 1)
            return true;

        return dawsession::trackPlaysMidi (track);
    }

    double numeratorAt (te::Edit& edit, double beat)
    {
        // A negative beat stands for an unknown place, and the signature at the transport's
        // position is used.
        const auto n = beat >= 0.0 ? edit.tempoSequence.getTimeSigAt (te::BeatPosition::fromBeats (beat)).getNumerator()
                                   : edit.tempoSequence.getTimeSigAt (edit.getTransport().getPosition()).getNumerator();
        // At least 1, as callers divide by it.
        return std::max (1, n);
    }

    // For audio the beat count of the source comes first; without one, the clip's own length
    // counts, as at least 1 beat.
    double clipBeats (te::Clip& clip)
    {
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
            if (const double beats = audio->getLoopInfo().getNumBeats(); beats > 0.0)
                return beats;

        return std::max (1.0, clip.getLengthInBeats().inBeats());
    }

    /** Points one input at the pad; with takeOverTrack, its arming for the track moves to the pad. */
    bool pointAtPad (te::InputDeviceInstance& input, te::ClipSlot& pad, te::AudioTrack& track, bool takeOverTrack, bool midi,
                     std::vector<dawsession::SlotRecordRestore>& out)
    {
        auto& edit = track.edit;

        // The false keeps the input from being moved: the track stays among its targets, so its
        // arming can be handed back later.
        if (input.setTarget (pad.itemID, false, &edit.getUndoManager(), 0).failed())
            return false;

        dawsession::SlotRecordRestore record { &input, pad.itemID, {} };

        if (takeOverTrack && input.isRecordingEnabled (track.itemID))
        {
            // Switched off before the pad is armed, or the same take would also be recorded on the
            // track.
            input.setRecordingEnabled (track.itemID, false);
            record.track = track.itemID;

            // The taken arming is also marked in the input's own state, which outlives the
            // returned record. No undo manager is passed, so an undo cannot remove the mark.
            for (auto destination : input.state)
                if (destination.hasType (te::IDs::INPUTDEVICEDESTINATION)
                     && te::EditItemID::fromVar (destination[te::IDs::targetID]) == track.itemID)
                    destination.setProperty (storedids::slotTakeRearm, true, nullptr);
        }

        input.setRecordingEnabled (pad.itemID, true);

        // Only MIDI inputs get the preferred monitor mode here; a wave input keeps the one it has.
        if (midi)
            input.owner.setMonitorMode (dawsession::preferredMonitorMode());

        out.push_back (record);
        return true;
    }
}

using namespace slot_recording_detail;

//==============================================================================
std::vector<dawsession::SlotRecordRestore> dawsession::armSlotRecord (te::Edit& edit, te::AudioTrack& track, int slot)
{
    std::vector<SlotRecordRestore> armed;

    // Slots run from 0 to 511; anything else arms nothing and adds no scenes.
    if (slot < 0 || slot > 511)
        return armed;

    if (edit.getSceneList().getNumScenes() <= slot)
        edit.getSceneList().ensureNumberOfScenes (slot + 1);

    track.getClipSlotList().ensureNumberOfSlots (slot + 1);
    auto* pad = track.getClipSlotList().getSlot (slot);
    auto& transport = edit.getTransport();
    // The input instances come from the playback context, so it has to exist before they are asked
    // for.
    transport.ensureContextAllocated();
    auto* context = transport.getCurrentPlaybackContext();

    if (pad == nullptr || context == nullptr)
        return armed;

    const bool midi = takesMidi (track);
    const auto inputs = context->getAllInputs();

    // The inputs that already feed the track.
    for (auto* input : inputs)
        if (input->isMidi() == midi && input->getTargets().contains (track.itemID))
            pointAtPad (*input, *pad, track, true, midi, armed);

    // None: the first input of the kind, with no track arming to take over.
    if (armed.empty())
        for (auto* input : inputs)
            if (input->isMidi() == midi && pointAtPad (*input, *pad, track, false, midi, armed))
                break;

    return armed;
}

// Adds a track and its slot to `pairs` for each track that got armed, and does not clear what the
// list already holds.
std::vector<dawsession::SlotRecordRestore> dawsession::armSessionRecord (te::Edit& edit,
                                                                         std::vector<std::pair<te::AudioTrack*, int>>& pairs)
{
    std::vector<SlotRecordRestore> armed;
    auto& transport = edit.getTransport();
    transport.ensureContextAllocated();
    auto* context = transport.getCurrentPlaybackContext();

    if (context == nullptr)
        return armed;

    const auto inputs = context->getAllInputs();

    for (auto* track : te::getAudioTracks (edit))
    {
        const auto name = track->getName();

        if (name.startsWith ("bus:") || name.startsWith ("return:"))
            continue;

        const bool recordArmed = std::any_of (inputs.begin(), inputs.end(),
                                              [track] (auto* input) { return input->isRecordingEnabled (track->itemID); });

        if (! recordArmed)
            continue;

        const auto& slots = track->getClipSlotList();
        // Starts one past the last slot, so a track with 4 full slots gets target 4 and
        // armSlotRecord adds the fifth. With all 512 slots full the target is refused and the
        // track is skipped.
        int target = slots.getNumSlots();

        for (int i = 0; i < slots.getNumSlots(); ++i)
            if (auto* slot = slots.getSlot (i); slot == nullptr || slot->getClip() == nullptr)
            {
                target = i;
                break;
            }

        auto records = armSlotRecord (edit, *track, target);

        if (records.empty())
            continue;

        pairs.emplace_back (track, target);
        armed.insert (armed.end(), records.begin(), records.end());
    }

    return armed;
}

int dawsession::restoreSlotRecord (te::Edit& edit, const std::vector<SlotRecordRestore>& records)
{
    // Without a context there are no inputs to compare with, and only the healing below runs.
    if (auto* context = edit.getTransport().getCurrentPlaybackContext())
    {
        const auto inputs = context->getAllInputs();

        for (const auto& record : records)
        {
            // The stored pointer is only compared until it is found in the present list, because
            // the instance may have gone since arming.
            if (! inputs.contains (record.input))
                continue;

            record.input->removeTarget (record.slot, &edit.getUndoManager());

            if (record.track.isValid())
                record.input->setRecordingEnabled (record.track, true);
        }
    }

    return healSlotRecordTargets (edit, &edit.getUndoManager());
}

bool dawsession::startSlotTake (te::Edit& edit)
{
    if (g_slotTakeStartForTest)
        return g_slotTakeStartForTest (edit);

    auto& transport = edit.getTransport();

    // A recording already under way is joined, not restarted. The second argument lets the
    // transport record even when it finds no armed input.
    if (! transport.isRecording())
        transport.record (false, true);

    return transport.isRecording();
}

dawsession::SlotTakeSpan dawsession::slotTakeSpan (te::Edit& edit, double askedBeat, double bars)
{
    SlotTakeSpan span;
    const auto type = edit.getLaunchQuantisation().type.get();
    // In 4/4 with a quantisation of one bar, an asked beat of 5.3 becomes 8, and 2 bars from there
    // end at beat 16.
    span.startBeat = type == te::LaunchQType::none
                   ? askedBeat
                   : te::getNext (type, edit.tempoSequence, te::BeatPosition::fromBeats (askedBeat)).inBeats();

    if (bars > 0.0)
    {
        span.bars = bars;
        // Raised to 0 so that a start before the song uses its first signature; a negative beat
        // would make numeratorAt look at the transport instead.
        span.endBeat = span.startBeat + bars * numeratorAt (edit, std::max (0.0, span.startBeat));
    }

    return span;
}

void dawsession::alignLandedTake (te::Edit& edit, te::Clip& clip, double headBeats, double loopBars, double startBeat)
{
    if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
        makeSlotClipLoopable (edit, *audio);

    const double length = clipBeats (clip);
    const double numerator = numeratorAt (edit, startBeat);
    // A head of 0.001 beats or less is ignored, and so is one that would leave a beat or less of
    // the take.
    const double head = headBeats > 0.001 && headBeats < length - 1.0 ? headBeats : 0.0;

    if (head > 0.0)
        clip.state.setProperty (storedids::loopStartBeats, head, nullptr);

    // Without a fixed length the loop gets the whole bars after the head: 17.5 beats with a head
    // of 1.2 leave 16.3, in 4/4 that is 4 bars or 16 beats. The small addition keeps 3.9999999
    // bars from counting as 3, and a take shorter than a bar gets no length here.
    if (loopBars <= 0.0)
        if (const double wholeBars = std::floor ((length - head) / numerator + 0.000001); wholeBars >= 1.0)
            clip.state.setProperty (storedids::loopLenBeats, wholeBars * numerator, nullptr);

    applyLoopBarsToClip (edit, clip, loopBars, true, startBeat);
}

int dawsession::launchRecordedSlots (te::Edit& edit, const std::vector<SlotRecordRestore>& records, double startBeat)
{
    std::set<te::EditItemID> recorded;

    for (const auto& record : records)
        recorded.insert (record.slot);

    auto& transport = edit.getTransport();
    auto* context = transport.getCurrentPlaybackContext();
    const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
    const auto type = edit.getLaunchQuantisation().type.get();
    // True when the take's phase cannot be worked out: no sync point, no known start, or a
    // playhead still before the start.
    const bool playFree = ! sync.has_value() || startBeat < 0.0 || sync->beat.inBeats() < startBeat;
    int launched = 0;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* slot : track->getClipSlotList().getClipSlots())
        {
            auto* clip = slot->getClip();
            auto handle = clip != nullptr && recorded.count (slot->itemID) > 0 ? clip->getLaunchHandle() : nullptr;

            if (handle == nullptr)
                continue;

            std::optional<te::MonotonicBeat> at;

            // The running beat count plus the distance to the next launch point; this stands
            // unless the phase below can be worked out.
            if (type != te::LaunchQType::none && transport.isPlaying() && sync.has_value())
                at = te::MonotonicBeat { sync->monotonicBeat.v + (edit.getLaunchQuantisation().getNext (sync->beat) - sync->beat) };

            if (sync.has_value())
            {
                const double loop = clip->isLooping() && clip->getLoopLengthBeats().inBeats() > 0.0
                                  ? clip->getLoopLengthBeats().inBeats() : clipBeats (*clip);
                const double b = sync->beat.inBeats();

                // Replaces the quantised time by the start of the loop pass now running. With a
                // start at 8, a loop of 4 and the playhead at 17.5, two passes are complete and
                // the phase is 16, so the launch lies 1.5 beats back and the clip comes in as if
                // it had looped since its start. The small addition keeps a playhead right on a
                // loop boundary from falling into the pass before.
                if (loop > 0.0 && ! playFree)
                    if (const double phase = startBeat + std::floor ((b - startBeat) / loop + 0.000000001) * loop; phase >= 0.0)
                        at = te::MonotonicBeat { sync->monotonicBeat.v + te::BeatDuration::fromBeats (phase - b) };
            }

            // An empty time launches at once.
            handle->play (at);
            ++launched;
        }

    return launched;
}
