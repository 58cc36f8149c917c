// The scripted self-runs of a development build, armed as the session window is built
// (daw/app/SelfRuns): only a program that runs from its build tree honours them.
#include "daw/window/DawComponent.h"

#include "daw/app/AppBoundary.h"
#include "daw/app/SelfRuns.h"

juce::String DawComponent::developmentHook (const char* name)
{
    return appboundary::devHook (name, appboundary::applicationPath());
}

void DawComponent::armScriptedRuns()
{
    scriptedRunsArmed = selfruns::arm (*this);
}
