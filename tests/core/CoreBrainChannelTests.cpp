// The channel commands from the assistant on a headless session, through the real stand-in
// brain: the co-edits each reply owns and the assistant's solo adding to the standing ones, the
// frozen refusal's tail for the assistant, a stem split with the errand thread idle starting
// the session's "separate" errand, and one inside a turn waiting for its end.

#include "daw/commands/interpreter/Call.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace core_brain_channel_tests
{
    using namespace core_channel;

    // Fixture for the assistant's channel commands: a test scripts the steps of a chat, runs the
    // errand to its end, then reads each answer with replyTo, which numbers the steps from 1 in
    // script order.
    class CoreBrainChannel : public qtest::WithStandInBrain<ChannelSessionTest>
    {
    protected:
        // An entry of coedits_own may be a plain string or an object with a url, so both forms are
        // tried. The whole text must match, number formatting included, and a reply with no such
        // array owns nothing.
        static bool owns (const juce::var& reply, const juce::String& coedit)
        {
            if (auto* list = reply["coedits_own"].getArray())
                for (auto& item : *list)
                    if (item.toString() == coedit || item.getProperty ("url", {}).toString() == coedit)
                        return true;

            return false;
        }
    };
}

using namespace core_brain_channel_tests;

TEST_F (CoreBrainChannel, EachMoveOwnsTheCoeditTheStripWouldSend)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.set_pan","args":{"track":"Vox","pan":-0.5},"turn":1},
        {"daw_request":"track.set_gain","args":{"track":"Vox","gain_db":-6},"turn":1},
        {"daw_request":"track.set_gain","args":{"track":"return:A","gain_db":-6},"turn":1},
        {"daw_request":"track.set_mute","args":{"track":"Vox","muted":true},"turn":1},
        {"daw_request":"track.solo","args":{"track":"Vox"},"turn":1}
    ]}}})");
    // Soloed before the chat runs, so that the assistant's solo of Vox has a standing solo to
    // leave alone.
    kick->setSolo (true);
    runErrandToEnd ("chat");

    // Pan is written with three decimals and gain with two, so -0.5 becomes -0.500 and -6 becomes
    // -6.00. The return goes to its own route, under the bare letter A. Step 5, the solo, is
    // checked apart below.
    const std::pair<int, const char*> owned[] = {
        { 1, "/api/set_stem?stem=Vox&pan=-0.500" },
        { 2, "/api/set_stem?stem=Vox&gain_db=-6.00" },
        { 3, "/api/set_return_level?return=A&gain_db=-6.00" },
        { 4, "/api/set_stem?stem=Vox&muted=true" },
    };

    for (auto& [id, coedit] : owned)
    {
        const auto reply = replyTo (id);
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        EXPECT_TRUE (owns (reply, coedit)) << coedit << " in " << juce::JSON::toString (reply, true);
    }

    // The assistant's solo adds to the standing ones.
    const auto solo = replyTo (5);
    EXPECT_TRUE ((bool) solo["solo"]) << juce::JSON::toString (solo, true);
    EXPECT_FALSE (solo.hasProperty ("cleared"));
    // Passing false leaves out indirect solo, so each track must be soloed itself.
    EXPECT_TRUE (kick->isSolo (false));
    EXPECT_TRUE (vox->isSolo (false));
}

TEST_F (CoreBrainChannel, TheAssistantIsToldTheCommandThatUnfreezes)
{
    useScript (R"({"methods":{"chat":{"steps":[{"daw_request":"track.set_gain","args":{"track":"Vox","gain_db":-6},"turn":1}]}}})");
    // Frozen before the chat starts, since the level change is refused only on a frozen track.
    expectOk (run ("track.freeze", R"({"track": "Vox"})"));
    runErrandToEnd ("chat");

    EXPECT_EQ (replyTo (1)["error"].toString(),
               text ("Vox is frozen \xe2\x80\x94 it plays its freeze file, so a new level would change what is exported and "
                     "nothing you hear. Unfreeze it first (track.freeze {track: \"Vox\", on: false})"));
}

TEST_F (CoreBrainChannel, AStemSplitWithTheErrandThreadIdleStartsSeparate)
{
    auto& separation = session->clipAnalysis().separation;

    // The first pass gives no stems argument and so checks the default of 4; the second checks
    // that an explicit 2 replaces the value left by the first.
    for (int stems : { 4, 2 })
    {
        const auto reply = run ("track.separate", stems == 2 ? R"({"track": "Vox", "stems": 2})" : R"({"track": "Vox"})");
        // The whole reply is compared, so a queued flag or a note, as a split inside a turn gets,
        // would fail here.
        EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true})");
        EXPECT_EQ (separation.stems, stems);
        EXPECT_TRUE (separation.source.existsAsFile());
        EXPECT_EQ (separation.clipId, vox->getClips().getFirst()->itemID.toString());
        // The next pass needs the errand thread idle again, so this one's errand has to end first.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 60000));
    }

    int separations = 0;

    // The record can hold other requests too, so only separate_track is counted: one for each
    // pass.
    for (const auto& line : qtest::standInReceived (recordFile))
        separations += line["method"].toString() == "separate_track" ? 1 : 0;

    EXPECT_EQ (separations, 2);
}

TEST_F (CoreBrainChannel, AStemSplitInsideATurnWaitsForItsEnd)
{
    // This only sets the script; the refusals below are checked before the chat starts its turn.
    useScript (R"({"methods":{"chat":{"steps":[{"daw_request":"track.separate","args":{"track":"Vox"},"turn":1}]}}})");
    EXPECT_EQ (errorOf (run ("track.separate", R"({"track": "master"})")), "stem split needs a regular audio track");

    // The list is fetched again after each removal, so no stale list is walked. Kick stays an
    // audio track and gets past the track check, to be refused for its missing clip.
    while (! kick->getClips().isEmpty())
        kick->getClips().getFirst()->removeFromParent();

    EXPECT_EQ (errorOf (run ("track.separate", R"({"track": "Kick"})")), "track has no audio clip to split");

    runErrandToEnd ("chat");

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["queued"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ (reply["note"].toString(), dawcmd::Call::afterTurnNote);
    EXPECT_TRUE (host.saw (text ("track.separate \xe2\x80\x94 runs when this turn ends"))) << host.statusText();
}
