// MIDI learn in the session window: which parameter a channel and a name reach, how a learn
// begins, how the engine's new mapping becomes an undo step, and how a learn ends (mapped,
// cancelled, or given up by the session timer).
#include "daw/window/DawComponent.h"

#include "daw/core/AutomationOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ParameterControlMappings.h"

namespace te = tracktion::engine;

namespace dawcomponent_midi_learn_detail
{
    constexpr double learnSeconds = 60.0;
    constexpr const char* faderTarget = "gain.gain_db";

    double nowSeconds()     { return DawComponent::nowHiResMs() * 0.001; }

    /** Names the parameter resolvers answer: rack macros, hosted parameters and instrument
        knobs (send levels begin with "send:"). */
    bool isPrefixedName (const juce::String& name)
    {
        return name.startsWith ("macro:") || name.startsWith ("plugin#") || name.startsWith ("instrument.");
    }
}

bool DawComponent::isBehindAnotherWindow() const noexcept
{
    return backgrounded || (frontProject != nullptr && frontProject != this);
}

te::AutomatableParameter::Ptr DawComponent::automatableParam (const juce::String& channel, const juce::String& name)
{
    return dawcore::automatableParam (getSession(), channel, name);
}

te::AutomatableParameter::Ptr DawComponent::midiLearnParam (const juce::String& channel, const juce::String& name)
{
    using namespace dawcomponent_midi_learn_detail;

    if (edit == nullptr || channel.isEmpty() || name.isEmpty())
        return {};

    if (isPrefixedName (name))
        return automatableParam (channel, name);

    auto* node = nodeForTrack (channel);

    if (name == "volume" && node != nullptr)
        return node->scalarParamFor (faderTarget);

    if (name != "volume" && name != "pan" && name != "post_volume")
        return node != nullptr ? node->scalarParamFor (name) : nullptr;

    return automatableParam (channel, name);
}

void DawComponent::beginMidiLearn (te::AutomatableParameter& parameter)
{
    using namespace dawcomponent_midi_learn_detail;

    // A rack macro armed for map-by-touch gives way to the learn.
    if (macroArmIndex >= 0)
        armRackMacroMap (-1, -1);

    if (midiLearnWatch == nullptr)
        midiLearnWatch = std::make_unique<MidiLearnWatch> (*this);

    engine.getMidiLearnState().setActive (true);

    // Setting the parameter to its own value with notification makes it the engine's
    // learn target; a learn that waited already is replaced.
    parameter.setParameter (parameter.getCurrentBaseValue(), juce::sendNotification);

    midiLearnTarget = &parameter;
    midiLearnDeadline = nowSeconds() + learnSeconds;
}

void DawComponent::endMidiLearn (const juce::String& message)
{
    if (midiLearnTarget == nullptr)
        return;

    midiLearnTarget = nullptr;
    midiLearnTrack.clear();
    midiLearnParamText.clear();
    markSnapshotOwed (true);

    if (edit != nullptr && macroArmIndex < 0)
    {
        engine.getMidiLearnState().setActive (false);
        edit->getParameterControlMappings().takePendingLearnParameter();
    }

    if (message.isNotEmpty())
        setStatus (message);
}

void DawComponent::tickMidiLearn()
{
    if (midiLearnTarget != nullptr && dawcomponent_midi_learn_detail::nowSeconds() > midiLearnDeadline)
        endMidiLearn ("MIDI Learn cancelled (no control moved)");
}

//==============================================================================
dawwindow::MidiLearnWatch::MidiLearnWatch (DawComponent& w) : window (w)
{
    window.engine.getMidiLearnState().addListener (this);
}

dawwindow::MidiLearnWatch::~MidiLearnWatch()
{
    window.engine.getMidiLearnState().removeListener (this);
}

void dawwindow::MidiLearnWatch::midiLearnAssignmentChanged (te::MidiLearnState::ChangeType change)
{
    if (change != te::MidiLearnState::ChangeType::added || window.midiLearnTarget == nullptr)
        return;

    if (auto* edit = window.edit.get())
    {
        ++dawsession::userEditCount();

        if (! dawsession::agentTurnActiveFlag (*edit).load())
            edit->getUndoManager().beginNewTransaction ("MIDI learn");

        edit->getParameterControlMappings().saveToEdit();
    }

    window.endMidiLearn ("MIDI Learn: mapped");
}
