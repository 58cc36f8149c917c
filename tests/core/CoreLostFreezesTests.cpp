// The freezes a project lost at its opening, made again on a headless session: each track
// frozen again by the session's own command, a repair of an unchanged project leaving no undo
// step and no change, and the line that says what was made again and what could not be.
#include "daw/core/LostFreezes.h"
#include "tests/core/CoreRenderFixture.h"

#include "engine/model/Edit.h"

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
