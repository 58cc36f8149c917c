// The read-back, folds and glow keys of the assistant's tool lines.
#include "daw/agent/AgentGlow.h"
#include "tests/support/FeedListing.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"

namespace entry_read_back_detail
{
    inline juce::var readBackJson (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }
}

using namespace entry_read_back_detail;

TEST (AppCommandEntryReadBack, ToolLinesFoldByCommandAndTrack)
{
    struct Case { const char* key; const char* args; const char* foldKey; const char* title; const char* section; const char* item; };
    const Case cases[] {
        { "send.set", R"({"source":"Bass","return":"Hall","gain_db":-6})", "send.set|Bass", "Bass", "sends", "to Hall" },
        { "instrument.set_param", R"({"track":"Keys","param":"cutoff"})", "instrument.set_param|Keys", "Keys synth", "params", "cutoff" },
        { "sampler.set", R"({"track":"Pads","param":"attack"})", "sampler.set|Pads", "Pads sampler", "params", "attack" },
        { "instrument.set_modulation", R"({"track":"Keys","source":"lfo1","target":"cutoff"})",
          "instrument.set_modulation|Keys", "Keys synth", "routes", "lfo1 > cutoff" },
        { "device.set", R"({"track":"Vox","target":"comp#1.ratio","value":3})", "device.set|Vox", "Vox device", "params", "comp#1 ratio" },
        { "device.set", R"({"track":"Vox","params":{"comp.ratio":3}})", "device.set|Vox", "the target", "", "" },
        { "tempo.set", R"({"bpm":100})", "", "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto fold = DawComponent::toolFoldFor (c.key, readBackJson (c.args), "the target");
        EXPECT_EQ (fold.key, c.foldKey) << c.key;
        EXPECT_EQ (fold.head, c.title) << c.key;
        EXPECT_EQ (fold.unit, c.section) << c.key;
        EXPECT_EQ (fold.item, c.item) << c.key;
    }
}

TEST (AppCommandEntryReadBack, GlowKeysFollowTheCommandsArea)
{
    struct Case { const char* key; const char* args; const char* keys; };
    const Case cases[] {
        { "automation.write", R"({"track":"Bass","points":[]})", "track:Bass,fader:Bass" },
        { "automation.write", R"({"track":"Bass","param":"pan"})", "track:Bass" },
        { "automation.clear", R"({"track":"Bass","target":"gain.gain_db"})", "track:Bass,fader:Bass" },
        { "record.arm", R"({"track":"Vox"})", "transport:record,track:Vox" },
        { "transport.stop", "{}", "transport:stop" },
        { "transport.seek", R"({"position_s":2})", "transport:play" },
        { "metronome.set", "{}", "transport:readout" },
        { "marker.add", "{}", "transport:readout" },
        { "clip.move", R"({"track":"Bass","clip":0})", "track:Bass" },
        { "bus.route", R"({"track":"Bass","bus":"drums"})", "track:Bass,track:bus:drums" },
        { "group.add", R"({"track":"Bass","bus":"new"})", "track:Bass" },
        { "device.set", R"({"stem":"Vox"})", "track:Vox" },
        { "view.zoom", "{}", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (agentglow::keysForCommand (c.key, readBackJson (c.args)).joinIntoString (","), c.keys) << c.key << " " << c.args;

    EXPECT_EQ (agentglow::clipsMade ({ "1", "2" }, { "2", "3", "1", "4" }), juce::StringArray ({ "3", "4" }));
}

class AppCommandEntryReadBackWindow : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
    }

    void TearDown() override
    {
        w.reset();
        TempHomeTest::TearDown();
    }

    void masterChain (const char* chainJson) { w->trackedNodes.at ("master")->setChain (readBackJson (chainJson)); }
};

TEST_F (AppCommandEntryReadBackWindow, ValuesReadBackAsMoves)
{
    // A fader at 0 dB counts as positive; a negative one has only its minus sign.
    masterChain (R"({"entries":[{"type":"gain","gain_db":0}]})");
    EXPECT_EQ (w->readCommandValue ("track.set_gain", readBackJson (R"({"track":"master","gain_db":-3})")), "+0.0 dB");
    masterChain (R"({"entries":[{"type":"gain","gain_db":-4.26}]})");
    EXPECT_EQ (w->readCommandValue ("track.set_gain", readBackJson (R"({"track":"master"})")), "-4.3 dB");

    masterChain (R"({"entries":[{"type":"eq","low":{"hz":2500},"high":{"gain":1.5}},{"type":"comp","ratio":2,"threshold_db":-12.04,
                                  "attack_ms":10,"release_ms":80,"mode":"glue"}]})");

    // One write shows the value alone: 2500 Hz in kHz with one decimal.
    EXPECT_EQ (w->readCommandValue ("device.set", readBackJson (R"({"track":"master","target":"eq.low_hz","value":2000})")), "2.5 kHz");
    // Band keys read their band's field; a word reads as text.
    EXPECT_EQ (w->readCommandValue ("device.set", readBackJson (R"({"track":"master","target":"eq.high_gain","value":1})")), "1.50");
    EXPECT_EQ (w->readCommandValue ("device.set", readBackJson (R"({"track":"master","target":"comp.mode","value":"clean"})")), "glue");

    // Four writes on one device: three lines, then "  +" and the one left out.
    EXPECT_EQ (w->readCommandValue ("device.set", readBackJson (R"({"track":"master","params":{"comp.ratio":3,"comp.threshold_db":-10,
                                                          "comp.attack_ms":5,"comp.release_ms":60}})")),
               "ratio 2.00  threshold db -12.0 dB  attack ms 10.00  +1");

    EXPECT_EQ (w->readCommandValue ("device.set", readBackJson (R"({"track":"Nobody","target":"eq.low_hz","value":1})")), "");
    EXPECT_EQ (w->readCommandValue ("instrument.set_param", readBackJson (R"({"track":"master","param":"nothing"})")), "");

    w->getEdit()->tempoSequence.getTempo (0)->setBpm (97.26);
    EXPECT_EQ (w->readCommandValue ("tempo.set", readBackJson (R"({"bpm":100})")), "97.3 BPM");
}

TEST_F (AppCommandEntryReadBackWindow, AFailedOrQueuedCommandDoesNotGlow)
{
    const auto args = readBackJson (R"({"track":"Bass"})");
    juce::Component other;

    w->glowForAgentCommand ("clip.move", args, readBackJson (R"({"ok":false,"error":"no"})"), {});
    w->glowForAgentCommand ("clip.move", args, readBackJson (R"({"ok":true,"queued":true})"), {});
    w->glowForAgentCommand ("clip.move", args, juce::var (false), {});
    auto& glow = agentglow::Registry::global();
    glow.forgetScope (w.get());
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f);

    w->glowForAgentCommand ("clip.move", args, juce::var(), {});
    EXPECT_EQ (glow.level ("track:Bass"), 1.0f);
    glow.setCurrentScope (&other);
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "another window's glow does not show";
    glow.setCurrentScope (w.get());
    EXPECT_EQ (glow.level ("track:Bass"), 1.0f);
    w.reset();
    glow.setCurrentScope (nullptr);
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "a window gone leaves no key of its own";
}
