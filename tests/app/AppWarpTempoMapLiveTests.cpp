// A warped loop follows the tempo map while it plays: after a tempo change at bar 13 the
// blocks the device pulls are the loop at the new tempo, as an edit at that tempo renders it,
// and the same as the offline render of the edit with its map.

#include "AppLivePlaybackFixture.h"

#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace
{
    /** Two bars at 100 bpm (4.8 s): a tone whose level falls over each beat, so that where
        each beat lies is heard. */
    juce::AudioBuffer<float> twoBarLoop()
    {
        auto b = qtest::audio::sine (440.0, 0.5f, 4.8, lpRate);
        const int beat = (int) (lpRate * 0.6);

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, b.getSample (ch, i) * (1.0f - 0.9f * (float) (i % beat) / (float) beat));

        return b;
    }
}

class AppWarpTempoMapLive : public AppLivePlayback
{
protected:
    te::AudioTrack* trackNamed (const juce::String& name)
    {
        for (auto* t : te::getAudioTracks (edit()))
            if (t->getName() == name)
                return t;
        return nullptr;
    }
};

TEST_F (AppWarpTempoMapLive, AWarpedLoopPlaysAtTheNewTempoAfterAChangeAtBarThirteen)
{
    // A loop whose name gives its tempo starts warped when it is dropped; one whose name
    // does not keeps its seconds.
    const auto loop = home().getChildFile ("Beat 100bpm.wav");
    const auto untagged = home().getChildFile ("Beat.wav");
    ASSERT_TRUE (qtest::audio::write (loop, twoBarLoop(), lpRate));
    ASSERT_TRUE (qtest::audio::write (untagged, twoBarLoop(), lpRate));
    // Both dropped on the window's empty space, as from the file browser: each makes its lane.
    w->dropAudioClip (untagged, {}, 0.0, true, false, nullptr);
    w->dropAudioClip (loop, {}, 0.0, true, false, nullptr);

    const auto onlyClipOf = [this] (const juce::String& name) -> te::AudioClipBase*
    {
        auto* track = trackNamed (name);
        return track != nullptr && track->getClips().size() == 1 ? dynamic_cast<te::AudioClipBase*> (track->getClips().getFirst()) : nullptr;
    };
    auto* plain = onlyClipOf ("Beat");
    ASSERT_NE (plain, nullptr);
    EXPECT_FALSE (plain->autoTempo.get()) << "a loop without a tempo in its name is not warped";
    edit().deleteTrack (trackNamed ("Beat"));

    // 120 bpm; the loop warped from its 100 bpm, played by resampling (no stretcher state),
    // and looped over sixteen bars.
    auto* clip = onlyClipOf ("Beat 100bpm");
    ASSERT_NE (clip, nullptr);
    ASSERT_TRUE (clip->autoTempo.get()) << "the dropped loop starts warped";
    EXPECT_NEAR (clip->getLoopInfo().getNumBeats(), 8.0, 1.0e-6) << "two bars at its 100 bpm";
    runOk ("clip.stretch_mode", R"({"track": "Beat 100bpm", "clip": 0, "mode": "off"})");
    runOk ("clip.loop", R"({"track": "Beat 100bpm", "clip": 0, "on": true})");
    runOk ("clip.trim", R"({"track": "Beat 100bpm", "clip": 0, "end_s": 32})");

    // A step to 150 bpm at bar 13 (24 s at 120 bpm).
    runOk ("tempo.add", R"({"bpm": 150, "at_s": 24})");
    edit().tempoSequence.getTempo (0)->setCurve (1.0f);
    ASSERT_EQ (edit().tempoSequence.getNumTempos(), 2);
    ASSERT_NEAR (edit().tempoSequence.toTime (te::BeatPosition::fromBeats (48.0)).inSeconds(), 24.0, 1.0e-9);
    ASSERT_NEAR (edit().tempoSequence.toTime (te::BeatPosition::fromBeats (52.0)).inSeconds(), 25.6, 1.0e-9);

    // Played across the change: from the beat after it on, the pulled blocks are the render.
    playFrom (23.0);
    while (heardPosition() < (juce::int64) (24.0 * lpRate))
        fake->processBlock();
    expectHeardAsRendered ("after the tempo change");

    // A bar after the change, the pulled blocks against the loop rendered at 150 bpm from
    // the start: there bar 13 begins at 19.2 s, 4.8 s earlier.
    playFrom (25.6);
    settle();
    fake->processBlock();
    const auto from = heardPosition();
    const auto heard = pull (24000);
    ASSERT_GE (from, (juce::int64) (25.6 * lpRate));

    runOk ("tempo.remove", R"({"index": 1})");
    runOk ("tempo.set", R"({"bpm": 150})");
    ASSERT_EQ (edit().tempoSequence.getNumTempos(), 1);
    const auto atNewTempo = renderOffline (from - (juce::int64) (4.8 * lpRate), heard.getNumSamples());

    EXPECT_GT (qtest::audio::peak (heard), 0.1f) << "the loop plays after the change";
    EXPECT_LE (lpLargestDifference (heard, atNewTempo), 1.0e-4f)
        << "heard peak " << qtest::audio::peak (heard) << ", at 150 bpm " << qtest::audio::peak (atNewTempo);

    // The loop at its old speed sounds otherwise: the comparison can tell them apart.
    runOk ("tempo.set", R"({"bpm": 120})");
    const auto atOldTempo = renderOffline (from - (juce::int64) (4.8 * lpRate), heard.getNumSamples());
    EXPECT_GT (lpLargestDifference (heard, atOldTempo), 0.05f);
}
