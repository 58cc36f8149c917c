// What the engineer panel's feed links and composer tokens name, read from a headless
// session's edit and chains: a jump refused for a channel gone, and a track's or a device's
// token resolved or found stale.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/ChatTokens.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace core_chat_tokens_tests
{
    // Fixture for a headless session holding one audio track, renamed "Keys", so the tests have
    // one track name that is sure to exist beside the built-in "master" channel, and names such as
    // "Gone" that are sure not to.
    class CoreChatTokens : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A fatal assertion returns only from the function it sits in, so a failed base set-up
            // would carry on here and touch an edit that may not exist.
            if (HasFatalFailure())
                return;

            setTrackCount (1);
            // Index 0 is valid because the track count was set to one just before.
            tracktion::engine::getAudioTracks (edit())[0]->setName ("Keys");
        }
    };
}

using core_chat_tokens_tests::CoreChatTokens;

TEST_F (CoreChatTokens, AJumpGoesToTheMasterABusAReturnOrATrackStillThere)
{
    namespace tokens = dawcore::chattokens;

    // Nothing here makes a bus called "Nowhere", yet the jump to it is expected to be allowed; the
    // refusal below is for a plain track name that no longer matches.
    for (const auto* target : { "master", "bus:Nowhere", "return:A", "Keys" })
        EXPECT_TRUE (tokens::jumpRefusal (*session, target).isEmpty()) << target;

    EXPECT_EQ (tokens::jumpRefusal (*session, "Gone"), "can't jump: \"Gone\" is no longer in the project");
}

TEST_F (CoreChatTokens, ATokenNamesATrackOrADeviceInAChannelsChain)
{
    namespace tokens = dawcore::chattokens;
    auto* master = dawcore::chainFor (*session, "master");
    ASSERT_NE (master, nullptr);
    // The chain now holds a single eq, which is why "master:eq" resolves below and "master:comp"
    // does not.
    master->setChain (juce::JSON::parse (R"({"entries":[{"type":"eq"}]})"));

    const auto m = tokens::resolve (*session, "track", "master");
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.label, "master");
    EXPECT_TRUE (m.colourOf.isEmpty()) << "the master wears no colour";
    EXPECT_EQ (m.hint, "also work on the track \"master\"");

    const auto keys = tokens::resolve (*session, "track", "Keys");
    EXPECT_TRUE (keys.ok);
    EXPECT_EQ (keys.colourOf, "Keys");
    EXPECT_EQ (keys.hint, "also work on the track \"Keys\"");
    EXPECT_FALSE (tokens::resolve (*session, "track", "Gone").ok);

    const auto eq = tokens::resolve (*session, "device", "master:eq");
    EXPECT_TRUE (eq.ok);
    EXPECT_EQ (eq.label, juce::String::fromUTF8 ("eq \xc2\xb7 master"));
    EXPECT_EQ (eq.hint, "focus on the eq device on \"master\"");
    EXPECT_TRUE (eq.colourOf.isEmpty());
    EXPECT_FALSE (tokens::resolve (*session, "device", "master:comp").ok) << "no such device in the chain";
    EXPECT_FALSE (tokens::resolve (*session, "device", "bus:Drums:eq").ok) << "the track part keeps its colon: bus:Drums";
    EXPECT_FALSE (tokens::resolve (*session, "device", "Gone:eq").ok);
    // A kind that is neither "track" nor "device" comes back ok even though "x" names nothing in
    // the session.
    EXPECT_TRUE (tokens::resolve (*session, "other", "x").ok);
}
