#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{

/** Keeps the plug-in types an engine knows: the built-in ones and the hosted ones. */
class PluginManager
{
public:
    /** When this process was started as the out-of-process plug-in scanner, starts
        serving the scanning host and answers true; the caller must then do nothing else. */
    static bool startChildProcessPluginScan (const juce::String& commandLine);
};

} // namespace tracktion::engine
