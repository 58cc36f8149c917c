#pragma once

#include <juce_core/juce_core.h>

/** The application's update state. */
namespace qupdate
{
    /** Notes that this build started: writes "update.started" (the build number) in the log
        folder and removes the ".quorvel-old" and ".quorvel-bad" copies an installer left
        beside the application, on a short background thread. */
    void noteStarted (const juce::File& application, juce::int64 build);
}
