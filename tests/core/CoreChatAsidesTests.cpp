// A clock's look at the chats still awaiting their answers, on a headless session and the
// stand-in brain, as the session window's timer and a session's own clock take it: the chats
// older than the lost time are given up with one notice and the others drained on the errand
// thread, no second drain within the gap; with no brain every chat is lost.
#include "tests/support/CoreBrainFixture.h"

#include "daw/core/brain/ChatSend.h"
#include "daw/core/project/SessionClock.h"

namespace core_chat_asides_tests
{
    /** A KeepingHost that keeps the chat's notices apart. */
    struct NoticeHost : qtest::KeepingHost
    {
        void chatNotice (const juce::String& text) override { chatNotices.add (text); }

        juce::StringArray chatNotices;
    };

    class CoreChatAsides : public qtest::StandInBrainTest<qtest::SessionTestWith<NoticeHost>>
    {
    protected:
        void SetUp() override
        {
            qtest::StandInBrainTest<qtest::SessionTestWith<NoticeHost>>::SetUp();
            ASSERT_NE (session->clock(), nullptr);
            session->clock()->stop();      // the test takes the clock's look itself
        }

        void waitFrom (const juce::String& id, juce::uint32 sentAt)
        {
            auto& waits = session->chatWaits();
            const juce::ScopedLock sl (waits.lock);
            waits.pending[id] = sentAt;
        }

        bool waits (const juce::String& id)
        {
            auto& waits = session->chatWaits();
            const juce::ScopedLock sl (waits.lock);
            return waits.pending.count (id) > 0;
        }

        static juce::String lostText() { return juce::String::fromUTF8 ("I lost that answer \xe2\x80\x94 ask again"); }
    };
}

using namespace core_chat_asides_tests;

TEST_F (CoreChatAsides, ChatsOlderThan120sAreDroppedAndTheOthersDrained)
{
    namespace send = dawcore::chatsend;
    ASSERT_TRUE (link().ensure()) << host.statusText();
    ASSERT_TRUE (link().client().isConnected());

    const auto now = juce::Time::getMillisecondCounter();
    juce::uint32 lastDrainAt = 0;
    waitFrom ("old", now - 120001);
    waitFrom ("fresh", now - 119999);

    EXPECT_TRUE (send::pumpAsides (*session, now, lastDrainAt));
    EXPECT_FALSE (waits ("old"));
    EXPECT_TRUE (waits ("fresh"));
    EXPECT_TRUE (host.chatNotices.contains (lostText())) << host.chatNotices.joinIntoString (" | ");
    EXPECT_EQ (lastDrainAt, now) << "the answers still awaited are drained";
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 30000));

    // Within 500 ms of the last drain no other starts.
    waitFrom ("fresh", now + 400);
    EXPECT_FALSE (send::pumpAsides (*session, now + 400, lastDrainAt));
    EXPECT_EQ (lastDrainAt, now);
}

TEST_F (CoreChatAsides, WithoutABrainEveryChatIsLost)
{
    namespace send = dawcore::chatsend;
    ASSERT_FALSE (link().client().isConnected());

    const auto now = juce::Time::getMillisecondCounter();
    juce::uint32 lastDrainAt = 0;
    waitFrom ("a", now);

    EXPECT_FALSE (send::pumpAsides (*session, now, lastDrainAt));
    EXPECT_FALSE (session->chatWaits().any());
    EXPECT_EQ (lastDrainAt, 0u);
    EXPECT_EQ (host.chatNotices, juce::StringArray (lostText())) << "said once";
}
