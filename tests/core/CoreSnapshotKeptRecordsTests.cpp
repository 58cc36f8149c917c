// A session's snapshot built from what changed: after each edit of a table (a
// property, clips added, moved and removed, a device added and its parameter set, a track
// moved, undo and redo, selections, a rename, the tempo, a plug-in's value moved without
// the tree, a device's levels, the undo history), the snapshot built from the records
// kept is the same text, byte for byte, as one built from nothing; and a one-track edit
// builds that one record only.

#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/snapshot/SnapshotRecordCache.h"
#include "daw/core/Session.h"
#include "daw/core/project/SessionClock.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/KeptRecords.h"

#include <functional>

namespace te = tracktion::engine;

class CoreSnapshotKeptRecords : public qtest::SessionTest
{
protected:
    void SetUp() override
    {
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        SessionTest::SetUp();
        // The test builds every snapshot itself.
        ASSERT_NE (session->clock(), nullptr);
        session->clock()->stop();

        qtest::keptrecords::makeStartingEdit ([this] (const char* key, qtest::keptrecords::Args args) { run (key, args); });

        pump();
    }

    void TearDown() override
    {
        SessionTest::TearDown();
        dawprefs::live() = savedPrefs;
    }

    juce::var run (const char* key, qtest::keptrecords::Args args)
    {
        auto reply = session->run (key, qtest::keptrecords::argsOf (args));
        EXPECT_TRUE ((bool) reply.getProperty ("ok", false)) << key << ": " << juce::JSON::toString (reply, true);
        return reply;
    }

    static void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    /** The session's snapshot with its kept records, and one built from nothing (a cache of
        its own, written with no kept text): the two lines. */
    std::pair<juce::String, juce::String> keptAndFromNothing()
    {
        auto kept = qtest::keptrecords::lineOf (session->snapshot());

        auto cache = session->snapshotRecords();
        session->snapshotRecords() = std::make_shared<snapshotcache::RecordCache>();
        auto fresh = qtest::keptrecords::lineOf (session->snapshot().clone());
        session->snapshotRecords() = cache;
        return { kept, fresh };
    }

    te::AudioTrack* track (const juce::String& name) const
    {
        for (auto* t : te::getAudioTracks (edit()))
            if (t->getName() == name)
                return t;
        return nullptr;
    }

    /** The track's live chain. */
    te::DeviceChainPlugin& chainOf (const juce::String& name) const
    {
        auto* chain = track (name)->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        EXPECT_NE (chain, nullptr) << name;
        return *chain;
    }

    dawprefs::Prefs savedPrefs;
};

