#pragma once

#include <juce_core/juce_core.h>

namespace dawagent
{
    /** The file a brain's "wav" names in the project folder, only when it lies inside that
        folder: the brain hands the path, and an absolute one, one starting with "~" or one
        climbing out with ".." must not make the window use any file of the machine. The
        empty file otherwise. Whether the file exists is not looked at. */
    inline juce::File wavInsideProject (const juce::File& project, const juce::String& wav)
    {
        if (wav.isEmpty() || project == juce::File() || juce::File::isAbsolutePath (wav) || wav.startsWithChar ('~'))
            return {};

        const auto file = project.getChildFile (wav);
        return file.isAChildOf (project) ? file : juce::File();
    }
}
