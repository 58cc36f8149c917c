// What the chat sends to the brain besides a turn, on a headless session and the stand-in
// brain: an aside while a turn runs waits for its answer under its chat id and carries the
// composer's choice, a down link uses no id, and the choices of the next message are stored
// in the preferences and the model's told to the brain.
#include "tests/support/CoreBrainFixture.h"

#include "daw/app/Prefs.h"
#include "daw/core/brain/ChatSend.h"

namespace core_chat_send_tests
{
    juce::StringArray chatSendKeys (const juce::var& object)
    {
        juce::StringArray keys;

        if (auto* o = object.getDynamicObject())
            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());

        return keys;
    }

    class CoreChatSend : public qtest::StandInBrainTest<qtest::SessionTest>
    {
    protected:
        dawprefs::Prefs savedPrefs;

        void SetUp() override
        {
            qtest::StandInBrainTest<qtest::SessionTest>::SetUp();
            savedPrefs = dawprefs::live();
            // The stand-in answers no aside by itself: the test hands the answers.
            useScript (R"({"notifications":{"chat_async":{"silent":true}}})");
        }

        void TearDown() override
        {
            qtest::StandInBrainTest<qtest::SessionTest>::TearDown();
            dawprefs::live() = savedPrefs;
        }

        bool waits (const juce::String& id)
        {
            const juce::ScopedLock sl (session->chatWaits().lock);
            return session->chatWaits().pending.count (id) > 0;
        }

        static juce::var storedPrefs() { return juce::JSON::parse (dawprefs::defaultPrefsFile()); }
    };
}

using core_chat_send_tests::CoreChatSend;

TEST_F (CoreChatSend, AnAsideWaitsForItsAnswerUnderItsIdAndADownLinkUsesNone)
{
    namespace send = dawcore::chatsend;
    session->turnInputs().chatSessionId = "s4";

    // The link is not up yet: nothing is sent and no id is used.
    EXPECT_FALSE (send::sendAside (*session, "lost", nullptr));
    EXPECT_EQ (session->chatWaits().lastId, 0);
    EXPECT_FALSE (session->chatWaits().any());

    ASSERT_TRUE (link().ensure()) << host.statusText();

    // Fast output goes only with a model that has it.
    const send::Choice choice { "claude-sonnet-5-5", "high", true };
    EXPECT_TRUE (send::sendAside (*session, "also the snare", &choice));
    EXPECT_TRUE (send::sendAside (*session, "no panel", nullptr));
    EXPECT_EQ (session->chatWaits().lastId, 2);
    EXPECT_TRUE (waits ("1"));
    EXPECT_TRUE (waits ("2"));

    const auto sent = requestsOf ("chat_async", 2);
    ASSERT_EQ (sent.size(), 2);
    EXPECT_EQ (core_chat_send_tests::chatSendKeys (sent[0]["params"]).joinIntoString (","), "chat_id,message,session_id,model,effort,fast");
    EXPECT_EQ (sent[0]["params"]["chat_id"], juce::var (1));
    EXPECT_EQ (sent[0]["params"]["message"].toString(), "also the snare");
    EXPECT_EQ (sent[0]["params"]["session_id"].toString(), "s4");
    EXPECT_EQ (sent[0]["params"]["model"].toString(), "claude-sonnet-5-5");
    EXPECT_EQ (sent[0]["params"]["effort"].toString(), "high");
    EXPECT_EQ (sent[0]["params"]["fast"], juce::var (false));
    EXPECT_EQ (core_chat_send_tests::chatSendKeys (sent[1]["params"]).joinIntoString (","), "chat_id,message,session_id");
    EXPECT_EQ (sent[1]["params"]["chat_id"], juce::var (2));

    // An answer is taken once; one for a chat that waits no more, or never did, is not.
    EXPECT_TRUE (send::asideAnswered (*session, "1"));
    EXPECT_FALSE (waits ("1"));
    EXPECT_FALSE (send::asideAnswered (*session, "1"));
    EXPECT_FALSE (send::asideAnswered (*session, "9"));
    EXPECT_TRUE (waits ("2"));

    // The link goes down: the next aside uses no id.
    session->brainLink().brainUp = false;
    EXPECT_FALSE (send::sendAside (*session, "lost again", nullptr));
    EXPECT_EQ (session->chatWaits().lastId, 2);
}

TEST_F (CoreChatSend, TheNextMessagesChoicesAreStoredAndTheModelIsToldToTheBrain)
{
    namespace send = dawcore::chatsend;
    ASSERT_TRUE (link().ensure()) << host.statusText();

    struct Case { const char* model; const char* effort; };
    const Case cases[] = { { "claude-sonnet-5-5", "medium" }, { "claude-haiku-5-5", "xhigh" } };

    for (const auto& c : cases)
    {
        send::chooseLlm (*session, c.model, c.effort);
        EXPECT_EQ (dawprefs::live().agentModel, c.model);
        EXPECT_EQ (storedPrefs()["agentModel"].toString(), c.model);
        EXPECT_EQ (storedPrefs()["agentEffort"].toString(), c.effort);
    }

    const auto llm = requestsOf ("set_llm", 2);
    ASSERT_EQ (llm.size(), 2);
    EXPECT_EQ (juce::JSON::toString (llm[0]["params"], true), R"({"model": "claude-sonnet-5-5", "reasoning": "medium"})");
    EXPECT_EQ (llm[1]["params"]["reasoning"].toString(), "xhigh");

    EXPECT_EQ (send::chooseFast (false), "engineer: Fast output off from the next message");
    EXPECT_EQ (storedPrefs()["agentFast"], juce::var (false));
    EXPECT_TRUE (send::chooseFast (true).startsWith ("engineer: Fast output on from the next message - twice the price"));
    EXPECT_EQ (storedPrefs()["agentFast"], juce::var (true));

    send::chooseAgentMode (false);
    EXPECT_EQ (storedPrefs()["agentMode"], juce::var (false));
    send::chooseAgentMode (true);
    EXPECT_EQ (storedPrefs()["agentMode"], juce::var (true));
}
