/*
 * Builds MIDI tracks with their instrument and device chain, and swaps the instrument of an
 * existing track. Both track builders append a named track first and then fill its plug-in list,
 * keeping the device chain directly behind the instrument. A device that cannot be created is left
 * out and the track is still returned, so a track pointer alone does not prove that it has an
 * instrument.
 */
#include "daw/session/DawInstrumentTracks.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/instruments/SynthInit.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/SamplerPlugin.h"

namespace te = tracktion::engine;

namespace
{
    /** One new audio track at the end, uniquely named after `name` and marked as a MIDI track. */
    te::AudioTrack* appendMidiTrack (te::Edit& edit, const juce::String& name)
    {
        return dawsession::appendNamedTrack (edit, dawsession::uniqueTrackName (edit, name), "midi");
    }

    void insertDeviceChain (te::Edit& edit, te::AudioTrack& track, int index)
    {
        if (auto chain = edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}))
            track.pluginList.insertPlugin (chain, index);
    }
}

te::AudioTrack* dawsession::addInstrumentTrack (te::Edit& edit, const juce::String& name, bool withSynth)
{
    auto* track = appendMidiTrack (edit, name);

    if (track == nullptr)
        return nullptr;

    bool synthIn = false;

    if (withSynth)
    {
        if (auto synth = newSynth (edit))
        {
            track->pluginList.insertPlugin (synth, 0);
            synthIn = true;
        }
    }

    // With the synth at 0 the chain goes to 1; without a synth, whether unwanted or not created,
    // it goes to 0.
    insertDeviceChain (edit, *track, synthIn ? 1 : 0);
    return track;
}

// The old instrument is removed before the new one is made, so null means the track now has none.
// Any name other than "drums" or "sampler" gives the synth.
te::Plugin* dawsession::setTrackInstrument (te::Edit& edit, te::AudioTrack& track, const juce::String& instrument, bool loadKit)
{
    removeTrackInstrument (edit, trackInstrument (track));

    te::Plugin::Ptr made;

    if (instrument == "drums")
        made = edit.getPluginCache().createNewPlugin (te::SamplerPlugin::xmlTypeName, {});
    else if (instrument == "sampler")
    {
        made = edit.getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});

        // Set before insertion and without the undo manager, so the starting gain belongs to the
        // new device and is no undo step of its own.
        if (made != nullptr)
            made->state.setProperty (te::SimplerPlugin::gainDbProp(), te::SimplerPlugin::newSamplerGainDb, nullptr);
    }
    else
        made = newSynth (edit);

    if (made == nullptr)
        return nullptr;

    // The slot is worked out after the removal, when the list positions have settled.
    track.pluginList.insertPlugin (made, instrumentSlot (track));

    if (loadKit && instrument == "drums")
    {
        if (auto* sampler = dynamic_cast<te::SamplerPlugin*> (made.get()))
        {
            loadDrumKit (*sampler, drumKitDir());
        }
    }

    return made.get();
}

te::AudioTrack* dawsession::addDrumTrack (te::Edit& edit, const juce::String& name, bool loadKit)
{
    auto* track = appendMidiTrack (edit, name);

    if (track == nullptr)
        return nullptr;

    auto* sampler = setTrackInstrument (edit, *track, "drums", loadKit);
    // The sampler's actual position is looked up because setTrackInstrument chose the slot: a
    // sampler at 0 puts the chain at 1.
    insertDeviceChain (edit, *track, sampler != nullptr ? track->pluginList.indexOf (sampler) + 1 : 0);
    return track;
}
