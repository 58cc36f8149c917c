// A drum kit made from any of the window's entry points (the browser's Devices list, the
// dock's add menu, a drop on a track's lane, the commands) sounds at once with the stock kit,
// heard on the blocks the fake device pulls, and keeps headroom at a 0 dB fader.
#include "tests/app/AppLivePlaybackFixture.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/plugins/SamplerPlugin.h"

namespace app_drum_kit_first_sound_tests
{
    /** Kick, snare, closed hat and crash together on the first beat, kick and snare again
        on the third: the loudest moments a first pattern has. */
    const char* const kitHits = R"([{"pitch": 36, "start_beat": 0, "length_beats": 0.5, "velocity": 127},
                                    {"pitch": 38, "start_beat": 0, "length_beats": 0.5, "velocity": 127},
                                    {"pitch": 42, "start_beat": 0, "length_beats": 0.5, "velocity": 127},
                                    {"pitch": 49, "start_beat": 0, "length_beats": 0.5, "velocity": 127},
                                    {"pitch": 36, "start_beat": 2, "length_beats": 0.5, "velocity": 127},
                                    {"pitch": 38, "start_beat": 2, "length_beats": 0.5, "velocity": 127}])";
}

class AppDrumKitFirstSound : public AppLivePlayback
{
protected:
    juce::String lastTrackName()
    {
        const auto tracks = te::getAudioTracks (edit());
        return tracks.isEmpty() ? juce::String() : tracks.getLast()->getName();
    }

    te::SamplerPlugin* kitOn (const juce::String& track)
    {
        for (auto* t : te::getAudioTracks (edit()))
            if (t->getName() == track)
                return dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*t));
        return nullptr;
    }

    /** A MIDI track with no instrument, holding one empty clip, focused in the window. */
    juce::String plainMidiTrack (const juce::String& name)
    {
        runOk ("track.add_midi", R"({"name": ")" + name + R"(", "instrument": "none"})");
        runOk ("midi.add_clip", R"({"track": ")" + name + R"(", "start_s": 0, "length_s": 8})");
        w->selectNode (name);
        return name;
    }
};

TEST_F (AppDrumKitFirstSound, EveryEntryPointStartsWithTheStockKitHeardUnderFullScale)
{
    using namespace app_drum_kit_first_sound_tests;
    ASSERT_NE (w->browser, nullptr);
    ASSERT_NE (w->deviceView, nullptr);
    ASSERT_NE (w->arrangeView, nullptr);
    runOk ("tempo.set", R"({"bpm": 120})");

    struct Case
    {
        const char* entry;
        std::function<juce::String()> make;   // the kit's track
    };

    const std::vector<Case> cases {
        { "the browser's Devices list", [this]
          {
              w->browser->onAddInstrument ("drums");
              qtest::pumpUntil ([this] { return kitOn (lastTrackName()) != nullptr; }, 10000);
              return lastTrackName();
          } },
        { "the dock's add menu", [this]
          {
              const auto name = plainMidiTrack ("Dock Kit");
              w->deviceView->onAddInstrument ("drums");
              qtest::pumpUntil ([&] { return kitOn (name) != nullptr; }, 10000);
              return name;
          } },
        { "a drop on a MIDI track's lane", [this]
          {
              const auto name = plainMidiTrack ("Dropped Kit");
              w->buildTrackUI();
              auto& v = *w->arrangeView;
              const int lane = v.laneNames.indexOf (name);
              v.itemDropped ({ "pelbrowser:instrument:drums", nullptr, { 300, v.laneTop (lane) + v.laneH (lane) / 2 } });
              qtest::pumpUntil ([&] { return kitOn (name) != nullptr; }, 10000);
              return name;
          } },
        { "track.add_drum_kit", [this]
          {
              const auto reply = run ("track.add_drum_kit", R"({"name": "Command Kit"})");
              const auto name = reply["track"].toString();
              runOk ("midi.add_clip", R"({"track": ")" + name + R"(", "start_s": 0, "length_s": 8})");
              return name;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        transport().stop (false, true);

        // Only the new kit plays.
        for (auto* t : te::getAudioTracks (edit()))
            t->setMute (true);

        const auto name = c.make();
        ASSERT_TRUE (name.isNotEmpty());
        auto* kit = kitOn (name);
        ASSERT_NE (kit, nullptr) << name;
        EXPECT_EQ (kit->getNumSounds(), (int) dawsession::drumKitPieces().size()) << "the stock kit's pads";

        for (auto* t : te::getAudioTracks (edit()))
            t->setMute (t->getName() != name);

        runOk ("midi.add_notes", R"({"track": ")" + name + R"(", "clip": 0, "replace": true, "notes": )" + kitHits + "}");
        playFrom (0.0);
        const auto heard = pull ((int) (2.0 * lpRate));
        const auto peak = qtest::audio::peak (heard);

        EXPECT_GT (peak, 0.05f) << "the kit is heard";
        EXPECT_LT (peak, 0.9f) << "headroom at a 0 dB fader (peak " << juce::Decibels::gainToDecibels (peak) << " dBFS)";
    }
}
