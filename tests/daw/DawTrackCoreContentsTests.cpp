// Plug-in list positions, chain breaks, rack clean-up and chain tails, with the build's
// test plug-ins hosted as effect (QTestGain) and instrument (QTestSynth).
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackContents.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/EditFixture.h"

namespace
{
    namespace te = tracktion::engine;

    // Checks where plug-ins may stand in a track's list and how the device chain follows them.
    // SetUp makes one blank track, keeps its chain plug-in as head, and looks up a hosted effect
    // and a hosted instrument. The tests then build a list with the add helpers, give the chain
    // devices anchored to plug-in ids, run syncChainTails and read the outcome back through layout
    // and anchorsNow. Track, head and descriptions are shared by the helpers, so a test that
    // empties the list loses head from it and has to insert a chain of its own.
    class DawTrackCoreContents : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up has to run first, because edit and engine are used from the next
            // line on.
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);
            auto gain = hosted_test::describeTestPlugin (*engine, "QTestGain");
            auto synth = hosted_test::describeTestPlugin (*engine, "QTestSynth");
            // A fatal failure here makes gtest skip the test body, so no test runs without its
            // plug-ins. It also guards the two dereferences below.
            ASSERT_TRUE (gain.has_value());
            ASSERT_TRUE (synth.has_value());
            effect = *gain;
            instrument = *synth;
            t = dawsession::addBlankAudioTrack (*edit, "Lane", &head);
            ASSERT_NE (head, nullptr);
        }

        te::Plugin* addEffect (int index)     { return hosted_test::host (*edit, *t, effect, index); }
        te::Plugin* addSynth (int index)      { return hosted_test::host (*edit, *t, instrument, index); }

        te::Plugin* addOfType (const char* type, int index)
        {
            // The local pointer is released on return, so the raw pointer handed back is good only
            // while something else, such as the list, holds the plug-in. An index below zero means
            // the end of the list.
            auto p = edit->getPluginCache().createNewPlugin (type, {});
            t->pluginList.insertPlugin (p, index < 0 ? t->pluginList.size() : index);
            return p.get();
        }

        te::Plugin* addRack (te::RackType& type, int index)
        {
            // The index goes through unchanged here; unlike addOfType, this helper gives a
            // negative index no meaning of its own.
            return t->pluginList.insertPlugin (te::RackInstance::create (type), index).get();
        }

        void clearList()
        {
            // Walks the array from getPlugins rather than the live list, because each removal
            // changes the list. The chain goes too, so head is no longer in the list afterwards.
            for (auto* p : t->pluginList.getPlugins())
                p->removeFromParent();
        }

        /** The chain with one device per anchor ("" for one at the head). */
        void setDevicesAfter (const juce::StringArray& anchors)
        {
            // Anchors { "", "12" } give two entries: the first has no "after" property at all, the
            // second has "after" set to "12". The var objects take shared ownership of the raw new
            // objects, so nothing is deleted by hand.
            juce::Array<juce::var> entries;
            for (auto& anchor : anchors)
            {
                auto* e = new juce::DynamicObject();
                e->setProperty ("type", "comp");
                if (anchor.isNotEmpty())
                    e->setProperty ("after", anchor);
                entries.add (juce::var (e));
            }
            auto* chain = new juce::DynamicObject();
            chain->setProperty ("entries", entries);
            // Replaces the whole chain, so devices from an earlier call do not stay behind.
            head->setChain (juce::var (chain));
        }

        juce::StringArray anchorsNow() const
        {
            juce::StringArray out;
            const auto chain = head->getChainVar();   // a copy: hold it while walking it
            // getArray points into the chain value, which is why the local copy has to outlive the
            // loop. A missing "after" reads as an empty string, so a device at the head comes out
            // as "".
            for (auto& e : *chain["entries"].getArray())
                out.add (e.getProperty ("after", {}).toString());
            return out;
        }

        /** The list as letters: h head, e effect (with its index in ids), t tail, o other. */
        juce::String layout (const std::vector<te::Plugin*>& ids) const
        {
            juce::StringArray out;
            for (auto* p : t->pluginList)
            {
                if (p == head) out.add ("h");
                else if (auto* tail = dynamic_cast<te::DeviceChainTailPlugin*> (p))
                {
                    // A tail is matched by the id it follows, not by its position, so a misplaced
                    // tail still shows its owner. The question mark stays when it follows
                    // something outside ids, such as a deleted plug-in.
                    juce::String which = "?";
                    for (size_t i = 0; i < ids.size(); ++i)
                        if (ids[i]->itemID.toString() == tail->getFollows())
                            which = juce::String ((int) i);
                    out.add ("t" + which);
                }
                else
                {
                    // Effects outside ids, and the track's other plug-ins, all come out as "o".
                    // Tests cut the text at the first " o" to compare only the part near the head.
                    juce::String which = "o";
                    for (size_t i = 0; i < ids.size(); ++i)
                        if (ids[i] == p)
                            which = "e" + juce::String ((int) i);
                    out.add (which);
                }
            }
            return out.joinIntoString (" ");
        }

        te::AudioTrack* t = nullptr;
        te::DeviceChainPlugin* head = nullptr;
        juce::PluginDescription effect, instrument;
    };
}

