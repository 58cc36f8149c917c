#pragma once

// A session window whose engine scans with the built program as its scanner child, an
// empty known list, both system sources off and no extra folder; folders of the test
// plug-ins made in the temporary home; the live preferences put back afterwards.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/app/Prefs.h"
#include "daw/plugins/PluginScanPanel.h"
#include "engine/model/PluginManager.h"
#include "engine/model/PluginScanner.h"
#include "tests/support/ChildRun.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/ScanTestFolders.h"

namespace scan_window_fixture
{
    class ScanWindowTest : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        dawprefs::Prefs savedPrefs;
        juce::File pedal;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            savedPrefs = dawprefs::live();
            dawprefs::live().scanAudioUnits = false;
            dawprefs::live().scanVst3System = false;
            dawprefs::live().vst3ExtraFolders = {};
            w = plugin_guard_tests::openWindow (folderInHome ("Song"));
            ASSERT_NE (w->getEdit(), nullptr);
            manager().setScannerExecutable (juce::File (qtest::appPath()));
            manager().knownPluginList.clear();
            manager().knownPluginList.clearBlacklistedFiles();
            pedal = home().getChildFile ("pedal.txt");
        }

        void TearDown() override
        {
            if (w != nullptr)
                if (auto* window = w->pluginScanWindow.getComponent())
                    delete window;
            w.reset();
            dawprefs::live() = savedPrefs;
            TempHomeTest::TearDown();
        }

        tracktion::engine::PluginManager& manager() { return w->getEngine().getPluginManager(); }
        juce::KnownPluginList& known()              { return manager().knownPluginList; }

        std::unique_ptr<PluginScanPanel> makePanel()
        {
            return std::make_unique<PluginScanPanel> (manager().formats(), known(), pedal);
        }

        /** A folder in the home holding copies of the named test plug-ins. */
        juce::File folderWith (const juce::String& name, std::initializer_list<const char*> plugins)
        {
            return qtest::scanfolders::withTestPlugins (folderInHome (name), plugins);
        }

        static void setExtraFolders (const juce::StringArray& folders)   { qtest::scanfolders::setExtraFolders (folders); }

        /** Runs the loop until the panel's scan has finished (its poll ended it). */
        static bool waitForScanEnd (PluginScanPanel& panel, int timeoutMs = 60000)
        {
            return qtest::pumpUntil ([&panel] { return ! panel.isScanning(); }, timeoutMs);
        }

        bool knows (const juce::String& name)
        {
            for (auto& d : known().getTypes())
                if (d.name == name)
                    return true;
            return false;
        }
    };
}
