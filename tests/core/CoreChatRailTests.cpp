// The chat sessions a session keeps of its edit: a rename's clamp, the search through the
// transcripts, which reads a transcript again only once it changed on disk, a new session, a
// deleted one and the spend a turn books, when the active transcript is due to be written,
// the pictures recent messages carried, and a scratch folder's first session kept in memory.
#include "tests/support/AudioGen.h"
#include "tests/support/CoreChatRailFixture.h"

#include "daw/agent/ChatSessions.h"
#include "daw/core/ChatRail.h"

namespace core_chat_rail_tests
{
    /** A session whose rail lists the sessions "s1" and "s2" with transcripts in a brain folder. */
    class CoreChatRail : public qtest::ChatRailTest<>
    {
    protected:
        void SetUp() override
        {
            qtest::ChatRailTest<>::SetUp();

            if (HasFatalFailure())
                return;

            writeTranscript ("s1", R"([{"k": "user", "t": "tighten the low end"}])");
            writeTranscript ("s2", R"([{"k": "user", "t": "brighter vocals"}])");
        }

        juce::StringArray hitIds (const juce::String& query)
        {
            juce::StringArray ids;
            const auto hits = dawcore::chatrail::search (*session, query, brain);

            for (auto& hit : *hits.getArray())
            {
                EXPECT_TRUE (hit["snippet"].toString().isNotEmpty());
                ids.add (hit["id"].toString());
            }

            return ids;
        }
    };
}

using namespace core_chat_rail_tests;

TEST_F (CoreChatRail, ARenameKeepsSixtyCharactersAndAnUnknownIdChangesNothing)
{
    EXPECT_TRUE (dawcore::chatrail::rename (*session, "s2", juce::String::repeatedString ("r", 70)));
    EXPECT_EQ (session->chatRail().sessions[1].title, juce::String::repeatedString ("r", 60));

    EXPECT_FALSE (dawcore::chatrail::rename (*session, "s9", "x"));
    EXPECT_TRUE (session->chatRail().sessions[0].title.isEmpty());
    EXPECT_EQ (dawcore::chatrail::sessionWithId (session->chatRail().sessions, "s9"), nullptr);
}

