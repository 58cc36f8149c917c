// The window's OSC remote, the session's (daw/core/SessionRemote.cpp): bound from the stored
// OSC settings while the window is in front, every command it parses run one message-loop turn
// later, after the OSC guard.
#include "daw/window/DawComponent.h"

bool DawComponent::applyOscConfig()
{
    return session->applyOsc();
}

juce::String DawComponent::oscRefusal (const juce::String& key, const juce::var& args)
{
    return session->oscRefusal (key, args);
}

void DawComponent::runOscCommand (const juce::String& key, const juce::var& args)
{
    session->runOscCommand (key, args);
}
