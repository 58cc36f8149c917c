#include "Updater.h"
#include "CrashReporter.h"
#include "WholeFile.h"

#include <thread>

namespace qupdate
{

void noteStarted (const juce::File& application, juce::int64 build)
{
    auto logs = crashreport::reportDir();
    logs.createDirectory();
    wholefile::write (logs.getChildFile ("update.started"), juce::String (build) + "\n", "\n");

    const auto base = application.getFullPathName();
    std::thread ([base]
    {
        juce::File (base + ".quorvel-old").deleteRecursively();
        juce::File (base + ".quorvel-bad").deleteRecursively();
    }).detach();
}

} // namespace qupdate
