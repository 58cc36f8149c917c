/*
 * Turns path macros fixed at compile time into the locations tests ask for, without checking that
 * they exist.
 */
#include "TestPaths.h"
#include "ChildRun.h"
#include "QuorvelTestPaths.h"

namespace qtest
{
    std::string appPath()  { return QUORVEL_APP_PATH; }

    juce::File sourceDir()  { return juce::File (QUORVEL_SOURCE_DIR); }

    juce::File buildDir()
    {
        // The program lies in <build>/Quorvel_artefacts/<configuration>/.
        return juce::File (QUORVEL_APP_PATH).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    juce::File testPluginsDir()  { return juce::File (QUORVEL_TEST_PLUGINS_DIR); }

    juce::File loudnessReferenceProgram()
    {
#ifdef QUORVEL_LOUDNESS_REF
        return juce::File (QUORVEL_LOUDNESS_REF);
#else
        // Without the macro this still answers a path, one named so that the existsAsFile() check
        // in hasLoudnessReference() comes out false.
        return buildDir().getChildFile ("tests/quorvel_loudness_ref-not-built");
#endif
    }

    juce::File fuzzReplayProgram()  { return juce::File (QUORVEL_FUZZ_REPLAY); }
}
