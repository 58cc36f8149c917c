/*
 * Checks that handing WarpTimeManager a whole vector of markers leaves the same tree as handing it
 * the markers one by one. Each case builds two equal clip trees, fills one through insertMarker
 * and the other through insertMarkers, and compares their XML texts. The batch is then undone and
 * redone against texts taken before and after it.
 */
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/WarpTimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace warp_marker_batch_tests
{
    inline te::TimePosition at (double s)   { return te::TimePosition::fromSeconds (s); }

    /** A clip tree whose warp map holds markers at the given warp times (source time = warp
        time + 1), with a child that is not a marker after the one at index foreignAfter. */
    inline juce::ValueTree clipWith (const std::vector<double>& warpTimes, int foreignAfter)
    {
        juce::ValueTree clip (te::IDs::AUDIOCLIP), warp (te::IDs::WARPTIME);
        clip.appendChild (warp, nullptr);

        for (size_t i = 0; i < warpTimes.size(); ++i)
        {
            juce::ValueTree m (te::IDs::WARPMARKER);
            m.setProperty (te::IDs::sourceTime, warpTimes[i] + 1.0, nullptr);
            m.setProperty (te::IDs::warpMarkerTime, warpTimes[i], nullptr);
            warp.appendChild (m, nullptr);

            if ((int) i == foreignAfter)
                warp.appendChild (juce::ValueTree ("QORFOREIGN"), nullptr);
        }

        return clip;
    }
}

TEST (EngineWarpMarkerBatch, InsertingManyPlacesThemAsOneByOne)
{
    using warp_marker_batch_tests::at;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<te::WarpMarker> appended, prepended, middle;
    for (int i = 0; i < 200; ++i)
    {
        // i - i % 4 gives runs of four equal times past the stored 5.0: markers 4 to 7 all land at
        // 10.08, so ties within the batch are covered.
        appended.push_back ({ at (0.1 * i), at (10.0 + 0.02 * (i - i % 4)) });
        // Falls from 0.9 to 0.104, so each marker belongs before the one added just ahead of it
        // and before the stored 1.0.
        prepended.push_back ({ at (0.1 * i), at (0.9 - 0.004 * i) });
        // 37 and 200 share no factor, so the remainder takes each value from 0 to 199 once, in
        // scattered order (0, 37, 74 ... 185, 22). The times run from 1.0 to 2.393, on both sides
        // of the stored 2.0 pair.
        middle.push_back ({ at (0.1 * i), at (1.0 + 0.007 * ((i * 37) % 200)) });
    }

    struct Case { const char* name; std::vector<double> existing; std::vector<te::WarpMarker> added; int foreignAfter = -1; };
    const std::vector<double> stored { 1.0, 2.0, 2.0, 3.0, 5.0 };
    const Case cases[] = {
        { "appended", stored, appended },
        { "prepended", stored, prepended },
        { "inserted in the middle", stored, middle },
        { "on the stored times", stored, { { at (0.0), at (2.0) }, { at (0.1), at (1.0) }, { at (0.2), at (5.0) } } },
        { "into an empty map", {}, middle },
        { "stored out of order", { 3.0, 1.0, 2.0 }, middle },
        { "a stored time that is not a number", { 1.0, nan, 2.0 }, middle },
        { "an added time that is not a number", stored, { { at (0.0), at (2.5) }, { at (0.1), te::TimePosition::fromSeconds (nan) }, { at (0.2), at (1.5) } } },
        { "with a child that is not a marker", stored, middle, 1 },
        { "nothing", stored, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto oneByOneClip = warp_marker_batch_tests::clipWith (c.existing, c.foreignAfter);
        auto batchClip = warp_marker_batch_tests::clipWith (c.existing, c.foreignAfter);
        const auto before = batchClip.toXmlString();
        juce::UndoManager um;
        te::WarpTimeManager oneByOne (oneByOneClip, &um), batch (batchClip, &um);

        for (auto& m : c.added)
            oneByOne.insertMarker (m);

        // Both managers were given the same UndoManager; a new transaction keeps the single
        // inserts out of what undo() takes back below.
        um.beginNewTransaction();
        batch.insertMarkers (c.added);

        // As text, so that times that are not numbers compare too.
        EXPECT_EQ (batchClip.toXmlString(), oneByOneClip.toXmlString());

        if (! c.added.empty())
        {
            const auto after = batchClip.toXmlString();
            ASSERT_TRUE (um.undo());
            EXPECT_EQ (batchClip.toXmlString(), before);
            ASSERT_TRUE (um.redo());
            EXPECT_EQ (batchClip.toXmlString(), after);
        }
    }
}
