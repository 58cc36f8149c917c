// Plans on a headless session: the preview rows of their steps (each row in the colour the
// host shows for its track) and the plain words of a command (an approved plan applied and
// the lines of its skipped and failed steps: tests/core/CoreAgentTurnRunTests.cpp).

#include "daw/core/brain/PlanRows.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_agent_plans_detail
{
    juce::String plansText (const char* text)    { return juce::String::fromUTF8 (text); }

    // The args text is spliced in as raw JSON, so it must already be a complete object such as
    // {"pan": 0.5}. Nothing is escaped, and text that breaks the JSON makes the parse return no
    // step at all.
    juce::var commandStep (const juce::String& key, const juce::String& argsJson)
    {
        return juce::JSON::parse (R"({"kind": "command", "payload": {"command": ")" + key + R"(", "args": )" + argsJson + "}}");
    }

    /** Shows every track in a colour of its own name: "Vox" and "master" differ from the rest. */
    struct PlanHost : qtest::KeepingHost
    {
        // The second argument is ignored, which is why the tests can pass 0 for it when they ask
        // for the expected colours.
        juce::uint32 shownTrackColour (const juce::String& id, juce::uint32) const override
        {
            // Three distinct colours let a row with the wrong id fail: a row that should be the
            // master's but looks up "Nobody" would get 0xff101010 instead of 0xff777777.
            return id == "Vox" ? 0xff2288ccu : id == "master" ? 0xff777777u : 0xff101010u;
        }
    };

    class CoreAgentTurnPlans : public qtest::SessionTestWith<PlanHost>
    {
    protected:
        /** The one track "Vox". */
        void addVox()
        {
            setTrackCount (1);
            // The rows look tracks up by name, so the track needs the name the cases use before
            // any step is read.
            tracktion::engine::getAudioTracks (edit())[0]->setName ("Vox");
        }
    };
}

using namespace core_agent_plans_detail;

//==============================================================================
TEST_F (CoreAgentTurnPlans, CommandStepsReadAsRows)
{
    addVox();
    const auto voxColour = host.shownTrackColour ("Vox", 0);
    const auto masterColour = host.shownTrackColour ("master", 0);
    // These two lengths sit on either side of the cut: 49 characters are shortened to 48 plus an
    // ellipsis, while 48 stay whole. The first expected value reuses the 48-character string with
    // its y turned into x.
    const juce::String longValue (juce::String::repeatedString ("x", 49)), fits (juce::String::repeatedString ("y", 48));

    // The pan cases cover both sides and a value near zero: 0.004 is under half a percent and
    // reads "centre", not "0% right". A command that names no track gets the master's stem and
    // colour under the label "DAW". An unknown source, "Nobody", keeps its name as the track label
    // but also falls back to the master's stem and colour.
    const struct
    {
        juce::String key, args, device, value, stem, track;
        juce::uint32 colour;
    } cases[] = {
        { "track.set_pan", R"({"track": "Vox", "pan": -0.3})", "PAN", "30% left", "Vox", "Vox", voxColour },
        { "track.set_pan", R"({"track": "Vox", "pan": 0.004})", "PAN", "centre", "Vox", "Vox", voxColour },
        { "track.set_pan", R"({"track": "Vox", "pan": 0.5})", "PAN", "50% right", "Vox", "Vox", voxColour },
        { "track.set_gain", R"({"track": "Vox", "gain_db": 0})", "FADER", "+0.0 dB", "Vox", "Vox", voxColour },
        { "track.set_mute", R"({"track": "Vox", "muted": true})", "MUTE", "on", "Vox", "Vox", voxColour },
        { "marker.add", R"({"name": ")" + longValue + R"(", "position_s": 2})", "marker.add",
          "name " + fits.replaceCharacter ('y', 'x') + plansText ("\xe2\x80\xa6  \xc2\xb7  position_s 2"), "master", "DAW", masterColour },
        { "marker.add", R"({"name": ")" + fits + R"("})", "marker.add", "name " + fits, "master", "DAW", masterColour },
        { "send.set", R"({"source": "Nobody", "return": "A", "gain_db": -6})", "send.set",
          plansText ("return A  \xc2\xb7  gain_db -6"), "master", "Nobody", masterColour },
    };

    for (const auto& c : cases)
    {
        const auto rows = dawcore::planrows::stepRows (*session, commandStep (c.key, c.args));
        // The size is asserted, not just expected, because the lines below index the first row and
        // would read past the end of an empty result.
        ASSERT_EQ (rows.size(), 1u) << c.args;
        EXPECT_EQ (rows[0].dev, c.device) << c.args;
        EXPECT_EQ (rows[0].value, c.value) << c.args;
        EXPECT_EQ (rows[0].stem, c.stem) << c.args;
        EXPECT_EQ (rows[0].track, c.track) << c.args;
        EXPECT_EQ (rows[0].colour, c.colour) << c.args;
        EXPECT_EQ (rows[0].type, "command");
        EXPECT_FALSE (rows[0].verb.isEmpty()) << c.args;
    }
}

