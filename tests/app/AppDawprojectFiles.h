#pragma once

// The real DAWproject files written by another workstation, used read-only: tests import
// copies of them.
#include "tests/support/TestPaths.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace app_dawproject_files
{
    /** A copy of the named real file in the folder. */
    inline juce::File copyOfRealFile (const juce::String& name, const juce::File& folder)
    {
        const auto source = qtest::sourceDir().getChildFile ("tests/data/dawproject").getChildFile (name);
        const auto copy = folder.getChildFile (name);
        EXPECT_TRUE (source.copyFileTo (copy)) << source.getFullPathName();
        return copy;
    }
}
