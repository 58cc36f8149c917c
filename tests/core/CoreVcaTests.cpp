// VCA groups on a headless session: naming, members in edit order, the fader's range and
// step grouping, its effect on a render, assignment refusals, rename and removal.
#include "daw/session/DawVca.h"
#include "tests/core/CoreChannelFixture.h"

#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"

namespace core_vca_tests
{
    namespace te = tracktion::engine;
    using core_channel::errorOf;
    using core_channel::expectOk;

    // Drives the vca commands through the session's command entry and checks their JSON replies,
    // then looks at the edit itself to see what each command really did. The helpers read the
    // track tree as one string, plant an empty folder as a VCA and read a fader level. The
    // expected layouts rest on the song starting as Vox, Kick, return:A, bus:Drums at the top
    // level, so a changed track order in the fixture breaks them.
    class CoreVcaCommands : public core_channel::ChannelSessionTest
    {
    protected:
        /** The top-level audio and folder tracks, folders as "[name: members]". */
        juce::String layout()
        {
            juce::StringArray out;

            // Only top-level tracks are walked, so a grouped track shows inside its folder's
            // brackets and not a second time. Tracks that are neither folders nor audio are
            // skipped.
            for (auto* track : te::getTopLevelTracks (edit()))
            {
                if (auto* folder = dynamic_cast<te::FolderTrack*> (track))
                {
                    juce::StringArray members;

                    // False keeps the search to direct children, so members of a nested folder
                    // would not be listed.
                    for (auto* member : folder->getAllSubTracks (false))
                        members.add (member->getName());

                    out.add ("[" + folder->getName() + ": " + members.joinIntoString (",") + "]");
                }
                else if (track->isAudioTrack())
                {
                    out.add (track->getName());
                }
            }

            return out.joinIntoString (" ");
        }

        // Makes a VCA without the command, which refuses an empty member list. The edit owns the
        // folder; the returned pointer is valid only while the track stays in it.
        te::FolderTrack* emptyVca (const juce::String& name)
        {
            // The last argument asks for a plain folder and not a submix, which is what gives it a
            // VCA plugin.
            auto folder = edit().insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (edit()), nullptr, false);
            folder->setName (name);
            return folder.get();
        }

        // The VCA must exist: the lookup's result is used without a null check.
        float vcaDb (const juce::String& name)
        {
            return dawsession::findVca (edit(), name)->getVCAPlugin()->getVolumeDb();
        }
    };
}

using namespace core_vca_tests;

TEST_F (CoreVcaCommands, CreateTakesTheFirstFreeNumberAndStandsWhereItsFirstMemberWas)
{
    // Numbers 1 and 3 are taken, even though both folders are empty, so the unnamed VCA below
    // fills the gap as "VCA 2".
    emptyVca ("VCA 1");
    emptyVca ("VCA 3");
    auto reply = run ("vca.create", R"({"members": ["Kick"]})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "VCA 2", "members": ["Kick"]})");
    EXPECT_EQ (layout(), "Vox [VCA 2: Kick] return:A bus:Drums [VCA 1: ] [VCA 3: ]");

    expectOk (run ("vca.unassign", R"({"track": "Kick"})"));
    // Kick is named twice and before Vox, yet the reply lists each once, in edit order.
    reply = run ("vca.create", R"({"name": "Both", "members": ["Kick", "Vox", "Kick"]})");
    EXPECT_EQ (juce::JSON::toString (reply["members"], true), R"(["Vox", "Kick"])") << "members keep edit order";
    // The name "Both" is taken too, but the members are checked first, so the error is about them.
    EXPECT_EQ (errorOf (run ("vca.create", R"({"name": "Both", "members": ["bus:Drums"]})")),
               "vca.create needs at least one member track");
    EXPECT_EQ (errorOf (run ("vca.create", R"({"members": ["master", "bus:Drums", "return:A", "vca:Both"]})")),
               "vca.create needs at least one member track");
    // Vox is already grouped, yet the duplicate name is reported: that check comes before the
    // attempt to move tracks.
    EXPECT_EQ (errorOf (run ("vca.create", R"({"name": "Both", "members": ["Vox"]})")), "a VCA named \"Both\" already exists");
    EXPECT_EQ (errorOf (run ("vca.create", R"({"name": "Other", "members": ["Vox"]})")), "could not create VCA (no valid member tracks?)")
        << "Vox already sits in a folder";
    // A failed creation must not leave an empty folder behind.
    EXPECT_EQ (dawsession::findVca (edit(), "Other"), nullptr);
}

