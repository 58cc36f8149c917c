// VCA groups through the interpreter: naming, members in edit order, the fader's range and
// step grouping, its effect on a render, assignment refusals, rename and removal.
#include "daw/session/DawVca.h"
#include "tests/app/AppChannelFixture.h"

#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"

namespace
{
    namespace te = tracktion::engine;
    using app_channel::errorOf;
    using app_channel::expectOk;

    class AppVcaCommands : public app_channel::ChannelTest
    {
    protected:
        /** The top-level audio and folder tracks, folders as "[name: members]". */
        juce::String layout()
        {
            juce::StringArray out;

            for (auto* track : te::getTopLevelTracks (edit()))
            {
                if (auto* folder = dynamic_cast<te::FolderTrack*> (track))
                {
                    juce::StringArray members;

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

        te::FolderTrack* emptyVca (const juce::String& name)
        {
            auto folder = edit().insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (edit()), nullptr, false);
            folder->setName (name);
            return folder.get();
        }

        float vcaDb (const juce::String& name)
        {
            return dawsession::findVca (edit(), name)->getVCAPlugin()->getVolumeDb();
        }
    };
}

TEST_F (AppVcaCommands, CreateTakesTheFirstFreeNumberAndStandsWhereItsFirstMemberWas)
{
    emptyVca ("VCA 1");
    emptyVca ("VCA 3");
    auto reply = run ("vca.create", R"({"members": ["Kick"]})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "VCA 2", "members": ["Kick"]})");
    EXPECT_EQ (layout(), "Vox [VCA 2: Kick] return:A bus:Drums [VCA 1: ] [VCA 3: ]");

    expectOk (run ("vca.unassign", R"({"track": "Kick"})"));
    reply = run ("vca.create", R"({"name": "Both", "members": ["Kick", "Vox", "Kick"]})");
    EXPECT_EQ (juce::JSON::toString (reply["members"], true), R"(["Vox", "Kick"])") << "members keep edit order";
    EXPECT_EQ (app_channel::errorOf (run ("vca.create", R"({"name": "Both", "members": ["bus:Drums"]})")),
               "vca.create needs at least one member track");
    EXPECT_EQ (app_channel::errorOf (run ("vca.create", R"({"members": ["master", "bus:Drums", "return:A", "vca:Both"]})")),
               "vca.create needs at least one member track");
    EXPECT_EQ (app_channel::errorOf (run ("vca.create", R"({"name": "Both", "members": ["Vox"]})")), "a VCA named \"Both\" already exists");
    EXPECT_EQ (app_channel::errorOf (run ("vca.create", R"({"name": "Other", "members": ["Vox"]})")), "could not create VCA (no valid member tracks?)")
        << "Vox already sits in a folder";
    EXPECT_EQ (dawsession::findVca (edit(), "Other"), nullptr);
}

TEST_F (AppVcaCommands, SetChecksTheRangeAndGroupsQuickMovesIntoOneStep)
{
    expectOk (run ("vca.create", R"({"name": "A", "members": ["Vox"]})"));
    expectOk (run ("vca.create", R"({"name": "B", "members": ["Kick"]})"));
    expectOk (run ("vca.set", R"({"name": "A", "gain_db": 6})"));
    EXPECT_FLOAT_EQ (vcaDb ("A"), 6.0f);
    EXPECT_EQ (app_channel::errorOf (run ("vca.set", R"({"name": "A", "gain_db": 6.5})")), "vca.set gain_db must be between -60 and 6 dB (the VCA fader tops out at +6)");
    app_channel::errorOf (run ("vca.set", R"({"name": "A", "gain_db": "loud"})"));
    EXPECT_FLOAT_EQ (vcaDb ("A"), 6.0f);
    EXPECT_EQ (app_channel::errorOf (run ("vca.set", R"({"name": "Z", "gain_db": 0})")), "no VCA \"Z\"");
    EXPECT_EQ (app_channel::errorOf (run ("vca.set", R"({"name": "A"})")), "vca.set needs gain_db");

    struct Case { int apartMs; bool otherBetween; int steps; };
    const Case cases[] = { { 400, false, 1 }, { 1200, false, 2 }, { 400, true, 2 } };

    for (auto& c : cases)
    {
        expectOk (run ("vca.set", R"({"name": "A", "gain_db": 0})"));
        w->vcaSetAtMs -= 5000;
        expectOk (run ("vca.set", R"({"name": "A", "gain_db": -3})"));

        if (c.otherBetween)
            expectOk (run ("vca.set", R"({"name": "B", "gain_db": -1})"));

        w->vcaSetAtMs -= (juce::uint32) c.apartMs;
        expectOk (run ("vca.set", R"({"name": "A", "gain_db": -9})"));

        // Undo the last step: a single step goes back past -3 to 0.
        edit().getUndoManager().undo();
        EXPECT_FLOAT_EQ (vcaDb ("A"), c.steps == 1 ? 0.0f : -3.0f) << c.apartMs << " ms, other between " << c.otherBetween;
    }
}

TEST_F (AppVcaCommands, AVcaAtMinusSixLowersItsMembersBySixDecibels)
{
    for (auto* t : { s->kick, s->ret, s->bus })
        t->setMute (true);

    expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
    const auto before = qtest::audio::rms (s->render());
    expectOk (run ("vca.set", R"({"name": "Lead", "gain_db": -6})"));
    const auto after = qtest::audio::rms (s->render());
    EXPECT_GT (before, 0.05f);
    EXPECT_NEAR (after / before, std::pow (10.0, -6.0 / 20.0), 0.002);
}

TEST_F (AppVcaCommands, AssignUnassignRenameAndRemove)
{
    expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
    EXPECT_EQ (app_channel::errorOf (run ("vca.assign", R"({"name": "Lead", "track": "bus:Drums"})")),
               "could not assign bus:Drums (unknown / bus / return / already grouped?)");
    EXPECT_EQ (app_channel::errorOf (run ("vca.assign", R"({"name": "Lead"})")), "vca.assign needs name + track");
    expectOk (run ("vca.assign", R"({"name": "Lead", "track": "Kick"})"));
    EXPECT_EQ (layout(), "[Lead: Vox,Kick] return:A bus:Drums");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "assign Kick to VCA Lead");

    EXPECT_EQ (app_channel::errorOf (run ("vca.unassign", R"({"track": "return:A"})")), "return:A is not in a VCA group");

    w->focusedNode = "vca:Lead";
    w->selectedTrackNames = { "Vox", "vca:Lead" };
    expectOk (run ("vca.rename", R"({"name": "Lead", "new_name": " Strings "})"));
    EXPECT_EQ (w->focusedNode, "vca:Strings");
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "Vox,vca:Strings");
    EXPECT_EQ (app_channel::errorOf (run ("vca.rename", R"({"name": "Lead", "new_name": "X"})")), "no VCA \"Lead\"");

    expectOk (run ("vca.remove", R"({"name": "Strings"})"));
    EXPECT_EQ (layout(), "Vox Kick return:A bus:Drums");
    EXPECT_EQ (app_channel::errorOf (run ("vca.unassign", R"({"track": "Vox"})")), "Vox is not in a VCA group");
    EXPECT_TRUE (w->vcaChainsChanged);
}