// Two arpeggiators stand at 0 and 1, so the instrument's place is 2, behind them and before the
// chain.
TEST_F (DawTrackCoreContents, InstrumentsAndHostedPluginsHaveTheirPlaces)
{
    clearList();
    addOfType (te::ArpPlugin::xmlTypeName, -1);
    addOfType (te::ArpPlugin::xmlTypeName, -1);
    addSynth (2);
    t->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 3);
    addOfType ("volume", -1);
    addOfType ("level", -1);
    EXPECT_EQ (dawsession::instrumentSlot (*t), 2);

    // The expected index is the front of the sends that lead up to the volume or level plug-in. In
    // the first case the volume is at 3 and two sends stand before it, which gives 1. With neither
    // volume nor level in the list the answer is -1, even though a chain is there.
    const struct { std::vector<const char*> types; int expected; } cases[] = {
        { { te::DeviceChainPlugin::xmlTypeName, "auxsend", "auxsend", "volume", "level" }, 1 },
        { { "auxsend", "volume" }, 0 },
        { { te::DeviceChainPlugin::xmlTypeName, "auxsend" }, -1 },
        { { "level" }, 0 },
    };

    for (auto& c : cases)
    {
        clearList();
        for (auto* type : c.types)
            addOfType (type, -1);
        EXPECT_EQ (dawsession::hostedInsertIndex (*t), c.expected) << c.types.size();
    }

    // An empty list still has a place for an instrument, at the front.
    clearList();
    EXPECT_EQ (dawsession::instrumentSlot (*t), 0);
}

// A chain break is a plug-in that can split the device chain in two. Each case differs from a real
// break in one respect: position, being an instrument, being a drum rack, being a send, or being
// null.
TEST_F (DawTrackCoreContents, ChainBreaksAreHostedEffectsAndPlainRacksAfterTheHead)
{
    auto* before = addEffect (0);
    // Read after the insert at 0, which has pushed the head back by one. The later inserts all go
    // behind the head, so this index stays right for them.
    const int headIndex = t->pluginList.indexOf (head);
    auto* after = addEffect (headIndex + 1);
    auto* synth = addSynth (headIndex + 2);
    auto drumType = edit->getRackList().addNewRackType();
    // This property is what sets a drum rack apart from a plain one; the rack is otherwise made
    // the same way.
    drumType->state.setProperty (storedids::drumRack, true, nullptr);
    auto* drums = addRack (*drumType, headIndex + 3);
    // Built from bare state that names no rack type. Such a rack still counts as a break, so the
    // test for drum racks has to cope with a type that is not there.
    auto* orphan = t->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "rack", nullptr),
                                               headIndex + 4).get();
    auto* send = addOfType ("auxsend", headIndex + 5);

    const struct { te::Plugin* plugin; bool isBreak; const char* what; } cases[] = {
        { before, false, "effect before the head" }, { after, true, "effect after the head" },
        { synth, false, "hosted instrument" }, { drums, false, "drum rack" },
        { orphan, true, "rack without a type" }, { send, false, "send" }, { nullptr, false, "null" },
    };

    const int head2 = t->pluginList.indexOf (head);
    for (auto& c : cases)
        EXPECT_EQ (dawsession::isChainBreakPlugin (t->pluginList, c.plugin, head2), c.isBreak) << c.what;
}

