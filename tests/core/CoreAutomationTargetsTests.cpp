// The automation targets a channel and a name resolve to on a headless session: a rack's
// macros (the rack made by its command), a hosted plug-in's parameters by list position and
// a send by its bus.
#include "daw/core/AutomationOps.h"
#include "daw/devices/RackMacros.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace core_automation_targets_tests
{
    namespace te = tracktion::engine;

    /** "Vox" and "Lead Vox", each with its device chain. */
    class CoreAutomationTargets : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            for (auto* name : { "Vox", "Lead Vox" })
                ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, nullptr), nullptr);
        }
    };
}

using namespace core_automation_targets_tests;

TEST_F (CoreAutomationTargets, MacrosHostedParametersAndSendsResolveOnTheirChannels)
{
    auto& e = edit();
    auto& vox = *trackNamed ("Vox");

    // A rack "Drums" with its eight macros on Lead Vox.
    ok ("rack.create", R"({"track": "Lead Vox", "name": "Drums"})");
    te::RackType* drums = nullptr;

    for (auto* rack : e.getRackList().getTypes())
        if (rack->getName() == "Drums")
            drums = rack;

    ASSERT_NE (drums, nullptr);

    // The hosted test plug-in on Vox.
    const auto description = hosted_test::describeTestPlugin (e.engine, "QTestGain");
    ASSERT_TRUE (description.has_value());
    auto* hosted = hosted_test::host (e, vox, *description, 0);
    ASSERT_NE (hosted, nullptr);
    auto* level = hosted_test::paramNamed (*hosted, "Gain");
    ASSERT_NE (level, nullptr);
    const int hostedAt = vox.pluginList.indexOf (hosted);

    // A return "return:1" on bus 1 that Vox sends to.
    auto* ret = dawsession::addBlankAudioTrack (e, "return:1", nullptr);
    ASSERT_NE (ret, nullptr);
    auto aux = e.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
    dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
    ret->pluginList.insertPlugin (aux, 0);
    auto sendPlugin = e.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
    auto* send = dynamic_cast<te::AuxSendPlugin*> (sendPlugin.get());
    send->setBusNumber (1);
    vox.pluginList.insertPlugin (sendPlugin, vox.pluginList.size());

    struct Row { const char* channel; juce::String name; te::AutomatableParameter* expected; };
    const Row rows[] = {
        { "Lead Vox", "macro:Drums#3", dawrack::macroAt (*drums, 3) },
        { "Lead Vox", "macro:Drums#8", nullptr },
        { "Vox", "plugin#" + juce::String (hostedAt) + "." + level->paramID, level },
        { "Vox", "plugin#" + juce::String (hostedAt + 1) + "." + level->paramID, nullptr },
        { "Vox", "send:1", send->gainParam.get() },
        { "Lead Vox", "send:1", nullptr },
        { "Nobody", "send:1", nullptr },
    };

    ASSERT_NE (rows[0].expected, nullptr);

    for (const auto& row : rows)
        EXPECT_EQ (dawcore::automatableParam (*session, row.channel, row.name).get(), row.expected) << row.channel << " " << row.name;
}
