// A move out of a rack chain: the rack's macro rows follow each removal on the chain that
// removal left (the removed compressor's row dropped, later ones moved down), each removal is
// told with its device order, and one undo step brings the rack's chain back.
#include "tests/app/AppDeviceMovesFixture.h"
#include "tests/app/AppDeviceZoomFixture.h"

#include "daw/devices/RackMacros.h"

using namespace app_device_zoom_tests;

namespace app_device_moves_batch_rack_tests
{
    // Maps three macros of a rack to the thresholds of three compressors in its chain, moves one
    // or all of them to Vox through the window, then undoes the move. Rows, chains and co-edits
    // are compared as text, so a shifted occurrence shows up as a plain string difference.
    // Recording has to start after the setup commands and be taken before the undo, so that
    // `coedits` holds what the move itself queued.
    class AppDeviceMovesBatchRack : public AppDeviceZoomWindow
    {
    protected:
        juce::StringArray coedits;
        app_device_moves_tests::QueuedCoedits queued;

        static juce::StringArray macroTargetsOf (te::RackType& rack, int m)
        {
            juce::StringArray targets;

            for (auto& t : dawrack::macroTargets (rack, m))
                targets.add (t.paramId);

            return targets;
        }

        // A macro without targets still prints its number, so a dropped mapping reads as "1:" and
        // the rows after it keep their places.
        static juce::String macroRows (te::RackType& rack)
        {
            juce::StringArray rows;

            for (int m = 0; m < 3; ++m)
                rows.add (juce::String (m) + ":" + macroTargetsOf (rack, m).joinIntoString (","));

            return rows.joinIntoString (" ");
        }

        /** The co-edits the window queues from now on. */
        void recordCoedits()   { queued.start (*w); }

        /** The co-edits about the rack's chain, without their stems. */
        juce::StringArray removalsTold() const
        {
            juce::StringArray told;

            // The stem is URL-encoded, so "rack:" appears as "rack%3A"; co-edits about Vox fall
            // out here. What is kept runs from "/api/" up to the stem.
            for (const auto& url : coedits)
                if (url.contains ("&stem=rack%3A"))
                    told.add (url.fromFirstOccurrenceOf ("/api/", true, false).upToFirstOccurrenceOf ("&stem=", false, false));

            return told;
        }
    };
}

using namespace app_device_moves_batch_rack_tests;

TEST_F (AppDeviceMovesBatchRack, MacroRowsFollowEachRemovalOfAMoveOutOfARackChain)
{
    struct Case
    {
        const char* name;
        int occurrence;
        int compsLeft;
        const char* rows;           // the rack's macro rows after the move
        juce::StringArray told;     // the removals and orders told, in order
    };

    // Taking comp#1 from three leaves macro 1 empty and renames comp#2 to comp#1, so macro 2 now
    // reads comp#1. Occurrence -1 moves the whole set, told from the last down (2, 1, 0), so each
    // removal leaves the lower occurrences unchanged and the order told after it is one shorter.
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
        // A fatal assertion inside SetUp returns from SetUp alone, so the failure has to be
        // checked here before the window is used.
        ASSERT_FALSE (HasFatalFailure());
        coedits.clear();

        auto* rack = rackWithComps (3);
        ASSERT_NE (rack, nullptr);
        auto* node = firstNodeOf (*rack);
        ASSERT_NE (node, nullptr);

        for (int i = 0; i < 3; ++i)
            runOk ("rack.macro_map", "{\"rack\":\"R\",\"macro\":" + juce::String (i) + ",\"chain\":0,\"target\":\"comp#"
                                         + juce::String (i) + ".threshold_db\"}");

        const auto rackKey = w->nodeIdForRackNode (*rack, node);
        ASSERT_TRUE (rackKey.startsWith ("rack:")) << rackKey;
        focusDock (rackKey);
        ASSERT_EQ (w->deviceView->nodeId, rackKey);
        recordCoedits();
        ASSERT_FALSE (HasFatalFailure());

        // Kept as text because a copied juce::var shares its objects and could change along with
        // the chain.
        const auto chainBefore = juce::JSON::toString (node->getChainVar(), true);
        const auto rowsBefore = macroRows (*rack);
        ASSERT_EQ (rowsBefore, "0:comp#0.threshold_db 1:comp#1.threshold_db 2:comp#2.threshold_db");
        const int voxComps = compTags (voxNode()).size();
        // With the history empty, a single undo that leaves nothing more to undo proves the move
        // was one step.
        edit().getUndoManager().clearUndoHistory();

        int moved = 0;
        EXPECT_EQ (w->moveDeviceToTrack ("comp", c.occurrence, rackKey, "Vox", false, nullptr, &moved), "");
        EXPECT_EQ (moved, c.occurrence < 0 ? 3 : 1);
        coedits = queued.take();

        int comps = 0;

        // `held` stays in scope for the loop because `entries` points into it.
        if (const auto held = node->getChainVar(); auto* entries = held["entries"].getArray())
            for (auto& entry : *entries)
                comps += entry["type"].toString() == "comp" ? 1 : 0;

        EXPECT_EQ (comps, c.compsLeft);
        // Counted relative to the start, as Vox may already hold compressors of its own.
        EXPECT_EQ (compTags (voxNode()).size(), voxComps + moved);
        EXPECT_EQ (macroRows (*rack), c.rows);
        EXPECT_EQ (removalsTold(), c.told) << coedits.joinIntoString ("\n");

        EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "move device");
        ASSERT_TRUE (edit().getUndoManager().undo());
        EXPECT_FALSE (edit().getUndoManager().canUndo()) << "one undo step";
        EXPECT_EQ (juce::JSON::toString (node->getChainVar(), true), chainBefore);
        EXPECT_EQ (compTags (voxNode()).size(), voxComps);
    }
}
