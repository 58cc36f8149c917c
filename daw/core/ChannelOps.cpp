// The session's operations on its channels and inputs: device chains by id, the frozen refusal
// of a channel edit, exclusive solo, the returns' solo safety and opening the audio inputs.
#include "daw/core/ChannelOps.h"
#include "daw/core/AutomationOps.h"

#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/ArrangeRows.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawcore::channelops
{
const char* const stopRecordingFirst = "stop recording first - this would throw away the take in progress";

te::DeviceChainPlugin* chainOf (Session& session, const juce::String& id)
{
    // A rack node is no channel.
    return id.startsWith ("rack:") ? nullptr : chainFor (session, id);
}

// An empty answer lets the edit go ahead: it comes back both for a track that is not frozen and
// for a name no track has.
juce::String frozenRefusalFor (Session& session, const juce::String& id, const juce::String& what)
{
    auto* track = session.tracks().trackByExactName (id);
    return track != nullptr ? dawsession::frozenRefusal (*track, what) : juce::String();
}

int clearSolosExcept (te::Edit& edit, const juce::Array<te::Track*>& keep)
{
    int cleared = 0;

    // isSolo (false) leaves out solo a track merely inherits from another, so the count covers the
    // tracks whose own solo flag was taken off here.
    for (auto* track : te::getAllTracks (edit))
        if (! keep.contains (track) && track->isSolo (false))
        {
            track->setSolo (false);
            ++cleared;
        }

    return cleared;
}

void syncReturnSolo (Session& session, bool graphHeld)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // Done ahead of the held check, so the returns stay heard under a solo during a take too; what
    // waits for the graph is the restart below.
    dawsession::makeReturnsSoloSafe (*edit);

    // A take, an export or a render keeps the graph it has: the session decides it
    // (Session::graphHeld), also where the caller does not say so.
    if (graphHeld || session.graphHeld())
        return;

    // The signature is compared and stored after the held check. A return soloed during a take
    // therefore still differs from the stored one on the first pass after the take, and is acted
    // on then.
    const auto signature = dawsession::returnSoloSignature (*edit);
    auto& last = session.channels().returnSoloSig;

    if (signature == last)
        return;

    last = signature;

    // Set before the restart, so the flag already holds the new state when playback comes back.
    if (auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&session.engine().getEngineBehaviour()))
        behaviour->returnSoloActive = signature.isNotEmpty();

    edit->restartPlayback();
}

void followChannels (Session& session, bool graphHeld)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // Delays are followed even while the graph is held; the flag passed in reaches syncReturnSolo
    // alone.
    if (auto signature = dawsession::trackDelaySignature (*edit); signature != session.channels().lastTrackDelaySignature)
    {
        session.channels().lastTrackDelaySignature = signature;
        dawsession::reconcileChannelDelays (*edit);
    }

    syncReturnSolo (session, graphHeld);
}

// One pass over the arrangement's rows collects the current group and hands it back once the group
// that held the name ends. With rows bus:Drums, Kick, Snare (both indented) and an unindented
// Bass, asking for Snare collects all three Drums names and returns them on reaching Bass. Asking
// for Bass gives an empty list, as an unindented row that is no bus header clears the family
// without joining it.
juce::StringArray groupFamilyNames (te::Edit& edit, const juce::String& name)
{
    juce::StringArray family;
    bool found = false;

    for (const auto& row : dawsession::arrangeRows (edit, {}))
    {
        const auto rowName = row.track != nullptr ? row.track->getName() : juce::String();

        if (row.isBusHeader || row.indent <= 0)
        {
            // Tested before the clear below, which would otherwise throw away the family being
            // asked for.
            if (found)
                return family;

            family.clear();

            if (row.isBusHeader)
                family.add (rowName);
        }
        else
        {
            family.add (rowName);
        }

        // Noting the match does not stop the walk: the lanes listed after the name still have to
        // be collected.
        found = found || rowName == name;
    }

    // Reached when the group of the name runs to the last row, or when the name was not found.
    return found ? family : juce::StringArray();
}

juce::String colourTargetRefusal (Session& session, const juce::String& name)
{
    auto* edit = session.edit();
    const bool routing = name.startsWith ("bus:") || name.startsWith ("return:");
    const bool found = routing ? edit != nullptr && dawsession::freezeTargetByName (*edit, name) != nullptr
                               : session.tracks().colourableTrackByName (name) != nullptr;
    return found ? juce::String() : session.noChannel (name);
}

void recolourTrack (Session& session, const juce::String& name, juce::Colour colour, bool openStep)
{
    auto* edit = session.edit();
    auto* target = edit != nullptr ? dawsession::freezeTargetByName (*edit, name) : nullptr;

    if (target == nullptr)
        return;

    // Opened before the first colour is set, so the bus and its lanes undo together; without it
    // the changes fall into whatever step the caller has open.
    if (openStep)
        session.turns().openUserEditStep (edit->getUndoManager(), "recolour track");

    if (name.startsWith ("bus:"))
        for (const auto& member : groupFamilyNames (*edit, name))
            if (auto* track = dawsession::freezeTargetByName (*edit, member))
                track->setColour (colour);

    target->setColour (colour);
    session.host().coloursChanged();
}

void colourGroup (Session& session, const juce::String& name, juce::Colour colour)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    session.turns().openUserEditStep (edit->getUndoManager(), "recolour track");

    for (const auto& member : groupFamilyNames (*edit, name))
        if (auto* track = session.tracks().trackByExactName (member))
            track->setColour (colour);

    session.host().coloursChanged();
}

bool takeInProgress (Session& session)
{
    auto* edit = session.edit();
    return session.host().takeInProgress() || (edit != nullptr && edit->getTransport().isRecording());
}

bool openEngineInputs (te::Engine& engine, te::Edit* edit)
{
    auto& devices = engine.getDeviceManager();
    // Asks for up to 64 input channels and 2 outputs.
    devices.initialise (64, 2);

    if (edit != nullptr && ! edit->isRendering())
        edit->getTransport().ensureContextAllocated();

    if (devices.getNumWaveInDevices() == 0)
        return false;

    dawsession::applyRecordPrefs (engine);
    return true;
}

bool ensureInputs (Session& session)
{
    // A host that answers, even with false, has the last word; an empty optional passes the job to
    // the session's own opening.
    if (const auto opened = session.host().openInputs())
        return *opened;

    return openInputsOnce (session);
}

bool openInputsOnce (Session& session)
{
    auto& opened = session.inputsOpened();

    // Checked before the take, so inputs already open still count as open while recording.
    if (opened)
        return true;

    // The take is tested first, so the devices are not initialised again under a recording. The
    // flag is set after success alone, which lets a failed attempt be repeated, for instance once
    // permission is granted.
    if (takeInProgress (session) || ! openEngineInputs (session.engine(), session.edit()))
        return false;

    opened = true;
    return true;
}

juce::String noInputsWhy (Session& session)
{
    return takeInProgress (session) ? juce::String (stopRecordingFirst) : juce::String ("no audio input (grant mic permission)");
}
}
