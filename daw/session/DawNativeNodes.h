#pragma once

#include "engine/model/Engine.h"

/** What an engine learns before it loads any edit: the pan law, the workstation's own
    plug-in types and the user's grooves; and the silence that replaces its own click. */
namespace dawsession
{
    /** Sets the process-wide "Balance" pan law, registers the six built-in plug-in types,
        switches the groove pool to parameterised grooves, loads the groove folder and then
        adds the shipped swings; answers the number of the folder's grooves loaded. */
    int registerNativeNodes (tracktion::engine::Engine&);

    /** The shipped swings, named for their amount and grid ("Swing 54% 8ths" … "Swing 66%
        16ths"): 54, 58, 62 and 66 % at 8ths and at 16ths, each a pair of cells whose second
        lies (S − 50) / 25 half cells late, so that it falls at S % of the pair. A name the
        pool holds already (a user's file of that name) is left as it is; answers how many
        were added. */
    int addShippedSwings (tracktion::engine::Engine&);

    /** Adds every "*.trkgroove" file directly in the groove folder whose name the pool does
        not hold yet; answers how many were added. */
    int loadGrooveFolder (tracktion::engine::Engine&);

    /** "silent-click.wav" in the application-support folder. */
    juce::File silentClickFile();

    /** Writes the silent click file when missing and points both of the engine's click
        samples at it; when it cannot be written the engine's own clicks stay. */
    void silenceEngineClick (tracktion::engine::Engine&);
}
