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
    /** Unique text that marks the scanner child's command line: JUCE's coordinator writes
        "--PluginScan:" followed by the pipe name. Programs that list copies of the
        workstation leave command lines with this mark out. */
    inline constexpr const char* childCommandLineId = "PluginScan";

    /** How long the child waits for its host's pings before it gives up. */
    inline constexpr int childPingTimeoutMs = 20000;

    /** An XML element as one message between the scanning host and its child. */
    juce::MemoryBlock asMessage (const juce::XmlElement&);

    /** True when the command line is the one the scanning host gives its child. */
    bool isChildCommandLine (const juce::String& commandLine);

    /** When the command line is the scanner child's and its host can be reached, starts
        serving scan requests and answers true. False otherwise: a caller that saw the
        child's command line must then end the process without doing anything else. */
    bool startChild (const juce::String& commandLine);
}

} // namespace tracktion::engine
