#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace dawcore
{
    /** What the import that made a project left out or changed, kept in the project folder until
        the user has seen it (daw/core/project/ImportReport.cpp). */
    namespace importreport
    {
        struct Kept
        {
            /** The imported file's name and one line a thing left out or changed. */
            juce::String source;
            juce::StringArray lines;

            /** The notice that says it whole: "Imported <source> — N thing(s) left out or
                changed: a; b …". */
            juce::String notice() const;
        };

        /** The report the folder keeps; none when it keeps none (or none readable). */
        std::optional<Kept> read (const juce::File& projectFolder);
    }
}
