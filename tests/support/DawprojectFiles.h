#pragma once

// The real DAWproject files written by another workstation, used read-only: tests import
// copies of them.
#include "tests/support/TestPaths.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace app_dawproject_files
{
    /** Where the real files are: the shared test data beside the checkout (or one of its
        parents) when it is reachable, else the copies that travel with the tests. */
    inline juce::File realFilesFolder()
    {
        for (auto folder = qtest::sourceDir(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
            if (const auto shared = folder.getChildFile ("shared/testdata/dawproject"); shared.isDirectory())
                return shared;

        return qtest::sourceDir().getChildFile ("tests/data/dawproject");
    }

    /** A copy of the named real file in the folder. */
    inline juce::File copyOfRealFile (const juce::String& name, const juce::File& folder)
    {
        const auto source = realFilesFolder().getChildFile (name);
        const auto copy = folder.getChildFile (name);
        EXPECT_TRUE (source.copyFileTo (copy)) << source.getFullPathName();
        return copy;
    }
}
