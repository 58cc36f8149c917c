#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace qtest
{
    /** The CPU time in seconds the scheduler counted for every thread of this process that
        bears a name (as the system shows it, /proc/self/task/<tid>/comm), ended threads not
        included. */
    inline double threadCpuSeconds (const juce::String& threadName)
    {
        double total = 0.0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == threadName)
                total += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue() * 1.0e-9;
        return total;
    }

    /** The CPU time in seconds of this process's threads so far, summed by name. */
    inline std::map<juce::String, double> threadCpuSecondsByName()
    {
        std::map<juce::String, double> byName;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            byName[task.getChildFile ("comm").loadFileAsString().trim()]
                += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue() * 1.0e-9;
        return byName;
    }
}
