// A dock knob of a track's sampler or arpeggiator: dragged outside the undo history, let go as
// the command that sets it.
#include "daw/core/DockKnobs.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"
#include "daw/core/VarObjects.h"

#include "daw/commands/catalogue/CommandCatalogue.h"

#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

namespace dawcore::dockknobs
{
std::optional<Command> turn (Session& session, const juce::String& trackId, Instrument instrument, const juce::String& param,
                             const juce::var& value, bool commit)
{
    // The id is resolved on each move of the drag, so a track deleted in the middle of one ends in
    // no command and not in a stale pointer.
    auto* track = session.edit() != nullptr ? session.tracks().trackById (trackId) : nullptr;

    if (track == nullptr)
        return std::nullopt;

    const bool isSampler = instrument == Instrument::sampler;
    // At most one of the two pointers is set, and past the null test below exactly one is. The
    // later branches on `isSampler` rely on that.
    auto* sampler = isSampler ? dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*track)) : nullptr;
    auto* arp = isSampler ? nullptr : track->pluginList.findFirstPluginOfType<te::ArpPlugin>();

    if (sampler == nullptr && arp == nullptr)
        return std::nullopt;

    // Outside the undo history: the drag's own moves, and the value put back before the
    // command that sets the knob where it was let go.
    auto writeOutside = [sampler, arp, &param] (const juce::var& v)
    {
        // The null last argument keeps the write out of the undo history.
        if (sampler != nullptr)
            sampler->setParamByName (param, v, nullptr);
        else
            arp->setParamByName (param, v, nullptr);
    };

    // A reference into the session's own map: what the first move stores has to last until the
    // call that lets the knob go.
    auto& before = session.dockKnobDrags().before;
    // The item id keeps the key steady if the track is renamed during the drag. The instrument and
    // the knob are part of it, so two knobs dragged at once hold separate values.
    const auto key = track->itemID.toString() + "|" + (isSampler ? "sampler" : "arp") + "|" + param;
    const auto held = before.find (key);

    if (! commit)
    {
        // Only the first move stores a value. With a knob at 0.2 dragged through 0.5 to 0.8, the
        // entry stays 0.2; storing on each move would leave the undo step going back to 0.5.
        if (held == before.end())
            before[key] = isSampler ? sampler->getSamplerVar()[juce::Identifier (param)] : arp->getArpVar()[juce::Identifier (param)];

        writeOutside (value);
        // A command with an empty key means the move was taken and there is nothing to run, which
        // differs from `nullopt`, where no instrument was found.
        return Command {};
    }

    // A knob set without a drag has no entry: nothing is put back, and the command starts from the
    // value in force.
    if (held != before.end())
    {
        // A void value means the instrument reported nothing under that name when the drag began,
        // so there is nothing to write back.
        if (! held->second.isVoid())
            writeOutside (held->second);

        // Erased after its last use, so that the next drag of this knob stores its own starting
        // value.
        before.erase (held);
    }

    if (isSampler)
        return Command { "sampler.set", objectOf ({ { "track", track->getName() }, { "param", param }, { "value", value } }) };

    // Here the knob's name is itself the property name, while `sampler.set` takes the name and the
    // value as two arguments.
    return Command { "track.set_arp", objectOf ({ { "track", track->getName() }, { juce::Identifier (param), value } }) };
}

std::optional<Command> rackSurfaceCommand (Session& session, const juce::String& channel, int slot, const juce::String& key,
                                           const juce::var& args)
{
    // The catalogue's ids count from 1, as this test reads them: 0 or less is an unknown key.
    if (dawcmd::idForKey (key) <= 0)
        return std::nullopt;

    if (args.getDynamicObject() == nullptr || args.hasProperty ("rack"))
        return Command { key, args };

    auto* rack = rackops::rackAt (session, channel, slot);
    // Copies of a `juce::var` share one object, so setting the rack on `args` directly would
    // change the caller's arguments too. The clone prevents that.
    juce::var filled (args.getDynamicObject()->clone().get());
    filled.getDynamicObject()->setProperty ("rack", rack != nullptr ? rack->getName() : juce::String());
    return Command { key, filled };
}

Command rackDrop (const juce::String& channel, const juce::String& presetName)
{
    if (presetName.isNotEmpty())
        return { "rack.preset_load", objectOf ({ { "track", channel }, { "name", presetName } }) };

    // The empty array makes the rack start with no plug-ins in it.
    return { "rack.create", objectOf ({ { "track", channel }, { "plugins", juce::Array<juce::var>() } }) };
}
}
