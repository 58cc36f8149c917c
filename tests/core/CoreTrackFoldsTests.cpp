// Folding on a session with no window: which targets fold (only groups, addressed as
// "bus:<id>"), the focused group folding without a name, what an unfold of all counts, a
// track head's fold asked of the host, and the answers when nothing shows the groups.
#include "daw/session/DawBlankTrack.h"

#include "tests/support/CoreSessionFixture.h"

namespace core_track_folds_detail
{
    namespace te = tracktion::engine;

    /** A host that shows the groups folded as it is told and has a head for every track
        but "Kick" (a member of a folded group). */
    struct FoldHost : qtest::KeepingHost
    {
        juce::StringArray groupFolds() const override { return folds; }

        bool setGroupFolds (const juce::StringArray& groups) override
        {
            folds = groups;
            ++foldChanges;
            return true;
        }

        std::optional<bool> foldTrackHead (const juce::String& id) override
        {
            if (! arrangement)
                return std::nullopt;

            if (id == "Kick")
                return false;

            headsFolded.add (id);
            return true;
        }

        juce::StringArray folds, headsFolded;
        int foldChanges = 0;
        bool arrangement = true;
    };

    /** Kick, Snare and Vox beside the group "bus:Drums". */
    class CoreTrackFolds : public qtest::SessionTestWith<FoldHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<FoldHost>::SetUp();

            if (HasFatalFailure())
                return;

            for (auto* name : { "Kick", "Snare", "Vox", "bus:Drums" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);
        }

        juce::String fold (const char* args) { return juce::JSON::toString (run ("track.fold_toggle", args), true); }
    };

    /** The same song on a host that shows no groups. */
    class CoreTrackFoldsUnshown : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (! HasFatalFailure())
                dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr);
        }
    };
}

using namespace core_track_folds_detail;

//==============================================================================
TEST_F (CoreTrackFolds, FoldToggleFoldsOnlyGroupsAndUnfoldAllCounts)
{
    EXPECT_EQ (fold (R"({"track":"bus:Drums"})"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    EXPECT_EQ (host.folds.joinIntoString (","), "Drums");
    EXPECT_EQ (fold (R"({"track":"bus:Drums","folded":true})"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    EXPECT_EQ (host.folds.joinIntoString (","), "Drums") << "asking for the state it has changes nothing";

    const struct { const char* args; const char* error; } refusals[] {
        { R"({"track":"Drums"})", "'Drums' is not a group - only a group folds (the group is addressed as bus:Drums)" },
        { R"({"track":"Vox"})", "'Vox' is not a group - only a group folds" },
        { R"({"track":"bus:Strings"})", "no group bus:Strings" },
    };

    for (auto& r : refusals)
        EXPECT_EQ (refused ("track.fold_toggle", r.args), r.error) << r.args;

    host.focus = "Vox";
    EXPECT_EQ (refused ("track.fold_toggle"), "select a group track to fold");
    dawsession::agentTurnActiveFlag() = true;
    EXPECT_EQ (refused ("track.fold_toggle"), "select a group track to fold (or name one: track \"bus:<id>\")");
    dawsession::agentTurnActiveFlag() = false;

    // The focused group folds without a name; unfolding all counts what was folded.
    host.focus = "bus:Drums";
    EXPECT_EQ (fold ("{}"), R"({"ok": true, "track": "bus:Drums", "folded": false})");
    EXPECT_TRUE (host.folds.isEmpty());
    EXPECT_EQ (fold ("{}"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    EXPECT_EQ (juce::JSON::toString (run ("track.unfold_all"), true), R"({"ok": true, "unfolded": 1})");
    EXPECT_TRUE (host.folds.isEmpty());
    const int changes = host.foldChanges;
    EXPECT_EQ (juce::JSON::toString (run ("track.unfold_all"), true), R"({"ok": true, "unfolded": 0})");
    EXPECT_EQ (host.foldChanges, changes) << "nothing folded, nothing changes";
}

TEST_F (CoreTrackFolds, FoldHeightFoldsTheNamedOrFocusedHeadAndRefusesOneWithout)
{
    EXPECT_EQ (juce::JSON::toString (run ("track.fold_height", R"({"track":"Vox"})"), true), R"({"ok": true})");
    host.focus = "Snare";
    EXPECT_EQ (juce::JSON::toString (run ("track.fold_height"), true), R"({"ok": true})");
    EXPECT_EQ (host.headsFolded.joinIntoString (","), "Vox,Snare");

    host.focus = "master";
    EXPECT_EQ (refused ("track.fold_height"), "needs a track");
    EXPECT_EQ (refused ("track.fold_height", R"({"track":"Kick"})"),
               "track.fold_height: no track head for 'Kick' (a member of a folded group has none: track.fold_toggle opens the group)");

    host.arrangement = false;
    EXPECT_EQ (refused ("track.fold_height", R"({"track":"Vox"})"), "no arrangement");
}

TEST_F (CoreTrackFoldsUnshown, WithNothingShowingTheGroupsAFoldIsRefusedAndNothingIsUnfolded)
{
    EXPECT_EQ (refused ("track.fold_toggle", R"({"track":"bus:Drums"})"), "no arrangement");
    EXPECT_EQ (refused ("track.fold_height", R"({"track":"bus:Drums"})"), "no arrangement");
    EXPECT_EQ (juce::JSON::toString (run ("track.unfold_all"), true), R"({"ok": true, "unfolded": 0})");
}
