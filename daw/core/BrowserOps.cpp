// The file browser's operations on the project: tempos of files, grooves on clips and in the pool.
#include "daw/core/BrowserOps.h"

#include "daw/core/DockCommands.h"
#include "daw/core/Session.h"
#include "daw/core/SnapshotParts.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/TrackStructure.h"
#include "daw/core/VarObjects.h"
#include "daw/core/brain/TurnInputs.h"
#include "daw/devices/RackPresets.h"
#include "daw/session/DawBrowserQueries.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawcore::browserops
{
namespace
{
    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }
}

// A tempo in the file name wins over the length, even without an edit. 0 means that no tempo could
// be told.
double bpmForFile (const te::Edit* edit, const juce::File& file, double seconds)
{
    if (const double named = dawsession::bpmFromFilename (file.getFileName()); named > 0.0)
        return named;

    if (edit == nullptr)
        return 0.0;

    // Only the tempo at the song's start is compared; later tempo changes play no part.
    const double song = edit->tempoSequence.getBpmAt (te::TimePosition());

    if (seconds < 1.2 || seconds > 60.0 || song <= 0.0)
        return 0.0;

    // The tempo at which the file lasts whole bars of four beats, closest to the song's,
    // never read at more than about 1.5 times or less than about 2/3 of it.
    double best = 0.0, bestDistance = 0.585;

    for (const int bars : { 1, 2, 4, 8, 16, 32 })
    {
        // Four beats a bar times 60 seconds gives 240. A 7 s file against a 120 bpm song: one bar
        // reads about 34 and is skipped, two about 69 and too far off, four about 137 and is kept,
        // eight about 274 and is skipped.
        const double candidate = 240.0 * bars / seconds;

        if (candidate < 50.0 || candidate > 220.0)
            continue;

        // The distance is in octaves, so half and double the song's tempo are equally far. The
        // starting limit of 0.585 is about log2 (1.5); if no candidate beats it, the result stays
        // 0.
        if (const double distance = std::abs (std::log2 (candidate / song)); distance < bestDistance)
        {
            bestDistance = distance;
            best = candidate;
        }
    }

    return best;
}

// A MIDI clip takes precedence when both are given. The second value of the answer is set to true
// only when an audio clip took the groove.
GrooveApplied applyGroove (te::Edit* edit, te::MidiClip* midi, te::AudioClipBase* audio, const juce::String& name)
{
    if (edit == nullptr || (midi == nullptr && audio == nullptr))
        return { "select a clip first, or drag the groove onto one" };

    auto& undo = edit->getUndoManager();

    // While an agent's turn is active no transaction is begun, so the change joins the undo step
    // already open instead of splitting it.
    if (! dawsession::agentTurnActiveFlag (undo).load())
        undo.beginNewTransaction ("set clip groove");

    if (midi != nullptr)
        return { dawsession::setClipGroove (*midi, name, 1.0, &undo) ? "groove: " + name : "could not load " + quoted (name) };

    // An empty refusal means the groove was applied; otherwise its text is the answer.
    if (const auto refusal = dawsession::applyGrooveToAudioClip (*edit, *audio, name, 1.0, &undo); refusal.isNotEmpty())
        return { refusal };

    return { "groove: " + name, true };
}

juce::String deleteGroove (te::Engine& engine, te::Edit* edit, const juce::String& name, bool& removed)
{
    // Cleared first, so the refusal below leaves it false. Without an edit there are no clips to
    // check and the deletion goes ahead.
    removed = false;

    if (edit != nullptr)
        if (const int count = dawsession::clipsUsingGroove (*edit, name); count > 0)
            return quoted (name) + " is still used by " + juce::String (count) + (count == 1 ? " clip" : " clips")
                   + juce::String::fromUTF8 (" \xe2\x80\x94 take it off them first (Groove \xe2\x96\xb8 None)");

    auto& pool = engine.getGrooveTemplateManager();
    const auto names = pool.getTemplateNames();

    // The pool deletes by index, so the name is looked up in the list first. The search runs from
    // the end and stops at the first match, so at most one template goes.
    for (int i = names.size(); --i >= 0;)
    {
        if (names[i] == name)
        {
            pool.deleteTemplate (i);
            break;
        }
    }

    removed = true;
    return "removed " + quoted (name) + " from the pool";
}

// Returns the new track's name, or an empty string when no track could be made. A sample that
// fails to load does not undo the track: it stays, is selected and its name is returned, while the
// status line carries the error.
juce::String addSampler (Session& session, const juce::File& file)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return {};

    const auto stem = file.getFileNameWithoutExtension();
    auto* track = dawsession::addInstrumentTrack (*edit, stem, true);

    if (track == nullptr)
        return {};

    trackstructure::registerChainNode (session, track);
    // The name is read back from the track, not taken from the file, because the load command and
    // the selection both find the track by it.
    const auto name = track->getName();
    const auto reply = session.run ("instrument.load_sample",
                                    SurfaceWiring::args ({ { "track", name }, { "path", file.getFullPathName() } }));
    auto& host = session.host();
    host.tracksChanged();
    selectTrack (session, name);

    juce::String line = "Sampler instrument added: " + stem;

    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto error = reply.getProperty ("error", {}).toString();
        line = error.isNotEmpty() ? error : juce::String ("could not load sample");
    }

    host.statusNow (line);
    return name;
}

// A missing file returns before anything is changed, so the earlier reference stays. Otherwise the
// path is stored before the errand starts, and the result says whether it did start.
bool setReference (Session& session, const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    session.turnInputs().referencePath = file.getFullPathName();
    reference::showLoading (session);
    return session.startErrand ("reference");
}

// The key the project itself holds comes first; the mix readout's key stands in only when that is
// empty or there is no edit.
juce::String songKeyText (Session& session)
{
    auto* edit = session.edit();
    const auto own = edit != nullptr ? snapshotparts::projectKeyText (*edit) : juce::String();
    return own.isNotEmpty() ? own : session.mixResults().readoutKeyText;
}

juce::StringArray rackPresetNames (Session& session)
{
    // Read once and kept in the session. The optional tells "not read yet" from an empty list, so
    // having no presets does not cause a new read on each call; later calls return the kept list
    // until it is reset.
    auto& names = session.rackPresetNames();

    if (! names.has_value())
        names = dawrack::presetNames();

    return *names;
}

// An empty answer means no failure to report, which includes having no runner.
juce::String newEdit (const Runner& run)
{
    if (run == nullptr)
        return {};

    const auto reply = run ("edit.new", juce::var (new juce::DynamicObject()));

    if (auto line = dockcommands::failureLine (reply, "could not create a new edit"); line.isNotEmpty())
        return line;

    // Opening needs the id from the reply to edit.new, so it comes only after the failure check.
    run ("edit.open", objectOf ({ { "id", reply.getProperty ("id", {}) } }));
    return {};
}
}
