#pragma once

// Where the tests and benchmarks find the program, the source tree and the programs the build
// makes for them. Only TestPaths.cpp sees the checkout's own paths, so that no other unit
// depends on where the checkout lies (a second clone of the same commit compiles from the
// compiler cache).
#include <juce_core/juce_core.h>

namespace qtest
{
    /** The source tree's root. */
    juce::File sourceDir();
    /** The build folder (the program, the test plug-ins and the screenshots lie under it). */
    juce::File buildDir();
    /** The folder of the VST3 plug-ins the build makes for the tests. */
    juce::File testPluginsDir();
    /** The loudness reference program (libebur128 reading through libsndfile); a file that does
        not exist when the build could not make it. */
    juce::File loudnessReferenceProgram();
    /** The program that replays files through the fuzz entries (quorvel_fuzz_replay). */
    juce::File fuzzReplayProgram();
}
