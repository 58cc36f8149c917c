#pragma once

#include "TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace qtest
{
    /** A test whose HOME, XDG folders and QUORVEL_* paths are a fresh temporary folder,
        removed after the test. */
    class TempHomeTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { tempHome = std::make_unique<ScopedTempHome>(); }
        void TearDown() override { tempHome.reset(); }

        const juce::File& home() const { return tempHome->home(); }

        /** A folder of that name in the home, made if missing. */
        juce::File folderInHome (const juce::String& name) const
        {
            auto f = home().getChildFile (name);
            f.createDirectory();
            return f;
        }

        std::unique_ptr<ScopedTempHome> tempHome;
    };
}
