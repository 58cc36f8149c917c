// The dock takes several devices off with one commit of the chain: what the brain is told (each
// removal's report with its occurrence counted on the chain the removals before it left, the
// device order after each), the statuses, the follow-up of each removal (rides, folds on both
// views, the zoom panel), the chain, the undo step and what undo and redo bring back are those
// of removing the devices one by one; and a whole move made with it leaves what the move made
// with the one-by-one removals left, co-edits and commands included.
#include "tests/app/AppDeviceMovesFixture.h"

#include "daw/core/DeviceRemoval.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/session/DawRackRides.h"

using namespace app_device_moves_tests;

namespace app_device_moves_batch_tests
{
    /** What a removal or a move can change or say, as texts that differ when anything does. */
    struct BatchOutcome
    {
        juce::String answer, removed, chains, stored, lanes, modifiers, controllers, coedits, statuses, commands, folds, zoom,
            undo, undone, redone;
        int rides = -1, moved = -1;

        juce::String everything() const
        {
            return "answer " + answer + "\nremoved " + removed + "\nchains " + chains + "\nstored " + stored + "\nlanes " + lanes
                   + "\nmodifiers " + modifiers + "\ncontrollers " + controllers + "\ncoedits " + coedits + "\nstatuses " + statuses
                   + "\ncommands " + commands + "\nfolds " + folds + "\nzoom " + zoom + "\nundo " + undo + "\nundone " + undone
                   + "\nredone " + redone + "\nrides " + juce::String (rides) + " moved " + juce::String (moved);
        }
    };

    class AppDeviceMovesBatch : public AppDeviceMoves
    {
    protected:
        juce::StringArray statuses;
        QueuedCoedits queued;

        /** A fresh window whose queued co-edits are recorded, its statuses kept. */
        void reopen()
        {
            TearDown();
            SetUp();

            if (HasFatalFailure())
                return;

            statuses.clear();
            w->statusShownForTest = [this] (const juce::String& text) { statuses.add (text); };
            queued.start (*w);
        }

        juce::StringArray takeCoedits()   { return queued.take(); }

        /** A fresh window showing Vox (its chain replaced unless `voxChain` is empty) in the
            dock with folds on Vox's and Bass's devices, a zoom panel on Vox's compressor
            `zoomOn` (none below 0) with folds of its own, and nothing recorded yet. */
        void prepare (const char* voxChain, int zoomOn)
        {
            reopen();
            ASSERT_FALSE (HasFatalFailure());

            if (juce::String (voxChain).isNotEmpty())
                setChain ("Vox", voxChain);

            w->selectNode ("Bass");
            w->selectNode ("Vox");

            if (zoomOn >= 0)
            {
                w->openDeviceZoom ("comp", zoomOn, {});
                ASSERT_NE (dawsession::deviceZoomView (*w), nullptr);
                dawsession::deviceZoomView (*w)->foldedDevices = juce::StringArray ({ "Vox|comp#0", "Vox|comp#2", "Bass|comp#0" });
            }

            w->deviceView->foldedDevices = juce::StringArray ({ "Vox|comp#0", "Vox|comp#1", "Vox|comp#2", "Vox|eq#1", "Bass|comp#0" });
            runPosted();
            takeCoedits();
            statuses.clear();
            seen.clear();
            um().clearUndoHistory();
        }

        /** Everything posted so far has run (the zoom panel's close, the rebuilds). */
        void runPosted()
        {
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
        }

        juce::String stateText (const juce::StringArray& ids)
        {
            juce::String text;

            for (const auto& id : ids)
            {
                auto& node = chain (id);
                text << id << ": " << juce::JSON::toString (node.getChainVar(), true) << " | "
                     << node.state.getProperty ("pelAutomation").toString() << " | " << node.state.getProperty ("pelModifiers").toString()
                     << "\n";
            }

            return text;
        }

