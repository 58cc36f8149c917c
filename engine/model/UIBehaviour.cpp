/*
 * Fallbacks for running without an interface: a warning becomes a log line, and a job is stepped
 * until done or told to stop.
 */
#include "UIBehaviour.h"

namespace tracktion::engine
{

void UIBehaviour::showWarningMessage (const juce::String& message)
{
    juce::Logger::writeToLog ("Warning: " + message);
}

void UIBehaviour::runTaskWithProgressBar (ThreadPoolJobWithProgress& job)
{
    while (! job.shouldExit() && job.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
    {}
}

} // namespace tracktion::engine
