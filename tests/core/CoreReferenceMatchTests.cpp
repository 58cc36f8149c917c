// The reference card's "Match" on a headless session and the stand-in brain: the brief becomes
// the message of an agent run shown as the chat's turn; while an errand runs it is refused and
// the running turn goes on; a run that does not start ends the turn with its error.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

#include "daw/core/brain/ReferenceMatch.h"

namespace core_reference_match_tests
{
    /** Keeps the chat's lines and can refuse every errand's start. */
    struct MatchHost : qtest::KeepingHost
    {
        void turnEvent (const juce::var& event) override
        {
            chat.add (event["phase"].toString() + ": " + event["said"].toString() + " / " + event["working"].toString());
        }
        void chatRefused (const juce::String& text, bool endsTurn, bool giveBack) override
        {
            chat.add ("refused: " + text + (endsTurn ? " [ends]" : "") + (giveBack ? " [back]" : ""));
        }
        std::optional<bool> startErrand (const juce::String& name) override
        {
            if (refusesErrands)
                return false;

            return qtest::KeepingHost::startErrand (name);
        }

        juce::StringArray chat;
        bool refusesErrands = false;
    };

    class CoreReferenceMatch : public qtest::WithStandInBrain<qtest::SessionTestWith<MatchHost>>
    {
    protected:
        juce::String chat() { return std::exchange (host.chat, {}).joinIntoString ("|"); }
    };
}

using core_reference_match_tests::CoreReferenceMatch;

TEST_F (CoreReferenceMatch, TheBriefBecomesAnAgentRunOrTheChatSaysWhyNot)
{
    namespace match = dawcore::referencematch;
    const auto go = home().getChildFile ("go");
    useScript (R"({"methods": {"run": {"steps": [{"wait_file": ")" + go.getFullPathName() + R"("}]}}})");
    const auto working = juce::String::fromUTF8 ("working\xe2\x80\xa6");

    ASSERT_TRUE (match::match (*session, "match the reference: +4 dB sub"));
    EXPECT_EQ (chat(), "asked: match reference / " + working);
    EXPECT_EQ (session->turnInputs().message, "match the reference: +4 dB sub");
    ASSERT_TRUE (session->errands().isRunning());
    EXPECT_EQ (requestsOf ("run")[0]["params"]["brief"].toString(), "match the reference: +4 dB sub");

    // Again while the run runs: refused, the turn going on.
    EXPECT_FALSE (match::match (*session, "another brief"));
    EXPECT_EQ (chat(), "refused: " + match::busyText());
    EXPECT_EQ (session->turnInputs().message, "match the reference: +4 dB sub");
    EXPECT_TRUE (match::busyText().endsWith ("then match again"));

    ASSERT_TRUE (go.create());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 60000));
    host.chat.clear();

    // A run that cannot start ends the turn with its error.
    host.refusesErrands = true;
    EXPECT_FALSE (match::match (*session, "a third brief"));
    const auto lines = std::exchange (host.chat, {});
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "asked: match reference / " + working);
    EXPECT_TRUE (lines[1].startsWith ("refused: a brain action is already running")) << lines[1];
    EXPECT_TRUE (lines[1].endsWith (" [ends]")) << lines[1];
}
