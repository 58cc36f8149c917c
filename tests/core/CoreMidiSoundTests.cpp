// What the MIDI commands write is what plays: notes and an arpeggio written by command on a
// headless session onto a track with the four-oscillator synth, and a tempo change placed at
// the playhead's bar, rendered offline and timed on the samples.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/TempoGesture.h"
#include "daw/export/DawRenderToFile.h"

#include "engine/playback/TransportControl.h"

namespace core_midi_sound_tests_detail
{
    constexpr double renderRate = 44100.0;

    /** The first sample time (seconds) from `from` on where the level passes the threshold; -1 when none. */
    double onsetAfter (const juce::AudioBuffer<float>& b, double from, float threshold = 0.01f)
    {
        for (int i = (int) (from * renderRate); i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > threshold)
                return i / renderRate;

        return -1.0;
    }

    float rmsBetween (const juce::AudioBuffer<float>& b, double start, double end)
    {
        const int s = (int) (start * renderRate), e = std::min ((int) (end * renderRate), b.getNumSamples());
        return e > s ? b.getRMSLevel (0, s, e - s) : 0.0f;
    }
}

using namespace core_midi_sound_tests_detail;

class CoreMidiSound : public qtest::MidiSessionTest
{
protected:
    juce::AudioBuffer<float> render (double seconds)
    {
        dawsession::RenderOptions o;
        juce::String error;
        o.sampleRate = renderRate;
        o.start = 0.0;
        o.end = seconds;
        o.bitDepth = 32;
        o.error = &error;
        const auto file = home().getChildFile ("out/midi.wav");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (dawsession::renderEditToFile (*engine, edit(), file, o)) << error;
        return qtest::audio::read (file);
    }
};

TEST_F (CoreMidiSound, WrittenNotesSoundWhereTheyWereWritten)
{
    setBpm (120.0);
    const auto name = addMidiTrack();
    ASSERT_NE (addClip (name, 0.0, 4.0), nullptr);

    // Beat 2 is 1 s at 120 BPM; half a beat long.
    expectOk (run ("midi.add_notes", R"({"track":"Instrument","clip":0,"notes":[{"pitch":57,"start_beat":2,"length_beats":1}]})"));
    auto out = render (3.0);
    ASSERT_GT (out.getNumSamples(), (int) (2.5 * renderRate));

    EXPECT_LT (rmsBetween (out, 0.0, 0.99), 1e-4f) << "silence before the note";
    EXPECT_GT (rmsBetween (out, 1.05, 1.45), 0.01f) << "the note sounds";
    const double onset = onsetAfter (out, 0.0);
    EXPECT_GE (onset, 1.0 - 1.0 / renderRate);
    EXPECT_LT (onset, 1.01) << "the note starts on its beat";
}

TEST_F (CoreMidiSound, AnArpeggioPlaysOneNoteEveryStep)
{
    setBpm (120.0);
    const auto name = addMidiTrack();
    ASSERT_NE (addClip (name, 0.0, 4.0), nullptr);

    // A note every half beat (0.25 s), each a tenth of a beat long, for two beats.
    auto reply = run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[57,64],"rate_beats":0.5,"gate":0.2,"length_beats":2})");
    ASSERT_EQ ((int) reply["notes"], 4);
    auto out = render (2.0);

    for (int k = 0; k < 4; ++k)
    {
        const double start = k * 0.25;
        const double onset = onsetAfter (out, std::max (start - 0.05, 0.0));
        EXPECT_NEAR (onset, start, 0.01) << "note " << k;
        EXPECT_GT (rmsBetween (out, start + 0.005, start + 0.045), 0.005f) << "note " << k;
    }

    EXPECT_LT (rmsBetween (out, 1.4, 2.0), 0.01f) << "nothing after the arpeggio's two beats but the release";
}

namespace core_midi_sound_tests_detail
{
    /** The sample of each onset: the first sample above the threshold after 20 ms under it. */
    std::vector<int> tempoHereOnsets (const juce::AudioBuffer<float>& b, float threshold)
    {
        std::vector<int> onsets;
        int quiet = 960;

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            if (std::abs (b.getSample (0, i)) > threshold)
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

TEST_F (CoreMidiSound, AChangeHereAtBarNineKeepsTheBarsBeforeItAndPlaysTheNewTempoFromIt)
{
    expectOk (run ("tempo.set", R"({"bpm": 120})"));
    expectOk (run ("track.add_midi", R"({"name": "Keys", "instrument": "synth"})"));
    expectOk (run ("instrument.set_param", R"({"track": "Keys", "param": "ampRelease", "value": 0.005})"));
    expectOk (run ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 24})"));

    juce::String notes;
    for (int beat = 0; beat < 44; ++beat)
        notes << (beat > 0 ? "," : "") << R"({"pitch": 72, "start_beat": )" << beat << R"(, "length_beats": 0.1, "velocity": 100})";
    expectOk (run ("midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [)" + notes + "]}"));

    // The playhead at bar 9 (16 s at 120 BPM in 4/4), the change given there.
    edit().getTransport().setPosition (tracktion::engine::TimePosition::fromSeconds (16.0));
    EXPECT_EQ (dawcore::tempoops::hereText (*session), "bar 9");
    EXPECT_TRUE ((bool) dawcore::tempoops::changeHere (*session, 90.0)["ok"]);
    EXPECT_TRUE (host.saw ("tempo 90 BPM from bar 9")) << host.statusText();

    auto& sequence = edit().tempoSequence;
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_NEAR (sequence.getTempo (0)->getBpm(), 120.0, 1.0e-9) << "the song's tempo stays";
    EXPECT_NEAR (sequence.getTempo (1)->getStartTime().inSeconds(), 16.0, 1.0e-6);
    EXPECT_NEAR (sequence.getTempo (1)->getBpm(), 90.0, 1.0e-9);

    // Rendered: beats 0..31 every 0.5 s, beats 32.. every 2/3 s from 16 s on.
    const auto rendered = render (24.0);
    const auto onsets = tempoHereOnsets (rendered, qtest::audio::peak (rendered) * 0.05f);
    ASSERT_GE (onsets.size(), 40u);

    int checked = 0;
    for (size_t beat = 0; beat < onsets.size() && beat < 44; ++beat)
    {
        const double expected = beat < 32 ? (double) beat * 0.5 : 16.0 + (double) (beat - 32) * 60.0 / 90.0;
        EXPECT_NEAR ((double) onsets[beat] / renderRate, expected, 0.003) << "beat " << beat;
        ++checked;
    }
    EXPECT_GE (checked, 40);

    // A bar with a change moves that change.
    edit().getTransport().setPosition (tracktion::engine::TimePosition::fromSeconds (16.2));
    EXPECT_TRUE ((bool) dawcore::tempoops::changeHere (*session, 100.0)["ok"]);
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_NEAR (sequence.getTempo (1)->getBpm(), 100.0, 1.0e-9);
}
