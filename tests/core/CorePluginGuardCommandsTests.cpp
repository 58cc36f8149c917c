// The crash guard's quarantine commands on a session with no window: plugin.quarantine puts a
// plug-in on the list and switches its instances in the edit off, plugin.trust takes it off
// and switches on those the quarantine switched off, each one named step.
#include "daw/app/StoredIds.h"
#include "daw/core/HostedPlugins.h"
#include "daw/plugins/PluginGuard.h"
#include "tests/core/CoreDeviceFixture.h"

namespace core_plugin_guard_commands_tests
{
    namespace te = tracktion::engine;

    class CorePluginGuardCommands : public core_device_tests::CoreDeviceSession
    {
    protected:
        te::Plugin* hostedAt (int index) const   { return bass->pluginList[index]; }
        juce::String undoName()                  { return edit().getUndoManager().getUndoDescription(); }
    };

    TEST_F (CorePluginGuardCommands, QuarantineAndTrustSwitchTheMarkedInstances)
    {
        const int on = addTestGain (*bass);
        const int off = addTestGain (*bass);
        ASSERT_GE (on, 0);
        ASSERT_GE (off, 0);
        hostedAt (off)->setEnabled (false);
        const auto file = dawguard::quarantineFile (dawguard::defaultPaths());

        EXPECT_EQ (refused ("plugin.quarantine", R"({"name":"QTestNothing"})"),
                   "plugin.quarantine: no plug-in is named \"QTestNothing\" - give the whole name, as tracks[].plugins[].name has it; nothing was listed");
        EXPECT_EQ (refused ("plugin.trust", R"({"name":"QTestGain"})"), "plugin.trust: \"QTestGain\" is not quarantined - nothing is");
        EXPECT_EQ (refused ("plugin.trust", R"({})"), "plugin.trust needs a name");
        EXPECT_EQ (host.pluginRefreshes, 0);

        ok ("plugin.quarantine", R"({"name":"qtestgain"})");
        EXPECT_EQ (juce::JSON::parse (file), juce::JSON::parse (R"(["qtestgain"])"));
        EXPECT_EQ (undoName(), "quarantine plug-in");
        EXPECT_FALSE (hostedAt (on)->isEnabled());
        EXPECT_TRUE (hostedAt (on)->state.hasProperty (storedids::quarantineOff));
        EXPECT_FALSE (hostedAt (off)->state.hasProperty (storedids::quarantineOff));
        EXPECT_TRUE (dawcore::hostedplugins::quarantinedRefusal ("QTestGain").isNotEmpty());
        EXPECT_EQ (host.pluginRefreshes, 1) << "the host's crash guard follows";
        EXPECT_EQ (refused ("plugin.trust", R"({"name":"Other"})"), "plugin.trust: \"Other\" is not quarantined - the list holds qtestgain");

        ok ("plugin.trust", R"({"name":"QTESTGAIN"})");
        EXPECT_EQ (juce::JSON::parse (file), juce::JSON::parse ("[]"));
        EXPECT_EQ (undoName(), "trust plug-in");
        EXPECT_TRUE (hostedAt (on)->isEnabled());
        EXPECT_FALSE (hostedAt (on)->state.hasProperty (storedids::quarantineOff));
        EXPECT_NE (dynamic_cast<te::ExternalPlugin*> (hostedAt (on))->getAudioPluginInstance(), nullptr) << "made again in full";
        EXPECT_FALSE (hostedAt (off)->isEnabled()) << "the user's own switch-off stays";
        EXPECT_TRUE (dawcore::hostedplugins::quarantinedRefusal ("QTestGain").isEmpty());
        EXPECT_EQ (host.pluginRefreshes, 2);

        // The step takes the trust back in the edit (the list is the user's, not the edit's).
        ok ("edit.undo");
        EXPECT_FALSE (hostedAt (on)->isEnabled());
        EXPECT_TRUE (hostedAt (on)->state.hasProperty (storedids::quarantineOff));
    }
}
