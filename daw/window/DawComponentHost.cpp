// The window as the session's host: the status line, the Engineer feed, the track views'
// rebuild and the view choices, as the commands reach them.
#include "daw/window/DawComponent.h"

void DawComponent::status (const juce::String& text)
{
    setStatus (text);
}

void DawComponent::statusNow (const juce::String& text)
{
    sayStatus (text);
}

void DawComponent::feed (const juce::var& event)
{
    if (event.isString())
        feedLine (event.toString());
    else if (event.isObject())
        handleChatEvent (event);
}

void DawComponent::tracksChanged()
{
    buildTrackUI();
}

void DawComponent::ask (const juce::String& question, std::function<void (bool yes)> answer)
{
    juce::ignoreUnused (question);

    if (answer != nullptr)
        answer (false);
}