TEST_F (CoreVcaCommands, CreateWithoutMembersTakesTheHostsSelection)
{
    EXPECT_EQ (errorOf (run ("vca.create", R"({"name": "Sel"})")), "vca.create needs at least one member track")
        << "nothing is selected";

    // The bus is dropped from the selection without failing the command, and the two tracks left
    // are put in edit order.
    host.selection = { "Kick", "bus:Drums", "Vox" };
    const auto reply = run ("vca.create", R"({"name": "Sel"})");
    EXPECT_EQ (juce::JSON::toString (reply["members"], true), R"(["Vox", "Kick"])");
    EXPECT_EQ (layout(), "[Sel: Vox,Kick] return:A bus:Drums");
    EXPECT_GT (host.vcaChanges, 0);
}

TEST_F (CoreVcaCommands, SetChecksTheRangeAndGroupsQuickMovesIntoOneStep)
{
    expectOk (run ("vca.create", R"({"name": "A", "members": ["Vox"]})"));
    expectOk (run ("vca.create", R"({"name": "B", "members": ["Kick"]})"));
    expectOk (run ("vca.set", R"({"name": "A", "gain_db": 6})"));
    EXPECT_FLOAT_EQ (vcaDb ("A"), 6.0f);
    EXPECT_EQ (errorOf (run ("vca.set", R"({"name": "A", "gain_db": 6.5})")), "vca.set gain_db must be between -60 and 6 dB (the VCA fader tops out at +6)");
    // This refusal's wording is not compared; what counts is that the level stays at 6 dB.
    errorOf (run ("vca.set", R"({"name": "A", "gain_db": "loud"})"));
    EXPECT_FLOAT_EQ (vcaDb ("A"), 6.0f);
    EXPECT_EQ (errorOf (run ("vca.set", R"({"name": "Z", "gain_db": 0})")), "no VCA \"Z\"");
    EXPECT_EQ (errorOf (run ("vca.set", R"({"name": "A"})")), "vca.set needs gain_db");

    // The time between two moves of A, whether B moves in between, and how many undo steps A's
    // moves to -3 and -9 should make.
    struct Case { int apartMs; bool otherBetween; int steps; };
    const Case cases[] = { { 400, false, 1 }, { 1200, false, 2 }, { 400, true, 2 } };
    // A reference, so the test can push the time of the last move into the past instead of
    // sleeping.
    auto& setAt = session->channels().vcaSetAtMs;

    for (auto& c : cases)
    {
        expectOk (run ("vca.set", R"({"name": "A", "gain_db": 0})"));
        // Five seconds of distance keep the move to -3 out of the step that set 0; otherwise one
        // undo could not tell the cases apart.
        setAt -= 5000;
        expectOk (run ("vca.set", R"({"name": "A", "gain_db": -3})"));

        if (c.otherBetween)
            expectOk (run ("vca.set", R"({"name": "B", "gain_db": -1})"));

        // Must come after B's move, so that in the third case only 400 ms seem to have passed and
        // B alone is what splits the step.
        setAt -= (juce::uint32) c.apartMs;
        expectOk (run ("vca.set", R"({"name": "A", "gain_db": -9})"));

        // Undo the last step: a single step goes back past -3 to 0.
        edit().getUndoManager().undo();
        // At 400 ms the moves to -3 and -9 share a step and undo lands on 0. At 1200 ms, or with B
        // moved in between, only -9 is undone and A is back at -3.
        EXPECT_FLOAT_EQ (vcaDb ("A"), c.steps == 1 ? 0.0f : -3.0f) << c.apartMs << " ms, other between " << c.otherBetween;
    }
}

