// A move re-keys the source's rides in one pass and stores each chain's lanes once: what it
// leaves (both chains, the stored lanes and modulators, the controller mappings, the rides
// counted, the undo step and what that step's undo brings back) is the same as the path that
// re-keyed after every removal and stored after every rides record, on a table of cases.
#include "tests/app/AppDeviceMovesFixture.h"

#include "daw/session/DawRackRides.h"

using namespace app_device_moves_tests;

namespace app_device_moves_rides_tests
{
    /** Everything a move can change, as texts that differ when anything differs. */
    struct MoveResult
    {
        juce::String answer, chains, lanes, modifiers, controllers, undo, undone;
        int rides = -1, moved = -1;
    };

    class AppDeviceMovesRides : public AppDeviceMoves
    {
    protected:
        /** A fresh home and window with the fixture's channels. */
        void reopen()
        {
            TearDown();
            SetUp();
        }

        /** The stored lanes, modulators and the chain of each channel, and the controller
            mappings of the edit in their order. */
        MoveResult capture (const juce::StringArray& ids)
        {
            const auto stored = storedRides (ids);
            MoveResult r;
            r.chains = stored.chains;
            r.lanes = stored.lanes;
            r.modifiers = stored.modifiers;
            r.controllers = stored.controllers;
            return r;
        }

        /** The move as it was made before: the dock's removals each re-keyed the source's
            rides through the follow-up, and every rides record was applied and stored on
            its own. Success path only, with the same steps in the same order. */
        juce::String moveRecordByRecord (const juce::String& type, int occurrence, const juce::String& from,
                                         const juce::String& to, int& ridesOut, int& movedOut)
        {
            auto& view = *w->deviceView;
            int occ = -1;
            const auto captured = startMove (type, occurrence, from, occ);
            movedOut = captured.size();

            juce::Array<juce::var> rides;

            for (int k = 0; k < captured.size(); ++k)
                rides.add (dawsession::collectNativeRides (chain (from), type, occ < 0 ? k : occ));

            if (occ < 0)
                for (int k = captured.size(); --k >= 0;)
                    view.removeDevice (type, k, true);
            else
                view.removeDevice (type, occ, true);

            int before = 0, first = -1;

            if (! insertMovedEntries (type, captured, to, before, first))
                return "refused";

            ridesOut = 0;

            if (first < before)
                dawsession::shiftNativeRidesForInsert (chain (to), type, first, captured.size());

            for (int j = 0; j < rides.size(); ++j)
                ridesOut += dawsession::applyNativeRides (chain (to), rides.getReference (j), first + j);

            return {};
        }
    };

    struct MovesRidesCase
    {
        const char* name;
        const char* type;
        int occurrence;
        const char* bassChain;      // Bass's chain for the case
        bool bassRides;             // Bass's compressor has a lane, a modulator and a mapping
        bool eqRides;               // Vox's EQ bands have lanes and a modulator
    };
}

using namespace app_device_moves_rides_tests;

TEST_F (AppDeviceMovesRides, OnePassAndOneStoreLeaveWhatTheRecordByRecordPathLeft)
{
    const MovesRidesCase cases[] = {
        // Rides on both sides: the three compressors land after Bass's own.
        { "all comps onto a ridden comp", "comp", -1, R"({"entries": [{"type": "comp", "ratio": 8}]})", true, false },
        // Bass's compressor sits after its width, so the moved one lands ahead of it and its
        // rides move up.
        { "one comp ahead of a ridden comp", "comp", 1, R"({"entries": [{"type": "width"}, {"type": "comp", "ratio": 8}]})", true,
          false },
        // The first of three: the later two's rides move down on the source.
        { "the first comp", "comp", 0, R"({"entries": [{"type": "comp", "ratio": 8}]})", false, false },
        // The EQ bank whole, a band's lane and a modulator with it.
        { "the EQ bank", "eq", 1, R"({"entries": [{"type": "eq", "freq_hz": 90}]})", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MoveResult results[2];

        for (int path = 0; path < 2; ++path)
        {
            reopen();
            ASSERT_FALSE (HasFatalFailure());
            setChain ("Bass", c.bassChain);

            if (c.bassRides)
            {
                auto& bass = chain ("Bass");
                const bool eq = juce::String (c.type) == "eq";
                const auto lane = juce::String (eq ? "eq.gain_db" : "comp.attack_ms");
                ASSERT_TRUE (bass.writeAutomation (lane, points (-3.0), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
                ASSERT_TRUE (bass.addModifier (juce::JSON::parse ("{\"target\": \"" + lane + "\", \"depth\": 0.25}")));
                auto param = bass.scalarParamFor (eq ? "eq.freq_hz" : "comp.threshold_db");
                ASSERT_NE (param, nullptr);
                dawsession::mapMidiControllerId (edit(), *param, 65536 + 40, 2);
            }

            if (c.eqRides)
            {
                auto& vox = chain ("Vox");
                ASSERT_TRUE (vox.writeAutomation ("eq#1.gain_db", points (4.0), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr,
                                                  true));
                ASSERT_TRUE (vox.addModifier (juce::JSON::parse (R"({"target": "eq.gain_db", "depth": 2})")));
            }

            um().clearUndoHistory();
            const auto before = capture ({ "Vox", "Bass" });
            auto& r = results[path];

            if (path == 0)
                r.answer = w->moveDeviceToTrack (c.type, c.occurrence, "Vox", "Bass", false, &r.rides, &r.moved);
            else
                r.answer = moveRecordByRecord (c.type, c.occurrence, "Vox", "Bass", r.rides, r.moved);

            const auto after = capture ({ "Vox", "Bass" });
            r.chains = after.chains;
            r.lanes = after.lanes;
            r.modifiers = after.modifiers;
            r.controllers = after.controllers;
            r.undo = um().getUndoDescription();
            EXPECT_NE (after.lanes, before.lanes) << "the case moves lanes";

            ASSERT_TRUE (um().undo());
            EXPECT_FALSE (um().canUndo()) << "one undo step";
            const auto undone = capture ({ "Vox", "Bass" });
            r.undone = undone.chains + undone.lanes + undone.modifiers + undone.controllers;
            EXPECT_EQ (undone.chains + undone.lanes + undone.modifiers, before.chains + before.lanes + before.modifiers)
                << "the undo brings both chains back";
        }

        const auto& [onePass, byRecord] = results;
        EXPECT_EQ (onePass.answer, "");
        EXPECT_EQ (byRecord.answer, "");
        EXPECT_GT (onePass.rides, 0);
        EXPECT_EQ (onePass.rides, byRecord.rides);
        EXPECT_EQ (onePass.moved, byRecord.moved);
        EXPECT_EQ (onePass.chains, byRecord.chains);
        EXPECT_EQ (onePass.lanes, byRecord.lanes);
        EXPECT_EQ (onePass.modifiers, byRecord.modifiers);
        EXPECT_EQ (onePass.controllers, byRecord.controllers);
        EXPECT_EQ (onePass.undo, "move device");
        EXPECT_EQ (onePass.undo, byRecord.undo);
        EXPECT_EQ (onePass.undone, byRecord.undone);
    }
}
