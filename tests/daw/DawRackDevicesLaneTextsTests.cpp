// The stored line of a device chain's lanes is put together from each lane's kept text, and
// lanes are re-keyed in place: the line stays, character for character, what writing every
// lane afresh gives, through writes, re-keying, dropping, undo and redo.
#include "daw/devices/ChainJson.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"

#include "tests/support/EditFixture.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;
    using Write = te::DeviceChainPlugin::LaneWrite;

    // Holds one device chain node on the first track and compares the line in its state with one
    // written from its lanes at that moment.
    class DawRackDevicesLaneTexts : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);
            auto made = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
            track (0).pluginList.insertPlugin (made, 0);
            // `made` ends with this method. The raw pointer stays good because the track's plug-in
            // list holds the node.
            node = dynamic_cast<te::DeviceChainPlugin*> (made.get());
            ASSERT_NE (node, nullptr);
        }

        // Reads the property in the state, not the lanes in memory, so a change to the lanes has
        // to be committed before this can match `afresh`.
        juce::String stored() const     { return node->state[te::DeviceChainPlugin::autoProp()].toString(); }
        /** The line as writing every lane afresh gives it. */
        juce::String afresh() const     { return chainjson::oneLine (node->serializeLanesUncapped()); }

        /** Points whose values need the writer's rounding (below 1) and bent segments. */
        static juce::var points (double base, int count)
        {
            // Times start at 0.2 s and step by 0.1, values climb for seven points and start again,
            // and points 1, 4, 7 and so on are bent. Sums like 0.1 * 1 + 0.2 are not exact in
            // binary (0.30000000000000004), which is what makes the rounding matter.
            juce::Array<juce::var> list;

            for (int i = 0; i < count; ++i)
            {
                auto* p = new juce::DynamicObject();
                p->setProperty ("t_s", 0.1 * i + 0.2);
                p->setProperty ("value", base + 0.1 * (i % 7) + 0.2);

                if (i % 3 == 1)
                    p->setProperty ("curve", -0.3);

                list.add (juce::var (p));
            }

            return list;
        }

        // Replaces the whole lane. An empty array takes the points away but leaves the lane in the
        // list. A failed assertion here returns from this helper only, and the calling test goes
        // on.
        void write (const juce::String& target, const juce::var& pts, bool commit = true)
        {
            ASSERT_TRUE (node->writeAutomation (target, pts, Write::wholeLane, nullptr, commit)) << target;
        }

        juce::StringArray targets() const
        {
            juce::StringArray out;

            for (auto& lane : node->getLanes())
                out.add (lane.param);

            return out;
        }

        te::DeviceChainPlugin* node = nullptr;
    };
}