TEST_F (CoreVcaCommands, AVcaAtMinusSixLowersItsMembersBySixDecibels)
{
    // With the others muted the render holds Vox alone, so its level ratio is the VCA's effect.
    for (auto* t : { kick, ret, bus })
        t->setMute (true);

    expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
    const auto before = qtest::audio::rms (render());
    expectOk (run ("vca.set", R"({"name": "Lead", "gain_db": -6})"));
    const auto after = qtest::audio::rms (render());
    // Guards the division below: a silent render would make the ratio meaningless.
    EXPECT_GT (before, 0.05f);
    // -6 dB is a factor of 10^(-6/20), about 0.501.
    EXPECT_NEAR (after / before, std::pow (10.0, -6.0 / 20.0), 0.002);
}

TEST_F (CoreVcaCommands, AssignUnassignRenameAndRemove)
{
    expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
    EXPECT_EQ (errorOf (run ("vca.assign", R"({"name": "Lead", "track": "bus:Drums"})")),
               "could not assign bus:Drums (unknown / bus / return / already grouped?)");
    EXPECT_EQ (errorOf (run ("vca.assign", R"({"name": "Lead"})")), "vca.assign needs name + track");
    expectOk (run ("vca.assign", R"({"name": "Lead", "track": "Kick"})"));
    EXPECT_EQ (layout(), "[Lead: Vox,Kick] return:A bus:Drums");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "assign Kick to VCA Lead");

    EXPECT_EQ (errorOf (run ("vca.unassign", R"({"track": "return:A"})")), "return:A is not in a VCA group");

    expectOk (run ("vca.rename", R"({"name": "Lead", "new_name": " Strings "})"));
    // The new name arrives trimmed, and the host hears both names with their "vca:" prefix.
    EXPECT_EQ (host.renames.joinIntoString (","), "vca:Lead>vca:Strings");
    EXPECT_NE (dawsession::findVca (edit(), "Strings"), nullptr);
    EXPECT_EQ (errorOf (run ("vca.rename", R"({"name": "Lead", "new_name": "X"})")), "no VCA \"Lead\"");

    const auto changesBefore = host.vcaChanges;
    expectOk (run ("vca.remove", R"({"name": "Strings"})"));
    // Removing the VCA keeps its members: they return to the top level where the folder stood, in
    // the same order.
    EXPECT_EQ (layout(), "Vox Kick return:A bus:Drums");
    EXPECT_EQ (errorOf (run ("vca.unassign", R"({"track": "Vox"})")), "Vox is not in a VCA group");
    // Exactly one more: the removal tells the host once, and the refused unassign after it tells
    // nothing.
    EXPECT_EQ (host.vcaChanges, changesBefore + 1);
}

TEST_F (CoreVcaCommands, RenameCarriesTheFocusAndTheSelectionAndMarksTheChainViews)
{
    expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
    const auto changesBefore = host.vcaChanges;
    // The focus, the selection and the anchor hold the VCA by its prefixed name, so a rename that
    // missed one would leave it pointing at a track that no longer exists.
    auto& picked = session->selection();
    picked.focused = "vca:Lead";
    picked.selected = { "Vox", "vca:Lead" };
    picked.anchor = "vca:Lead";
    expectOk (run ("vca.rename", R"({"name": "Lead", "new_name": " Strings "})"));
    EXPECT_EQ (picked.focused, "vca:Strings");
    EXPECT_EQ (picked.selected.joinIntoString (","), "Vox,vca:Strings");
    EXPECT_EQ (picked.anchor, "vca:Strings");
    EXPECT_GT (host.vcaChanges, changesBefore) << "the chain views hear of it";
    ASSERT_NE (dawsession::findVca (edit(), "Strings"), nullptr);
    // The rename keeps the member in the folder.
    EXPECT_EQ (dawsession::findVca (edit(), "Strings")->getAllSubTracks (false).size(), 1);

    // With no members named, the host's selection is the member list.
    host.selection = { "Kick", "bus:Drums" };
    // The session's own selection still names Vox here; Kick alone in the reply shows that the
    // host's list is the one used.
    const auto reply = run ("vca.create", R"({"name": "Picked"})");
    EXPECT_EQ (juce::JSON::toString (reply["members"], true), R"(["Kick"])");
}
