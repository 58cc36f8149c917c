/*
 * Decides whether a track's MIDI reaches an instrument or a known output device, and derives the
 * warning text from that same answer so the two agree.
 */
#include "daw/session/DawMidiSound.h"

#include "daw/session/DawArp.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

bool dawsession::trackPlaysMidi (tracktion::engine::AudioTrack& track)
{
    if (trackInstrument (track) != nullptr)
        return true;

    // A stored output name is not enough: if the engine finds no device of that name, the track
    // counts as silent.
    const juce::String output = track.midiOutputDevice.get();
    return output.isNotEmpty() && midiOutputNamed (track.edit.engine, output) != nullptr;
}

juce::String dawsession::silentClipNote (tracktion::engine::AudioTrack& track)
{
    if (trackPlaysMidi (track))
        return {};

    return track.getName()
         + juce::String::fromUTF8 (" has no instrument yet \xe2\x80\x94 its MIDI plays nothing until one is on it "
                                   "(track.set_instrument, or drop one on the track)");
}