TEST_F (CoreAgentTurnPlans, ProposalsRunsAndOtherStepsReadAsRows)
{
    addVox();
    // The five steps cover one proposal with three actions, one without actions, two other kinds
    // and an empty object. The second action has no stem_id, so its row falls back to the master.
    const auto rows = dawcore::planrows::planRows (*session, juce::JSON::parse (R"({"steps": [
        {"kind": "proposal", "payload": {"rationale": " glue the mix ", "actions": [
            {"stem_id": "Vox", "type": "comp", "ratio": 2}, {"type": "eq", "gain_db": -1.5}, {"stem_id": "Vox", "type": "width"}]}},
        {"kind": "proposal", "payload": {"actions": []}},
        {"kind": "import", "payload": {"path": "/somewhere/else/take 3.wav"}},
        {"kind": "auto_mix", "payload": {}},
        {}]})"));

    // The first proposal gives a row for each of its three actions, and the other four steps give
    // one row each: 3 + 4 = 7. The indices below depend on this order.
    ASSERT_EQ (rows.size(), 7u);
    // The rationale is written with a space at each end in the plan, so this also checks that it
    // is trimmed.
    EXPECT_EQ (rows[0].why, "glue the mix");
    EXPECT_TRUE (rows[1].why.isEmpty()) << "only the step's first action carries the rationale";
    EXPECT_TRUE (rows[2].why.isEmpty());
    EXPECT_EQ (rows[0].stem, "Vox");
    EXPECT_EQ (rows[1].stem, "master");
    EXPECT_EQ (rows[1].value, "GAIN -1.5");
    EXPECT_EQ (rows[3].dev, "PROPOSAL") << "a proposal without actions gets the generic row";
    // The row shows the file's name and drops the folders of the path.
    EXPECT_EQ (rows[4].value, "take 3.wav");
    EXPECT_EQ (rows[4].track, "DAW");
    EXPECT_EQ (rows[5].track, "auto mix");
    // An empty step still takes up a row, with blank type and device, so it does not vanish from
    // the preview.
    EXPECT_TRUE (rows[6].type.isEmpty());
    EXPECT_TRUE (rows[6].dev.isEmpty());
    // An object where the list of steps belongs gives no rows, without an error.
    EXPECT_TRUE (dawcore::planrows::planRows (*session, juce::JSON::parse (R"({"steps": {}})")).empty());
}

TEST_F (CoreAgentTurnPlans, CommandsInPlainWords)
{
    addVox();

    // In the details column a null pointer means the text is not checked, while an empty string
    // demands that there are no details. In the fourth case three parameters belong to two
    // devices: comp is named once, eq#1 loses its number, and the count still says 3.
    const struct { const char* key; const char* args; const char* verb; const char* object; const char* details; } cases[] = {
        { "track.add_midi", R"({"name": "Bass"})", "add", "MIDI track Bass", "name: Bass" },
        { "mix.measure", "{}", "measure", "mix measure", "" },
        { "device.set", R"({"track": "Vox", "params": {"comp.threshold_db": -20}})", "set", "Vox device comp threshold_db",
          "track: Vox|params: {\"comp.threshold_db\": -20}" },
        { "device.set", R"({"track": "Vox", "params": {"comp.ratio": 2, "eq#1.gain_db": 1, "comp.attack_ms": 5}})", "set",
          "Vox device comp, eq  3 params", nullptr },
        { "send.set", R"({"source": "Vox", "return": "A"})", "set", "Vox send to A", nullptr },
        { "track.remove_silence", R"({"track": "Vox"})", "remove", "Vox remove silence", nullptr },
        { "transport.play", "{}", "play", "play", "" },
        { "pack.remove", R"({"pack": "Drums"})", "remove", "instrument  from Drums", "" },
        { "sound.render", R"({"sounds": [{"preset": "Pad", "notes": [1, 2]}]})", "render", "Pad", "preset Pad  2 notes" },
    };

    for (const auto& c : cases)
    {
        // The three results are filled in by reference. Declaring them inside the loop keeps one
        // command's words out of the next case.
        juce::String verb, object;
        juce::StringArray details;
        dawcore::planrows::describeCommand (c.key, juce::JSON::parse (c.args), verb, object, details);
        EXPECT_EQ (verb, c.verb) << c.key;
        EXPECT_EQ (object, c.object) << c.key;

        if (c.details != nullptr)
            EXPECT_EQ (details.joinIntoString ("|"), c.details) << c.key;
    }
}
