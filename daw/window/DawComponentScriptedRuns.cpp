// The scripted runs of the launcher and recording that a development build arms in a new
// session window. They are armed only when the running application lies under a folder
// named "_artefacts" (a development checkout's build), never in an installed program.
#include "daw/window/DawComponent.h"

juce::String DawComponent::developmentHook (const char* name)
{
    const auto app = juce::File::getSpecialLocation (juce::File::currentApplicationFile);

    for (auto folder = app.getParentDirectory(); folder.getParentDirectory() != folder; folder = folder.getParentDirectory())
        if (folder.getFileName() == "_artefacts")
            return juce::SystemStats::getEnvironmentVariable (name, {});

    return {};
}

void DawComponent::armScriptedRuns()
{
    for (auto* name : { "DAW_SMOKE_LAUNCHER", "DAW_SMOKE_SLOTREC", "DAW_SMOKE_CAPTURE" })
        if (developmentHook (name) == "1")
            scriptedRunsArmed.add (name);

    // The loop-deck run takes any value (its second variable is read inside the run).
    if (developmentHook ("DAW_SMOKE_LOOPDECK").isNotEmpty())
        scriptedRunsArmed.add ("DAW_SMOKE_LOOPDECK");
}
