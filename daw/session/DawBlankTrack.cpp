/*
 * Appends one audio track to an edit, names it and records its kind; the blank-track form builds
 * on that and puts a device chain in front of the track's other plug-ins.
 */
#include "daw/session/DawBlankTrack.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"

namespace te = tracktion::engine;

te::AudioTrack* dawsession::appendNamedTrack (te::Edit& edit, const juce::String& name, const juce::String& kind)
{
    const int count = te::getAudioTracks (edit).size();
    edit.ensureNumberOfAudioTracks (count + 1);
    // The count from before the append is the new track's index: with 3 tracks, 4 are ensured and
    // index 3 is read.
    auto* track = te::getAudioTracks (edit)[count];

    if (track == nullptr)
        return nullptr;

    track->setName (name);
    track->state.setProperty (storedids::trackKind, kind, nullptr);
    return track;
}

te::AudioTrack* dawsession::addBlankAudioTrack (te::Edit& edit, const juce::String& name, te::DeviceChainPlugin** chainOut)
{
    auto* track = appendNamedTrack (edit, name, "audio");

    if (track == nullptr)
        return nullptr;

    if (auto plugin = edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}))
    {
        // Without a created plug-in the track is still returned, and chainOut keeps the caller's
        // value.
        track->pluginList.insertPlugin (plugin, 0);

        if (chainOut != nullptr)
            if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin.get()))
                *chainOut = chain;
    }

    return track;
}
