// The commands of the device dock's gestures on the channel it shows.
#include "daw/core/DockCommands.h"
#include "daw/core/InstrumentOps.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"
#include "daw/core/VarObjects.h"
#include "daw/devices/RackChains.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace dock_commands_detail
{
    /** The track of the id while an edit is open. */
    te::AudioTrack* trackInEdit (dawcore::Session& session, const juce::String& trackId)
    {
        // No open edit and an unknown id both come back as null, so the callers below have one
        // test to make before they read the track.
        return session.edit() != nullptr ? session.tracks().trackById (trackId) : nullptr;
    }
}

namespace dawcore::dockcommands
{
using namespace dock_commands_detail;

std::optional<Command> removePlugin (const juce::String& channel, int slot, const juce::String& name)
{
    // The channel is the command's `track` argument: with none there is nothing to address, so no
    // command is built.
    if (channel.isEmpty())
        return std::nullopt;

    auto args = objectOf ({ { "track", channel }, { "plugin", slot } });

    // The property is added only for a known name, so a nameless removal carries no `name` at all
    // instead of an empty one.
    if (name.isNotEmpty())
        args.getDynamicObject()->setProperty ("name", name);

    return Command { "plugin.remove", args };
}

std::optional<Command> setProgram (const juce::String& channel, int slot, int program)
{
    if (channel.isEmpty())
        return std::nullopt;

    return Command { "plugin.set_program", objectOf ({ { "track", channel }, { "plugin", slot }, { "program", program } }) };
}

std::optional<Command> setSidechain (const juce::String& channel, int slot, const juce::String& source)
{
    if (channel.isEmpty())
        return std::nullopt;

    // An empty source is spelled out as "none", so the argument is present in either case and
    // clearing the key is an explicit request.
    return Command { "plugin.set_sidechain", objectOf ({ { "track", channel }, { "plugin", slot },
                                                         { "source", source.isNotEmpty() ? source : juce::String ("none") } }) };
}

std::optional<Command> wrapInRack (const juce::String& channel, bool parallel)
{
    if (channel.isEmpty())
        return std::nullopt;

    return Command { "rack.wrap", objectOf ({ { "track", channel }, { "parallel", parallel } }) };
}

Command ungroupRack (Session& session, const juce::String& channel, int slot)
{
    // An empty slot still yields a command, with an empty rack name. The outcome then shows in the
    // command's reply and not as a missing command here.
    auto* rack = rackops::rackAt (session, channel, slot);
    return { "rack.ungroup", objectOf ({ { "rack", rack != nullptr ? rack->getName() : juce::String() } }) };
}

Command trustPlugin (const juce::String& name, bool quarantine)
{
    return { quarantine ? "plugin.quarantine" : "plugin.trust", objectOf ({ { "name", name } }) };
}

std::optional<Command> addMidiDevice (const juce::String& channel, const juce::String& type)
{
    if (type != "arp")
        return std::nullopt;

    return Command { "track.set_arp", objectOf ({ { "track", channel }, { "on", true } }) };
}

std::optional<Command> padSample (Session& session, const juce::String& trackId, int note, const juce::String& path)
{
    // The track is looked up again for each gesture. An id whose track has gone ends as no
    // command.
    auto* track = trackInEdit (session, trackId);

    if (track == nullptr)
        return std::nullopt;

    // `padLoadCommand` picks the key from the track and the note; the three arguments are the same
    // whichever key it gives. The track goes out under its current name, not under the id that
    // came in.
    return Command { instrumentops::padLoadCommand (*track, note),
                     objectOf ({ { "track", track->getName() }, { "note", note }, { "path", path } }) };
}

std::optional<Command> removePad (Session& session, const juce::String& trackId, int note)
{
    auto* track = trackInEdit (session, trackId);

    if (track == nullptr)
        return std::nullopt;

    return Command { "sampler.remove_sound", objectOf ({ { "track", track->getName() }, { "note", note } }) };
}

std::optional<Command> auditionNote (Session& session, const juce::String& trackId, int note)
{
    auto* track = trackInEdit (session, trackId);

    if (track == nullptr)
        return std::nullopt;

    return Command { "note.audition", objectOf ({ { "track", track->getName() }, { "note", note } }) };
}

std::optional<Command> loadInstrumentSample (Session& session, const juce::String& trackId, const juce::String& path)
{
    auto* track = trackInEdit (session, trackId);

    if (track == nullptr)
        return std::nullopt;

    return Command { "instrument.load_sample", objectOf ({ { "track", track->getName() }, { "path", path } }) };
}

te::ExternalPlugin* rackChainPlugin (Session& session, const juce::String& channel, int slot, int chain, int position)
{
    auto* rack = rackops::rackAt (session, channel, slot);

    if (rack == nullptr)
        return nullptr;

    // The chains are derived afresh at each call, so `chain` and `position` are indexes into the
    // rack as it stands now.
    const auto chains = dawrack::deriveChains (*rack);

    // The order of the two tests matters: the second indexes `chains`, so `chain` has to be in
    // range first. With two chains, a `chain` of 2 or of -1 returns before `chains[...]` is
    // touched.
    if (! juce::isPositiveAndBelow (chain, (int) chains.size())
        || ! juce::isPositiveAndBelow (position, chains[(size_t) chain].plugins.size()))
        return nullptr;

    // The cast turns a plug-in of another kind, such as a built-in device, into null, so the
    // caller needs one null test for a wrong place and a wrong kind.
    return dynamic_cast<te::ExternalPlugin*> (chains[(size_t) chain].plugins[position]);
}

juce::String failureLine (const juce::var& reply, const juce::String& fallback)
{
    // A reply with no `ok` property counts as failed. A void reply therefore gives `fallback`, and
    // an empty result stands for success alone as long as `fallback` is not empty.
    if ((bool) reply.getProperty ("ok", false))
        return {};

    const auto error = reply.getProperty ("error", {}).toString();
    return error.isNotEmpty() ? error : fallback;
}
}
