// A move out of a rack chain on a headless session: the rack's macro rows follow each removal
// on the chain that removal left (the removed compressor's row dropped, later ones moved
// down), each removal is told to the brain with its device order, and one undo step brings
// the rack's chain back.
#include "tests/core/CoreRackSupport.h"

#include "daw/core/DeviceMoves.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/RackOps.h"
#include "daw/session/DawBlankTrack.h"

using namespace core_rack_support;

namespace core_device_moves_rack_tests
{
    /** The rack session with "Vox" as well; the co-edits the session queues for the brain are
        read from the moment `recordCoedits` is called. */
    class CoreDeviceMovesRack : public RackSessionTest
    {
    protected:
        void SetUp() override
        {
            RackSessionTest::SetUp();

            if (HasFatalFailure())
                return;

            ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Vox", nullptr), nullptr);
        }

        te::DeviceChainPlugin& voxNode()
        {
            auto* node = dawcore::devices::chainNode (session->tracks(), "Vox");
            EXPECT_NE (node, nullptr);
            return *node;
        }

        /** A rack "R" on Bass whose one chain holds `comps` compressors in its device-chain node. */
        te::RackType* rackWithComps (int comps)
        {
            ok ("rack.create", R"({"track":"Bass","name":"R"})");

            for (int i = 0; i < comps; ++i)
                ok ("rack.device_add", R"({"rack":"R","device":"comp","chain":0})");

            return rackNamed ("R");
        }

        static juce::String macroRows (te::RackType& rack)
        {
            juce::StringArray rows;

            for (int m = 0; m < 3; ++m)
            {
                juce::StringArray targets;

                for (auto& t : dawrack::macroTargets (rack, m))
                    targets.add (t.paramId);

                rows.add (juce::String (m) + ":" + targets.joinIntoString (","));
            }

            return rows.joinIntoString (" ");
        }

        /** From now on the co-edits the session queues are read. Vox, Bass and Kick are held
            as brain stems, so that none of their co-edits is held back. */
        void recordCoedits()
        {
            for (auto* id : { "Vox", "Bass", "Kick" })
                session->brainLink().brainStemNames.addIfNotAlreadyThere (id);

            coeditsFrom = session->brain().queued().size();
        }

        /** The co-edits about the rack's chain queued since recordCoedits, without their stems. */
        juce::StringArray removalsTold()
        {
            auto all = session->brain().queued();
            all.removeRange (0, coeditsFrom);
            juce::StringArray told;

            for (const auto& url : all)
                if (url.contains ("&stem=rack%3A"))
                    told.add (url.fromFirstOccurrenceOf ("/api/", true, false).upToFirstOccurrenceOf ("&stem=", false, false));

            return told;
        }

        int coeditsFrom = 0;
    };
}

using namespace core_device_moves_rack_tests;

TEST_F (CoreDeviceMovesRack, MacroRowsFollowEachRemovalOfAMoveOutOfARackChain)
{
    struct Case
    {
        const char* name;
        int occurrence;
        int compsLeft;
        const char* rows;           // the rack's macro rows after the move
        juce::StringArray told;     // the removals and orders told, in order
    };

    const Case cases[] = {
        { "the second compressor", 1, 2, "0:comp#0.threshold_db 1: 2:comp#1.threshold_db",
          { "/api/remove_device?device_type=comp&occurrence=1", "/api/device_order?order=comp#0,comp#1&after=-,-" } },
        { "every compressor", -1, 0, "0: 1: 2:",
          { "/api/remove_device?device_type=comp&occurrence=2", "/api/device_order?order=comp#0,comp#1&after=-,-",
            "/api/remove_device?device_type=comp&occurrence=1", "/api/device_order?order=comp#0&after=-",
            "/api/remove_device?device_type=comp&occurrence=0", "/api/device_order?order=&after=" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown();
        SetUp();
        ASSERT_FALSE (HasFatalFailure());

        auto* rack = rackWithComps (3);
        ASSERT_NE (rack, nullptr);
        auto* node = rack_test_queries::firstChainNode (*rack);
        ASSERT_NE (node, nullptr);

        for (int i = 0; i < 3; ++i)
            ok ("rack.macro_map", "{\"rack\":\"R\",\"macro\":" + juce::String (i) + ",\"chain\":0,\"target\":\"comp#"
                                      + juce::String (i) + ".threshold_db\"}");

        const auto rackKey = dawcore::rackops::nodeIdForRackNode (*rack, node);
        ASSERT_TRUE (rackKey.startsWith ("rack:")) << rackKey;
        recordCoedits();

        const auto chainBefore = juce::JSON::toString (node->getChainVar(), true);
        ASSERT_EQ (macroRows (*rack), "0:comp#0.threshold_db 1:comp#1.threshold_db 2:comp#2.threshold_db");
        const int voxComps = rack_test_queries::compTags (voxNode()).size();
        auto& undo = edit().getUndoManager();
        undo.clearUndoHistory();

        // Moved as the command moves it, its undo step opened as a command opens one.
        const auto done = dawcore::devices::moveDevice (*session, host, { "comp", c.occurrence, rackKey, "Vox", false, false },
                                                        [&undo] (const juce::String& name) { undo.beginNewTransaction (name); });
        EXPECT_EQ (done.refusal, "");
        EXPECT_EQ (done.moved, c.occurrence < 0 ? 3 : 1);

        int comps = 0;

        if (const auto held = node->getChainVar(); auto* entries = held["entries"].getArray())
            for (auto& entry : *entries)
                comps += entry["type"].toString() == "comp" ? 1 : 0;

        EXPECT_EQ (comps, c.compsLeft);
        EXPECT_EQ (rack_test_queries::compTags (voxNode()).size(), voxComps + done.moved);
        EXPECT_EQ (macroRows (*rack), c.rows);
        EXPECT_EQ (removalsTold(), c.told) << session->brain().queued().joinIntoString ("\n");

        EXPECT_EQ (undo.getUndoDescription(), "move device");
        ASSERT_TRUE (undo.undo());
        EXPECT_FALSE (undo.canUndo()) << "one undo step";
        EXPECT_EQ (juce::JSON::toString (node->getChainVar(), true), chainBefore);
        EXPECT_EQ (rack_test_queries::compTags (voxNode()).size(), voxComps);
    }
}
