#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace qtest
{
    /** The task folders of a process (0: this one). */
    inline juce::Array<juce::File> threadFolders (int pid = 0)
    {
        const auto proc = juce::File (pid > 0 ? "/proc/" + juce::String (pid) : juce::String ("/proc/self"));
        return proc.getChildFile ("task").findChildFiles (juce::File::findDirectories, false);
    }

    /** The CPU time in seconds the scheduler counted for one thread so far. */
    inline double threadFolderCpuSeconds (const juce::File& task)
    {
        return task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue() * 1.0e-9;
    }

    /** The CPU time in seconds the scheduler counted for every thread of a process (0: this
        one) that bears a name (as the system shows it, /proc/<pid>/task/<tid>/comm), ended
        threads not included. */
    inline double threadCpuSeconds (const juce::String& threadName, int pid = 0)
    {
        double total = 0.0;
        for (const auto& task : threadFolders (pid))
            if (task.getChildFile ("comm").loadFileAsString().trim() == threadName)
                total += threadFolderCpuSeconds (task);
        return total;
    }

    /** The CPU time in seconds of the threads of a process (0: this one) so far, summed by name. */
    inline std::map<juce::String, double> threadCpuSecondsByName (int pid = 0)
    {
        std::map<juce::String, double> byName;
        for (const auto& task : threadFolders (pid))
            byName[task.getChildFile ("comm").loadFileAsString().trim()] += threadFolderCpuSeconds (task);
        return byName;
    }
}
