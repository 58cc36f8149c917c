// A chain whose placements the window rewrites (a plug-in its devices ran after went away)
// tells the real stand-in brain the new order once: the wired chain's own structure report
// carries it, and the window adds no second order of its own.
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    juce::var chainOrderEntry (const char* type, const juce::String& after = {})
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("type", type);

        if (after.isNotEmpty())
            o->setProperty ("after", after);

        return juce::var (o);
    }

    /** Every co-edit the stand-in received, in order. */
    juce::StringArray chainOrderCoeditsReceived (const juce::File& record)
    {
        juce::StringArray urls;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "coedit")
                if (auto* list = line["params"]["urls"].getArray())
                    for (auto& url : *list)
                        urls.add (url.toString());

        return urls;
    }

    class AppSessionWindowChainOrder : public AppStandInBrainTest {};
}

TEST_F (AppSessionWindowChainOrder, ARewrittenPlacementReachesTheBrainAsOneOrder)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[]}}})"));
    w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox" });
    ASSERT_FALSE (w->isScratch());
    w->brainStemNames.add ("Vox");
    w->slowTicks = std::numeric_limits<int>::min() / 2;   // the timer's own reports stay out

    auto& vox = *te::getAudioTracks (*w->getEdit())[0];
    auto* head = w->nodeForTrack ("Vox");   // wired as every node of an opened window is
    ASSERT_NE (head, nullptr);
    ASSERT_TRUE (head->isWired());

    // The comp runs after a rack; the rack goes, so the window re-points the comp.
    auto rackType = w->getEdit()->getRackList().addNewRackType();
    auto rack = vox.pluginList.insertPlugin (te::RackInstance::create (*rackType), vox.pluginList.indexOf (head) + 1);
    ASSERT_NE (rack, nullptr);
    juce::Array<juce::var> entries { chainOrderEntry ("gain"), chainOrderEntry ("comp", rack->itemID.toString()), chainOrderEntry ("eq") };
    auto* chain = new juce::DynamicObject();
    chain->setProperty ("entries", entries);
    head->setChain (juce::var (chain));
    w->syncChainTailsOn (vox, true);

    rack->removeFromParent();
    w->syncChainTailsOn (vox, true);
    ASSERT_FALSE (head->getChainVar()["entries"][1].hasProperty ("after")) << "the placement was rewritten";

    // The next errand carries the waiting co-edits to the brain first.
    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));

    // The devices' arrival carries its own order (with the old placement); the rewrite one.
    const auto received = chainOrderCoeditsReceived (record);
    juce::StringArray orders;

    for (auto& url : received)
        if (url.startsWith ("/api/device_order?") && ! url.contains ("after=" + rack->itemID.toString()))
            orders.add (url);

    ASSERT_EQ (orders.size(), 1) << received.joinIntoString ("\n");
    auto param = [&orders] (const char* key) { return juce::URL::removeEscapeChars (DawComponent::coeditParam (orders[0], key)); };
    EXPECT_EQ (param ("stem"), "Vox") << orders[0];
    EXPECT_EQ (param ("order"), "comp#0,eq#0") << orders[0];
    EXPECT_EQ (param ("after"), "-,-") << orders[0];
}