TEST_F (CoreChatRail, TheSearchAnswersInListOrderAndReadsAChangedTranscriptAgain)
{
    EXPECT_EQ (hitIds ("l").size(), 0) << "one character answers nothing";
    EXPECT_EQ (hitIds ("low end"), juce::StringArray { "s1" });
    EXPECT_EQ (hitIds ("nothing like it").size(), 0);

    // The second transcript changes on disk: the next search reads it again.
    writeTranscript ("s2", R"([{"k": "user", "t": "the low end again"}])");
    ASSERT_TRUE (chatsessions::file (brain, "s2").setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
    EXPECT_EQ (hitIds ("low end"), (juce::StringArray { "s1", "s2" }));

    // With no library, the project's sessions are the edit's own.
    EXPECT_EQ (dawcore::chatrail::projectSessions (*session).size(), 2);
    EXPECT_EQ (dawcore::chatrail::brainFolderOfEdit (*session, "nope", brain), brain);
}

TEST_F (CoreChatRail, NewSessionsGoFirstADeletedOneTakesItsTranscriptAndTheLastStays)
{
    namespace rail = dawcore::chatrail;
    auto& active = session->turnInputs().chatSessionId;
    active = "s1";
    ASSERT_FALSE (session->isScratch());

    const auto made = rail::startNew (*session, brain);
    EXPECT_FALSE (made.isEmpty());
    EXPECT_FALSE (juce::StringArray ({ "s1", "s2" }).contains (made));
    EXPECT_EQ (active, made);
    EXPECT_EQ (listedIds(), juce::StringArray (made, "s1", "s2"));
    EXPECT_EQ (chatsessions::file (brain, made).loadFileAsString(), "[]");
    EXPECT_FALSE (brain.getChildFile ("chats/index.json").exists()) << "the list is written by saveList";

    rail::saveList (*session, brain);
    EXPECT_EQ (index()["active"].toString(), made);
    EXPECT_EQ (index()["sessions"].size(), 3);

    // Another session than the active one: its transcript goes, the active one stays.
    EXPECT_FALSE (rail::remove (*session, "s1", brain));
    EXPECT_FALSE (chatsessions::file (brain, "s1").exists());
    EXPECT_EQ (listedIds(), juce::StringArray (made, "s2"));
    EXPECT_EQ (active, made);

    // The active one: the first one left becomes active.
    EXPECT_TRUE (rail::remove (*session, made, brain));
    EXPECT_EQ (listedIds(), juce::StringArray ("s2"));
    EXPECT_EQ (active, "s2");

    // The last one stays, with its transcript.
    EXPECT_FALSE (rail::remove (*session, "s2", brain));
    EXPECT_EQ (listedIds(), juce::StringArray ("s2"));
    EXPECT_TRUE (chatsessions::file (brain, "s2").existsAsFile());
}

TEST_F (CoreChatRail, ATurnsSpendIsBookedOnTheActiveSessionAndWritten)
{
    namespace rail = dawcore::chatrail;
    auto& active = session->turnInputs().chatSessionId;

    active = "gone";
    EXPECT_FALSE (rail::bookSpend (*session, 0.5, brain)) << "no session is active";
    active = "s2";
    EXPECT_FALSE (rail::bookSpend (*session, 0.0, brain)) << "no cost";
    EXPECT_FALSE (brain.getChildFile ("chats/index.json").exists());

    const auto before = juce::Time::currentTimeMillis();
    EXPECT_TRUE (rail::bookSpend (*session, 0.012, brain));
    EXPECT_TRUE (rail::bookSpend (*session, 0.5, brain));
    EXPECT_DOUBLE_EQ (session->chatRail().sessions[1].spendUsd, 0.512);
    EXPECT_DOUBLE_EQ (session->chatRail().sessions[0].spendUsd, 0.0);
    EXPECT_GE (session->chatRail().sessions[1].updated, before);
    EXPECT_DOUBLE_EQ ((double) index()["sessions"][1]["spend_usd"], 0.512);
    EXPECT_EQ (index()["active"].toString(), "s2");
}

TEST_F (CoreChatRail, TheActiveTranscriptIsDueWhenChangedOrAWriteFailedAndAForcedSaveOnlyRewritesWhatWasWritten)
{
    namespace rail = dawcore::chatrail;
    session->turnInputs().chatSessionId = "s1";
    auto& state = session->chatRail();

    // Only loaded: a forced save writes nothing, a changed transcript is due.
    ASSERT_EQ (rail::beginLoad (*session, brain), chatsessions::file (brain, "s1"));
    EXPECT_FALSE (rail::transcriptDue (*session, true, false));
    EXPECT_FALSE (rail::transcriptDue (*session, false, false));
    EXPECT_FALSE (state.writtenSinceLoad);
    EXPECT_TRUE (rail::transcriptDue (*session, false, true));
    EXPECT_TRUE (state.writtenSinceLoad);
    EXPECT_TRUE (rail::transcriptDue (*session, true, false)) << "written since it was loaded";
    EXPECT_FALSE (rail::transcriptDue (*session, false, false));

    // A failed write makes the next save due, once.
    state.writeFailed->store (true);
    EXPECT_TRUE (rail::transcriptDue (*session, false, false));
    EXPECT_FALSE (state.writeFailed->load());
    EXPECT_FALSE (rail::transcriptDue (*session, false, false));

    // Waiting for the writes says whether one failed, once.
    EXPECT_FALSE (rail::finishWrites (*session));
    state.writeFailed->store (true);
    EXPECT_TRUE (rail::finishWrites (*session));
    EXPECT_FALSE (rail::finishWrites (*session));

    // Loading again forgets both.
    state.writeFailed->store (true);
    rail::beginLoad (*session, brain);
    EXPECT_FALSE (state.writtenSinceLoad);
    EXPECT_FALSE (state.writeFailed->load());
    EXPECT_FALSE (rail::transcriptDue (*session, true, false));
}

TEST_F (CoreChatRail, AWrittenTranscriptGivesItsSessionItsCountTimeAndFirstTitle)
{
    namespace rail = dawcore::chatrail;
    session->turnInputs().chatSessionId = "s2";
    const auto before = juce::Time::currentTimeMillis();

    rail::noteTranscriptWritten (*session, 3, "tighten the low end", brain);
    rail::noteTranscriptWritten (*session, 4, "", brain);
    rail::noteTranscriptWritten (*session, 5, "something else", brain);
    EXPECT_FALSE (rail::finishWrites (*session));

    const auto& meta = session->chatRail().sessions.getReference (1);
    EXPECT_EQ (meta.count, 5);
    EXPECT_EQ (meta.title, "tighten the low end") << "a title once given stays";
    EXPECT_GE (meta.updated, before);
    EXPECT_TRUE (session->chatRail().sessions[0].title.isEmpty());
    EXPECT_EQ (index()["sessions"][1]["count"], juce::var (5));
    EXPECT_EQ (index()["sessions"][1]["title"].toString(), "tighten the low end");

    // No active session: nothing is noted.
    session->turnInputs().chatSessionId = "gone";
    rail::noteTranscriptWritten (*session, 9, "x", brain);
    EXPECT_EQ (session->chatRail().sessions[1].count, 5);
}

TEST_F (CoreChatRail, EightMessagesPicturesAreRememberedAndOnlyThoseStillOnDiskGoAgain)
{
    namespace rail = dawcore::chatrail;
    const auto& byMessage = session->chatRail().picturesByMessage;
    const auto picture = [this] (const juce::String& name)
    {
        const auto file = home().getChildFile ("attachments").getChildFile (name + ".png");
        EXPECT_TRUE (file.create().wasOk());
        return file.getFullPathName();
    };

    // The same text again keeps the second set only.
    rail::rememberPictures (*session, "look", { picture ("one") });
    rail::rememberPictures (*session, "look", { picture ("two"), picture ("three") });
    ASSERT_EQ (byMessage.size(), 1u);
    EXPECT_EQ (byMessage.at ("look").size(), 2);

    // Eight texts "b" to "i", then "j": "b" goes; then "a", which sorts first, goes at once.
    session->chatRail().picturesByMessage.clear();
    for (const char* text : { "b", "c", "d", "e", "f", "g", "h", "i", "j" })
        rail::rememberPictures (*session, text, { picture (text) });
    EXPECT_EQ (byMessage.size(), 8u);
    EXPECT_EQ (byMessage.count ("b"), 0u);
    EXPECT_EQ (byMessage.count ("j"), 1u);
    rail::rememberPictures (*session, "a", { picture ("a") });
    EXPECT_EQ (byMessage.count ("a"), 0u);
    EXPECT_TRUE (rail::picturesSentWith (*session, "a").isEmpty());

    // Only pictures still on disk, by absolute path, go again.
    const auto kept = picture ("kept");
    rail::rememberPictures (*session, "what is wrong",
                           { kept, home().getChildFile ("gone.png").getFullPathName(), "relative/kept.png" });
    EXPECT_EQ (rail::picturesSentWith (*session, "what is wrong"), juce::StringArray (kept));
    EXPECT_TRUE (rail::picturesSentWith (*session, "never sent").isEmpty());
}

class CoreChatRailScratch : public qtest::SessionTest {};

TEST_F (CoreChatRailScratch, AScratchFolderKeepsItsFirstSessionInMemoryAndWritesNoChats)
{
    session.reset();
    const auto loose = folderInHome ("Loose");
    ASSERT_TRUE (qtest::audio::write (loose.getChildFile ("a.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    session = dawcore::Session::open (*engine, loose, host);
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->isScratch());

    // The rail read again, as the session window reads it when it lists the sessions.
    dawcore::chatrail::load (*session, loose);
    EXPECT_FALSE (loose.getChildFile ("chats").exists());
    ASSERT_EQ (session->chatRail().sessions.size(), 1) << "the first session lives in memory";
    EXPECT_TRUE (chatsessions::isValidId (session->turnInputs().chatSessionId));
}
