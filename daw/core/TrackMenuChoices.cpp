// The track menu of a mixer node as the session offers and runs it: by the node's kind and the
// selection, read from the edit, the engine's audio inputs and the roles the brain knows.
#include "daw/core/TrackMenuChoices.h"

#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/core/StemRoles.h"
#include "daw/core/VarObjects.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"

namespace te = tracktion::engine;

namespace dawcore::trackmenu
{
using channelreads::kindOf;

namespace
{
    stripinputs::Command menuCommand (const char* key, juce::var args, bool checked)
    {
        return { key, std::move (args), checked };
    }
}

// Filled in stages, with an early return once a kind has nothing more to read, so the fields past
// that point keep their defaults. A VCA or a return carries just its kind and `plainSelected`, and
// its `targets` stays 1 whatever is selected.
Offer offer (Session& session, const juce::String& id)
{
    Offer o;
    o.kind = kindOf (id);
    const auto& selected = session.selection().selected;

    for (const auto& name : selected)
        if (kindOf (name) == Kind::track)
            o.plainSelected.add (name);

    if (o.kind == Kind::vca || o.kind == Kind::ret)
        return o;

    // With three nodes selected, a menu on one of them counts 3; on a node outside the selection
    // it counts 1.
    o.targets = selected.size() > 1 && selected.contains (id) ? selected.size() : 1;

    if (o.kind == Kind::master)
        return o;

    auto* edit = session.edit();
    // The lookup is by exact name because `trackById` answers null for "bus:…" ids, and a bus
    // needs `found` and `family` too.
    auto* track = edit != nullptr ? session.tracks().trackByExactName (id) : nullptr;
    o.found = track != nullptr;
    o.midi = track != nullptr && dawsession::isMidiTrack (*track);
    // `*edit` may be dereferenced here because `midi` is true only when a track was found, which
    // takes an edit.
    o.midiArmed = o.midi && dawsession::isTrackMidiArmed (*edit, *track);
    o.family = edit != nullptr ? channelops::groupFamilyNames (*edit, id).size() : 0;

    if (o.kind != Kind::track)
        return o;

    if (track != nullptr && ! o.midi)
    {
        channelops::ensureInputs (session);

        for (const auto& input : dawsession::listWaveInputs (session.engine()))
            o.inputs.push_back ({ input.name, input.enabled });

        o.currentInput = dawsession::trackInputName (*edit, *track);
    }

    // Only the direct parent counts: a folder without a VCA plug-in leaves the group empty, even
    // inside one that has it.
    if (track != nullptr)
        if (auto* folder = dynamic_cast<te::FolderTrack*> (track->getParentTrack()); folder != nullptr && folder->getVCAPlugin() != nullptr)
            o.vcaGroup = folder->getName();

    o.role = stemroles::roleOf (session, id);
    return o;
}

std::optional<stripinputs::Command> commandFor (int picked, const juce::String& id, const Offer& o)
{
    // "return:Hall" gives "Hall"; an id without a colon gives an empty string, so plain tracks use
    // `id` itself below.
    const auto name = id.fromFirstOccurrenceOf (":", false, false);

    if (o.kind == Kind::vca)
    {
        if (picked == removeOrAddEmpty)
            return menuCommand ("vca.remove", objectOf ({ { "name", name } }), false);

        return std::nullopt;
    }

    // Tested ahead of the return branch so that returns get the meter choices as well; `levels`
    // sends history false, `history` sends true.
    if (picked == levels || picked == history)
        return menuCommand ("view.meter_history", objectOf ({ { "track", id }, { "history", picked == history } }), false);

    if (o.kind == Kind::ret)
    {
        if (picked == removeOrAddEmpty)
            return menuCommand ("return.remove", objectOf ({ { "id", name } }), false);

        return std::nullopt;
    }

    switch (picked)
    {
        case importAudio:   return menuCommand ("track.add", objectOf ({}), false);
        case synthTrack:    return menuCommand ("track.add_midi", objectOf ({ { "instrument", "synth" } }), true);
        case addReturn:     return menuCommand ("return.add", objectOf ({ { "track", id }, { "kind", "blank" } }), true);
        case rename:        return menuCommand ("track.rename", objectOf ({ { "track", id } }), false);
        case duplicate:     return menuCommand ("track.duplicate", o.targets > 1 ? objectOf ({}) : objectOf ({ { "track", id } }), false);
        case separate:      return menuCommand ("track.separate", objectOf ({ { "track", id } }), true);
        // Sends the opposite of the arm state held in the offer, not of the state at the time of
        // the pick.
        case midiArm:       return menuCommand ("midi_input.arm", objectOf ({ { "track", id }, { "on", ! o.midiArmed } }), false);
        case createBus:     return menuCommand ("group.create", objectOf ({}), true);
        case removeFromVca: return menuCommand ("vca.unassign", objectOf ({ { "track", id } }), false);
        case noInput:       return menuCommand ("track.set_input", objectOf ({ { "track", id }, { "input", "" } }), false);
        default: break;
    }

    // Ids count on from `firstInput` in the offer's own order, so `o` must be the offer that
    // numbered the menu. With three inputs 6000 to 6002 are valid: 6001 picks `inputs[1]`, and
    // 6003 runs nothing.
    if (picked >= firstInput && picked < firstInput + (int) o.inputs.size())
        return menuCommand ("track.set_input", objectOf ({ { "track", id }, { "input", o.inputs[(size_t) (picked - firstInput)].name } }), false);

    return std::nullopt;
}

juce::String addDrumKitTrack (const Runner& run)
{
    if (run == nullptr)
        return {};

    // An answer without a "track" property reads as an empty name, which skips the second command.
    const auto made = run ("track.add_midi", objectOf ({ { "instrument", "none" } }))["track"].toString();

    if (made.isNotEmpty())
        run ("track.set_instrument", objectOf ({ { "track", made }, { "instrument", "drums" } }));

    // The answer to `track.set_instrument` is not looked at, so the name comes back whether or not
    // the kit was set.
    return made;
}
}
