// The session's parts of the edit snapshot: the build's stamp, the mix sum, the deck's wait,
// the chat sessions, the project's key and the saved rack presets.
#include "daw/core/SnapshotParts.h"

#include "daw/agent/ChatSessions.h"
#include "daw/content/SamplePacks.h"
#include "daw/core/BrowserOps.h"
#include "daw/core/ChatRail.h"
#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawUndoSteps.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/PitchSequence.h"

namespace dawcore
{
namespace snapshotparts
{
// The counter is raised before it is written, so a counter at 0 stamps 1 and is left at 1. It
// belongs to the caller (sessionBuild passes the brain link's snapshotSeq), and a snapshot that is
// not an object uses up no number.
void stamp (Session& session, juce::var& snapshot, int& seq)
{
    if (auto* obj = snapshot.getDynamicObject())
    {
        obj->setProperty ("seq", ++seq);
        obj->setProperty ("undo_steps", dawsession::undoStepsTaken().load());

        // Left out when the list is empty, so a reader has to take a missing "engineer_undos" as
        // none.
        if (const auto& undos = session.turns().engineerUndos; ! undos.isEmpty())
            obj->setProperty ("engineer_undos", juce::var (undos));
    }
}

void appendMixSum (Session& session, juce::var& snapshot)
{
    const auto& sum = session.mixSum();

    if (! snapshot.isObject() || ! sum.valid)
        return;

    // The var holds a counted reference to its object, so writing through this pointer changes the
    // snapshot itself. Without a "master" part the pointer is null and nothing is added.
    if (auto* master = snapshot["master"].getDynamicObject())
    {
        master->setProperty ("tracks_sum_db", editsnapshot::roundAway (sum.db, 1));

        // Written only when true; a missing "tracks_cancel" means no.
        if (sum.loss)
            master->setProperty ("tracks_cancel", true);
    }
}

void appendDeckWait (Session& session, juce::var& snapshot)
{
    if (! snapshot.isObject() || ! session.deck().pending)
        return;

    if (auto* transport = snapshot["transport"].getDynamicObject())
        transport->setProperty ("arrangement_plays_until_launch", true);
}

// Nothing is sorted here: the first twelve entries are taken as they come, so the list holds the
// newest only if `metas` arrives newest first.
juce::var chatSessions (const juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0>& metas, const juce::String& activeId)
{
    constexpr int listed = 12;
    auto* result = new juce::DynamicObject();
    result->setProperty ("active_id", activeId);

    // Twelve sessions give no "total"; thirteen give 13 beside a list of twelve.
    if (metas.size() > listed)
        result->setProperty ("total", metas.size());

    // Read once, before the loop, so that the ages in one list are measured from the same moment.
    const auto now = juce::Time::currentTimeMillis();
    juce::Array<juce::var> list;

    for (int i = 0; i < juce::jmin (listed, metas.size()); ++i)
    {
        const auto& m = metas.getReference (i);
        auto* s = new juce::DynamicObject();
        s->setProperty ("id", m.id);
        s->setProperty ("title", m.title);
        s->setProperty ("turns", m.count);
        // Milliseconds to whole minutes, the rest dropped: 119999 ms gives 1.
        s->setProperty ("age_min", static_cast<int> ((now - m.updated) / 60000));

        if (m.editName.isNotEmpty())
            s->setProperty ("edit", m.editName);

        list.add (juce::var (s));
    }

    result->setProperty ("list", list);
    return juce::var (result);
}

juce::String projectKeyText (const tracktion::engine::Edit& edit)
{
    // Has to come before getPitch (0) is dereferenced below, which needs at least one pitch.
    if (edit.pitchSequence.getNumPitches() == 0)
        return {};

    const auto& first = *edit.pitchSequence.getPitch (0);
    // Folds the note number to 0..11, the range of `tonics`: 69 gives 9, "A". The second step is
    // for negative numbers, whose remainder in C++ is negative: -1 gives -1, then 11.
    const int pitchClass = ((first.getPitch() % 12) + 12) % 12;

    // A lone C major counts as no key set, so that keyVar can let a detected key stand in. With a
    // second pitch in the edit the same first pitch is reported as "C maj".
    if (pitchClass == 0 && first.getScale() == tracktion::engine::Scale::major && edit.pitchSequence.getNumPitches() == 1)
        return {};

    static const char* const tonics[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    auto scale = tracktion::engine::Scale::getNameForType (first.getScale()).toLowerCase();

    if (scale.length() >= 4)
        scale = scale.substring (0, 3);

    return juce::String (tonics[pitchClass]) + " " + scale;
}

// For example, set "A min" with detected "C maj" shows "A min", source "set", and adds "detected";
// an empty set key shows "C maj", source "detected"; both empty show "-", source "none".
juce::var keyVar (const juce::String& setKey, const juce::String& detected)
{
    const bool useDetected = detected.isNotEmpty() && setKey.isEmpty();
    auto* key = new juce::DynamicObject();
    key->setProperty ("shown", useDetected ? detected : setKey.isNotEmpty() ? setKey : juce::String ("-"));
    key->setProperty ("source", useDetected ? "detected" : setKey.isEmpty() ? "none" : "set");

    // A plain text comparison: the same key spelled another way counts as different and is listed.
    if (! useDetected && detected.isNotEmpty() && detected != setKey)
        key->setProperty ("detected", detected);

    return juce::var (key);
}

void appendKey (Session& session, juce::var& snapshot)
{
    auto* obj = snapshot.getDynamicObject();
    auto* edit = session.edit();

    if (obj == nullptr || edit == nullptr)
        return;

    obj->setProperty ("key", keyVar (projectKeyText (*edit), session.mixResults().readoutKeyText));
}

void appendRackPresets (juce::var& snapshot, const juce::StringArray& names)
{
    auto* obj = snapshot.getDynamicObject();

    if (obj == nullptr || names.isEmpty())
        return;

    juce::Array<juce::var> listed;

    for (int i = 0; i < juce::jmin (rackPresetsListed, names.size()); ++i)
        listed.add (names[i]);

    obj->setProperty ("rack_presets", listed);

    if (names.size() > rackPresetsListed)
        obj->setProperty ("rack_presets_total", names.size());
}

void appendOscListening (Session& session, juce::var& snapshot)
{
    // Listening: the session's bridge is bound to a port.
    if (auto* oscState = snapshot["osc"].getDynamicObject())
    {
        const auto& bridge = session.oscBridge();
        oscState->setProperty ("listening", bridge != nullptr && bridge->getPort() > 0);
    }
}

void appendOpenProjects (Session& session, juce::var& snapshot)
{
    auto* obj = snapshot.getDynamicObject();

    if (obj == nullptr)
        return;

    // Only an answer that is no array brings the fallback below; an empty array is kept and goes
    // out empty.
    auto projects = session.host().openProjects();

    // A host that lists no other project: the session knows only itself.
    if (! projects.isArray())
    {
        const auto folder = session.folder();
        auto* own = new juce::DynamicObject();
        own->setProperty ("dir", folder.getFullPathName());
        own->setProperty ("name", folder.getFileName());
        own->setProperty ("focused", true);
        projects = juce::Array<juce::var> { juce::var (own) };
    }

    obj->setProperty ("projects", projects);
}

void appendChatSessions (Session& session, juce::var& snapshot)
{
    if (auto* obj = snapshot.getDynamicObject())
        obj->setProperty ("chat_sessions", chatSessions (chatrail::projectSessions (session), session.turnInputs().chatSessionId));
}

juce::var synthPresets()
{
    juce::StringArray ids;

    for (const auto& ref : vessompresets::cached().refs)
        ids.add (ref.id());

    // User presets take the places first: 20 of them and 128 from the factory list 20 and 76, with
    // a "total" of 148. Duplicates are not removed.
    for (const auto& record : vessompresets::factory())
        ids.add (record.name);

    juce::Array<juce::var> list;

    for (int i = 0; i < juce::jmin (synthPresetsListed, ids.size()); ++i)
        list.add (ids[i]);

    auto* presets = new juce::DynamicObject();
    presets->setProperty ("list", list);

    if (ids.size() > synthPresetsListed)
        presets->setProperty ("total", ids.size());

    return juce::var (presets);
}

void appendChoices (Session& session, juce::var& snapshot)
{
    auto* obj = snapshot.getDynamicObject();

    if (obj == nullptr)
        return;

    appendOscListening (session, snapshot);
    appendKey (session, snapshot);
    obj->setProperty ("synth_presets", synthPresets());
    // The sample packs the assistant may pick from are the program's, whatever shows the session.
    obj->setProperty ("sample_packs", samplepacks::snapshotVar());

    // A MIDI learn that waits is the session's, not a view's.
    if (const auto learn = session.midiLearn().listening(); learn.isObject())
        obj->setProperty ("midi_learn_listening", learn);

    // The rack presets saved on this computer, which rack.preset_load takes.
    appendRackPresets (snapshot, browserops::rackPresetNames (session));

    // Merged last, so a host choice named like a part written above, such as "key", replaces it.
    // The local keeps the object alive while its properties are read.
    const auto choices = session.host().viewChoices();

    if (auto* shown = choices.getDynamicObject())
        for (const auto& property : shown->getProperties())
            obj->setProperty (property.name, property.value);
}
}
}