// The hosted run is wider than the set of chain breaks: a drum rack belongs to it as well. The
// instrument at 1 and the send at 5 are left out, and the send does not end the run.
TEST_F (DawTrackCoreContents, TheHostedRunHoldsHostedEffectsAndEveryRackInListOrder)
{
    clearList();
    EXPECT_TRUE (dawsession::hostedRunIndices (*t).isEmpty());

    auto plain = edit->getRackList().addNewRackType();
    auto drumType = edit->getRackList().addNewRackType();
    drumType->state.setProperty (storedids::drumRack, true, nullptr);

    addOfType (te::ArpPlugin::xmlTypeName, -1);                                     // 0
    addSynth (-1);                                                                  // 1
    t->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), -1); // 2
    addEffect (-1);                                                                 // 3
    addRack (*plain, -1);                                                           // 4
    addOfType ("auxsend", -1);                                                      // 5
    addRack (*drumType, -1);                                                        // 6
    addEffect (-1);                                                                 // 7
    addOfType ("volume", -1);                                                       // 8
    addOfType ("level", -1);                                                        // 9
    ASSERT_EQ (t->pluginList.size(), 10);

    EXPECT_EQ (dawsession::hostedRunIndices (*t), (juce::Array<int> { 3, 4, 6, 7 }));
    // The track and plug-in list overloads have to agree.
    EXPECT_EQ (dawsession::hostedRunIndices (*t), dawsession::hostedRunIndices (t->pluginList));

    // Removing index 3 moves everything behind it up by one, so 4, 6 and 7 become 3, 5 and 6. The
    // indices are positions of the moment and go stale with any change to the list.
    t->pluginList.getPlugins()[3]->removeFromParent();
    EXPECT_EQ (dawsession::hostedRunIndices (*t), (juce::Array<int> { 3, 5, 6 }));
}

// Two instances share one rack type. Removing the first returns false and keeps the type; removing
// the second returns true and takes the type out of the edit's rack list.
TEST_F (DawTrackCoreContents, TheLastInstanceTakesItsRackTypeAlong)
{
    auto type = edit->getRackList().addNewRackType();
    auto* one = addRack (*type, 1);
    auto* two = addRack (*type, 2);
    ASSERT_NE (one, nullptr);
    ASSERT_NE (two, nullptr);

    EXPECT_FALSE (dawsession::removeTrackPlugin (*edit, *one));
    EXPECT_EQ (edit->getRackList().size(), 1);
    EXPECT_TRUE (dawsession::rackTypeStillPlaced (*edit, *type));
    EXPECT_TRUE (dawsession::removeTrackPlugin (*edit, *two));
    EXPECT_EQ (edit->getRackList().size(), 0);
    // A null instrument is accepted; the call only has to return.
    dawsession::removeTrackInstrument (*edit, nullptr);
}