TEST_F (DawRackDevicesLaneTexts, TheStoredLineIsWhatWritingEveryLaneAfreshGives)
{
    auto& um = edit->getUndoManager();
    // Each step works on the lanes the one before it left, so their order is part of the test, and
    // `lines[i]` is the stored line after step i.
    const std::pair<const char*, std::function<void()>> steps[] = {
        { "lanes written", [&]
          {
              write ("comp.threshold_db", points (-30, 40));
              write ("comp#1.threshold_db", points (-20, 40));
              write ("comp#1.release_ms", points (0, 5));
              write ("gain.gain_db", points (-30, 40));   // the same points as another lane's
          } },
        { "re-keyed", [&]
          {
              EXPECT_EQ (node->retargetLanes ([] (const juce::String& t)
                                              { return t.startsWith ("comp#1.") ? "comp#2." + t.fromFirstOccurrenceOf (".", false, false) : t; }),
                         2);
              // The new names must be in the stored line before the loop compares it, and the undo
              // pass below expects this step to be taken back on its own.
              node->commitLanesToState (true);
          } },
        { "one lane's points changed", [&] { write ("comp#2.release_ms", points (0.5, 6)); } },
        { "a lane emptied", [&] { write ("gain.gain_db", juce::Array<juce::var>()); } },
        { "dropped", [&]
          {
              // An empty name drops the lane. "comp#2.threshold_db" does not start with "comp.",
              // so just one lane goes.
              EXPECT_EQ (node->retargetLanes ([] (const juce::String& t) { return t.startsWith ("comp.") ? juce::String() : t; }), 1);
              node->commitLanesToState (true);
          } },
    };

    std::vector<juce::String> lines;

    for (const auto& [name, step] : steps)
    {
        // Gives each step its own transaction. Without it, one undo would take back several steps
        // and the lines below would not match up.
        um.beginNewTransaction();
        step();
        EXPECT_EQ (stored(), afresh()) << name;
        lines.push_back (stored());
    }

    EXPECT_EQ (targets(), juce::StringArray ({ "comp#2.threshold_db", "comp#2.release_ms", "gain.gain_db" }));

    // Undo gives back each earlier line, and the lanes read from it store as they read.
    for (int i = (int) lines.size() - 1; i > 0; --i)
    {
        // Five steps give five lines, so i runs from 4 to 1: the first undo takes back "dropped"
        // and must show `lines[3]`, the last takes back "re-keyed" and leaves `lines[0]`. The
        // first writes are not undone.
        um.undo();
        EXPECT_EQ (stored(), lines[(size_t) i - 1]) << steps[i].first << " undone";
        EXPECT_EQ (afresh(), stored()) << steps[i].first << " undone";
    }

    um.redo();
    // Storing the lanes again right after a redo must not alter the line.
    node->commitLanesToState (false);
    EXPECT_EQ (stored(), lines[1]);
}

TEST_F (DawRackDevicesLaneTexts, ReKeyingMovesNamesAndLeavesPointsAsTheyAre)
{
    write ("comp.threshold_db", points (-30, 10));
    write ("comp#1.threshold_db", points (-20, 10));
    write ("gain.gain_db", points (1, 3));
    const auto before = node->getLanes();

    // Names are looked up as they were before the call. "comp#1.threshold_db" takes the name the
    // first lane gives up, and is not then dropped by the first row as well. The last row maps a
    // name to itself and is not counted, so the result is 2: one dropped, one renamed.
    const struct { const char* from; const char* to; } moves[] = {
        { "comp.threshold_db", "" }, { "comp#1.threshold_db", "comp.threshold_db" }, { "gain.gain_db", "gain.gain_db" },
    };

    const auto moved = node->retargetLanes ([&moves] (const juce::String& t)
    {
        for (auto& m : moves)
            if (t == m.from)
                return juce::String (m.to);
        return t;
    });

    EXPECT_EQ (moved, 2);
    const auto after = node->getLanes();
    ASSERT_EQ (after.size(), 2u);
    EXPECT_EQ (after[0].param, "comp.threshold_db");
    EXPECT_EQ (after[1].param, "gain.gain_db");

    for (size_t lane = 0; lane < 2; ++lane)
    {
        // The first lane was dropped, so the lane now at 0 was at 1 before, and the one at 1 was
        // at 2.
        const auto& was = before[lane + 1].points;
        ASSERT_EQ (after[lane].points.size(), was.size());

        for (size_t i = 0; i < was.size(); ++i)
        {
            // Compared without a tolerance: re-keying may not change even the last digit of a
            // point.
            EXPECT_EQ (after[lane].points[i].time, was[i].time);
            EXPECT_EQ (after[lane].points[i].value, was[i].value);
            EXPECT_EQ (after[lane].points[i].curve, was[i].curve);
        }
    }

    // Nothing to re-key: nothing changes, and the lanes need no commit.
    const auto stable = stored();
    EXPECT_EQ (node->retargetLanes ([] (const juce::String& t) { return t; }), 0);
    EXPECT_EQ (stored(), stable);

    // Only the kept lanes are read out.
    const auto some = node->serializeLanesUncapped ([] (const juce::String& t) { return t.startsWith ("gain."); });
    ASSERT_EQ (some.size(), 1);
    EXPECT_EQ (some[0]["param"].toString(), "gain.gain_db");
    EXPECT_EQ (some[0]["points"].size(), 3);
}
