// The session rail's operations on a headless session, as the Engineer panel's rail asks
// them: a new conversation, a switch, a rename and a deletion, each writing the list and
// telling the host what to write, show and list again; refused while the engineer works,
// with the line the chat shows; the last session stays, and a session nobody lists is no
// switch.
#include "tests/support/CoreChatRailFixture.h"

namespace core_chat_rail_ops_tests
{
    /** Keeps what the rail asked of the chat, one line each, and names the brain folder. */
    struct RailHost : qtest::KeepingHost
    {
        void chatTranscriptSave (bool force) override { asked.add (force ? "save forced" : "save"); }
        void chatSessionShown() override              { asked.add ("shown"); }
        void chatSessionsChanged() override           { asked.add ("listed"); }
        void chatRefused (const juce::String& text, bool endsTurn, bool giveBack) override
        {
            asked.add ("refused: " + text + (endsTurn ? " [ends]" : "") + (giveBack ? " [back]" : ""));
        }
        juce::File chatFolder() const override { return brain; }

        juce::StringArray asked;
        juce::File brain;
    };

    /** A session whose rail lists "s1" (active) and "s2", their transcripts in the host's brain folder. */
    class CoreChatRailOps : public qtest::ChatRailTest<RailHost>
    {
    protected:
        void SetUp() override
        {
            qtest::ChatRailTest<RailHost>::SetUp();

            if (HasFatalFailure())
                return;

            host.brain = brain;
            session->turnInputs().chatSessionId = "s1";
            host.asked.clear();
        }

        juce::String asked() { return std::exchange (host.asked, {}).joinIntoString ("|"); }

        juce::String listed() const
        {
            juce::StringArray ids;

            for (const auto& meta : session->chatRail().sessions)
                ids.add (meta.id + (meta.title.isNotEmpty() ? "=" + meta.title : juce::String()));

            return ids.joinIntoString (",");
        }

        /** The engineer at work: a chat waits for its answer. */
        void engineerWorks (bool works)
        {
            const juce::ScopedLock sl (session->chatWaits().lock);

            if (works)
                session->chatWaits().pending["7"] = 0;
            else
                session->chatWaits().pending.clear();
        }
    };
}

using core_chat_rail_ops_tests::CoreChatRailOps;

TEST_F (CoreChatRailOps, EachOperationWritesTheListAndTellsTheChatWhatToShow)
{
    namespace rail = dawcore::chatrail;
    const auto& active = session->turnInputs().chatSessionId;

    // A new conversation: the shown transcript written first, the new one shown, the list written.
    ASSERT_TRUE (rail::openNew (*session));
    const auto made = active;
    EXPECT_FALSE (juce::StringArray ({ "s1", "s2" }).contains (made));
    EXPECT_EQ (listed(), made + ",s1,s2");
    EXPECT_EQ (asked(), "save forced|shown|listed");
    EXPECT_EQ (index()["active"].toString(), made);

    // A switch to a listed session; to the active one or to one nobody lists, nothing.
    struct Switch { const char* id; bool switched; const char* asked; const char* active; };
    const Switch switches[] = {
        { "s2", true, "save forced|shown|listed", "s2" },
        { "s2", false, "", "s2" },
        { "nobody", false, "", "s2" },
    };

    for (const auto& c : switches)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (rail::switchTo (*session, c.id), c.switched);
        EXPECT_EQ (asked(), c.asked);
        EXPECT_EQ (active, c.active);
        EXPECT_EQ (index()["active"].toString(), "s2");
    }

    // A rename lists again; an unknown id changes nothing.
    EXPECT_TRUE (rail::renameOne (*session, "s1", "Low end"));
    EXPECT_EQ (asked(), "listed");
    EXPECT_EQ (index()["sessions"][1]["title"].toString(), "Low end");
    EXPECT_FALSE (rail::renameOne (*session, "nobody", "x"));
    EXPECT_EQ (asked(), "");

    // Deleting another session lists again; the active one shows the first one left.
    EXPECT_TRUE (rail::removeOne (*session, made));
    EXPECT_EQ (asked(), "listed");
    EXPECT_EQ (listed(), "s1=Low end,s2");
    EXPECT_TRUE (rail::removeOne (*session, "s2"));
    EXPECT_EQ (asked(), "shown|listed");
    EXPECT_EQ (active, "s1");
    EXPECT_FALSE (chatsessions::file (host.brain, "s2").exists());

    // The last one stays.
    EXPECT_FALSE (rail::removeOne (*session, "s1"));
    EXPECT_EQ (asked(), "");
    EXPECT_EQ (listed(), "s1=Low end");
    EXPECT_EQ (index()["sessions"].size(), 1);
}

TEST_F (CoreChatRailOps, WhileTheEngineerWorksASwitchANewSessionAndDeletingTheActiveOneAreRefused)
{
    namespace rail = dawcore::chatrail;
    const auto refused = "refused: " + rail::busyText();
    EXPECT_TRUE (rail::busyText().startsWith ("the engineer is still answering in this session"));
    engineerWorks (true);

    struct Case { const char* what; std::function<bool()> op; juce::String asked; };
    const Case cases[] = {
        { "a new conversation", [&] { return rail::openNew (*session); }, refused },
        { "a switch", [&] { return rail::switchTo (*session, "s2"); }, refused },
        { "a switch to the active one is no switch", [&] { return rail::switchTo (*session, "s1"); }, "" },
        { "deleting the active one", [&] { return rail::removeOne (*session, "s1"); }, refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (c.op());
        EXPECT_EQ (asked(), c.asked);
        EXPECT_EQ (session->turnInputs().chatSessionId, "s1");
        EXPECT_EQ (listed(), "s1,s2");
    }

    // Another session than the active one may go; a rename too.
    EXPECT_TRUE (rail::removeOne (*session, "s2"));
    EXPECT_EQ (asked(), "listed");
    EXPECT_TRUE (rail::renameOne (*session, "s1", "kept"));
    EXPECT_EQ (asked(), "listed");

    engineerWorks (false);
    EXPECT_FALSE (rail::removeOne (*session, "s1")) << "the last one stays";
}