        void capture (BatchOutcome& r, const juce::StringArray& ids)
        {
            const auto stored = storedRides (ids);
            r.chains = stored.chains;
            r.lanes = stored.lanes;
            r.modifiers = stored.modifiers;
            r.controllers = stored.controllers;

            for (const auto& id : ids)
                r.stored << id << ": " << chain (id).state.getProperty ("pelChain").toString() << "\n";

            r.coedits = takeCoedits().joinIntoString ("\n");
            r.statuses = statuses.joinIntoString ("\n");
            r.commands = seenKeys().joinIntoString (" ");
            r.folds = w->deviceView->foldedDevices.joinIntoString (" ");

            if (auto* zoom = dawsession::deviceZoomView (*w))
                r.zoom << "open " << zoom->expandedType << "#" << zoom->expandedOccurrence << " folds "
                       << zoom->foldedDevices.joinIntoString (" ");

            r.zoom << " shown " << w->expandedDeviceType << "#" << w->expandedDeviceOccurrence;
        }

        /** Undo brings the state before back as one step; redo brings the state after back. */
        void undoAndRedo (BatchOutcome& r, const juce::String& before, const juce::StringArray& ids)
        {
            const auto after = stateText (ids);
            r.undo = um().getUndoDescription();
            ASSERT_TRUE (um().undo());
            EXPECT_FALSE (um().canUndo()) << "one undo step";
            r.undone = stateText (ids);
            EXPECT_EQ (r.undone, before) << "the undo brings the chains back";
            ASSERT_TRUE (um().redo());
            r.redone = stateText (ids);
            EXPECT_EQ (r.redone, after) << "the redo makes the change again";
        }

        /** The move as it was made before the removals shared one commit: the dock took the
            devices off one by one. Success path only, the same steps in the same order. */
        juce::String moveOneByOne (const juce::String& type, int occurrence, const juce::String& from, const juce::String& to,
                                   int& ridesOut, int& movedOut)
        {
            auto& view = *w->deviceView;
            int occ = -1;
            const auto captured = startMove (type, occurrence, from, occ);
            movedOut = captured.size();

            std::vector<int> occurrences;

            for (int k = 0; k < captured.size(); ++k)
                occurrences.push_back (occ < 0 ? k : occ);

            const auto rides = dawsession::carryNativeRides (chain (from), type, occurrences);

            {
                const te::DeviceChainPlugin::LaneCommitHold lanes (chain (from));

                {
                    // Each removal's follow-up leaves the source's rides to the move, which
                    // re-keys them in one pass below.
                    const juce::ScopedValueSetter<std::function<void (const juce::String&, int)>> leaveRides (
                        view.onDeviceRemoved, [this, from] (const juce::String& removedType, int removedOccurrence)
                        {
                            dawcore::devices::followRemoval (*w->getEdit(), chain (from), from, removedType, removedOccurrence, *w, false);
                        });

                    if (occ < 0)
                        for (int k = captured.size(); --k >= 0;)
                            view.removeDevice (type, k, true);
                    else
                        view.removeDevice (type, occ, true);
                }

                dawsession::rekeyNativeRidesAfterRemovals (chain (from), type, juce::jmax (occ, 0), occ < 0 ? captured.size() : 1);
            }

            int before = 0, first = -1;

            if (! insertMovedEntries (type, captured, to, before, first))
                return "refused";

            {
                const te::DeviceChainPlugin::LaneCommitHold lanes (chain (to));

                if (first < before)
                    dawsession::shiftNativeRidesForInsert (chain (to), type, first, captured.size());

                ridesOut = dawsession::applyCarriedRides (chain (to), rides, first);
            }

            if (type == "duck")
                if (const auto key = captured.getReference (0)["key_stem_id"].toString(); key.isNotEmpty())
                {
                    auto* args = new juce::DynamicObject();
                    args->setProperty ("stem", to);
                    args->setProperty ("key", key);
                    w->invokeChecked (dawcmd::idForKey ("duck.set_key"), juce::var (args));
                }

            auto status = "Moved " + deviceLabel (type) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + to;

            if (ridesOut > 0)
                status << " (with " << ridesOut << (ridesOut == 1 ? " ride)" : " rides)");

            w->sayStatus (status);
            return {};
        }
    };

    juce::String flagsText (const std::vector<bool>& flags)
    {
        juce::StringArray parts;

        for (const bool f : flags)
            parts.add (f ? "1" : "0");

        return parts.joinIntoString (",");
    }
}

using namespace app_device_moves_batch_tests;

