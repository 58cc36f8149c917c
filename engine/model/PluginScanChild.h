#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{

/** The out-of-process plug-in scanner.

    A scanning host starts a copy of the program with a special command line; that copy
    serves scan requests (one plug-in file at a time) and nothing else, so a plug-in that
    crashes while it is being scanned only takes the child down.
*/
namespace pluginscan
{
    /** Unique text that marks the scanner child's command line. */
    inline constexpr const char* childCommandLineId = "quorvel-plugin-scan";

    /** True when the command line is the one the scanning host gives its child. */
    bool isChildCommandLine (const juce::String& commandLine);

    /** When the command line is the scanner child's, starts serving scan requests and
        answers true: the caller must then do nothing else in this process. */
    bool startChild (const juce::String& commandLine);
}

} // namespace tracktion::engine
