#pragma once

#include "engine/model/Engine.h"

/** What an engine learns before it loads any edit: the pan law, the workstation's own
    plug-in types and the user's grooves; and the silence that replaces its own click. */
namespace dawsession
{
    /** Sets the process-wide "Balance" pan law, registers the six built-in plug-in types,
        switches the groove pool to parameterised grooves and loads the groove folder;
        answers the number of grooves loaded. */
    int registerNativeNodes (tracktion::engine::Engine&);

    /** Adds every "*.trkgroove" file directly in the groove folder whose name the pool does
        not hold yet; answers how many were added. */
    int loadGrooveFolder (tracktion::engine::Engine&);

    /** "silent-click.wav" in the application-support folder. */
    juce::File silentClickFile();

    /** Writes the silent click file when missing and points both of the engine's click
        samples at it; when it cannot be written the engine's own clicks stay. */
    void silenceEngineClick (tracktion::engine::Engine&);
}
