// The drum kit editor's live pad write: a cell drag writes the pad, of a drum rack and of a
// kit held in the engine's sampler alike, outside the undo history, so that the command the
// release sends records the whole change as one step of its own.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/AudioGen.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/drumedit/DrumPadLiveSet.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/snapshot/SnapshotPads.h"

namespace te = tracktion::engine;

class AppDrumRackEditorLive : public AppNoteEditorWindowTest
{
protected:
    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();
        const auto snare = home().getChildFile ("snare.wav");
        ASSERT_TRUE (qtest::audio::write (snare, qtest::audio::sine (330.0, 0.5f, 0.3, 48000.0, 2), 48000.0, 24));
        ASSERT_TRUE ((bool) run ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "empty"})")["ok"]);
        const auto reply = w->invokeCommand (dawcmd::idForKey ("sampler.add_sound"),
                                             juce::JSON::parse (R"({"track": "Keys", "note": 38, "path": ")" + snare.getFullPathName() + R"("})"));
        ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    }

    /** The pad at the note as the kit reports it: gain, pan, tune, choke. */
    std::array<double, 4> pad (int note)
    {
        for (auto& row : dawsession::drumPads (*keys))
            if ((int) row["note"] == note)
                return { (double) row["gain_db"], (double) row["pan"], (double) row["tune"], (double) row["choke"] };
        ADD_FAILURE() << "no pad at " << note;
        return {};
    }
};

TEST_F (AppDrumRackEditorLive, ALiveWriteStaysOutOfTheUndoHistoryForBothKitForms)
{
    for (const bool promoted : { false, true })
    {
        if (promoted)
            ASSERT_TRUE ((bool) run ("drum_rack.promote", R"({"track": "Keys"})")["ok"]);

        SCOPED_TRACE (promoted ? "drum rack" : "engine sampler kit");
        ASSERT_TRUE ((bool) run ("sampler.set_sound", R"({"track": "Keys", "note": 38, "gain_db": -3})")["ok"]);
        const auto before = pad (38);
        const auto stepBefore = edit().getUndoManager().getUndoDescription();
        const auto storedBefore = edit().getUndoManager().getNumberOfUnitsTakenUpByStoredCommands();

        // The drag: live writes only.
        for (double g : { -6.0, -9.0, -12.5 })
            dawsession::drumPadLiveSet (*keys, 38, g, -0.5, 2.0, 1);
        const auto live = pad (38);
        EXPECT_NEAR (live[0], -12.5, 0.05);
        EXPECT_NEAR (live[1], -0.5, 1e-3);
        EXPECT_NEAR (live[2], 2.0, 1e-3);
        EXPECT_EQ (live[3], 1.0);
        EXPECT_EQ (edit().getUndoManager().getUndoDescription(), stepBefore) << "no step of its own";
        EXPECT_EQ (edit().getUndoManager().getNumberOfUnitsTakenUpByStoredCommands(), storedBefore) << "nor a part of the last one";

        // The release: the start put back without undo, then the command, one step.
        dawsession::drumPadLiveSet (*keys, 38, before[0], before[1], before[2], (int) before[3]);
        ASSERT_TRUE ((bool) run ("sampler.set_sound", R"({"track": "Keys", "note": 38, "gain_db": -12.5, "pan": -0.5, "choke": 1, "tune": 2})")["ok"]);
        EXPECT_NEAR (pad (38)[0], -12.5, 0.05);
        edit().getUndoManager().undo();
        const auto undone = pad (38);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (undone[(size_t) i], before[(size_t) i], 1e-3) << i;
        EXPECT_EQ (edit().getUndoManager().getUndoDescription(), stepBefore) << "the step before is intact";

        // No pad at the note: nothing, and nothing breaks.
        dawsession::drumPadLiveSet (*keys, 90, 0.0, 0.0, 0.0, 0);
        dawsession::drumPadLiveSet (*vox, 38, 0.0, 0.0, 0.0, 0);
    }
}

TEST_F (AppDrumRackEditorLive, APadsEditorOpensFromTheKitOrSaysWhyNot)
{
    std::vector<juce::String> statuses;
    w->statusShownForTest = [&statuses] (const juce::String& text) { statuses.push_back (text); };

    w->openPadEditor (*keys, 90);
    ASSERT_TRUE (qtest::pumpUntil ([&statuses] { return ! statuses.empty(); }, 3000));
    EXPECT_EQ (statuses.back(), "can't edit that pad: no pad at note 90");
    EXPECT_EQ (w->samplerEditor, nullptr);

    // A kit held in the engine's sampler becomes a drum rack, as one step, and the pad's editor opens.
    w->openPadEditor (*keys, 38);
    ASSERT_NE (w->samplerEditor, nullptr);
    EXPECT_EQ (w->samplerEditorPadNote, 38);
    EXPECT_EQ (w->samplerEditor->getSampler(), dawsession::padSimpler (*keys, 38));
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "promote drum kit");
}
