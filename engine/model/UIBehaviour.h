#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;

/** A long job that reports how far it has come (0 to 1) and can be asked to stop. */
class ThreadPoolJobWithProgress : public juce::ThreadPoolJob
{
public:
    using juce::ThreadPoolJob::ThreadPoolJob;
    virtual float getCurrentTaskProgress() = 0;
};

/** The engine's hooks into the program's interface. The defaults need no interface:
    warnings go to the log and long jobs run to their end on the calling thread. */
class UIBehaviour
{
public:
    UIBehaviour() = default;
    virtual ~UIBehaviour() = default;

    virtual Edit* getCurrentlyFocusedEdit()     { return nullptr; }
    virtual Edit* getLastFocusedEdit()          { return nullptr; }

    virtual void showWarningMessage (const juce::String& message);
    virtual void showInfoMessage (const juce::String& message) { showWarningMessage (message); }

    /** Runs the job until it has finished (freezes and blocking renders). */
    virtual void runTaskWithProgressBar (ThreadPoolJobWithProgress&);

    JUCE_DECLARE_NON_COPYABLE (UIBehaviour)
};

} // namespace tracktion::engine
