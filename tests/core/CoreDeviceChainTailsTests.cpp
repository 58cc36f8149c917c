// A chain whose placements are rewritten (a plug-in its devices ran after went away) tells the
// brain its new device order once, under the track's name: a wired chain through its own
// structure report, an unwired one through the session's order co-edit; and the host hears
// which channel's devices changed.
#include "daw/core/ChainHooks.h"
#include "daw/core/brain/BrainLink.h"
#include "tests/core/CoreDeviceFixture.h"
#include "tests/support/CoreStandInFixture.h"

#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace core_device_chain_tails_tests
{
    namespace te = tracktion::engine;
    using core_device_tests::CoreDeviceSession;

    class CoreDeviceChainTails : public CoreDeviceSession
    {
    protected:
        void SetUp() override
        {
            CoreDeviceSession::SetUp();
            // The brain holds a stem of the track: what is told of it is not dropped.
            session->brainLink().brainStemNames.add ("Vox");
        }

        static juce::var entry (const char* type, const juce::String& after = {})
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("type", type);

            if (after.isNotEmpty())
                o->setProperty ("after", after);

            return juce::var (o);
        }

        /** Vox's chain (gain, a comp placed after a rack just behind the chain, an EQ) with its
            tails synced; the rack, null when it could not be put there. */
        te::Plugin::Ptr compAfterARack (te::DeviceChainPlugin& head)
        {
            auto rackType = edit().getRackList().addNewRackType();
            auto rack = vox->pluginList.insertPlugin (te::RackInstance::create (*rackType), vox->pluginList.indexOf (&head) + 1);

            if (rack == nullptr)
                return {};

            juce::Array<juce::var> entries { entry ("gain"), entry ("comp", rack->itemID.toString()), entry ("eq") };
            auto* object = new juce::DynamicObject();
            object->setProperty ("entries", entries);
            head.setChain (juce::var (object));
            dawcore::devices::syncChainTails (*vox, true, host);
            return rack;
        }

        /** The device_order co-edits the host heard. */
        juce::StringArray ordersTold() const
        {
            juce::StringArray orders;

            for (const auto& url : host.coedits)
                if (url.startsWith ("/api/device_order?"))
                    orders.add (url);

            return orders;
        }

        static juce::String param (const juce::String& url, const char* key)
        {
            return juce::URL::removeEscapeChars (dawcore::BrainLink::coeditParam (url, key));
        }
    };
}

using namespace core_device_chain_tails_tests;

TEST_F (CoreDeviceChainTails, ARewrittenPlacementReachesTheBrainAsOneOrderUnderTheTracksName)
{
    for (const bool wired : { false, true })
    {
        SCOPED_TRACE (wired ? "a wired chain" : "an unwired chain");
        auto& head = chain ("Vox");

        if (wired)
        {
            session->mixResults().chainNodes["Vox"] = &head;
            ASSERT_EQ (dawcore::chainhooks::wiredNode (*session, "Vox"), &head);
            ASSERT_NE (head.onChainStructure, nullptr);
        }

        // The comp runs after a rack; the rack goes, so the placement is rewritten.
        const auto rack = compAfterARack (head);
        ASSERT_NE (rack, nullptr);

        host.coedits.clear();
        host.deviceChanges.clear();
        dawcore::devices::syncChainTails (*vox, true, host);
        EXPECT_TRUE (ordersTold().isEmpty()) << "nothing changed, nothing told";
        EXPECT_TRUE (host.deviceChanges.isEmpty());

        rack->removeFromParent();
        dawcore::devices::syncAllChainTails (edit(), true, host);
        ASSERT_FALSE (head.getChainVar()["entries"][1].hasProperty ("after")) << "the placement was rewritten";

        const auto orders = ordersTold();
        ASSERT_EQ (orders.size(), 1) << host.coedits.joinIntoString ("\n");
        EXPECT_EQ (param (orders[0], "stem"), "Vox") << orders[0];
        EXPECT_EQ (param (orders[0], "order"), "comp#0,eq#0") << orders[0];
        EXPECT_EQ (param (orders[0], "after"), "-,-") << orders[0];
        EXPECT_EQ (host.deviceChanges, juce::StringArray ("Vox"));

        session->mixResults().chainNodes.clear();
        head.onChainStructure = nullptr;
    }
}

TEST_F (CoreDeviceChainTails, TheOrderIsToldOfATracksOwnChainOnly)
{
    // A chain that is no track's own (as a rack chain's is) tells nothing, whatever it is
    // mapped as; the track's chain tells under the track's name.
    auto loose = edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    auto* looseNode = dynamic_cast<te::DeviceChainPlugin*> (loose.get());
    ASSERT_NE (looseNode, nullptr);
    session->mixResults().chainNodes["rack:R"] = looseNode;
    dawcore::devices::tellOrder (*looseNode, host);
    EXPECT_TRUE (ordersTold().isEmpty());

    session->mixResults().chainNodes["Lead"] = &chain ("Vox");
    dawcore::devices::tellOrder (chain ("Vox"), host);
    const auto orders = ordersTold();
    ASSERT_EQ (orders.size(), 1);
    EXPECT_EQ (param (orders[0], "stem"), "Vox") << orders[0];
    EXPECT_EQ (orders[0], dawcore::devices::orderCoedit (chain ("Vox"), "Vox"));
}

//==============================================================================
namespace core_device_chain_tails_tests
{
    /** The chain-tails session with the stand-in brain: what reached the brain is read from
        what it recorded. */
    class CoreDeviceChainTailsBrain : public qtest::WithStandInBrain<CoreDeviceChainTails>
    {
    protected:
        /** Every co-edit the stand-in received, in order. */
        juce::StringArray coeditsReceived() const
        {
            juce::StringArray urls;

            for (const auto& line : qtest::standInReceived (recordFile))
                if (line["method"].toString() == "coedit")
                    if (auto* list = line["params"]["urls"].getArray())
                        for (auto& url : *list)
                            urls.add (url.toString());

            return urls;
        }
    };
}

TEST_F (CoreDeviceChainTailsBrain, ARewrittenPlacementReachesTheBrainAsOneOrder)
{
    useScript (R"({"methods":{"chat":{"steps":[]}}})");
    auto& head = chain ("Vox");
    session->mixResults().chainNodes["Vox"] = &head;
    ASSERT_EQ (dawcore::chainhooks::wiredNode (*session, "Vox"), &head);

    // The comp runs after a rack; the rack goes, so the session re-points the comp.
    const auto rack = compAfterARack (head);
    ASSERT_NE (rack, nullptr);

    rack->removeFromParent();
    dawcore::devices::syncChainTails (*vox, true, host);
    ASSERT_FALSE (head.getChainVar()["entries"][1].hasProperty ("after")) << "the placement was rewritten";

    // The next errand carries the waiting co-edits to the brain first.
    runErrandToEnd ("chat");

    // The devices' arrival carries its own order (with the old placement); the rewrite one.
    const auto received = coeditsReceived();
    juce::StringArray orders;

    for (auto& url : received)
        if (url.startsWith ("/api/device_order?") && param (url, "stem") == "Vox" && ! url.contains ("after=" + rack->itemID.toString()))
            orders.add (url);

    ASSERT_EQ (orders.size(), 1) << received.joinIntoString ("\n");
    EXPECT_EQ (param (orders[0], "stem"), "Vox") << orders[0];
    EXPECT_EQ (param (orders[0], "order"), "comp#0,eq#0") << orders[0];
    EXPECT_EQ (param (orders[0], "after"), "-,-") << orders[0];

    session->mixResults().chainNodes.clear();
    head.onChainStructure = nullptr;
}
