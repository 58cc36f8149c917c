// The Rizu Vuva's commands on a headless session of three channels ("Bass", "Keys", "Lead")
// and four scenes: the loop length and its shortcuts, and the deck snapshots (their checks,
// follow actions, renames and deletes, and a recall that launches the pads it names).
#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/SceneList.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_launcher_tests_detail
{
    namespace te = tracktion::engine;

    class CoreLauncher : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            edit().ensureNumberOfAudioTracks (3);
            const char* names[] = { "Bass", "Keys", "Lead" };

            for (int i = 0; i < 3; ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);

            edit().getSceneList().ensureNumberOfScenes (4);
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }

        /** A four-beat MIDI clip, named, put into a pad. */
        void fill (int t, int scene, const juce::String& name = "pad")
        {
            auto clip = track (t).insertMIDIClip (name, edit().tempoSequence.toTime (
                te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
            EXPECT_TRUE (track (t).getClipSlotList().getSlot (scene)->setClip (clip.get()));
        }

        juce::String undoName()   { return edit().getUndoManager().getUndoDescription(); }

        /** The scenes of the stored snapshot entries, per snapshot: "A:0,2 B:3". */
        juce::String snapshotScenes()
        {
            juce::StringArray out;
            const auto list = dawsession::launcherSnapshots (edit());

            for (int i = 0; i < list.size(); ++i)
            {
                juce::StringArray entries;
                for (int e = 0; e < list[i]["on"].size(); ++e)
                    entries.add (list[i]["on"][e]["scene"].toString());
                out.add (list[i]["name"].toString() + ":" + entries.joinIntoString (","));
            }

            return out.joinIntoString (" ");
        }

        void storeSnapshots (const juce::String& json)
        {
            dawsession::writeLauncherSnapshots (edit(), juce::JSON::parse (json));
            edit().getUndoManager().clearUndoHistory();
        }

        static juce::String entry (const char* trackName, int scene)
        {
            return juce::String (R"({"track":")") + trackName + R"(","track_id":"","scene":)" + juce::String (scene) + "}";
        }

        juce::String errorOf (const juce::var& reply)
        {
            EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
            return reply["error"].toString();
        }

        void expectOk (const juce::var& reply)   { EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true); }
    };
}

using namespace core_launcher_tests_detail;

TEST_F (CoreLauncher, LoopLengthsTakeOnlyTheGridsValues)
{
    fill (0, 0);
    fill (1, 0);
    edit().getUndoManager().clearUndoHistory();
    const juce::String needs = "launcher.set_loop_length needs bars: 0 (free) / 0.5 / 1 / 2 / 4 / 8";
    EXPECT_EQ (refused ("launcher.set_loop_length", R"({"bars":3})"), needs);
    EXPECT_EQ (refused ("launcher.set_loop_length", R"({"bars":-1})"), needs);
    EXPECT_EQ (refused ("launcher.set_loop_length"), needs);
    EXPECT_FALSE (edit().getUndoManager().canUndo());

    struct Case { const char* bars; const char* status; };
    const Case cases[] = {
        { "0.5", "loop length: 1/2 bar" },
        { "0", "loop length: free (full clip)" },
        { "1", "loop length: 1 bar" },
        { "4", "loop length: 4 bars" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars);
        auto reply = ok ("launcher.set_loop_length", juce::String (R"({"bars":)") + c.bars + "}");
        EXPECT_TRUE (host.saw (c.status)) << host.statusText();
        const double bars = juce::String (c.bars).getDoubleValue();
        EXPECT_DOUBLE_EQ ((double) reply["bars"], bars);
        EXPECT_EQ ((int) reply["clips"], 2);
        EXPECT_DOUBLE_EQ ((double) edit().state[storedids::launcherLoopBars], bars);
        EXPECT_EQ (undoName(), "launcher loop length");
    }

    ok ("launcher.set_loop_length", R"({"bars":0.5})");
    EXPECT_EQ (edit().state[storedids::launcherLoopBars].toString(), "0.5") << "as the edit file stores it";

    const auto viaLength = run ("launcher.set_loop_length", R"({"bars":0})");
    const auto viaShortcut = run ("launcher.loop_free");
    EXPECT_EQ ((int) viaShortcut["bars"], 0);
    EXPECT_EQ (viaShortcut["clips"], viaLength["clips"]);
}

TEST_F (CoreLauncher, EveryLoopShortcutSetsItsBarsThroughTheLoopLength)
{
    fill (0, 0);
    struct Case { const char* key; double bars; };
    const Case cases[] = { { "launcher.loop_8_bars", 8.0 }, { "launcher.loop_4_bars", 4.0 }, { "launcher.loop_2_bars", 2.0 },
                           { "launcher.loop_1_bar", 1.0 }, { "launcher.loop_free", 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto reply = ok (c.key);
        EXPECT_DOUBLE_EQ ((double) reply["bars"], c.bars);
        EXPECT_DOUBLE_EQ ((double) edit().state[storedids::launcherLoopBars], c.bars);
        EXPECT_EQ (undoName(), "launcher loop length");
    }
}
