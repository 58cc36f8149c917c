// An automation write made while the edit plays, then undone and redone: what plays after
// each step is what the edit holds. The undone write leaves the value where it stood before
// the write, live and stored alike, and the blocks the device pulls equal the render of the
// edit; on an audio track and a drum kit, for pan, the track's volume and the chain's fader.
#include "tests/app/AppLivePlaybackFixture.h"

#include "daw/session/DawTrackKinds.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace app_automation_undo_live_tests
{
    /** The drum kit's kick and snare on every beat for 8 s. */
    juce::String kitNotes()
    {
        juce::String notes;
        for (int beat = 0; beat < 16; ++beat)
            notes << (beat > 0 ? "," : "") << R"({"pitch": )" << (beat % 2 == 0 ? 36 : 38) << R"(, "start_beat": )" << beat
                  << R"(, "length_beats": 0.25, "velocity": 110})";
        return "[" + notes + "]";
    }
}

class AppAutomationUndoLive : public AppLivePlayback
{
protected:
    static constexpr juce::int64 heardAt = 96000;   // 2 s in
    static constexpr int heardLength = 12288;
};

TEST_F (AppAutomationUndoLive, AnUndoneWriteWhilePlayingPlaysAndStoresTheValueFromBeforeIt)
{
    using namespace app_automation_undo_live_tests;
    runOk ("tempo.set", R"({"bpm": 120})");
    addAudioTrack ("A");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    const auto kit = run ("track.add_drum_kit", R"({"name": "Kit"})")["track"].toString();
    ASSERT_EQ (kit, "Kit");
    runOk ("midi.add_clip", R"({"track": "Kit", "start_s": 0, "length_s": 8})");
    runOk ("midi.add_notes", R"({"track": "Kit", "clip": 0, "notes": )" + kitNotes() + "}");

    struct Case { const char* track; const char* param; double value; bool engineParam; float tolerance; };
    const Case cases[] = {
        { "A",   "pan",         0.6,   true,  lpOneLsb },
        { "A",   "post_volume", -12.0, true,  lpOneLsb },
        { "A",   "volume",      -12.0, false, lpOneLsb },
        { "Kit", "pan",         0.6,   true,  lpInstrumentTolerance },
        { "Kit", "post_volume", -12.0, true,  lpInstrumentTolerance },
        { "Kit", "volume",      -12.0, false, lpInstrumentTolerance },
    };

    for (const auto& c : cases)
    {
        for (const bool playing : { true, false })
        {
            SCOPED_TRACE (juce::String (c.track) + " " + c.param + (playing ? ", playing" : ", stopped"));

            // Only the case's track sounds.
            for (auto* t : te::getAudioTracks (edit()))
                t->setMute (t->getName() != c.track);

            auto param = c.engineParam ? w->automatableParam (c.track, c.param) : nullptr;
            ASSERT_TRUE (! c.engineParam || param != nullptr);
            const auto storedBefore = param != nullptr ? param->getCurrentBaseValue() : 0.0f;

            playFrom (0.512);
            const auto before = renderOffline (heardAt, heardLength);

            if (! playing)
                transport().stop (false, false);

            edit().getUndoManager().beginNewTransaction();
            runOk ("automation.write", juce::String (R"({"track": ")") + c.track + R"(", "param": ")" + c.param
                                           + R"(", "points": [{"t_s": 0, "value": )" + juce::String (c.value)
                                           + R"(}, {"t_s": 20, "value": )" + juce::String (c.value) + "}]}");

            // Played past where the lane holds its value, so that the value follows it.
            if (! transport().isPlaying())
                playFrom (0.512);
            expectHeardAsRendered ("the write plays", c.tolerance);
            const auto written = renderOffline (heardAt, heardLength);
            EXPECT_GT (lpLargestDifference (written, before), 0.01f) << "the write is heard";

            if (! playing)
                transport().stop (false, false);

            runOk ("edit.undo", "{}");

            if (param != nullptr)
            {
                EXPECT_FALSE (param->hasAutomationPoints());
                EXPECT_EQ (param->getCurrentBaseValue(), storedBefore) << "the stored value is the one from before";
            }

            if (! transport().isPlaying())
                playFrom (0.512);
            expectHeardAsRendered ("undone", c.tolerance);

            if (param != nullptr)
                EXPECT_EQ (param->getUnmodifiedValue(), storedBefore) << "the live value is the stored one";

            EXPECT_LE (lpLargestDifference (renderOffline (heardAt, heardLength), before), c.tolerance)
                << "the undone write sounds as the edit did before it";

            // Redone: the lane plays again.
            runOk ("edit.redo", "{}");
            expectHeardAsRendered ("redone", c.tolerance);
            EXPECT_LE (lpLargestDifference (renderOffline (heardAt, heardLength), written), c.tolerance) << "the redo is heard";

            runOk ("edit.undo", "{}");
            transport().stop (false, true);
        }
    }
}
