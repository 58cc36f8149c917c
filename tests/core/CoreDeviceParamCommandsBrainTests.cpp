// The device parameter and side-chain key commands from the assistant on a headless session,
// through the brain's command entry and the real stand-in brain: each change is reported exactly
// once in the words of the one that made it, and the assistant's key on a chain without a Duck
// adds one held to 12 dB, leaving the host's focus where it was.
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/core/CoreDeviceFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace core_device_param_commands_brain_tests
{
    using namespace core_device_tests;
    using qtest::chains::fieldOf;

    juce::String brainReplyText (const juce::var& v)   { return juce::JSON::toString (v, true); }

    /** The co-edits the reply owns. */
    juce::StringArray brainOwnedList (const juce::var& reply)
    {
        juce::StringArray out;

        if (auto* list = reply["coedits_own"].getArray())
            for (auto& item : *list)
                out.add (item.isString() ? item.toString() : item.getProperty ("url", {}).toString());

        return out;
    }

    /** How many co-edits of the reply's own contain the text. */
    int brainOwnedContaining (const juce::var& reply, const juce::String& text)
    {
        return qtest::chains::countContaining (brainOwnedList (reply), text);
    }

    /** Vox (the parameter devices and an Auto Filter) and Bass (a chain without a Duck) beside
        Kick, all three held as the brain's stems, and the brain's steps. */
    class CoreDeviceParamCommandsBrain : public qtest::WithStandInBrain<CoreDeviceSession>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();

            if (HasFatalFailure())
                return;

            ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Kick", nullptr), nullptr);

            for (auto* id : { "Vox", "Bass", "Kick" })
                session->brainLink().brainStemNames.add (id);

            auto vox = juce::JSON::parse (qtest::chains::voxParamDevices);
            vox["entries"].getArray()->add (juce::JSON::parse (R"({"type": "auto_filter"})"));
            chain ("Vox").setChainStep (vox);
            qtest::chains::setDevicesOf (chain ("Bass"), R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp", "ratio": 4}]})");
            um().clearUndoHistory();
        }

        void runTurn (const juce::String& steps)
        {
            useScript (R"({"methods":{"chat":{"steps":[)" + steps + "]}}}");
            runErrandToEnd ("chat");
        }
    };
}

using namespace core_device_param_commands_brain_tests;

TEST_F (CoreDeviceParamCommandsBrain, EachChangeIsReportedOnceInItsOwnWords)
{
    runTurn (R"(
        {"daw_request":"device.set","args":{"track":"Vox","params":{"comp.ratio":3,"comp.channel":"mid"}},"turn":1},
        {"daw_request":"device.set","args":{"track":"Vox","target":"duck.mix","value":1},"turn":1},
        {"daw_request":"duck.set_key","args":{"stem":"Vox","key":"Kick"},"turn":1},
        {"daw_request":"auto_filter.set_key","args":{"track":"Vox","key":"Kick"},"turn":1}
    )");

    const auto params = replyTo (1);
    EXPECT_TRUE ((bool) params["ok"]) << brainReplyText (params);
    EXPECT_EQ (brainOwnedList (params).joinIntoString ("\n"),
               "/api/device_channel?stem=Vox&device_type=comp&occurrence=0&channel=mid&seed=1\n"
               "/api/device_param?stem=Vox&device_type=comp&occurrence=0&param=ratio&value=3.0000");

    // The assistant's full duck is held to 12 dB, and told so.
    const auto mix = replyTo (2);
    EXPECT_NEAR ((double) mix["applied"]["duck.mix"], storedids::duckMixDefault, 1.0e-12) << brainReplyText (mix);
    EXPECT_EQ (brainOwnedList (mix).joinIntoString ("\n"), "/api/device_param?stem=Vox&device_type=duck&occurrence=0&param=mix&value=0.7488");
    EXPECT_NEAR (fieldOf (chain ("Vox"), "duck", 0, "mix"), storedids::duckMixDefault, 1.0e-12);

    EXPECT_EQ (brainOwnedList (replyTo (3)).joinIntoString ("\n"), "/api/set_duck?stem=Vox&key=Kick");
    EXPECT_EQ (brainOwnedList (replyTo (4)).joinIntoString ("\n"), "/api/set_key?type=auto_filter&stem=Vox&key=Kick");
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
}

TEST_F (CoreDeviceParamCommandsBrain, TheAssistantsKeyAddsATwelveDbDuckAndLeavesTheFocus)
{
    host.focus = "Kick";
    runTurn (R"({"daw_request":"duck.set_key","args":{"stem":"Bass","key":"Kick"},"turn":1})");

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["ok"]) << brainReplyText (reply);
    auto& bass = chain ("Bass");
    EXPECT_TRUE (bass.hasDevice ("duck"));
    EXPECT_EQ (bass.getTriggerStemId(), "Kick");
    EXPECT_NEAR (fieldOf (bass, "duck", 0, "mix"), storedids::duckMixDefault, 1.0e-12);
    EXPECT_EQ (host.shownChannels.joinIntoString (","), "Bass,Kick") << "shown on its channel, then the focus given back";
    EXPECT_TRUE (host.shownTracks.isEmpty()) << host.shownTracks.joinIntoString (",");

    // The Duck's arrival, its mix and its key: each once, in the words of the one that made it.
    EXPECT_EQ (brainOwnedContaining (reply, "/api/add_device?device_type=duck"), 1) << brainOwnedList (reply).joinIntoString ("\n");
    EXPECT_EQ (brainOwnedContaining (reply, "device_type=duck&occurrence=0&param=mix&value=0.7488"), 1);
    EXPECT_EQ (brainOwnedContaining (reply, "/api/set_duck?stem=Bass&key=Kick"), 1);
    EXPECT_EQ (brainOwnedContaining (reply, "set_duck"), 1);
    EXPECT_EQ (brainOwnedContaining (reply, "param=trigger"), 0);
    EXPECT_EQ (brainOwnedContaining (reply, "param=key_stem_id"), 0);
}
