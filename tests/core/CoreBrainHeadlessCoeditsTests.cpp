// What a headless session tells the brain of the user's changes, as the session window does:
// a command's co-edit waits in the session's own queue as the user's edit, and an undo or redo
// that changes the track list tells the brain of the stems it removed or brought back and
// flushes them, on the stand-in brain.

#include "daw/session/DawTurnState.h"
#include "tests/support/CoreBrainFixture.h"

namespace core_brain_headless_coedits_tests
{
    using HeadlessCoeditTest = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;

    class CoreBrainHeadlessCoedits : public HeadlessCoeditTest
    {
    protected:
        /** Every url of every "coedit" request the stand-in received, in order. */
        juce::StringArray coeditsReceived (int atLeast)
        {
            juce::StringArray urls;

            for (const auto& request : requestsOf ("coedit", atLeast))
                if (auto* list = request["params"]["urls"].getArray())
                    for (const auto& url : *list)
                        urls.add (url.toString());

            return urls;
        }

        bool waitsForTheBrain (const juce::String& url) { return session->brain().queued().contains (url); }
    };
}

using namespace core_brain_headless_coedits_tests;

TEST_F (CoreBrainHeadlessCoedits, ACommandsCoeditWaitsForTheBrainAsTheUsersEdit)
{
    ok ("track.add_blank", R"({"name": "Pad"})");
    session->brainLink().brainStemNames.add ("Pad");
    host.coedits.clear();
    const int editsBefore = dawsession::userEditCount().load();

    ok ("track.set_pan", R"({"track": "Pad", "pan": -0.5})");
    EXPECT_TRUE (waitsForTheBrain ("/api/set_stem?stem=Pad&pan=-0.500")) << session->brain().queued().joinIntoString (" ");
    EXPECT_EQ (host.coedits, juce::StringArray ("/api/set_stem?stem=Pad&pan=-0.500")) << "the host hears of it";
    EXPECT_EQ (dawsession::userEditCount().load(), editsBefore + 1) << "it counts as the user's own edit";

    // An unmute of a stem the brain holds out of the mix brings it back, and the session's
    // copy of the brain's strip follows.
    session->mixResults().brainStrips["Pad"].excluded = true;
    ok ("track.set_mute", R"({"track": "Pad", "muted": false})");
    EXPECT_TRUE (waitsForTheBrain ("/api/set_stem?stem=Pad&muted=false&excluded=false"))
        << session->brain().queued().joinIntoString (" ");
    EXPECT_FALSE (session->mixResults().brainStrips["Pad"].excluded);

    // The flush hands them to the brain in the order they were made.
    ASSERT_TRUE (session->startErrand ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
    const auto received = coeditsReceived (1);
    EXPECT_GE (received.indexOf ("/api/set_stem?stem=Pad&muted=false&excluded=false"),
               received.indexOf ("/api/set_stem?stem=Pad&pan=-0.500")) << received.joinIntoString (" ");
    EXPECT_TRUE (received.contains ("/api/set_stem?stem=Pad&pan=-0.500")) << received.joinIntoString (" ");
    EXPECT_TRUE (session->brain().queued().isEmpty());
}

TEST_F (CoreBrainHeadlessCoedits, AnUndoThatTakesATrackAwayTellsTheBrainAndTheRedoBringsItBack)
{
    ok ("track.add_blank", R"({"name": "Pad"})");
    session->brainLink().brainStemNames.add ("Pad");
    auto& takenOut = session->mixResults().takenOutStems;

    ok ("edit.undo");
    ASSERT_EQ (trackNamed ("Pad"), nullptr) << "the undo took the track away";
    EXPECT_TRUE (takenOut.contains ("Pad"));
    EXPECT_FALSE (session->brainLink().brainStemNames.contains ("Pad"));

    // The undo started the flush itself: the brain receives the stem taken out of its mix.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning() && session->brain().queued().isEmpty(); }, 20000))
        << session->brain().queued().joinIntoString (" ");
    EXPECT_TRUE (coeditsReceived (1).contains ("/api/set_stem?stem=Pad&excluded=true")) << coeditsReceived (1).joinIntoString (" ");

    ok ("edit.redo");
    ASSERT_NE (trackNamed ("Pad"), nullptr);
    EXPECT_TRUE (session->brainLink().brainStemNames.contains ("Pad"));
    EXPECT_FALSE (takenOut.contains ("Pad"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning() && session->brain().queued().isEmpty(); }, 20000));
    EXPECT_TRUE (qtest::sleepUntil ([this] { return coeditsReceived (2).contains ("/api/set_stem?stem=Pad&excluded=false"); }, 10000))
        << coeditsReceived (1).joinIntoString (" ");

    // An undo that leaves the track list as it was tells the brain nothing of the stems.
    auto& undo = edit().getUndoManager();
    undo.beginNewTransaction ("colour");
    trackNamed ("Pad")->state.setProperty ("colour", "ff336699", &undo);
    undo.beginNewTransaction();
    host.coedits.clear();
    ok ("edit.undo");
    ASSERT_NE (trackNamed ("Pad"), nullptr);
    EXPECT_FALSE (host.coedits.joinIntoString (" ").contains ("excluded")) << host.coedits.joinIntoString (" ");
    EXPECT_TRUE (session->brainLink().brainStemNames.contains ("Pad"));
}

TEST_F (CoreBrainHeadlessCoedits, ARenameFlushesItsCoeditsAndTellsTheBrainOfTheNewName)
{
    ok ("track.add_blank", R"({"name": "Pad"})");
    session->brainLink().brainStemNames.add ("Pad");
    ok ("track.set_pan", R"({"track": "Pad", "pan": -0.5})");
    ASSERT_TRUE (link().ensure());
    ASSERT_FALSE (session->errands().isRunning());

    // The rename carries the waiting co-edit to the new name and flushes it with the rename.
    ASSERT_EQ (ok ("track.rename", R"({"track": "Pad", "name": "Lead"})")["name"].toString(), "Lead");
    ASSERT_TRUE (qtest::pumpUntil ([this]
    {
        const juce::ScopedLock sl (host.lock);
        return ! session->errands().isRunning() && host.endedErrands.contains ("flush_coedits");
    }, 20000)) << host.endedErrands.joinIntoString (",");
    EXPECT_TRUE (session->brain().queued().isEmpty()) << session->brain().queued().joinIntoString (" ");
    EXPECT_TRUE (coeditsReceived (1).contains ("/api/set_stem?stem=Lead&pan=-0.500")) << coeditsReceived (1).joinIntoString (" ");
    const auto renames = requestsOf ("rename_stem", 1);
    ASSERT_EQ (renames.size(), 1);
    EXPECT_EQ (renames[0]["params"]["old"].toString(), "Pad");
    EXPECT_EQ (renames[0]["params"]["new"].toString(), "Lead");

    // Heard, the rename is owed no more, and nothing said the session could not follow it.
    {
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        EXPECT_FALSE (session->errandQueues().pendingRenames.contains ("Pad\nLead"))
            << session->errandQueues().pendingRenames.joinIntoString (" | ");
    }
    EXPECT_FALSE (host.statusText().contains ("couldn't follow the rename")) << host.statusText();
}
