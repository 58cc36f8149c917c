#pragma once

#include "Track.h"

namespace tracktion::engine
{
class AudioTrack;
class VCAPlugin;
class VolumeAndPanPlugin;

/** A track that holds other tracks ("FOLDERTRACK" with the member tracks as children).
    A VCA folder carries a VCA plug-in that scales its members' levels; a submix folder
    mixes its members through its own fader instead. */
class FolderTrack : public Track
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FolderTrack>;

    FolderTrack (Edit&, const juce::ValueTree&);
    ~FolderTrack() override;

    bool isFolderTrack() const override         { return true; }

    VCAPlugin* getVCAPlugin() const;
    VolumeAndPanPlugin* getVolumePlugin() const;
    bool isSubmixFolder() const;

    /** The audio tracks directly inside the folder, in order: the tracks its VCA or
        submix takes in. */
    juce::Array<AudioTrack*> getInputTracks() const;
    /** Every audio track at any depth inside the folder. */
    juce::Array<AudioTrack*> getAllAudioSubTracks (bool recursive) const;

    void insertSpaceIntoTrack (TimePosition, TimeDuration) override;

private:
    JUCE_DECLARE_NON_COPYABLE (FolderTrack)
};

} // namespace tracktion::engine
