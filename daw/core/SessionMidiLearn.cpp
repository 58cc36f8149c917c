// MIDI learn on the session: which parameter a channel and a name reach, how a learn begins,
// how the engine's new mapping becomes an undo step, and how a learn ends (mapped, cancelled,
// or given up once its minute is over).
#include "daw/core/MidiLearn.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/ParameterControlMappings.h"

namespace dawcore
{
namespace te = tracktion::engine;

namespace session_midi_learn_detail
{
    constexpr const char* faderTarget = "gain.gain_db";

    /** Names the parameter resolvers answer: rack macros, hosted parameters and instrument
        knobs (send levels begin with "send:"). */
    bool isPrefixedName (const juce::String& name)
    {
        return name.startsWith ("macro:") || name.startsWith ("plugin#") || name.startsWith ("instrument.");
    }
}

te::AutomatableParameter::Ptr midiLearnParam (Session& session, const juce::String& channel, const juce::String& name)
{
    using namespace session_midi_learn_detail;

    if (session.edit() == nullptr || channel.isEmpty() || name.isEmpty())
        return {};

    if (isPrefixedName (name))
        return automatableParam (session, channel, name);

    auto* chain = chainFor (session, channel);

    if (name == "volume" && chain != nullptr)
        return chain->scalarParamFor (faderTarget);

    if (name != "volume" && name != "pan" && name != "post_volume")
        return chain != nullptr ? chain->scalarParamFor (name) : nullptr;

    return automatableParam (session, channel, name);
}

juce::var MidiLearnWait::listening() const
{
    if (target == nullptr)
        return {};

    auto* learn = new juce::DynamicObject();

    if (track.isNotEmpty())
        learn->setProperty ("track", track);

    learn->setProperty ("param", param.isNotEmpty() ? param : target->getParameterName());
    return juce::var (learn);
}

//==============================================================================
MidiLearnListener::MidiLearnListener (Session& s) : session (s)
{
    session.engine().getMidiLearnState().addListener (this);
}

MidiLearnListener::~MidiLearnListener()
{
    session.engine().getMidiLearnState().removeListener (this);
}

void MidiLearnListener::midiLearnAssignmentChanged (te::MidiLearnState::ChangeType change)
{
    if (change != te::MidiLearnState::ChangeType::added || session.midiLearn().target == nullptr)
        return;

    if (auto* edit = session.edit())
    {
        ++dawsession::userEditCount();

        if (! dawsession::agentTurnActiveFlag (*edit).load())
            edit->getUndoManager().beginNewTransaction ("MIDI learn");

        edit->getParameterControlMappings().saveToEdit();
    }

    session.endMidiLearn ("MIDI Learn: mapped");
}

//==============================================================================
void Session::beginMidiLearn (te::AutomatableParameter& parameter, const juce::String& track, const juce::String& param)
{
    // A map-by-touch the host runs gives way to the learn.
    hostRef.midiLearnBegins();

    if (learnListener == nullptr)
        learnListener = std::make_unique<MidiLearnListener> (*this);

    engineRef.getMidiLearnState().setActive (true);

    // Setting the parameter to its own value with notification makes it the engine's
    // learn target; a learn that waited already is replaced.
    parameter.setParameter (parameter.getCurrentBaseValue(), juce::sendNotification);

    learnWait.target = &parameter;
    learnWait.track = track;
    learnWait.param = param;
    learnWait.deadline = hostRef.clockSeconds() + MidiLearnWait::learnSeconds;
}

void Session::endMidiLearn (const juce::String& message)
{
    if (learnWait.target == nullptr)
        return;

    learnWait.target = nullptr;
    learnWait.track.clear();
    learnWait.param.clear();
    hostRef.snapshotOwed (true);

    if (auto* e = edit(); e != nullptr && ! hostRef.holdsMidiLearnState())
    {
        engineRef.getMidiLearnState().setActive (false);
        e->getParameterControlMappings().takePendingLearnParameter();
    }

    if (message.isNotEmpty())
        hostRef.status (message);
}

void Session::tickMidiLearn()
{
    if (learnWait.target != nullptr && hostRef.clockSeconds() > learnWait.deadline)
        endMidiLearn ("MIDI Learn cancelled (no control moved)");
}
}
