// What the instrument editors ask of a session with no window: the track a pad editor returns
// to (by item id, while it keeps its name), the command a file dropped on a drum pad runs, and
// the commands the sampler editor's and the drum kit panel's controls send.
#include "daw/core/InstrumentOps.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "tests/support/CoreClipFixture.h"

namespace core_instrument_editor_ops_tests
{
    namespace te = tracktion::engine;
    namespace ops = dawcore::instrumentops;

    class CoreInstrumentEditorOps : public qtest::ClipSessionTest {};
}

using namespace core_instrument_editor_ops_tests;

TEST_F (CoreInstrumentEditorOps, APadEditorReturnsToTheTrackOfItsIdWhileItKeepsItsName)
{
    auto& first = track (0);
    const auto id = first.itemID.toString();

    struct Case { const te::Edit* edit; juce::String id, name; te::AudioTrack* expected; };
    const Case cases[] = {
        { &edit(), id, "Audio 1", &first },
        { &edit(), id, "Audio 2", nullptr },
        { &edit(), track (1).itemID.toString(), "Audio 2", &track (1) },
        { &edit(), {}, "Audio 1", nullptr },
        { &edit(), id, {}, nullptr },
        { nullptr, id, "Audio 1", nullptr },
        { &edit(), "9999999", "Audio 1", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ops::trackWithIdAndName (c.edit, c.id, c.name), c.expected) << c.id << " " << c.name;

    first.setName ("Renamed");
    EXPECT_EQ (ops::trackWithIdAndName (&edit(), id, "Audio 1"), nullptr) << "renamed since";
}

TEST_F (CoreInstrumentEditorOps, AFileOnAPadWithASoundReplacesItAndOnAnEmptyPadAddsOne)
{
    const auto name = ok ("track.add_drum_kit", "{}")["track"].toString();
    auto* kit = trackNamed (name);
    ASSERT_NE (kit, nullptr);

    const int filled = dawsession::drumKitPieces().front().note;
    EXPECT_EQ (ops::padLoadCommand (*kit, filled), "sampler.replace_sound");
    EXPECT_EQ (ops::padLoadCommand (*kit, 120), "sampler.add_sound");

    const auto blank = ok ("track.add_drum_kit", R"({"name": "Blank", "kit": "empty"})")["track"].toString();
    ASSERT_NE (trackNamed (blank), nullptr);
    EXPECT_EQ (ops::padLoadCommand (*trackNamed (blank), filled), "sampler.add_sound");
}

TEST_F (CoreInstrumentEditorOps, TheSamplerCommandsStartWithTheirTargetAndLoadByTheirKind)
{
    const auto json = [] (const juce::var& v) { return juce::JSON::toString (v, true); };
    auto* lane = &track (0);

    struct Case { const te::AudioTrack* track; int padNote; juce::String target, load; };
    const Case cases[] = {
        { lane, -1, R"({"track": "Audio 1"})", R"(instrument.load_sample {"track": "Audio 1", "path": "/s.wav"})" },
        { lane, 36, R"({"track": "Audio 1", "note": 36})", R"(sampler.replace_sound {"track": "Audio 1", "note": 36, "path": "/s.wav"})" },
        { nullptr, 36, R"({"note": 36})", R"(sampler.replace_sound {"note": 36, "path": "/s.wav"})" },
        { nullptr, -1, "{}", R"(instrument.load_sample {"path": "/s.wav"})" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (json (ops::samplerTarget (c.track, c.padNote)), c.target);
        const auto load = ops::sampleLoadCommand (c.track, c.padNote, "/s.wav");
        EXPECT_EQ (load.key + " " + json (load.args), c.load);
    }

    // The options follow the target in their order; a void options object adds nothing.
    EXPECT_EQ (json (ops::samplerTargetWith (lane, 40, juce::JSON::parse (R"({"slices": 8, "mode": "beats"})"))),
               R"({"track": "Audio 1", "note": 40, "slices": 8, "mode": "beats"})");
    EXPECT_EQ (json (ops::samplerTargetWith (lane, -1, {})), R"({"track": "Audio 1"})");

    // A pad's settings keep only what the pad takes.
    const auto settings = ops::padSettingsCommand (*lane, 38, juce::JSON::parse (R"({"tune": 2, "colour": "red", "gain_db": -3, "choke": 1})"));
    EXPECT_EQ (settings.key + " " + json (settings.args), R"(sampler.set_sound {"track": "Audio 1", "note": 38, "gain_db": -3, "choke": 1, "tune": 2})");
}

TEST_F (CoreInstrumentEditorOps, ThePowerSwitchesSendACommandThatSwitchesTheInstrument)
{
    // A track's own sampler: plugin.enable on its place in the plug-in list, sent either way.
    const auto samplerTrack = ok ("track.add_midi", R"({"name": "Keys"})")["track"].toString();
    ok ("track.set_instrument", R"({"track": ")" + samplerTrack + R"(", "instrument": "sampler"})");
    auto* keys = trackNamed (samplerTrack);
    ASSERT_NE (keys, nullptr);
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
    ASSERT_NE (sampler, nullptr);

    for (bool on : { false, true })
    {
        const auto power = ops::samplerPowerCommand (*keys, *sampler, -1, on);
        ASSERT_TRUE (power.has_value());
        EXPECT_EQ (power->key, "plugin.enable");
        EXPECT_EQ ((int) power->args["plugin"], keys->pluginList.indexOf (sampler));
        ok (power->key, juce::JSON::toString (power->args));
        EXPECT_EQ (sampler->isEnabled(), on);
    }

    // A pad's sampler sits in the drum rack: sampler.set "enabled", and nothing when it is
    // already so.
    const auto kitName = ok ("track.add_drum_kit", "{}")["track"].toString();
    auto* kit = trackNamed (kitName);
    ASSERT_NE (kit, nullptr);
    const int note = dawsession::drumKitPieces().front().note;
    te::SimplerPlugin* pad = nullptr;
    ASSERT_EQ (ops::padSamplerFor (*session, *kit, note, pad), "");
    ASSERT_NE (pad, nullptr);
    ASSERT_TRUE (pad->isEnabled());
    EXPECT_FALSE (ops::samplerPowerCommand (*kit, *pad, note, true).has_value());

    const auto padOff = ops::samplerPowerCommand (*kit, *pad, note, false);
    ASSERT_TRUE (padOff.has_value());
    EXPECT_EQ (padOff->key + " " + juce::JSON::toString (padOff->args),
               "sampler.set " + juce::JSON::toString (juce::JSON::parse (R"({"track": ")" + kitName + R"(", "note": )"
                                                                         + juce::String (note) + R"(, "param": "enabled", "value": false})")));
    ok (padOff->key, juce::JSON::toString (padOff->args));
    EXPECT_FALSE (pad->isEnabled());

    // The kit panel's switch acts on the drum rack; a track with no instrument has none.
    const auto kitOff = ops::kitPowerCommand (*kit, false);
    ASSERT_TRUE (kitOff.has_value());
    EXPECT_EQ (kitOff->key, "plugin.enable");
    ASSERT_NE (dawsession::drumRackInstance (*kit), nullptr);
    EXPECT_EQ ((int) kitOff->args["plugin"], kit->pluginList.indexOf (dawsession::drumRackInstance (*kit)));
    ok (kitOff->key, juce::JSON::toString (kitOff->args));
    EXPECT_FALSE (dawsession::drumRackInstance (*kit)->isEnabled());
    EXPECT_FALSE (ops::kitPowerCommand (track (0), true).has_value());
}
