// The sampler of one drum pad, for the commands and editors that address a pad by its
// note: a drum rack's pad chain holds it; a plain kit is promoted to a drum rack first, so
// that every pad has a sampler of its own.
#include "daw/core/InstrumentOps.h"
#include "daw/core/Session.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/plugins/SamplerPlugin.h"

namespace dawcore::instrumentops
{
namespace te = tracktion::engine;

juce::String padSamplerFor (Session& session, tracktion::engine::AudioTrack& track, int note, tracktion::engine::SimplerPlugin*& out)
{
    out = nullptr;
    auto* edit = session.edit();

    if (edit == nullptr)
        return "no edit";

    const auto noPad = "no pad at note " + juce::String (note);

    if (dawsession::drumRackInstance (track) == nullptr)
    {
        auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (track));

        if (kit == nullptr)
            return "no drum kit on this track to address by note";

        bool hasPad = false;

        for (int i = 0; i < kit->getNumSounds() && ! hasPad; ++i)
            hasPad = kit->getKeyNote (i) == note;

        if (! hasPad)
            return noPad;

        if (auto refusal = dawsession::frozenRefusal (track, "its drum kit"); refusal.isNotEmpty())
            return refusal;

        if (! session.turns().isActive())
            edit->getUndoManager().beginNewTransaction ("promote drum kit");

        if (auto refusal = dawsession::promoteDrumKit (*edit, track); refusal.isNotEmpty())
            return refusal;

        session.host().tracksChanged();
    }

    out = dawsession::padSimpler (track, note);
    return out != nullptr ? juce::String() : noPad;
}

te::AudioTrack* trackWithIdAndName (const te::Edit* edit, const juce::String& itemId, const juce::String& name)
{
    if (edit == nullptr || itemId.isEmpty() || name.isEmpty())
        return nullptr;

    auto* track = dynamic_cast<te::AudioTrack*> (edit->findTrackForID (te::EditItemID::fromString (itemId)));
    return track != nullptr && track->getName() == name ? track : nullptr;
}

juce::String padLoadCommand (te::AudioTrack& track, int note)
{
    bool filled = false;
    for (auto& row : dawsession::drumPads (track))
        filled = filled || te::checked::toInt (row.getProperty ("note", -1)) == note;

    return filled ? "sampler.replace_sound" : "sampler.add_sound";
}
}
