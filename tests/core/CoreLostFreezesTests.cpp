// The freezes a project lost at its opening, made again on a headless session: each track
// frozen again by the session's own command, a repair of an unchanged project leaving no undo
// step and no change, and the line that says what was made again and what could not be; the
// timer's watch that waits for the load to settle (and for the brain's chains) and starts the
// repair once, and a headless session's own clock that runs it.
#include "daw/core/LostFreezes.h"
#include "daw/core/project/SessionClock.h"
#include "tests/core/CoreRenderFixture.h"

#include "engine/model/Edit.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/StandInRecord.h"

namespace core_lost_freezes_detail
{
    namespace te = tracktion::engine;

    juce::String lostText (const char* text)    { return juce::String::fromUTF8 (text); }

    class CoreLostFreezes : public core_render::RenderSessionTest
    {
    protected:
        /** The edit as just opened: saved, unchanged, nothing to undo. */
        void settle()
        {
            ASSERT_TRUE (session->save());
            edit().getUndoManager().dispatchPendingMessages();
            edit().getUndoManager().clearUndoHistory();
            edit().resetChangedStatus();
        }
    };
}

using namespace core_lost_freezes_detail;

TEST_F (CoreLostFreezes, TracksAreFrozenAgainAndTheLineSaysWhatCouldNotBe)
{
    const struct
    {
        std::vector<dawsession::FreezeSaid> lost;
        bool changedBefore;
        const char* line;
        bool stepsKept;
    } cases[] = {
        { { { "Vox", false } }, false, "froze Vox again \xe2\x80\x94 the render was not with the project", false },
        { { { "Vox", false } }, true, "froze Vox again \xe2\x80\x94 the render was not with the project", true },
        { { { "Vox", false }, { "Nope", false } }, false,
          "froze Vox again \xe2\x80\x94 the render was not with the project \xc2\xb7 Nope was frozen when this project was saved, "
          "the render is gone and could not be made again (no track Nope) \xe2\x80\x94 playing live", true },
        { { { "Nope", false }, { "Gone", false } }, false,
          "Nope, Gone were frozen when this project was saved, the render is gone and could not be made again (no track Nope) "
          "\xe2\x80\x94 playing live", false },
    };

    for (const auto& c : cases)
    {
        settle();

        // The user's own edit before the repair: a step to undo, the project changed.
        if (c.changedBefore)
        {
            edit().getUndoManager().beginNewTransaction();
            edit().state.setProperty ("userMark", juce::Random::getSystemRandom().nextInt(), &edit().getUndoManager());
            edit().markAsChanged();
        }

        const auto line = dawcore::lostfreezes::refreeze (*session, c.lost);
        EXPECT_EQ (line, lostText (c.line));
        const bool voxAsked = c.lost.front().name == "Vox";
        EXPECT_EQ (vox->isFrozen (te::FreezeType::individualFreeze), voxAsked) << c.line;
        edit().getUndoManager().dispatchPendingMessages();
        EXPECT_EQ (edit().getUndoManager().canUndo(), c.stepsKept) << c.line;
        EXPECT_EQ (edit().hasChangedSinceSaved(), c.stepsKept) << "a repair of an unchanged project is no edit of the user's: " << c.line;

        if (voxAsked)
            core_channel::expectOk (run ("track.freeze", R"({"track": "Vox", "on": false})"));
    }
}

TEST_F (CoreLostFreezes, NothingLostSaysNothingAndARenderThatHoldsTheEditSaysTheyPlayLive)
{
    settle();
    EXPECT_TRUE (dawcore::lostfreezes::refreeze (*session, {}).isEmpty());
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    EXPECT_EQ (dawcore::lostfreezes::notNowLine ({ { "Vox", false } }),
               lostText ("Vox was frozen when this project was saved and the render is gone \xe2\x80\x94 playing live; "
                         "freeze again when you are ready"));
    EXPECT_EQ (dawcore::lostfreezes::notNowLine ({ { "Vox", false }, { "bus:Drums", true } }),
               lostText ("Vox, bus:Drums were frozen when this project was saved and the render is gone \xe2\x80\x94 playing live; "
                         "freeze again when you are ready"));
}

//==============================================================================
// The freezes owed and the timer's watch

namespace core_lost_freezes_detail
{
    /** A host that tells what the feed said. */
    struct HoldingHost : qtest::KeepingHost
    {

        bool fed (const juce::String& text) const
        {
            for (const auto& event : feedEvents)
                if (event.toString() == text)
                    return true;

            return false;
        }
    };

    class CoreLostFreezesOwed : public CoreLostFreezes
    {
    protected:
        HoldingHost holding;
        dawcore::SessionHost& hostForSession() override { return holding; }

        void SetUp() override
        {
            CoreLostFreezes::SetUp();
            ASSERT_NE (session->clock(), nullptr);
            session->clock()->stop();       // the test calls the watch itself
        }

