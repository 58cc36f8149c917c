// The hosted plug-in commands through the interpreter, on a session window whose engine
// knows the built test plug-ins (QTestGain, an effect with a sidechain input and three
// programs; QTestSynth, an instrument): a plug-in put on a return from every door of the
// window (the device dock, its drops, the strip) and heard there (what the commands do to the
// edit is tests/core/CorePluginCommandsTests.cpp; the chain-node map's bookkeeping is
// tests/core/CoreChainNodesTests.cpp and tests/core/CoreDeviceChainTailsTests.cpp).
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/HostedPluginLists.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackRouting.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

namespace app_plugin_commands_tests
{
    namespace te = tracktion::engine;
    using namespace hosted_plugin_lists;

    class AppPluginCommands : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:
        /** Adds a plug-in by name through the command; answers its list index. */
        int add (const juce::String& track, const juce::String& name)
        {
            auto reply = run ("plugin.add", R"({"track":")" + track + R"(","name":")" + name + R"("})");
            EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
            return (int) reply["plugin"];
        }

    };
}

using namespace app_plugin_commands_tests;

TEST_F (AppPluginCommands, AHostedPlugInGoesOnAReturnFromEveryDoorAndIsHeardThere)
{
    // Bass is heard only through its send into the return "fx".
    auto* ret = dawsession::addBlankAudioTrack (edit(), "return:fx", nullptr);
    ASSERT_NE (ret, nullptr);
    auto aux = ret->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {}), 0);
    dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
    auto send = insertBuiltIn (*bass, te::AuxSendPlugin::xmlTypeName, indexOfFirst (*bass, isFader));
    dynamic_cast<te::AuxSendPlugin&> (*send).setBusNumber (1);
    dynamic_cast<te::AuxSendPlugin&> (*send).setGainDb (0.0f);
    dawsession::setTrackOutputTarget (*bass, "sends_only", nullptr);
    dawsession::reconcileTrackOutputs (edit());
    render_graph_test::addClip (*bass, render_graph_test::writeSource (home(), "bass", qtest::audio::sine (220.0, 0.25f, 1.0, render_graph_test::rate)), 0.0, 1.0);
    const int n = (int) render_graph_test::rate;
    const auto plain = render_graph_test::render (edit(), n, 480);
    ASSERT_GT (qtest::audio::peak (plain), 0.05f) << "the return is heard";

    struct Door { const char* what; std::function<void()> add; };
    const Door doors[] = {
        { "plugin.add", [this] { add ("return:fx", "QTestGain"); } },
        { "the dock's +", [this]
          {
              w->focusNode ("return:fx");
              ASSERT_NE (w->deviceView, nullptr);
              ASSERT_NE (w->deviceView->addablePlugins, nullptr);
              const auto offered = w->deviceView->addablePlugins();
              ASSERT_TRUE (offered.contains ("QTestGain")) << offered.joinIntoString (", ");
              EXPECT_FALSE (offered.contains ("QTestSynth")) << "the + offers effects";
              juce::StringArray types;
              (void) w->deviceView->buildAddMenu (types);
              w->deviceView->addMenuAnswer (types) (DeviceChainView::pluginItemBase + offered.indexOf ("QTestGain"));
          } },
        { "a drop on the dock", [this]
          {
              w->focusNode ("return:fx");
              ASSERT_TRUE (w->deviceView->isInterestedInDragSource ({ juce::var ("pelbrowser:plugin:QTestGain"), nullptr, { 20, 40 } }));
              w->deviceView->itemDropped ({ juce::var ("pelbrowser:plugin:QTestGain"), nullptr, { 20, 40 } });
          } },
        { "a drop on the return's strip", [this] { w->applyDeviceDrop ("pelbrowser:plugin:QTestGain", "return:fx", false); } },
    };

    for (auto& door : doors)
    {
        door.add();
        te::ExternalPlugin* hosted = nullptr;
        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            for (auto* p : ret->pluginList)
                if (auto* h = dynamic_cast<te::ExternalPlugin*> (p))
                    hosted = h;
            return hosted != nullptr;
        }, 5000)) << door.what << ": " << w->statusText;
        EXPECT_EQ (hosted->getName(), "QTestGain") << door.what;
        EXPECT_LT (ret->pluginList.indexOf (hosted), indexOfFirst (*ret, isFader)) << door.what << ": ahead of the return's fader";
        EXPECT_GT (ret->pluginList.indexOf (hosted), ret->pluginList.indexOf (aux.get())) << door.what << ": after its input";

        // The return's dock shows it, and its box reaches it.
        w->focusNode ("return:fx");
        w->deviceView->syncFromChain();
        ASSERT_EQ (w->deviceView->pluginItems.size(), 1) << door.what;
        EXPECT_EQ (w->deviceView->pluginItems[0]["name"].toString(), "QTestGain") << door.what;
        EXPECT_EQ ((int) w->deviceView->pluginItems[0]["index"], ret->pluginList.indexOf (hosted)) << door.what;
        // (the side-chain sources are offered only for a plug-in the box found)
        EXPECT_GT (w->deviceView->pluginSidechain ((int) w->deviceView->pluginItems[0]["index"])["sources"].size(), 0) << door.what;

        // Its gain at -12 dB is heard on the return.
        hosted_test::paramNamed (*hosted, "Gain")->setParameter (48.0f / 72.0f, juce::sendNotificationSync);
        const auto out = render_graph_test::render (edit(), n, 480);
        EXPECT_NEAR (hosted_test::gainDb (out, plain, n / 4, n), -12.0, 0.1) << door.what;

        hosted->removeFromParent();
    }
}
