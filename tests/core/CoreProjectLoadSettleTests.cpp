// What follows a project's load, on a session with no window: the load's own steps are no
// step of the user's to undo and no change, a named step stays, and the automation the
// re-fitted devices left out is said once with its tracks.
#include "daw/core/project/LoadSettle.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProjectFolders.h"

namespace core_load_settle_tests
{
    namespace te = tracktion::engine;

    class CoreProjectLoadSettle : public qtest::projectfolders::EngineHomeTest
    {
    protected:
        qtest::KeepingHost host;
    };

    class CoreProjectLoadSettleSession : public qtest::SessionTest
    {
    };
}

using namespace core_load_settle_tests;

TEST_F (CoreProjectLoadSettle, OpeningAFolderOfLooseAudioLeavesNothingToUndoAndNoChange)
{
    auto f = folder ("Loose");
    qtest::projectfolders::writeSineWav (f.getChildFile ("a.wav"));
    qtest::projectfolders::writeSineWav (f.getChildFile ("b.wav"));

    auto s = dawcore::Session::open (*engine, f, host);
    ASSERT_NE (s, nullptr);
    EXPECT_TRUE (s->isScratch());
    EXPECT_EQ (te::getAudioTracks (*s->edit()).size(), 2);
    EXPECT_FALSE (s->edit()->getUndoManager().canUndo()) << "the tracks the opening made are not the user's to undo";
    EXPECT_FALSE (s->edit()->hasChangedSinceSaved()) << "opening a scratch folder is no change";

    // An undo right after the opening takes nothing away.
    const auto undone = s->run ("edit.undo", {});
    EXPECT_EQ (te::getAudioTracks (*s->edit()).size(), 2) << juce::JSON::toString (undone, true);
}

TEST_F (CoreProjectLoadSettleSession, TheSettleClearsOnlyTheLoadsOwnSteps)
{
    struct Case { const char* step; bool scratch; bool undoable; bool changed; };
    const Case cases[] = {
        { "", false, false, true },              // an unnamed step goes; a project keeps its change mark
        { "", true, false, false },              // in a scratch folder it is no change either
        { "Rename Track", false, true, true },   // a named step is the user's and stays
        { "Rename Track", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.step) + (c.scratch ? " scratch" : " project"));
        auto& undo = edit().getUndoManager();
        undo.clearUndoHistory();
        undo.beginNewTransaction (c.step);
        edit().state.setProperty ("probe", juce::Random::getSystemRandom().nextInt(), &undo);
        undo.beginNewTransaction();
        edit().markAsChanged();

        dawcore::loadsettle::settleHistory (edit(), c.scratch);
        EXPECT_EQ (undo.canUndo(), c.undoable);
        EXPECT_EQ (edit().hasChangedSinceSaved(), c.changed);

        if (c.undoable)
            EXPECT_EQ (undo.getUndoDescription(), c.step);
    }
}

TEST_F (CoreProjectLoadSettleSession, DroppedRidesAreSaidOnceWithTheirTracks)
{
    edit().ensureNumberOfAudioTracks (1);
    te::getAudioTracks (edit())[0]->setName ("Vox");
    auto nodes = dawsession::insertTrackedNodes (edit(), { "Vox" });

    auto* vox = nodes["Vox"];
    auto* master = nodes["master"];
    ASSERT_NE (vox, nullptr);
    ASSERT_NE (master, nullptr);
    ASSERT_EQ (master->getOwnerTrack(), nullptr);
    // In the edit's plug-in order (the master's first), the master's without a track.
    vox->droppedRides = { "comp.ratio", "comp.attack", "eq.low_gain", "eq.high_gain", "gate.threshold", "duck.depth", "lfo 1" };
    master->droppedRides = { "limiter.ceiling" };

    const auto linesBefore = host.lines.size();
    dawcore::loadsettle::sayRidesDropped (*session);

    const auto expected = juce::String::fromUTF8 ("\xe2\x9a\xa0 ")
        + "8 automation lane(s) or modulator(s) rode a control the re-fitted devices no longer have, and were left out: "
          "limiter.ceiling, Vox: comp.ratio, Vox: comp.attack, Vox: eq.low_gain, Vox: eq.high_gain, Vox: gate.threshold and 2 more";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return host.lines.size() > linesBefore; }, 5000));
    EXPECT_EQ (host.lines[host.lines.size() - 1], expected);
    ASSERT_FALSE (host.feedEvents.isEmpty());
    EXPECT_EQ (host.feedEvents.getLast().toString(), expected);
    EXPECT_TRUE (vox->droppedRides.isEmpty() && master->droppedRides.isEmpty()) << "each drop is said once";

    // Said once: a second look says nothing.
    const auto said = host.lines.size();
    dawcore::loadsettle::sayRidesDropped (*session);
    EXPECT_EQ (host.lines.size(), said);

    // Fewer than seven name them all.
    EXPECT_EQ (dawcore::loadsettle::ridesDroppedMessage ({ "limiter.ceiling" }),
               "1 automation lane(s) or modulator(s) rode a control the re-fitted devices no longer have, and were left out: limiter.ceiling");
    EXPECT_EQ (dawcore::loadsettle::ridesDroppedMessage ({}), "");
}
