// The Engineer's tool list as the model service receives it, through the real window and the
// real brain against the strict stand-in of the service: a list a model can afford, the
// commands not offered by name found by words and run, and the same bytes from turn to turn.
#include "tests/app/AppEngineerBrainKit.h"
#include "tests/support/MessageLoop.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/Scale.h"

namespace
{
    class AppEngineerToolList : public AppEngineerBrainTest
    {
    protected:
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

//==============================================================================
TEST_F (AppEngineerToolList, TheFirstRequestAffordsItsToolsACommandNotOfferedIsFoundByWordsAndRunAndTheBytesHold)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Looking for the click's sound.", "tools": [{"name": "find_commands", "input": {"words": "metronome click sound"}}]},
        {"text": "Setting it.", "tools": [{"name": "run_command", "input": {"command": "metronome.set_sound", "args": {"sound": "wood"}}}]},
        {"text": "The click is a wood block now."},
        {"text": "You're welcome."}]})");
    open();
    ASSERT_NE (w->buildFreshEditSnapshot()["transport"]["metronome_sound"].toString(), "wood");

    say ("make the click sound like a wood block");
    ASSERT_TRUE (finish()) << feed();
    say ("thanks");
    ASSERT_TRUE (finish()) << feed();

    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 4) << feed();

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
    EXPECT_EQ (w->buildFreshEditSnapshot()["transport"]["metronome_sound"].toString(), "wood") << lastResults (bodies[2]);
    EXPECT_FALSE (lastResults (bodies[2]).contains ("is_error\":true")) << lastResults (bodies[2]);

    // The same bytes from turn to turn, so the cache holds.
    EXPECT_EQ (juce::JSON::toString (bodies[3]["tools"], true), tools);
    EXPECT_EQ (juce::JSON::toString (bodies[3]["system"], true), juce::JSON::toString (bodies[0]["system"], true));
    const auto usage = service->requests()[service->requests().size() - 1]["usage"];
    EXPECT_GT ((int) usage["cache_read_input_tokens"], 0) << juce::JSON::toString (usage, true);
}

TEST_F (AppEngineerToolList, TheSongReadoutToolNamesTheBassNoteOutsideTheSongsKey)
{
    namespace te = tracktion::engine;
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Checking the bass against the key.", "tools": [{"name": "song_readout", "input": {"track": "Bass"}}]},
        {"text": "One note is off the key."}]})");
    open();

    // A minor, and a bass line of A, E-flat, C: the E-flat (63) lies outside the key.
    auto& edit = *w->getEdit();
    edit.pitchSequence.getPitch (0)->setPitch (9);
    edit.pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);
    edit.ensureNumberOfAudioTracks (1);
    auto* bass = te::getAudioTracks (edit)[0];
    bass->setName ("Bass");
    auto clip = bass->insertMIDIClip ("Line", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    int beat = 0;
    for (int pitch : { 57, 63, 60 })
        clip->getSequence().addNote (pitch, te::BeatPosition::fromBeats (beat++), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

    say ("is the bass in key?");
    ASSERT_TRUE (finish()) << feed();

    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 2) << feed();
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