TEST_F (CoreSnapshotKeptRecords, AfterEveryEditTheKeptRecordsMakeTheSnapshotBuiltFromNothing)
{
    // The first build keeps every record.
    session->snapshot();
    ASSERT_NE (session->snapshotRecords(), nullptr);

    struct Case
    {
        const char* what;
        std::function<void()> edit;
        /** Text the snapshot must show after the edit, where the edit moves what no tree holds. */
        const char* shows = nullptr;
        /** Whether the messages the edit posted are delivered before the snapshot; a command's
            own snapshot is built before they are. */
        bool delivered = true;
    };

    const Case cases[] = {
        { "a fader moved", [this] { run ("track.set_gain", { { "track", "Keys 2" }, { "gain_db", -7.5 } }); } },
        { "a pan", [this] { run ("track.set_pan", { { "track", "Keys 3" }, { "pan", 0.25 } }); } },
        { "a mute", [this] { run ("track.set_mute", { { "track", "Keys 1" }, { "muted", true } }); } },
        { "a colour", [this] { run ("track.set_colour", { { "track", "Keys 4" }, { "colour", "#336699" } }); } },
        { "a clip added", [this] { run ("midi.add_clip", { { "track", "Keys 2" }, { "start_s", 10.0 }, { "length_s", 1.0 } }); } },
        { "a note added", [this] { run ("midi.add_note", { { "track", "Keys 2" }, { "clip", 2 }, { "pitch", 72 } }); } },
        { "a clip moved", [this] { run ("clip.move", { { "track", "Keys 3" }, { "clip", 0 }, { "start_s", 12.0 } }); } },
        { "a clip removed", [this] { run ("clip.delete", { { "track", "Keys 4" }, { "clip", 1 } }); } },
        { "a device added", [this] { run ("device.add", { { "track", "Keys 1" }, { "type", "comp" } }); } },
        { "a device parameter", [this] { run ("device.set", { { "track", "Keys 1" }, { "target", "comp.ratio" }, { "value", 6.0 } }); } },
        // The chain's meters, as its engine writes them while playing: the levels of every
        // device row move, then a gain reduction adds a key to the compressor's row.
        { "a device's levels moved",
          [this]
          {
              auto& meters = chainOf ("Keys 1").getMonitor();
              for (auto& slot : meters.slotLevelDb)
                  slot[0].store (-12.3f);
              for (auto& slot : meters.slotPeakDb)
                  slot[0].store (-9.4f);
          },
          "\"out_peak_db\": -9.4" },
        { "a compressor's gain reduction shown", [this] { chainOf ("Keys 1").getMonitor().compGrDb[0].store (-4.2f); },
          "\"gr_db\": -4.2" },
        { "the levels back at rest",
          [this]
          {
              auto& meters = chainOf ("Keys 1").getMonitor();
              for (auto& slot : meters.slotLevelDb)
                  slot[0].store (-120.0f);
              for (auto& slot : meters.slotPeakDb)
                  slot[0].store (-120.0f);
              meters.compGrDb[0].store (0.0f);
          } },
        { "a synth's value moved without the tree",
          [this]
          {
              auto* t = track ("Keys 2");
              ASSERT_NE (t, nullptr);
              for (auto* plugin : t->pluginList)
                  if (plugin->getNumAutomatableParameters() > 3)
                  {
                      // As the render graph's automation moves it while playing.
                      auto param = plugin->getAutomatableParameter (3);
                      param->setValueFromAutomation (param->valueRange.convertFrom0to1 (0.37f));
                      return;
                  }
          } },
        { "a track moved",
          [this]
          {
              auto& edit = this->edit();
              edit.moveTrack (track ("Keys 4"), te::TrackInsertPoint (nullptr, track ("Keys 1")));
          } },
        { "undo", [this] { run ("edit.undo", {}); } },
        { "undo again", [this] { run ("edit.undo", {}); } },
        { "redo", [this] { run ("edit.redo", {}); } },
        // The undo history as the snapshot lists it: a step done by the edit alone, then
        // renamed (no change is announced for that), the history cleared.
        { "a step done by the edit alone",
          [this]
          {
              edit().getUndoManager().beginNewTransaction ("Mute by hand");
              track ("Keys 2")->setMute (true);
          },
          "\"next_undo\": \"Mute by hand\"", false },
        { "the newest step renamed", [this] { edit().getUndoManager().setCurrentTransactionName ("Renamed step"); },
          "\"next_undo\": \"Renamed step\"", false },
        { "the history cleared", [this] { edit().getUndoManager().clearUndoHistory(); } },
        // The session's selection is in the build (and the track it arms for MIDI by itself).
        { "a selection", [this] { run ("track.select", { { "track", "Keys 3" } }); }, "\"selection\"" },
        { "every track selected", [this] { run ("track.select_all", {}); }, "\"selection\"" },
        { "a rename", [this] { run ("track.rename", { { "track", "Keys 2" }, { "name", "Lead" } }); } },
        { "the tempo", [this] { run ("tempo.set", { { "bpm", 97.0 } }); } },
        { "the playhead moved", [this] { edit().getTransport().setPosition (te::TimePosition::fromSeconds (6.25)); } },
        { "a track added", [this] { run ("track.add_midi", { { "name", "Pads" }, { "instrument", "synth" } }); } },
        { "an output into another track", [this] { run ("track.set_output", { { "track", "Keys 1" }, { "output", "track:Keys 3" } }); } },
        { "the track it plays into renamed", [this] { run ("track.rename", { { "track", "Keys 3" }, { "name", "Bass" } }); } },
        { "that track renamed by the edit alone",
          [this]
          {
              auto* bass = track ("Bass");
              ASSERT_NE (bass, nullptr);
              bass->setName ("Bass 2");
          } },
        { "a track removed", [this] { run ("track.delete", { { "track", "Pads" } }); } },
    };

    for (const auto& c : cases)
    {
        c.edit();

        if (c.delivered)
            pump();
        const auto [kept, fresh] = keptAndFromNothing();
        ASSERT_GT (fresh.length(), 1000) << c.what;
        EXPECT_TRUE (kept == fresh) << c.what << ": the kept snapshot is not the one built from nothing";

        if (kept != fresh)
        {
            int at = 0;
            while (at < kept.length() && kept[at] == fresh[at])
                ++at;
            ADD_FAILURE() << c.what << " differs at " << at << ":\n  kept  " << kept.substring (juce::jmax (0, at - 120), at + 120)
                          << "\n  fresh " << fresh.substring (juce::jmax (0, at - 120), at + 120);
        }

        if (c.shows != nullptr)
            EXPECT_TRUE (fresh.contains (c.shows)) << c.what << ": the snapshot does not show " << c.shows;

        // Built twice with nothing changed, the kept records write the same text again.
        EXPECT_TRUE (qtest::keptrecords::lineOf (session->snapshot()) == kept) << c.what;
    }
}

TEST_F (CoreSnapshotKeptRecords, AOneTrackEditBuildsThatTracksRecordOnly)
{
    session->snapshot();
    auto& kept = *session->snapshotRecords();
    const int tracks = (int) session->snapshot()["tracks"].size();
    ASSERT_GE (tracks, 4);

    const int builtBefore = kept.recordsBuilt, keptBefore = kept.recordsKept;
    run ("track.set_gain", { { "track", "Keys 3" }, { "gain_db", -3.0 } });
    pump();
    session->snapshot();
    EXPECT_EQ (kept.recordsBuilt - builtBefore, 1);
    EXPECT_EQ (kept.recordsKept - keptBefore, tracks - 1);

    // A selection changes no record but those of the tracks it arms for MIDI by itself and
    // the one it leaves.
    const int builtThen = kept.recordsBuilt;
    run ("track.select", { { "track", "Keys 1" } });
    pump();
    session->snapshot();
    EXPECT_LE (kept.recordsBuilt - builtThen, 2);

    // The playhead, stored in the transport's state while playing, is in no record.
    const int builtMoved = kept.recordsBuilt;
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.5));
    pump();
    EXPECT_DOUBLE_EQ ((double) edit().getTransportState()[te::IDs::position], 3.5);
    EXPECT_TRUE (qtest::keptrecords::lineOf (session->snapshot()) == keptAndFromNothing().second);
    EXPECT_EQ (kept.recordsBuilt - builtMoved, 0);

    // The tempo is read by every clip: every record is built again.
    const int builtLast = kept.recordsBuilt;
    run ("tempo.set", { { "bpm", 131.0 } });
    pump();
    session->snapshot();
    EXPECT_EQ (kept.recordsBuilt - builtLast, tracks);
}
