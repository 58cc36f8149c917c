#pragma once

#include "daw/core/TurnGate.h"
#include "tests/support/FeedListing.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "tests/app/AppMixResultFixture.h"

#include <vector>

/** A session window on a folder of stems talking to the real stand-in brain, with the
    assistant's errands run to their end and the engineer feed read by kind. */
class AppAgentTurnTest : public AppMixResultStemsTest
{
protected:
    using FeedKind = EngineerPanel::FeedView::Kind;

    void scriptWith (const juce::String& json)    { ASSERT_TRUE (script.replaceWithText (json)); }

    /** Starts the errand and waits until it and what it posted are done. The stems' own
        registration with the brain is dropped first: its errand would follow this one and
        write its own status line over the one under test. */
    void runErrand (const juce::String& name)
    {
        {
            const juce::ScopedLock sl (w->registerLock);
            w->registerQueue.clear();
        }

        ASSERT_TRUE (w->startAction (name)) << name;
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000)) << name;
        for (int round = 0; round < 3; ++round)   // what the errand posted, and what that posts, has run
            qtest::runOnMessageThread ([] {});
    }

    /** The feed blocks of one kind, in order. */
    std::vector<const EngineerPanel::FeedView::Block*> feedOf (FeedKind kind) const
    {
        return qtest::blocksOf (*w->engineerPanel, kind);
    }

    /** The kinds of the blocks from index `from` on. */
    std::vector<int> kindsFrom (size_t from) const
    {
        std::vector<int> kinds;

        for (size_t i = from; i < w->engineerPanel->feed.blocks.size(); ++i)
            kinds.push_back (w->engineerPanel->feed.blocks[i].kind);

        return kinds;
    }

    /** The params of the first request of the method the stand-in received. */
    juce::var paramsOf (const juce::String& method)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
                return line["params"];

        return {};
    }

    /** How many requests of the method the stand-in received. */
    int countOf (const juce::String& method)
    {
        int n = 0;

        for (const auto& line : qtest::standInReceived (record))
            n += line["method"].toString() == method ? 1 : 0;

        return n;
    }
};
