// Selecting a track or every row on a session with no window: what a selection refuses, and
// the session's selection, anchor and focus after it, with the host told while the old focus
// still stands.
#include "daw/core/Session.h"
#include "daw/core/TrackSelection.h"
#include "daw/session/DawBlankTrack.h"

#include "tests/support/CoreSessionFixture.h"

namespace core_track_selection_detail
{
    /** A host that records each selection it was shown, with the focus it replaces. */
    struct SelectionHost : qtest::KeepingHost
    {
        void selectionChanged (const juce::String& focus) override
        {
            auto& selection = session->selection();
            shown.add (selection.focused + ">" + focus + " [" + selection.selected.joinIntoString (",") + "]");
        }

        dawcore::Session* session = nullptr;
        juce::StringArray shown;
    };

    /** Kick, Snare, Vox and the return "return:A". */
    class CoreTrackSelection : public qtest::SessionTestWith<SelectionHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<SelectionHost>::SetUp();

            if (HasFatalFailure())
                return;

            host.session = session.get();

            for (auto* name : { "Kick", "Snare", "Vox", "return:A" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);
        }
    };
}

using namespace core_track_selection_detail;

//==============================================================================
TEST_F (CoreTrackSelection, SelectRefusesWhatNamesNoChannelAndSelectsOneAlone)
{
    const struct { const char* args; const char* answer; } selects[] {
        { R"({"track":"Snare"})", "<ok>" },
        { R"({"track":"master"})", "<ok>" },
        { R"({"track":"vca:Strings"})", "<ok>" },
        { R"({"track":"return:A"})", "<ok>" },
        { R"({"track":"Nope"})", "no track Nope" },
        { R"({"track":"A"})", "no track A (a return is addressed as return:A)" },
        { "{}", "needs a track" },
    };

    for (auto& s : selects)
    {
        const auto reply = run ("track.select", s.args);
        EXPECT_EQ ((bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString(), s.answer) << s.args;
    }

    EXPECT_EQ (host.shown.joinIntoString ("|"), ">Snare [Snare]|Snare>master [master]|master>vca:Strings [vca:Strings]"
                                                "|vca:Strings>return:A [return:A]")
        << "the host is told of each selection before the focus moves; a refusal tells it nothing";

    // A selection of one forgets a larger one and the clips' pick, and anchors on it.
    auto& selection = session->selection();
    selection.selected = juce::StringArray ("Kick", "Snare");
    selection.clipPicked = juce::StringArray ("Kick", "Snare");
    selection.anchor = "Kick";
    EXPECT_EQ (run ("track.select", R"({"track":"Vox"})")["ok"], juce::var (true));
    EXPECT_EQ (selection.selected.joinIntoString (","), "Vox");
    EXPECT_TRUE (selection.clipPicked.isEmpty());
    EXPECT_EQ (selection.anchor, "Vox");
    EXPECT_EQ (selection.focused, "Vox");
}

TEST_F (CoreTrackSelection, ACommandThatNamesNoTrackActsOnTheSessionsSelectionWhenTheHostShowsNone)
{
    ASSERT_TRUE (host.focus.isEmpty() && host.selection.isEmpty());
    EXPECT_EQ (run ("track.select", R"({"track":"Vox"})")["ok"], juce::var (true));

    // The copy is the chosen track afterwards, as the window shows it: the bare rename is its.
    EXPECT_EQ (run ("track.duplicate")["track"].toString(), "Vox 2");
    EXPECT_EQ (run ("track.rename", R"({"name":"Lead"})")["name"].toString(), "Lead");
    EXPECT_EQ (trackNames(), "Kick,Snare,Vox,Lead,return:A");

    // A host that shows a focus of its own is asked alone.
    host.focus = "Kick";
    EXPECT_EQ (run ("track.duplicate")["track"].toString(), "Kick 2");
}

TEST_F (CoreTrackSelection, TheSessionsSelectionFollowsARenameAndLetsGoOfADeletedTrack)
{
    auto& selection = session->selection();
    selection.selected = juce::StringArray ("Kick", "Vox");
    selection.anchor = "Kick";
    selection.focused = "Vox";

    EXPECT_EQ (run ("track.rename", R"({"track":"Vox","name":"Lead"})")["name"].toString(), "Lead");
    EXPECT_EQ (selection.selected.joinIntoString (","), "Kick,Lead");
    EXPECT_EQ (selection.focused, "Lead");

    EXPECT_EQ (run ("track.delete", R"({"track":"Kick"})")["ok"], juce::var (true));
    EXPECT_EQ (selection.selected.joinIntoString (","), "Lead");
    EXPECT_TRUE (selection.anchor.isEmpty());
    EXPECT_EQ (selection.focused, "Lead");
}

TEST_F (CoreTrackSelection, SelectAllTakesTheArrangementsRowsAndMovesOnlyAFocusFromOutsideThem)
{
    ok ("track.select", R"({"track":"Snare"})");
    session->selection().clipPicked = juce::StringArray ("Vox");
    host.shown.clear();

    ok ("track.select_all");
    const auto rows = session->selection().selected;
    EXPECT_EQ (rows.joinIntoString (","), trackNames().replace (",return:A", "")) << "the rows in edit order, the return left out";
    EXPECT_EQ (session->selection().anchor, rows[0]);
    EXPECT_TRUE (session->selection().clipPicked.isEmpty());
    EXPECT_EQ (session->selection().focused, "Snare") << "the focus stays where it was among the rows";
    EXPECT_TRUE (host.shown.isEmpty()) << "no focus moved";
    EXPECT_FALSE (host.saw ("selected ")) << "no view holds clips to select";

    ok ("track.select", R"({"track":"master"})");
    host.shown.clear();
    ok ("track.select_all");
    EXPECT_EQ (session->selection().focused, rows[0]);
    EXPECT_EQ (host.shown.joinIntoString (" | "), "master>" + rows[0] + " [" + rows.joinIntoString (",") + "]");
}
