// Plans: the preview rows of their steps, the plain words of a command, and an approved
// plan applied through the real stand-in brain (a rejected apply keeping its plan is the
// session's: tests/core/CoreAgentTurnRunTests.cpp).

#include "tests/app/AppAgentTurnFixture.h"
#include "tests/support/StatusLines.h"

namespace agent_plan_tests_detail
{
    juce::String utf8p (const char* text)    { return juce::String::fromUTF8 (text); }

    juce::var commandStep (const juce::String& key, const juce::String& argsJson)
    {
        return juce::JSON::parse (R"({"kind": "command", "payload": {"command": ")" + key + R"(", "args": )" + argsJson + "}}");
    }
}

using namespace agent_plan_tests_detail;

class AppAgentTurnPlans : public AppAgentTurnTest {};

//==============================================================================
TEST_F (AppAgentTurnPlans, CommandStepsReadAsRows)
{
    openWith ({ "Vox" });
    const auto voxColour = w->effectiveTrackColour ("Vox").getARGB();
    const auto masterColour = w->effectiveTrackColour ("master").getARGB();
    const juce::String longValue (juce::String::repeatedString ("x", 49)), fits (juce::String::repeatedString ("y", 48));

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
          "name " + fits.replaceCharacter ('y', 'x') + utf8p ("\xe2\x80\xa6  \xc2\xb7  position_s 2"), "master", "DAW", masterColour },
        { "marker.add", R"({"name": ")" + fits + R"("})", "marker.add", "name " + fits, "master", "DAW", masterColour },
        { "send.set", R"({"source": "Nobody", "return": "A", "gain_db": -6})", "send.set",
          utf8p ("return A  \xc2\xb7  gain_db -6"), "master", "Nobody", masterColour },
    };

    for (const auto& c : cases)
    {
        const auto rows = w->movesFromPlanStep (commandStep (c.key, c.args));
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

TEST_F (AppAgentTurnPlans, ProposalsRunsAndOtherStepsReadAsRows)
{
    openWith ({ "Vox" });
    const auto rows = w->askRowsForPlan (juce::JSON::parse (R"({"steps": [
        {"kind": "proposal", "payload": {"rationale": " glue the mix ", "actions": [
            {"stem_id": "Vox", "type": "comp", "ratio": 2}, {"type": "eq", "gain_db": -1.5}, {"stem_id": "Vox", "type": "width"}]}},
        {"kind": "proposal", "payload": {"actions": []}},
        {"kind": "import", "payload": {"path": "/somewhere/else/take 3.wav"}},
        {"kind": "auto_mix", "payload": {}},
        {}]})"));

    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (rows[0].why, "glue the mix");
    EXPECT_TRUE (rows[1].why.isEmpty()) << "only the step's first action carries the rationale";
    EXPECT_TRUE (rows[2].why.isEmpty());
    EXPECT_EQ (rows[0].stem, "Vox");
    EXPECT_EQ (rows[1].stem, "master");
    EXPECT_EQ (rows[1].value, "GAIN -1.5");
    EXPECT_EQ (rows[3].dev, "PROPOSAL") << "a proposal without actions gets the generic row";
    EXPECT_EQ (rows[4].value, "take 3.wav");
    EXPECT_EQ (rows[4].track, "DAW");
    EXPECT_EQ (rows[5].track, "auto mix");
    EXPECT_TRUE (rows[6].type.isEmpty());
    EXPECT_TRUE (rows[6].dev.isEmpty());
    EXPECT_TRUE (w->askRowsForPlan (juce::JSON::parse (R"({"steps": {}})")).empty());
}

TEST_F (AppAgentTurnPlans, CommandsInPlainWords)
{
    openWith ({ "Vox" });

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
        juce::String verb, object;
        juce::StringArray details;
        w->describeCommand (c.key, juce::JSON::parse (c.args), verb, object, details);
        EXPECT_EQ (verb, c.verb) << c.key;
        EXPECT_EQ (object, c.object) << c.key;

        if (c.details != nullptr)
            EXPECT_EQ (details.joinIntoString ("|"), c.details) << c.key;
    }
}

//==============================================================================
TEST_F (AppAgentTurnPlans, AnAppliedPlanSaysWhatWasSkippedAndWhatFailed)
{
    scriptWith (R"({"methods": {"apply_plan": {"end": {"event": "chat_done", "failed": 3, "stale": 1,
        "moves": [{"stem": "Vox", "type": "comp"}],
        "results": [{"ok": false, "stale": true, "error": "moved"}, {"ok": true},
                    {"ok": false, "error": "", "detail": {"violations": []}},
                    {"ok": false, "error": "ignored", "detail": {"violations": [{"message": "too loud for the bus"}]}}]}}}})");
    openWith ({ "Vox" });
    w->pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");
    qtest::StatusLines shown (*w);

    runErrand ("apply_plan");
    EXPECT_EQ (juce::JSON::toString (paramsOf ("apply_plan")["plan"], true), "{\"steps\": [{\"kind\": \"run\"}]}");
    ASSERT_TRUE (shown.waitFor ("partly applied")) << shown.all();

    juce::StringArray lines;

    for (const auto* b : feedOf (FeedKind::status))
        lines.add (b->text);

    EXPECT_TRUE (lines.contains (utf8p ("1 step was skipped \xe2\x80\x94 what it pointed at moved since you approved it; ask again")))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains (utf8p ("2 step(s) couldn't be applied \xe2\x80\x94 too loud for the bus"))) << lines.joinIntoString ("\n");
    EXPECT_EQ (feedOf (FeedKind::move).size(), 1u);
    EXPECT_TRUE (w->pendingPlan.isVoid());
}

TEST_F (AppAgentTurnPlans, APlanAppliedOverAChangedMixSaysSo)
{
    scriptWith (R"({"methods": {"apply_plan": {"end": {"event": "chat_done", "failed": 0, "changed_since_advised": true}}}})");
    openWith ({ "Vox" });
    w->pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");

    qtest::StatusLines shown (*w);
    runErrand ("apply_plan");
    EXPECT_TRUE (shown.waitFor (utf8p ("applied \xe2\x80\x94 note: the mix changed since this plan was proposed"))) << shown.all();
}
