// A tempo change placed at the playhead's bar from the tempo cell's "Change Tempo Here": the
// bars before it keep their timing and the bars from it on play at the new tempo, measured
// on the onsets of a note on every beat in the offline render.

#include "tests/app/AppLivePlaybackFixture.h"

#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace app_transport_tempo_here
{
    /** The sample of each onset: the first sample above the threshold after 20 ms under it. */
    std::vector<int> tempoHereOnsets (const juce::AudioBuffer<float>& b, float threshold)
    {
        std::vector<int> onsets;
        int quiet = 960;

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float v = std::abs (b.getSample (0, i));

            if (v > threshold)
            {
                if (quiet >= 960)
                    onsets.push_back (i);

                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }

        return onsets;
    }
}

using namespace app_transport_tempo_here;

class AppTransportTempoHere : public AppLivePlayback
{
};

TEST_F (AppTransportTempoHere, AChangeAtBarNineKeepsTheBarsBeforeItAndPlaysTheNewTempoFromIt)
{
    runOk ("tempo.set", R"({"bpm": 120})");
    runOk ("track.add_midi", R"({"name": "Keys", "instrument": "synth"})");
    runOk ("instrument.set_param", R"({"track": "Keys", "param": "ampRelease", "value": 0.005})");
    runOk ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 24})");

    juce::String notes;
    for (int beat = 0; beat < 44; ++beat)
        notes << (beat > 0 ? "," : "") << R"({"pitch": 72, "start_beat": )" << beat << R"(, "length_beats": 0.1, "velocity": 100})";
    runOk ("midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [)" + notes + "]}");

    // The playhead at bar 9 (16 s at 120 BPM in 4/4), the change typed into the cell's editor.
    transport().setPosition (te::TimePosition::fromSeconds (16.0));
    auto& cell = w->transportBar->tempoCell;
    ASSERT_NE (cell.hereText, nullptr);
    EXPECT_EQ (cell.hereText(), "bar 9");
    cell.openEditor (true);
    ASSERT_NE (cell.editor, nullptr);
    cell.editor->setText ("90", false);
    cell.editor->onReturnKey();
    EXPECT_EQ (w->statusText, "tempo 90 BPM from bar 9");

    auto& sequence = edit().tempoSequence;
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_NEAR (sequence.getTempo (0)->getBpm(), 120.0, 1.0e-9) << "the song's tempo stays";
    EXPECT_NEAR (sequence.getTempo (1)->getStartTime().inSeconds(), 16.0, 1.0e-6);
    EXPECT_NEAR (sequence.getTempo (1)->getBpm(), 90.0, 1.0e-9);

    // Rendered: beats 0..31 every 0.5 s, beats 32.. every 2/3 s from 16 s on.
    const auto rendered = renderOffline (0, (int) (24.0 * lpRate));
    const auto onsets = tempoHereOnsets (rendered, qtest::audio::peak (rendered) * 0.05f);
    ASSERT_GE (onsets.size(), 40u);

    int checked = 0;
    for (size_t beat = 0; beat < onsets.size() && beat < 44; ++beat)
    {
        const double expected = beat < 32 ? (double) beat * 0.5 : 16.0 + (double) (beat - 32) * 60.0 / 90.0;
        EXPECT_NEAR ((double) onsets[beat] / lpRate, expected, 0.003) << "beat " << beat;
        ++checked;
    }
    EXPECT_GE (checked, 40);

    // The first bar takes it as the song's tempo; a bar with a change moves that change.
    transport().setPosition (te::TimePosition::fromSeconds (16.2));
    cell.openEditor (true);
    cell.editor->setText ("100", false);
    cell.editor->onReturnKey();
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_NEAR (sequence.getTempo (1)->getBpm(), 100.0, 1.0e-9);
}
