// The sampler of one drum pad, for the commands and editors that address a pad by its
// note: a drum rack's pad chain holds it; a plain kit is promoted to a drum rack first, so
// that every pad has a sampler of its own; and the commands the instrument editors' controls
// send (the sampler editor, the drum kit panel).
#include "daw/core/InstrumentOps.h"
#include "daw/core/Session.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/plugins/SamplerPlugin.h"

namespace dawcore::instrumentops
{
namespace te = tracktion::engine;

juce::String padSamplerFor (Session& session, tracktion::engine::AudioTrack& track, int note, tracktion::engine::SimplerPlugin*& out)
{
    // Cleared first, so every refusal below leaves the caller with null instead of an old pointer.
    out = nullptr;
    auto* edit = session.edit();

    if (edit == nullptr)
        return "no edit";

    const auto noPad = "no pad at note " + juce::String (note);

    // A track that already has a drum rack skips the promotion and goes straight to the lookup at
    // the end.
    if (dawsession::drumRackInstance (track) == nullptr)
    {
        // The cast gives null both for a track without an instrument and for another kind of
        // instrument, so one refusal covers both.
        auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (track));

        if (kit == nullptr)
            return "no drum kit on this track to address by note";

        // The note is checked before anything changes: a wrong note must not promote the kit and
        // then fail.
        bool hasPad = false;

        for (int i = 0; i < kit->getNumSounds() && ! hasPad; ++i)
            hasPad = kit->getKeyNote (i) == note;

        if (! hasPad)
            return noPad;

        // Also asked before the transaction begins, so a frozen track is refused without opening
        // an undo step.
        if (auto refusal = dawsession::frozenRefusal (track, "its drum kit"); refusal.isNotEmpty())
            return refusal;

        // During a turn the promotion joins the transaction already under way; beginning a new one
        // here would split the turn's undo step in two.
        if (! session.turns().isActive())
            edit->getUndoManager().beginNewTransaction ("promote drum kit");

        if (auto refusal = dawsession::promoteDrumKit (*edit, track); refusal.isNotEmpty())
            return refusal;

        // Sent as soon as the promotion has succeeded, since the track has changed even if the
        // lookup below finds no sampler.
        session.host().tracksChanged();
    }

    // Looked up only now because a promoted kit has its pad chains, and with them the samplers,
    // only after the step above.
    out = dawsession::padSimpler (track, note);
    return out != nullptr ? juce::String() : noPad;
}

te::AudioTrack* trackWithIdAndName (const te::Edit* edit, const juce::String& itemId, const juce::String& name)
{
    if (edit == nullptr || itemId.isEmpty() || name.isEmpty())
        return nullptr;

    auto* track = dynamic_cast<te::AudioTrack*> (edit->findTrackForID (te::EditItemID::fromString (itemId)));
    // The id alone is not enough: a track renamed since then gives null, as does an id that
    // belongs to something other than an audio track.
    return track != nullptr && track->getName() == name ? track : nullptr;
}

juce::String padLoadCommand (te::AudioTrack& track, int note)
{
    bool filled = false;
    // A row without a note reads as -1, which matches no real pad. With no rows at all the answer
    // is "sampler.add_sound".
    for (auto& row : dawsession::drumPads (track))
        filled = filled || te::checked::toInt (row.getProperty ("note", -1)) == note;

    return filled ? "sampler.replace_sound" : "sampler.add_sound";
}

juce::var samplerTarget (const te::AudioTrack* track, int padNote)
{
    auto* target = new juce::DynamicObject();

    if (track != nullptr)
        target->setProperty ("track", track->getName());

    // Note 0 is a pad like any other; a negative number stands for the track's own sampler and
    // leaves the key out.
    if (padNote >= 0)
        target->setProperty ("note", padNote);

    return juce::var (target);
}

juce::var samplerTargetWith (const te::AudioTrack* track, int padNote, const juce::var& options)
{
    auto target = samplerTarget (track, padNote);

    // The options are written last, so one named "track" or "note" replaces the value set by
    // samplerTarget. Options that are not an object add nothing.
    if (auto* extra = options.getDynamicObject())
        for (const auto& property : extra->getProperties())
            target.getDynamicObject()->setProperty (property.name, property.value);

    return target;
}

std::optional<EditorCommand> samplerPowerCommand (te::AudioTrack& track, te::SimplerPlugin& sampler, int padNote, bool on)
{
    // The index tells the two cases apart: a sampler in a pad's chain is not on the track's own
    // list, so it gets a negative index and falls through to sampler.set.
    if (const int index = track.pluginList.indexOf (&sampler); index >= 0)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", track.getName());
        args->setProperty ("plugin", index);
        args->setProperty ("on", on);
        return EditorCommand { "plugin.enable", juce::var (args) };
    }

    if (on == sampler.isEnabled())
        return std::nullopt;

    // For a pad at note 36 the arguments become the track, note 36, param "enabled" and the wanted
    // value.
    auto args = samplerTarget (&track, padNote);
    args.getDynamicObject()->setProperty ("param", "enabled");
    args.getDynamicObject()->setProperty ("value", on);
    return EditorCommand { "sampler.set", args };
}

std::optional<EditorCommand> kitPowerCommand (te::AudioTrack& track, bool on)
{
    te::Plugin* kit = dawsession::drumRackInstance (track);

    // The rack is preferred because its switch covers the whole kit; the plain instrument is the
    // fallback for a kit not yet promoted.
    if (kit == nullptr)
        kit = dawsession::trackInstrument (track);

    if (kit == nullptr)
        return std::nullopt;

    const int index = track.pluginList.indexOf (kit);

    // plugin.enable addresses by position, so an instrument that is not on the track's own list
    // cannot be switched this way.
    if (index < 0)
        return std::nullopt;

    auto* args = new juce::DynamicObject();
    args->setProperty ("track", track.getName());
    args->setProperty ("plugin", index);
    args->setProperty ("on", on);
    return EditorCommand { "plugin.enable", juce::var (args) };
}

EditorCommand sampleLoadCommand (const te::AudioTrack* track, int padNote, const juce::String& path)
{
    auto args = samplerTarget (track, padNote);
    args.getDynamicObject()->setProperty ("path", path);
    // The sign of `padNote` picks the command just as it decides on "note" in samplerTarget: -1
    // gives instrument.load_sample without a note, 36 gives sampler.replace_sound with note 36.
    return { padNote < 0 ? "instrument.load_sample" : "sampler.replace_sound", args };
}

EditorCommand padSettingsCommand (const te::AudioTrack& track, int note, const juce::var& settings)
{
    auto* args = new juce::DynamicObject();
    args->setProperty ("track", track.getName());
    args->setProperty ("note", note);

    // Presence is tested, not the value: a pan of 0 or a false "open_ended" is still sent, while a
    // setting that is absent stays out of the command. Other keys in the settings are ignored.
    for (auto* key : { "gain_db", "pan", "open_ended", "choke", "tune" })
        if (settings.hasProperty (key))
            args->setProperty (key, settings[key]);

    return { "sampler.set_sound", juce::var (args) };
}
}