        dawcore::LostFreezesOwed& owed()    { return session->lostFreezes(); }

        juce::String lastLine() const
        {
            const juce::ScopedLock sl (holding.lock);
            return holding.lines.isEmpty() ? juce::String() : holding.lines[holding.lines.size() - 1];
        }
    };
}

TEST_F (CoreLostFreezesOwed, AFreezeLostAtLoadIsMadeAgainWithoutLookingLikeAnEdit)
{
    settle();
    owed().lost = { { "Vox", false } };

    dawcore::lostfreezes::refreezeOwed (*session);

    const auto line = lostText ("froze Vox again \xe2\x80\x94 the render was not with the project");
    EXPECT_EQ (lastLine(), line);
    EXPECT_TRUE (holding.fed (line)) << "the feed says it too";
    EXPECT_TRUE (vox->isFrozen (te::FreezeType::individualFreeze));
    edit().getUndoManager().dispatchPendingMessages();
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_TRUE (owed().lost.empty());
}

TEST_F (CoreLostFreezesOwed, AFreezeThatCannotBeMadeSaysSoAndPlaysLive)
{
    owed().lost = { { "Vox", false }, { "Gone", false } };
    session->renderLabel() = "a track freeze";
    dawcore::lostfreezes::refreezeOwed (*session);
    session->renderLabel() = nullptr;

    EXPECT_EQ (lastLine(), lostText ("Vox, Gone were frozen when this project was saved and the render is gone "
                                     "\xe2\x80\x94 playing live; freeze again when you are ready"));
    EXPECT_TRUE (owed().lost.empty());
    EXPECT_FALSE (vox->isFrozen (te::FreezeType::individualFreeze));

    // Tried and failed: the first error is said.
    owed().lost = { { "Gone", false } };
    dawcore::lostfreezes::refreezeOwed (*session);
    EXPECT_EQ (lastLine(), lostText ("Gone was frozen when this project was saved, the render is gone and could "
                                     "not be made again (no track Gone) \xe2\x80\x94 playing live"));
}

TEST_F (CoreLostFreezesOwed, TheRepairWaitsForTheLoadToSettleAndTheBrainsChainsThenRunsOnce)
{
    owed().lost = { { "Vox", false } };
    dawcore::lostfreezes::owe (*session, 10000);
    ASSERT_FALSE (owed().said);

    dawcore::lostfreezes::watch (*session, 10449, true);
    EXPECT_FALSE (owed().said) << "the load is still settling";
    dawcore::lostfreezes::watch (*session, 10450, false);
    EXPECT_FALSE (owed().said) << "not before the host's load settled";

    session->renderLabel() = "a track freeze";
    dawcore::lostfreezes::watch (*session, 10451, true);
    EXPECT_FALSE (owed().said) << "not while something renders";
    session->renderLabel() = nullptr;

    // The brain may hold the frozen track as a stem: its chains come first, or 20 s pass.
    {
        qtest::ScopedEnv autobrain ("PELVARON_DAW_NO_AUTOBRAIN", "");
        session->mixResults().chainNodes["Vox"] = &chainOf ("Vox");
        dawcore::lostfreezes::watch (*session, 10452, true);
        EXPECT_FALSE (owed().said) << "the brain's chains have not arrived";
        session->mixResults().brainChainsSeen = true;
        dawcore::lostfreezes::watch (*session, 10453, true);
        EXPECT_TRUE (owed().said);
    }

    ASSERT_TRUE (qtest::pumpUntil ([this] { return vox->isFrozen (te::FreezeType::individualFreeze); }, 10000));
    EXPECT_TRUE (owed().lost.empty());
    EXPECT_EQ (lastLine(), lostText ("froze Vox again \xe2\x80\x94 the render was not with the project"));

    // Said once: a later look starts nothing.
    owed().lost = { { "Vox", false } };
    dawcore::lostfreezes::watch (*session, 40000, true);
    EXPECT_EQ (owed().lost.size(), 1u);
}

TEST_F (CoreLostFreezesOwed, TheSessionsOwnClockMakesTheFreezesOwedAgain)
{
    qtest::ScopedEnv noAutobrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    settle();
    owed().lost = { { "Vox", false } };
    dawcore::lostfreezes::owe (*session, juce::Time::getMillisecondCounter());

    // A session no window holds: its clock starts the repair once the load has settled.
    session->clock()->start();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return vox->isFrozen (te::FreezeType::individualFreeze); }, 20000)) << holding.statusText();
    EXPECT_TRUE (owed().lost.empty());
    EXPECT_TRUE (qtest::pumpUntil ([this] { return lastLine() == lostText ("froze Vox again \xe2\x80\x94 the render was not with the project"); }, 5000))
        << holding.statusText();
}