//==============================================================================
TEST_F (DawTrackCoreContents, DeletingAnAnchorMovesItsDevicesBackToTheNearestBreak)
{
    // The only device hangs on the second effect. Once that effect is gone its anchor names
    // nothing, and the device falls back to the first effect, the nearest break still standing
    // before it.
    const int h = t->pluginList.indexOf (head);
    auto* h0 = addEffect (h + 1);
    auto* h1 = addEffect (h + 2);
    setDevicesAfter ({ h1->itemID.toString() });
    // With true as the last argument the sync may rewrite the list. Here it adds the missing tail
    // right behind the anchor.
    dawsession::syncChainTails (t->pluginList, head, true);
    EXPECT_EQ (layout ({ h0, h1 }).upToFirstOccurrenceOf (" o", false, false), "h e0 e1 t1");

    const auto h0Id = h0->itemID.toString();
    h1->removeFromParent();
    auto result = dawsession::syncChainTails (t->pluginList, head, true);
    // Both flags are set because the stored anchor was rewritten and the tail had to follow the
    // other effect.
    EXPECT_TRUE (result.chainChanged);
    EXPECT_TRUE (result.tailsChanged);
    EXPECT_EQ (anchorsNow(), juce::StringArray (h0Id));
    EXPECT_EQ (layout ({ h0 }).upToFirstOccurrenceOf (" o", false, false), "h e0 t0");
}

// No break stands before the deleted one, so its devices return to the head and their anchor
// becomes empty. Devices behind the second effect keep theirs.
TEST_F (DawTrackCoreContents, DeletingTheFirstAnchorSendsItsDevicesHome)
{
    const int h = t->pluginList.indexOf (head);
    auto* h1 = addEffect (h + 1);
    auto* h2 = addEffect (h + 2);
    setDevicesAfter ({ h1->itemID.toString(), h2->itemID.toString() });
    dawsession::syncChainTails (t->pluginList, head, true);
    EXPECT_EQ (layout ({ h1, h2 }).upToFirstOccurrenceOf (" o", false, false), "h e0 t0 e1 t1");
    // The parts are the ids of the followed plug-ins, in list order.
    EXPECT_EQ (head->getChainParts(), juce::StringArray (h1->itemID.toString(), h2->itemID.toString()));

    h1->removeFromParent();
    dawsession::syncChainTails (t->pluginList, head, true);
    EXPECT_EQ (anchorsNow(), juce::StringArray ("", h2->itemID.toString()));
    // Only h2 is passed in, so it is now effect 0 and its tail reads t0.
    EXPECT_EQ (layout ({ h2 }).upToFirstOccurrenceOf (" o", false, false), "h e0 t0");
}

TEST_F (DawTrackCoreContents, FifteenPartsAtMost)
{
    std::vector<te::Plugin*> effects;
    juce::StringArray anchors;
    for (int i = 0; i < 16; ++i)
    {
        // Each effect goes behind the one before it, so anchors are in list order and anchors[15]
        // is the last.
        effects.push_back (addEffect (t->pluginList.indexOf (head) + 1 + i));
        anchors.add (effects.back()->itemID.toString());
    }
    setDevicesAfter (anchors);
    dawsession::syncChainTails (t->pluginList, head, true);

    int tails = 0;
    for (auto* p : t->pluginList)
        tails += dynamic_cast<te::DeviceChainTailPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (tails, 15);
    EXPECT_EQ (head->getChainParts().size(), 15);
    // The part left out is the last in the list, not an arbitrary one.
    EXPECT_FALSE (head->getChainParts().contains (anchors[15]));
}

