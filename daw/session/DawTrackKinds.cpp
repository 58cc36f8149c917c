/*
 * Answers what a track is and what plays on it, from stored state, names, plug-ins and clips, and
 * arms tracks for MIDI input. Buses, returns and the sink are told by track name alone. The MIDI
 * or audio question goes first to the stored kind, then to inferTrackKind, which weighs
 * instrument, arpeggiator and clip types in turn. Synths are recognised in one place,
 * isSynthInstrument, with a drum rack as trackInstrument's fallback. Arming and disarming work
 * through the playback context and walk its list of inputs.
 */
#include "DawTrackKinds.h"

#include "DawSessionDevices.h"
#include "daw/app/StoredIds.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"

#include "engine/devices/InputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawsession_track_kinds_detail
{
    // Stored type names of the engine's own instruments and of hosted plug-ins, as edit
    // files spell them. They are told by type so that edits holding them answer the same
    // whether or not this build can make their objects.
    constexpr const char* fourOscType = "4osc";
    constexpr const char* engineSamplerType = "sampler";
    constexpr const char* hostedType = "vst";

    bool nameStartsWith (const te::Track* track, const char* prefix)
    {
        return track != nullptr && track->getName().startsWith (prefix);
    }

    /** A hosted plug-in is a synth when its object says so, or, while it is held as
        stored state only, when the known-plug-in entry it names is an instrument. */
    bool isHostedSynth (te::Plugin& plugin)
    {
        if (plugin.isSynth())
            return true;

        const auto file = plugin.state[te::IDs::filename].toString();
        const auto uid = plugin.state[te::IDs::uniqueId].toString();

        if (file.isEmpty())
            return false;

        // A stored id narrows the match to one plug-in of a file that holds several; without one
        // the first entry of that file decides. Ids are compared as hex text, so 255 matches "ff"
        // and "FF" but not "00ff".
        for (const auto& desc : plugin.edit.engine.getPluginManager().knownPluginList.getTypes())
            if (desc.fileOrIdentifier == file
                && (uid.isEmpty() || juce::String::toHexString (desc.uniqueId).equalsIgnoreCase (uid)))
                return desc.isInstrument;

        return false;
    }

    bool isSynthInstrument (te::Plugin& plugin)
    {
        // Told by the stored type, read once (the walks over every track's plug-ins run on
        // the session timer).
        const auto type = plugin.state.getProperty (te::IDs::type).toString();

        if (type == fourOscType || type == engineSamplerType || type == te::SimplerPlugin::xmlTypeName)
            return true;

        return type == hostedType && isHostedSynth (plugin);
    }

    te::RackInstance* asDrumRack (te::Plugin* plugin)
    {
        // An instance whose rack type is not found counts as no drum rack, as does one whose type
        // lacks the flag.
        if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = rack->getRackType())
                if ((bool) type->state.getProperty (storedids::drumRack, false))
                    return rack;

        return nullptr;
    }

    bool hasClipOfType (te::AudioTrack& track, te::TrackItem::Type type)
    {
        for (auto* clip : track.getClips())
            if (clip->type == type)
                return true;

        return false;
    }

    te::EditPlaybackContext* playbackContextOf (te::Edit& edit, bool allocate)
    {
        // Without `allocate` this may return null and sets nothing up, which suits plain queries;
        // arming asks for a context first.
        auto& transport = edit.getTransport();
        if (allocate)
            transport.ensureContextAllocated (false);
        return transport.getCurrentPlaybackContext();
    }

    int armMidiInputs (te::Edit& edit, te::EditPlaybackContext& context, te::AudioTrack& track, bool allInputs)
    {
        // Settled before the loop, since setTarget below makes inputs feed the track. With three
        // MIDI inputs and one feeding, just that one is armed; with none feeding, or with
        // allInputs, all three are tried.
        const bool onlyFeeding = ! allInputs && ! dawsession::trackMidiInputNames (edit, track).isEmpty();
        const auto mode = dawsession::preferredMonitorMode();
        int count = 0;

        for (auto* input : context.getAllInputs())
        {
            if (! input->isMidi() || (onlyFeeding && ! input->hasTarget (track.itemID)))
                continue;

            // An input that refuses the track is passed over and not counted. Recording is enabled
            // per target, so the target has to be set first.
            if (! input->setTarget (track.itemID, false, nullptr, 0).wasOk())
                continue;

            input->setRecordingEnabled (track.itemID, true);
            // The mode belongs to the input device, not to this track, so it applies wherever else
            // that input is used.
            input->owner.setMonitorMode (mode);
            ++count;
        }

        return count;
    }

    int disarmMidiInputs (te::EditPlaybackContext& context, te::AudioTrack& track, bool detach)
    {
        int count = 0;

        for (auto* input : context.getAllInputs())
        {
            if (! input->isMidi())
                continue;

            input->setRecordingEnabled (track.itemID, false);

            // Not a target is fine: the input simply never fed the track.
            if (detach && input->hasTarget (track.itemID))
                input->removeTarget (track.itemID, nullptr);

            // Counts each MIDI input, also those that never fed the track, so disarming reports
            // success whenever the context has a MIDI input.
            ++count;
        }

        return count;
    }
}

