// MIDI learn in the session window: whether the window is behind another, and the learn's
// functions, which forward to the session's (daw/core/SessionMidiLearn.cpp); the session timer
// gives up a learn past its minute.
#include "daw/window/DawComponent.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/MidiLearn.h"

namespace te = tracktion::engine;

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
    return dawcore::midiLearnParam (getSession(), channel, name);
}

void DawComponent::beginMidiLearn (te::AutomatableParameter& parameter)
{
    session->beginMidiLearn (parameter, {}, {});
}

void DawComponent::endMidiLearn (const juce::String& message)
{
    session->endMidiLearn (message);
}

void DawComponent::tickMidiLearn()
{
    session->tickMidiLearn();
}
