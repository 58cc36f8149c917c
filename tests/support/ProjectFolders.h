#pragma once

// What the opening and saving tests share, with a window or without: a temporary home with an
// engine of its own, and folder listings to tell whether a run wrote anything.
#include "daw/session/DawNativeNodes.h"
#include "engine/model/Engine.h"
#include "tests/support/GtestFixtures.h"

namespace qtest::projectfolders
{
    /** Every entry below the folder with its size, sorted. */
    inline juce::StringArray listing (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (e.getFile().getRelativePathFrom (folder) + ":" + juce::String (e.getFileSize()));
        names.sort (false);
        return names;
    }

    /** A temporary home with an engine that knows the workstation's plug-in types. */
    class EngineHomeTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            engine = std::make_unique<tracktion::engine::Engine> ("QuorvelProjectTests");
            dawsession::registerNativeNodes (*engine);
        }

        void TearDown() override
        {
            engine.reset();
            TempHomeTest::TearDown();
        }

        juce::File folder (const juce::String& name)  { return folderInHome (name); }

        std::unique_ptr<tracktion::engine::Engine> engine;
    };
}
