/*
 * Answers what kind of folder a track is and which audio tracks it holds by looking through its
 * plug-in list and child tracks afresh on each call, with no state kept here.
 */
#include "FolderTrack.h"
#include "AudioTrack.h"
#include "../plugins/VCAPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"

namespace tracktion::engine
{

FolderTrack::FolderTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}
FolderTrack::~FolderTrack() = default;

VCAPlugin* FolderTrack::getVCAPlugin() const                    { return pluginList.findFirstPluginOfType<VCAPlugin>(); }
VolumeAndPanPlugin* FolderTrack::getVolumePlugin() const        { return pluginList.findFirstPluginOfType<VolumeAndPanPlugin>(); }
// A VCA plug-in rules out a submix even beside other plug-ins, and a folder with an empty plug-in
// list is neither kind.
bool FolderTrack::isSubmixFolder() const                        { return getVCAPlugin() == nullptr && pluginList.size() > 0; }

juce::Array<AudioTrack*> FolderTrack::getInputTracks() const
{
    return getAllAudioSubTracks (false);
}

juce::Array<AudioTrack*> FolderTrack::getAllAudioSubTracks (bool recursive) const
{
    juce::Array<AudioTrack*> result;
    for (auto* t : getAllSubTracks (recursive))
        if (auto* a = dynamic_cast<AudioTrack*> (t))
            result.add (a);
    return result;
}

void FolderTrack::insertSpaceIntoTrack (TimePosition time, TimeDuration amount)
{
    Track::insertSpaceIntoTrack (time, amount);
}

} // namespace tracktion::engine