TEST_F (AppDeviceMovesBatch, OneCommitReportsAndFollowsUpEachRemovalAsOneByOneRemovalsDo)
{
    struct Case
    {
        const char* name;
        const char* voxChain;       // empty: the fixture's Vox
        const char* type;
        std::vector<int> occurrences;
        int zoomOn;                 // the zoom panel shows this compressor (-1: none opened)
    };

    const Case cases[] = {
        { "three comps from the last down", "", "comp", { 2, 1, 0 }, 2 },
        { "the EQ bank whole", "", "eq", { 1, 0 }, 1 },
        // The duck stays between the moved compressors, and the width after them.
        { "a device between two of the moved", R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "duck", "key_stem_id": "Kick"},
             {"type": "comp", "ratio": 3}, {"type": "width"}, {"type": "comp", "ratio": 4}]})", "comp", { 2, 1, 0 }, 1 },
        // Each occurrence names the chain the removals before it left: the first, twice.
        { "the first twice", "", "comp", { 0, 0 }, 2 },
        { "one in the middle", "", "comp", { 1 }, 2 },
        // A device that is not there goes unreported; the order is still told.
        { "one that is not there", "", "comp", { 1, 7, 0 }, 0 },
        { "the strip width", "", "width", { 0 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BatchOutcome results[2];

        for (int path = 0; path < 2; ++path)
        {
            prepare (c.voxChain, c.zoomOn);
            ASSERT_FALSE (HasFatalFailure());
            um().beginNewTransaction ("remove devices");
            const auto before = stateText ({ "Vox" });
            auto& r = results[path];

            if (path == 0)
            {
                r.removed = flagsText (w->deviceView->removeDevices (c.type, c.occurrences, true));
            }
            else
            {
                std::vector<bool> flags;

                for (const int occurrence : c.occurrences)
                    flags.push_back (w->deviceView->removeDevice (c.type, occurrence, true));

                r.removed = flagsText (flags);
            }

            runPosted();
            capture (r, { "Vox" });
            EXPECT_NE (r.coedits, "") << "the removals are told";
            undoAndRedo (r, before, { "Vox" });
        }

        const auto& [batch, oneByOne] = results;
        EXPECT_EQ (batch.everything(), oneByOne.everything());
        EXPECT_TRUE (batch.coedits.contains ("/api/device_order?")) << batch.coedits;
    }
}

TEST_F (AppDeviceMovesBatch, AMoveLeavesAndSaysWhatItDidWithOneByOneRemovals)
{
    struct Case
    {
        const char* name;
        const char* voxChain;       // empty: the fixture's Vox
        const char* type;
        int occurrence;
    };

    const Case cases[] = {
        { "the three comps", "", "comp", -1 },
        { "the second comp", "", "comp", 1 },
        { "the EQ bank whole", "", "eq", 2 },
        { "the keyed duck", "", "duck", 0 },
        // The compressors leave the duck and the EQ band between them behind.
        { "comps with devices between", R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "duck", "key_stem_id": "Kick"},
             {"type": "comp", "ratio": 3}, {"type": "eq"}, {"type": "comp", "ratio": 4}]})", "comp", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BatchOutcome results[2];

        for (int path = 0; path < 2; ++path)
        {
            prepare (c.voxChain, -1);
            ASSERT_FALSE (HasFatalFailure());
            const auto before = stateText ({ "Vox", "Bass" });
            auto& r = results[path];

            if (path == 0)
                r.answer = w->moveDeviceToTrack (c.type, c.occurrence, "Vox", "Bass", false, &r.rides, &r.moved);
            else
                r.answer = moveOneByOne (c.type, c.occurrence, "Vox", "Bass", r.rides, r.moved);

            runPosted();
            capture (r, { "Vox", "Bass" });
            EXPECT_TRUE (r.coedits.contains ("/api/remove_device?")) << r.coedits;
            undoAndRedo (r, before, { "Vox", "Bass" });
        }

        const auto& [batch, oneByOne] = results;
        EXPECT_EQ (batch.answer, "");
        EXPECT_GT (batch.moved, 0);
        EXPECT_EQ (batch.undo, "move device");
        EXPECT_EQ (batch.everything(), oneByOne.everything());
    }
}
