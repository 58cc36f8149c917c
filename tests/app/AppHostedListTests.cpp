// The device dock shows the focused track's list of plug-ins (the list itself is
// tests/core/CoreHostedListTests.cpp).
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/window/DawComponent.h"

#include "engine/plugins/ExternalPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;

/** The list on a window with the built test plug-ins known. */
class AppHostedList : public hosted_plugins_window::HostedPluginsWindowTest
{
protected:
    // Puts the named test plug-in into the track's chain at the index and returns it, so a test
    // can go on to use it.
    te::ExternalPlugin& load (te::AudioTrack& track, const juce::String& name, int index)
    {
        auto description = hosted_test::describeTestPlugin (w->getEngine(), name);
        EXPECT_TRUE (description.has_value()) << name;
        auto* plugin = hosted_test::host (edit(), track, *description, index);
        EXPECT_NE (plugin, nullptr);
        return *plugin;
    }
};

TEST_F (AppHostedList, TheDockShowsTheFocusedTracksList)
{
    // The plug-in goes on "Bass" alone, so the later move to "Keys" has an empty list to show.
    load (*bass, "QTestGain", 1);
    w->focusNode ("Bass");
    ASSERT_NE (w->deviceView, nullptr);
    ASSERT_TRUE (w->deviceView->hostedPlugins != nullptr);
    // Both lists are compared as JSON text, which covers their whole content and prints it on a
    // mismatch.
    EXPECT_EQ (juce::JSON::toString (juce::var (w->deviceView->hostedPlugins())), juce::JSON::toString (juce::var (w->hostedPluginsFor ("Bass"))));

    // Syncing by hand fills pluginItems now, so the checks don't depend on when the view would
    // refresh itself.
    w->deviceView->syncFromChain();
    ASSERT_EQ (w->deviceView->pluginItems.size(), 1);
    EXPECT_EQ (w->deviceView->pluginItems[0]["name"].toString(), "QTestGain");

    // No sync follows this change of focus: the function itself has to answer for the newly
    // focused track.
    w->focusNode ("Keys");
    EXPECT_TRUE (w->deviceView->hostedPlugins().isEmpty());
}
