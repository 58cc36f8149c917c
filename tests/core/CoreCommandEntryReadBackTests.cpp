// The read-back and folds of the assistant's tool lines, on a session of its own: the values a
// command sets as its line shows them, and which lines fold into one.
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/ReadBack.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_entry_read_back_tests
{
    inline juce::var readBackJson (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }

    class CoreCommandEntryReadBack : public qtest::SessionTest
    {
    protected:
        void masterChain (const char* chainJson)
        {
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            ASSERT_EQ (nodes.count ("master"), 1u);
            nodes.at ("master")->setChain (readBackJson (chainJson));
        }

        juce::String value (const char* key, const char* args)
        {
            return dawcore::readback::commandValue (*session, key, readBackJson (args));
        }
    };
}

using namespace core_entry_read_back_tests;

TEST (CoreCommandEntryReadBackFolds, ToolLinesFoldByCommandAndTrack)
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
        const auto fold = dawcore::readback::toolFoldFor (c.key, readBackJson (c.args), "the target");
        EXPECT_EQ (fold.key, c.foldKey) << c.key;
        EXPECT_EQ (fold.head, c.title) << c.key;
        EXPECT_EQ (fold.unit, c.section) << c.key;
        EXPECT_EQ (fold.item, c.item) << c.key;
    }
}

TEST_F (CoreCommandEntryReadBack, ValuesReadBackAsMoves)
{
    // A fader at 0 dB counts as positive; a negative one has only its minus sign.
    masterChain (R"({"entries":[{"type":"gain","gain_db":0}]})");
    EXPECT_EQ (value ("track.set_gain", R"({"track":"master","gain_db":-3})"), "+0.0 dB");
    masterChain (R"({"entries":[{"type":"gain","gain_db":-4.26}]})");
    EXPECT_EQ (value ("track.set_gain", R"({"track":"master"})"), "-4.3 dB");

    masterChain (R"({"entries":[{"type":"eq","low":{"hz":2500},"high":{"gain":1.5}},{"type":"comp","ratio":2,"threshold_db":-12.04,
                                  "attack_ms":10,"release_ms":80,"mode":"glue"}]})");

    // One write shows the value alone: 2500 Hz in kHz with one decimal.
    EXPECT_EQ (value ("device.set", R"({"track":"master","target":"eq.low_hz","value":2000})"), "2.5 kHz");
    // Band keys read their band's field; a word reads as text.
    EXPECT_EQ (value ("device.set", R"({"track":"master","target":"eq.high_gain","value":1})"), "1.50");
    EXPECT_EQ (value ("device.set", R"({"track":"master","target":"comp.mode","value":"clean"})"), "glue");

    // Four writes on one device: three lines, then "  +" and the one left out.
    EXPECT_EQ (value ("device.set", R"({"track":"master","params":{"comp.ratio":3,"comp.threshold_db":-10,
                                                          "comp.attack_ms":5,"comp.release_ms":60}})"),
               "ratio 2.00  threshold db -12.0 dB  attack ms 10.00  +1");

    EXPECT_EQ (value ("device.set", R"({"track":"Nobody","target":"eq.low_hz","value":1})"), "");
    EXPECT_EQ (value ("instrument.set_param", R"({"track":"master","param":"nothing"})"), "");

    edit().tempoSequence.getTempo (0)->setBpm (97.26);
    EXPECT_EQ (value ("tempo.set", R"({"bpm":100})"), "97.3 BPM");
}
