#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class Track;
}

/** Where a track's audio goes: its stored output text and the engine routing re-derived
    from it (with the silent null sink behind "sends only"), where its sends stand in its
    plug-in list, and the returns kept out of the way of soloing. Message thread. */
namespace dawsession
{
    /** The name of the silent track that "sends only" tracks play into. */
    inline constexpr const char* nullSinkName = "sink:null";

    //==============================================================================
    // Stored outputs
    /** Stores the output text ("track:…", "device:…", "sends_only"); empty removes it. */
    void setTrackOutputTarget (tracktion::engine::Track&, const juce::String& stored, juce::UndoManager*);
    /** The stored form of an output as commands and menus write it: "ext:" + id becomes
        "device:" + id, anything else stays. */
    juce::String storedTargetFromWire (const juce::String& wire);
    /** Routes every track as its stored output says; a track already going there is left
        alone. A "track:" target that is missing, the track itself or would feed back is
        dropped and the track plays through the default output. Answers how many tracks
        were re-routed. */
    int reconcileTrackOutputs (tracktion::engine::Edit&);
    /** The null sink; made (silent, at the end of the track list) when asked and missing. */
    tracktion::engine::AudioTrack* findOrCreateNullSink (tracktion::engine::Edit&, bool create);
    /** Deletes the null sink once no track stores "sends_only". */
    void pruneNullSink (tracktion::engine::Edit&);

    //==============================================================================
    // Sends and returns
    /** Where a new send goes: the end of the list after the fader; before the fader, right
        before the volume plug-in when it stands after the chain (or there is no chain), else
        right after the chain, else the end. */
    int sendInsertIndex (tracktion::engine::AudioTrack&, bool preFader);
    /** The track holds fewer plug-ins than the engine allows on one track. */
    bool trackHasPluginRoom (tracktion::engine::AudioTrack&);
    /** A device target addressing a send level ("send:…"). */
    bool isSendTarget (const juce::String& target);
    /** A device target addressing the instrument ("instrument.…"). */
    bool isInstrumentTarget (const juce::String& target);
    /** The return id a send target names, with or without "return:" after "send:". */
    juce::String sendTargetReturn (const juce::String& target);
    /** Makes every return solo-isolated; never leaves an unchanged edit marked changed. */
    void makeReturnsSoloSafe (tracktion::engine::Edit&);
    /** Soloed returns | muted tracks | other soloed tracks, by item id; empty when no
        return is soloed. */
    juce::String returnSoloSignature (tracktion::engine::Edit&);
}