namespace dawsession
{
using namespace dawsession_track_kinds_detail;

bool isAgentTrack (const te::Track* track)
{
    return isBusTrack (track) || isReturnTrack (track);
}

juce::String nonAgentTrackIdAtIndex (te::Edit& edit, int index)
{
    if (index < 0)
        return {};

    // The index counts down only on tracks that pass the first test: for Drums, bus:A, Bass and
    // index 1, Drums takes it to 0, the bus is skipped and Bass is returned. An index past the end
    // gives an empty string.
    for (auto* track : te::getAudioTracks (edit))
        if (! isAgentTrack (track) && index-- == 0)
            return track->getName();

    return {};
}

bool isBusTrack (const te::Track* track)
{
    return nameStartsWith (track, "bus:");
}

bool isReturnTrack (const te::Track* track)
{
    return nameStartsWith (track, "return:");
}

bool isSinkTrack (const te::Track* track)
{
    return track != nullptr && track->getName() == "sink:null";
}

bool isMidiTrack (te::AudioTrack& track)
{
    // The stored kind wins over the contents, so a track stored as audio stays audio with a synth
    // on it; any other value, or none, is inferred.
    const auto kind = track.state[storedids::trackKind].toString();

    if (kind == "midi")
        return true;

    if (kind == "audio")
        return false;

    return inferTrackKind (track) == 1;
}

// Gives 1 for MIDI and 0 for audio. The order decides mixed tracks: an instrument or arpeggiator
// outweighs wave clips, and wave clips outweigh MIDI and step clips. An empty track is audio.
int inferTrackKind (te::AudioTrack& track)
{
    if (trackInstrument (track) != nullptr || trackArp (track) != nullptr)
        return 1;

    if (hasClipOfType (track, te::TrackItem::Type::wave))
        return 0;

    if (hasClipOfType (track, te::TrackItem::Type::midi) || hasClipOfType (track, te::TrackItem::Type::step))
        return 1;

    return 0;
}

te::Plugin* trackInstrument (te::AudioTrack& track)
{
    // Any synth wins over a drum rack placed before it.
    for (auto* plugin : track.pluginList)
        if (isSynthInstrument (*plugin))
            return plugin;

    return drumRackInstance (track);
}

bool trackInstrumentOff (te::AudioTrack& track)
{
    auto* instrument = trackInstrument (track);
    return instrument != nullptr && ! instrument->isEnabled();
}

juce::String instrumentKindLabel (const juce::String& kind)
{
    return kind == "drums" ? juce::String ("Drum Kit") : kind == "sampler" ? juce::String ("Sampler") : juce::String ("Synth (4OSC)");
}

juce::String trackInstrumentLabel (te::AudioTrack& track)
{
    auto* instrument = trackInstrument (track);

    if (instrument == nullptr)
        return {};

    const auto type = instrument->state.getProperty (te::IDs::type).toString();

    // The engine's sampler shares the drum label; "Sampler" is kept for SimplerPlugin. Hosted
    // instruments fall through to their own name.
    if (type == engineSamplerType || asDrumRack (instrument) != nullptr)
        return instrumentKindLabel ("drums");
    if (type == te::SimplerPlugin::xmlTypeName)
        return instrumentKindLabel ("sampler");
    if (type == fourOscType)
        return instrumentKindLabel ("synth");

    return instrument->getName();
}

te::ArpPlugin* trackArp (te::AudioTrack& track)
{
    for (auto* plugin : track.pluginList)
        if (auto* arp = dynamic_cast<te::ArpPlugin*> (plugin))
            return arp;

    return nullptr;
}

te::RackInstance* drumRackInstance (te::AudioTrack& track)
{
    for (auto* plugin : track.pluginList)
        if (auto* rack = asDrumRack (plugin))
            return rack;

    return nullptr;
}

juce::StringArray trackMidiInputNames (te::Edit& edit, te::AudioTrack& track)
{
    juce::StringArray names;

    // Asks for no context to be made, so the list is empty while there is none.
    if (auto* context = playbackContextOf (edit, false))
        for (auto* input : context->getAllInputs())
            if (input->isMidi() && input->hasTarget (track.itemID))
                names.addIfNotAlreadyThere (input->owner.getName());

    return names;
}

bool armTrackForMidi (te::Edit& edit, te::AudioTrack& track, bool arm, bool detach, bool allInputs)
{
    auto* context = playbackContextOf (edit, true);
    if (context == nullptr)
        return false;

    // `detach` matters only for disarming and `allInputs` only for arming; with no input handled
    // the caller gets false.
    const int count = arm ? armMidiInputs (edit, *context, track, allInputs)
                          : disarmMidiInputs (*context, track, detach);
    return count > 0;
}

} // namespace dawsession

// Narrower than trackInstrument: a drum rack can be a track's instrument but gives false here, so
// callers that care about racks test for them separately.
bool dawsession::isInstrumentPlugin (te::Plugin& plugin)
{
    return dawsession_track_kinds_detail::isSynthInstrument (plugin);
}
