#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Clip;
}

namespace editsnapshot
{
    /** The "clips" array of a track record: one record per arrangement clip, in the
        track's clip order. When selectedClip is among them its index is put in
        selectedIndex (left alone otherwise). On the message thread a clip's record is
        kept for the next snapshots while nothing it reads changes. */
    juce::var clipRecords (tracktion::engine::AudioTrack& track,
                           const tracktion::engine::Clip* selectedClip,
                           int& selectedIndex);

    /** The record of one clip at its index in its track's clip list. */
    juce::var clipRecord (tracktion::engine::Clip& clip, int index);

    /** Drops the MIDI note rows and the clip records kept from earlier snapshots: the
        next records read every note again. */
    void forgetNoteRows();
}
