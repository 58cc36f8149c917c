#pragma once

// The crash guard's files in a temporary home: the quarantine list and the pedal where the
// guard keeps them, and writing one as another program might have left it.
#include "daw/plugins/PluginGuard.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace qtest
{
    class GuardFilesTest : public TempHomeTest
    {
    protected:
        dawguard::GuardPaths paths() const   { return dawguard::defaultPaths(); }
        juce::File quarantine() const        { return dawguard::quarantineFile (paths()); }
        juce::File pedal() const             { return dawguard::pedalFile (paths()); }

        void writeGuardFile (const juce::File& f, const juce::String& text) const
        {
            f.getParentDirectory().createDirectory();
            ASSERT_TRUE (f.replaceWithText (text));
        }
    };
}
