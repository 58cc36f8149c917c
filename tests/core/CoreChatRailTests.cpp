// The chat sessions a session keeps of its edit: a rename's clamp, and the search through the
// transcripts, which reads a transcript again only once it changed on disk.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/ChatRail.h"

namespace core_chat_rail_tests
{
    /** A session whose rail lists the sessions "s1" and "s2" with transcripts in a brain folder. */
    class CoreChatRail : public qtest::SessionTest
    {
    protected:
        juce::File brain;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            brain = home().getChildFile ("brain");
            auto& rail = session->chatRail().sessions;

            for (auto* id : { "s1", "s2" })
            {
                chatsessions::Meta meta;
                meta.id = id;
                rail.add (meta);
            }

            writeTranscript ("s1", R"([{"k": "user", "t": "tighten the low end"}])");
            writeTranscript ("s2", R"([{"k": "user", "t": "brighter vocals"}])");
        }

        void writeTranscript (const juce::String& id, const juce::String& json)
        {
            const auto file = chatsessions::file (brain, id);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (json));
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
