#pragma once

#include "engine/model/EditItemID.h"

#include <functional>
#include <utility>
#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Clip;
class Edit;
class InputDeviceInstance;
}

/** Recording into launcher pads: an input is pointed from its track to a pad for one take
    (and back afterwards), the take's quantised start and planned end are worked out, and a
    landed take gets its loop and is relaunched in phase. Message thread. */
namespace dawsession
{
    /** How one input was pointed at a pad: the input (used only while it is still one of the
        playback's inputs), the pad's id, and the track it stopped recording to (null id when
        it was not recording to the track). */
    struct SlotRecordRestore
    {
        tracktion::engine::InputDeviceInstance* input = nullptr;
        tracktion::engine::EditItemID slot, track;
    };

    /** Points the inputs that feed the track (audio or MIDI by the kind of take the track
        records) at its pad, moving their arming from the track to the pad and marking the
        track's destinations to be armed again; with none, the first input of the kind. Empty
        when nothing was armed (a pad outside 0..511, no playback context, no input). */
    std::vector<SlotRecordRestore> armSlotRecord (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, int slot);

    /** Arms every record-armed channel (an input records to it) to record into its first
        empty pad (one past its last when all are filled); each armed (track, pad) goes to
        `pairs` in track order. Answers every input pointed at a pad; empty without a
        playback context or an armed channel. */
    std::vector<SlotRecordRestore> armSessionRecord (tracktion::engine::Edit&,
                                                     std::vector<std::pair<tracktion::engine::AudioTrack*, int>>& pairs);

    /** Takes the pad targets away again and re-arms the tracks; then heals whatever still
        points at a pad. Answers what the heal answers. */
    int restoreSlotRecord (tracktion::engine::Edit&, const std::vector<SlotRecordRestore>&);

    /** Starts recording the armed slot takes unless the transport records already (no
        warning; no arrangement input need be armed). Answers whether it records. */
    bool startSlotTake (tracktion::engine::Edit&);
    /** A test may stand in for the engine's start of a slot take (empty: the engine's). */
    inline std::function<bool (tracktion::engine::Edit&)> g_slotTakeStartForTest;

    /** When a slot take counts: from the next launch-grid point after the asked beat (the
        asked beat itself without launch quantisation) to bars bars later (-1 and 0 bars when
        it rolls until stopped). */
    struct SlotTakeSpan
    {
        double startBeat = -1.0, endBeat = -1.0, bars = 0.0;
    };
    SlotTakeSpan slotTakeSpan (tracktion::engine::Edit&, double askedBeat, double bars);

    /** Gives a landed take its loop: the head recorded before the quantised start becomes the
        loop start (when above 0.001 beats and shorter than the take less a beat), and without
        loop bars the loop is the whole bars after the head. */
    void alignLandedTake (tracktion::engine::Edit&, tracktion::engine::Clip&, double headBeats, double loopBars, double startBeat);

    /** Launches the recorded pads in phase with a take that started at startBeat and has
        looped since; answers how many were launched. */
    int launchRecordedSlots (tracktion::engine::Edit&, const std::vector<SlotRecordRestore>&, double startBeat);
}
