#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class FolderTrack; }

/** VCA groups: a VCA is a top-level folder track carrying the engine's VCA plug-in, its
    members the audio tracks inside it. One fader scales the members' levels without
    summing their audio. The operations open no undo transaction of their own (the
    commands around them do); they change the edit through undoable track moves. Names
    compare exactly. Message thread. */
namespace dawsession
{
    /** The first VCA named exactly so, or null. */
    tracktion::engine::FolderTrack* findVca (tracktion::engine::Edit&, const juce::String& name);

    /** A new VCA named so, standing where its first member stood, holding the listed
        tracks that may join a VCA (not "bus:" or "return:" lanes, not already inside a
        folder) in edit order; null when the name is taken or no track qualifies. */
    tracktion::engine::FolderTrack* createVca (tracktion::engine::Edit&, const juce::String& name,
                                               const juce::StringArray& members);

    /** Sets the VCA's level, clamped to -60 … +6 dB; nothing for a folder without a VCA. */
    void setVcaDb (tracktion::engine::FolderTrack& vca, double gainDb);

    /** Moves the named track into the VCA, after its last member (first when empty); false
        for an unknown track, a bus or return lane, or a track already inside a folder. */
    bool assignToVca (tracktion::engine::Edit&, tracktion::engine::FolderTrack& vca, const juce::String& trackName);

    /** Moves the named track out of the folder it sits in, to the top level right after
        that folder; false when it sits in none. */
    bool unassignFromVca (tracktion::engine::Edit&, const juce::String& trackName);

    /** Moves the members, in order, to the top level where the folder was, then deletes it. */
    void removeVca (tracktion::engine::Edit&, tracktion::engine::FolderTrack& vca);
}
