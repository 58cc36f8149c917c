// The drum commands of the session window: adding drum tracks and promoting a plain kit with
// what the window keeps of them (daw/commands/core/DrumSessionCommands.cpp does the work), and
// putting a built-in device or a scanned plug-in on one pad's chain. A pad command that
// promoted the kit and then refuses keeps the promotion in the open step and rebuilds the
// views first.
#include "daw/commands/core/DrumArgs.h"
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

#include <cmath>

namespace drum_commands_detail
{
    using Call = DawComponent::CommandCall;
    using namespace instrumentargs;
    namespace te = tracktion::engine;

    juce::var addDrumKit (Call& call)
    {
        // The window keeps the track's chain node and brings the new track into sight.
        auto& window = call.window;
        drumargs::DrumTrackHooks hooks;
        hooks.uniqueName = [&window] (const juce::String& name) { return window.uniqueStemName (name); };
        hooks.added = [&window] (te::AudioTrack& track) { window.registerTrackNode (&track); };
        hooks.shown = [&window] (te::AudioTrack& track)
        {
            if (window.arrangeView != nullptr)
                window.arrangeView->revealTrack (track.getName());
        };
        return drumargs::addDrumKit (call, hooks);
    }

    /** `track`, or the selected track when absent. */
    te::AudioTrack* namedOrSelected (Call& call, juce::var& refusal)
    {
        return drumargs::namedOrSelected (call, call.window.focusedNode, refusal);
    }

    juce::var promote (Call& call)
    {
        return drumargs::promote (call, call.window.focusedNode);
    }

    //==============================================================================
    int padChainOf (te::AudioTrack& track, int note, te::RackType::Ptr& rack)
    {
        auto* instance = dawsession::drumRackInstance (track);
        rack = instance != nullptr ? instance->getRackType() : nullptr;
        return rack != nullptr ? dawsession::drumChainIndexForNote (dawrack::deriveChains (*rack), note) : -1;
    }

    juce::var padDeviceAdd (Call& call)
    {
        juce::var refusal;
        auto* track = namedOrSelected (call, refusal);

        if (track == nullptr)
            return refusal;

        auto* edit = call.edit();

        int note = -1;

        if (call.intArg ("note", -1, 0, 127, note).isNotEmpty() || note < 0)
            return Call::fail ("pass the pad's note (0-127)");

        const auto wanted = call.hasArg ("device") ? call.strArg ("device") : call.strArg ("name");

        if (wanted.isEmpty())
            return Call::fail ("pad.device_add needs a device type or plugin name");

        const bool native = isNativeDeviceType (wanted);
        std::optional<juce::PluginDescription> hosted;

        if (! native)
        {
            if (auto refusal = call.window.quarantinedRefusal (wanted); refusal.isNotEmpty())
                return Call::fail (refusal);

            hosted = Call::hostableNamed (call.window.getEngine(), wanted);

            if (! hosted.has_value())
                return Call::fail ("not a native device type, and no scanned plugin by that name (scan first?): " + wanted);
        }

        const auto noPad = "no pad at note " + juce::String (note);
        te::RackType::Ptr rack;

        if (dawsession::drumRackInstance (*track) != nullptr)
        {
            const int existing = padChainOf (*track, note, rack);

            if (existing < 0)
                return Call::fail (noPad);

            const auto chains = dawrack::deriveChains (*rack);

            if (native && existing < (int) chains.size())
                if (auto* node = dawrack::chainNativeNode (chains[(size_t) existing]))
                    if (auto full = DeviceChainView::capacityRefusal (node->getChainVar(), wanted, 1, "that pad"); full.isNotEmpty())
                        return Call::fail (full);
        }
        else if (auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track));
                 kit != nullptr && kit->getNumSounds() > 0)
        {
            bool hasPad = false;

            for (int i = 0; i < kit->getNumSounds() && ! hasPad; ++i)
                hasPad = kit->getKeyNote (i) == note;

            if (! hasPad)
                return Call::fail (noPad);
        }

        call.beginStep ("add device to pad");
        bool promoted = false;

        if (dawsession::drumRackInstance (*track) == nullptr)
        {
            if (auto error = dawsession::promoteDrumKit (*edit, *track); error.isNotEmpty())
                return Call::fail (error);

            promoted = true;
        }

        if (dawsession::drumRackInstance (*track) == nullptr)
            return call.failAfterPadChange ("no drum kit on this track", promoted);

        const int chain = padChainOf (*track, note, rack);

        if (chain < 0)
            return call.failAfterPadChange (noPad, promoted);

        if (native)
        {
            auto* node = dawrack::ensureChainNativeNode (*rack, chain, -1);

            if (node == nullptr)
                return call.failAfterPadChange ("could not open the pad's device chain", promoted);

            auto description = node->getChainVar().clone();

            if (! description.isObject())
                description = juce::var (new juce::DynamicObject());

            if (! description["entries"].isArray())
                description.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

            if (auto full = DeviceChainView::capacityRefusal (description, wanted, 1, "that pad"); full.isNotEmpty())
                return call.failAfterPadChange (full, promoted);

            description["entries"].getArray()->add (defaultDeviceEntry (wanted));
            node->syncChainProperty();
            node->setChain (description);
            node->commitChainUndoable();
            call.window.syncRackChainNodes();
        }
        else
        {
            auto plugin = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *hosted);

            if (plugin == nullptr)
                return call.failAfterPadChange ("could not instantiate " + wanted, promoted);

            if (! dawrack::addPluginToChain (*rack, chain, plugin, -1))
                return call.failAfterPadChange ("could not add to the pad chain", promoted);
        }

        call.host.tracksChanged();
        call.window.refreshPluginPedal();
        return Call::ok();
    }
}

namespace dawcmd
{
void registerDrumCases (CaseTable& table)
{
    table[10892] = drum_commands_detail::addDrumKit;
    table[10957] = drum_commands_detail::promote;
    table[10958] = drum_commands_detail::padDeviceAdd;
}
}
