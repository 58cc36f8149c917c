// The built-in instruments at their defaults leave headroom: three notes struck together at
// velocity 100 through a 0 dB fader peak at least 6 dB under full scale, measured on the
// offline render of the edit the commands made on a headless session (the synth, the pitched
// sampler with a sample normalised to full scale, the stock drum kit).
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/plugins/VolumeAndPanPlugin.h"

#include <vector>

namespace core_instrument_headroom
{
    namespace te = tracktion::engine;

    class CoreInstrumentHeadroom : public qtest::SessionTest
    {
    protected:
        void runOk (const juce::String& key, const juce::String& args) { ok (key, args); }
    };
}

using namespace core_instrument_headroom;

TEST_F (CoreInstrumentHeadroom, DefaultInstrumentsPeakSixDecibelsUnderFullScaleForAChord)
{
    const auto rate = render_graph_test::rate;

    // A sample normalised to full scale: the loudest a user's own sample comes.
    const auto sample = home().getChildFile ("full-scale.wav");
    ASSERT_TRUE (qtest::audio::write (sample, qtest::audio::sine (220.0, 1.0f, 3.0, rate), rate));

    struct Case
    {
        const char* what;
        std::vector<juce::String> setUp;
        int notes[3];
    };

    const auto samplePath = juce::JSON::toString (sample.getFullPathName());
    const Case cases[] = {
        { "the synth", { R"(track.set_instrument {"track": "Keys", "instrument": "synth"})" }, { 60, 64, 67 } },
        { "the sampler", { R"(instrument.load_sample {"track": "Keys", "path": )" + samplePath + "}" }, { 60, 64, 67 } },
        { "the drum kit", { R"(track.set_instrument {"track": "Keys", "instrument": "drums", "kit": "gm"})" }, { 36, 38, 42 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        while (! te::getAudioTracks (edit()).isEmpty())
            edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

        runOk ("track.add_midi", R"({"name": "Keys", "instrument": "none"})");

        for (const auto& line : c.setUp)
            runOk (line.upToFirstOccurrenceOf (" ", false, false), line.fromFirstOccurrenceOf (" ", false, false));

        runOk ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 4})");
        juce::String notes;
        for (int n : c.notes)
            notes << (notes.isEmpty() ? "" : ",") << R"({"pitch": )" << n << R"(, "start_beat": 0, "length_beats": 4, "velocity": 100})";
        runOk ("midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [)" + notes + "]}");

        auto* keys = session->tracks().trackByExactName ("Keys");
        ASSERT_NE (keys, nullptr);
        ASSERT_NEAR (keys->getVolumePlugin()->getVolumeDb(), 0.0f, 0.01f) << "the fader at 0 dB";

        const auto rendered = render_graph_test::render (edit(), (int) (3.0 * rate), 512);
        const float peak = qtest::audio::peak (rendered);
        ASSERT_GT (peak, 0.01f) << "the chord sounds";
        EXPECT_LE (juce::Decibels::gainToDecibels (peak), -6.0f) << "peak " << juce::Decibels::gainToDecibels (peak) << " dBFS";
    }
}
