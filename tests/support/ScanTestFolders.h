#pragma once

// The folders a plug-in scan test scans: copies of the built test plug-ins in a folder, and the
// preferences' extra VST3 folders set to a list.
#include "daw/app/Prefs.h"
#include "tests/engine/HostedPluginTestSupport.h"

#include <gtest/gtest.h>

namespace qtest::scanfolders
{
    /** The folder, holding copies of the named test plug-ins ("QTestGain" … as "<name>.vst3"). */
    inline juce::File withTestPlugins (const juce::File& folder, std::initializer_list<const char*> plugins)
    {
        for (auto* p : plugins)
            EXPECT_TRUE (hosted_test::testPluginFile (p).copyDirectoryTo (folder.getChildFile (juce::String (p) + ".vst3")));
        return folder;
    }

    /** The live preferences' extra VST3 folders, one a line. */
    inline void setExtraFolders (const juce::StringArray& folders)
    {
        dawprefs::live().vst3ExtraFolders = folders.joinIntoString ("\n");
    }
}