// Two tails follow the same plug-in, one right behind it and one at the end of the list. The sync
// keeps the one at the end and moves it to the proper place.
TEST_F (DawTrackCoreContents, OfTwoTailsTheOneFurtherBackStays)
{
    auto* h1 = addEffect (t->pluginList.indexOf (head) + 1);
    setDevicesAfter ({ h1->itemID.toString() });
    for (int i = 0; i < 2; ++i)
    {
        auto* tail = addOfType (te::DeviceChainTailPlugin::xmlTypeName, i == 0 ? t->pluginList.indexOf (h1) + 1 : -1);
        tail->state.setProperty (te::DeviceChainTailPlugin::followsProp(), h1->itemID.toString(), nullptr);
    }
    auto* later = t->pluginList[t->pluginList.size() - 1];
    // The id tells which tail survived, without relying on the plug-in object staying the same
    // through the move.
    const auto laterId = later->itemID;

    dawsession::syncChainTails (t->pluginList, head, true);
    int tails = 0;
    for (auto* p : t->pluginList)
        if (dynamic_cast<te::DeviceChainTailPlugin*> (p) != nullptr)
        {
            ++tails;
            EXPECT_EQ (p->itemID, laterId);
            EXPECT_EQ (t->pluginList.indexOf (p), t->pluginList.indexOf (h1) + 1) << "moved behind its plug-in";
        }
    EXPECT_EQ (tails, 1);
}

// Covers the two modes of the sync. With false it leaves the list alone and only takes the
// misplaced tail out of play; with true it puts the tail back.
TEST_F (DawTrackCoreContents, ADraggedTailWaitsForTheNextRewrite)
{
    auto* h1 = addEffect (t->pluginList.indexOf (head) + 1);
    setDevicesAfter ({ h1->itemID.toString() });
    dawsession::syncChainTails (t->pluginList, head, true);
    // Looks the tail up anew on each call, because the drag below removes the plug-in and inserts
    // one from copied state. A kept pointer would name the removed one.
    auto tailAt = [&] { for (auto* p : t->pluginList) if (auto* x = dynamic_cast<te::DeviceChainTailPlugin*> (p)) return x; return (te::DeviceChainTailPlugin*) nullptr; };
    ASSERT_NE (tailAt(), nullptr);
    EXPECT_EQ (tailAt()->getPartNumber(), 1);

    // Dragged to the end of the list.
    auto state = tailAt()->state.createCopy();
    // The copy is taken before the removal and carries the followed id, so the tail still knows
    // its plug-in after the drag.
    tailAt()->removeFromParent();
    t->pluginList.insertPlugin (state, t->pluginList.size());

    auto still = dawsession::syncChainTails (t->pluginList, head, false);
    EXPECT_FALSE (still.tailsChanged);
    EXPECT_FALSE (still.chainChanged);
    // Part number 0 marks a tail that is not in use. The chain reports no parts for as long as
    // this lasts, though its device keeps its anchor.
    EXPECT_EQ (tailAt()->getPartNumber(), 0);
    EXPECT_TRUE (head->getChainParts().isEmpty());

    auto put = dawsession::syncChainTails (t->pluginList, head, true);
    EXPECT_TRUE (put.tailsChanged);
    EXPECT_EQ (t->pluginList.indexOf (tailAt()), t->pluginList.indexOf (h1) + 1);
    EXPECT_EQ (tailAt()->getPartNumber(), 1);
}

// Starts from a leftover tail and a device that both name an id no plug-in has. The sync removes
// the tail and clears the anchor, while the device already at the head stays as it was.
TEST_F (DawTrackCoreContents, NoHostedPluginsMeansNoTailsAndNoAnchors)
{
    addOfType (te::DeviceChainTailPlugin::xmlTypeName, t->pluginList.indexOf (head) + 1)
        ->state.setProperty (te::DeviceChainTailPlugin::followsProp(), "12345", nullptr);
    setDevicesAfter ({ "12345", "" });
    auto result = dawsession::syncChainTails (t->pluginList, head, true);
    EXPECT_TRUE (result.tailsChanged);
    EXPECT_EQ (anchorsNow(), juce::StringArray ("", ""));
    for (auto* p : t->pluginList)
        EXPECT_EQ (dynamic_cast<te::DeviceChainTailPlugin*> (p), nullptr);
    EXPECT_TRUE (head->getChainParts().isEmpty());
}
