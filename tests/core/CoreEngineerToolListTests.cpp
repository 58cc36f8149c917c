// The Engineer's tool list as the model service receives it, from a chat turn a headless
// session starts as the engineer panel does, through the brain against the strict stand-in of
// the service: a list a model can afford, the commands not offered by name found by words and
// run on the session, the same bytes from turn to turn, and the song readout's tool.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/ModelServiceStandIn.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/brain/ChatSend.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/Scale.h"

namespace core_engineer_tool_list_detail
{
    const juce::String goodKey ("sk-ant-test-Zq7v1xK3-key");

    class CoreEngineerToolList : public qtest::WithStandInBrain<qtest::SessionTest>
    {
    protected:
        std::unique_ptr<qtest::ModelServiceStandIn> service;
        std::unique_ptr<qtest::ScopedEnv> envKey;

        void TearDown() override
        {
            WithStandInBrain::TearDown();
            envKey.reset();
            service.reset();
        }

        /** The service stand-in with its script, the brain given the key through the
            environment, as a developer's shell would. */
        void serve (const juce::String& scriptJson)
        {
            service = std::make_unique<qtest::ModelServiceStandIn> (home().getSiblingFile ("service"), scriptJson);
            ASSERT_TRUE (service->listening());
            envKey = std::make_unique<qtest::ScopedEnv> ("ANTHROPIC_API_KEY", goodKey);
        }

        /** Sends the message as the composer does and waits for its turn's end. */
        bool say (const juce::String& text, int limitMs = 60000)
        {
            dawcore::chatsend::send (*session, { text, true, nullptr, {} });

            if (! session->errands().isRunning())
                return false;

            const bool ended = qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, limitMs);
            bool settled = false;
            juce::MessageManager::callAsync ([&settled] { settled = true; });
            return ended && qtest::pumpUntil ([&settled] { return settled; }, 5000);
        }

        /** The names of the tools a request offered. */
        static juce::StringArray toolNames (const juce::var& body)
        {
            juce::StringArray names;

            if (auto* tools = body["tools"].getArray())
                for (const auto& tool : *tools)
                    names.add (tool["name"].toString());

            return names;
        }

        /** The text of every tool result of the request's last message. */
        static juce::String lastResults (const juce::var& body)
        {
            juce::String text;

            if (auto* messages = body["messages"].getArray())
                if (auto* content = messages->getLast()["content"].getArray())
                    for (const auto& block : *content)
                        if (block["type"].toString() == "tool_result")
                            text << juce::JSON::toString (block["content"], true) << "\n";

            return text;
        }
    };
}

using namespace core_engineer_tool_list_detail;

//==============================================================================
TEST_F (CoreEngineerToolList, TheFirstRequestAffordsItsToolsACommandNotOfferedIsFoundByWordsAndRunAndTheBytesHold)
{
    serve (R"({"keys": [")" + goodKey + R"("], "answers": [
        {"text": "Looking for the click's sound.", "tools": [{"name": "find_commands", "input": {"words": "metronome click sound"}}]},
        {"text": "Setting it.", "tools": [{"name": "run_command", "input": {"command": "metronome.set_sound", "args": {"sound": "wood"}}}]},
        {"text": "The click is a wood block now."},
        {"text": "You're welcome."}]})");
    ASSERT_NE (session->snapshot()["transport"]["metronome_sound"].toString(), "wood");

    ASSERT_TRUE (say ("make the click sound like a wood block")) << host.statusText();
    ASSERT_TRUE (say ("thanks")) << host.statusText();

    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 4) << host.statusText();

    for (const auto& r : service->requests())
        if (r["path"].toString() == "/v1/messages")
            EXPECT_EQ (r["refused"].toString(), "") << "the strict stand-in refused a request";

    // A list a model can afford: at most 60 000 bytes of JSON, though the catalogue holds
    // hundreds of commands.
    const auto tools = juce::JSON::toString (bodies[0]["tools"], true);
    EXPECT_LE (tools.getNumBytesAsUTF8(), (size_t) 60000);
    EXPECT_GT (dawcmd::specs().size(), (size_t) 300);
    const auto offered = toolNames (bodies[0]);
    EXPECT_LE (offered.size(), 64) << offered.joinIntoString (" ");

    for (const auto* needed : { "tempo__set", "track__add_midi", "midi__add_clip", "midi__add_notes", "track__set_gain",
                                "device__set", "return__add", "send__set", "mix__measure", "find_commands", "run_command" })
        EXPECT_TRUE (offered.contains (needed)) << needed << " is not offered; offered: " << offered.joinIntoString (" ");

    EXPECT_FALSE (offered.contains ("metronome__set_sound"));

    // Found by words: the answer names the command with its arguments' schema ...
    const auto found = lastResults (bodies[1]);
    EXPECT_TRUE (found.contains ("metronome.set_sound")) << found;
    EXPECT_TRUE (found.contains ("wood")) << found;
    // ... and run by key: the click sounds like wood now.
    EXPECT_EQ (session->snapshot()["transport"]["metronome_sound"].toString(), "wood") << lastResults (bodies[2]);
    EXPECT_FALSE (lastResults (bodies[2]).contains ("is_error\":true")) << lastResults (bodies[2]);

    // The same bytes from turn to turn, so the cache holds.
    EXPECT_EQ (juce::JSON::toString (bodies[3]["tools"], true), tools);
    EXPECT_EQ (juce::JSON::toString (bodies[3]["system"], true), juce::JSON::toString (bodies[0]["system"], true));
    const auto usage = service->requests()[service->requests().size() - 1]["usage"];
    EXPECT_GT ((int) usage["cache_read_input_tokens"], 0) << juce::JSON::toString (usage, true);
}

TEST_F (CoreEngineerToolList, TheSongReadoutToolNamesTheBassNoteOutsideTheSongsKey)
{
    namespace te = tracktion::engine;
    serve (R"({"keys": [")" + goodKey + R"("], "answers": [
        {"text": "Checking the bass against the key.", "tools": [{"name": "song_readout", "input": {"track": "Bass"}}]},
        {"text": "One note is off the key."}]})");

    // A minor, and a bass line of A, E-flat, C: the E-flat (63) lies outside the key.
    auto& e = edit();
    e.pitchSequence.getPitch (0)->setPitch (9);
    e.pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);
    e.ensureNumberOfAudioTracks (1);
    auto* bass = te::getAudioTracks (e)[0];
    bass->setName ("Bass");
    auto clip = bass->insertMIDIClip ("Line", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    int beat = 0;
    for (int pitch : { 57, 63, 60 })
        clip->getSequence().addNote (pitch, te::BeatPosition::fromBeats (beat++), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

    ASSERT_TRUE (say ("is the bass in key?")) << host.statusText();

    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 2) << host.statusText();
    EXPECT_TRUE (toolNames (bodies[0]).contains ("song_readout"));
    // The tool's result is its JSON text.
    const auto answer = juce::JSON::parse ("[" + lastResults (bodies[1]) + "]")[0];
    const auto read = juce::JSON::parse (answer.toString());
    EXPECT_EQ (read["key"].toString(), "A Minor") << lastResults (bodies[1]);
    const auto rows = read["out_of_key"];
    ASSERT_EQ (rows.size(), 1) << lastResults (bodies[1]);
    ASSERT_EQ (rows[0]["notes"].size(), 1) << lastResults (bodies[1]);
    EXPECT_EQ ((int) rows[0]["notes"][0]["pitch"], 63);
    EXPECT_EQ ((int) rows[0]["notes"][0]["index"], 1);
    EXPECT_EQ (rows[0]["notes"][0]["name"].toString(), "D#4");
}
