// The brain places what the model gives in bars and beats on the tempo map the snapshot
// carries; on a map whose tempo bends between its points, it finds every bar where the engine
// plays it.
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TestPaths.h"

namespace core_tempo_placing_tests
{
    namespace te = tracktion::engine;

    class CoreTempoPlacing : public qtest::SessionTest
    {
    protected:
        /** The brain's seconds of bar 1..`bars` (beat 1 each) and of the times given back
            to beats, on the snapshot's tempo map, as a JSON array pair. */
        juce::var brainsPlaces (const juce::var& snapshot, int bars, const juce::Array<double>& times)
        {
            const auto file = home().getChildFile ("snapshot.json");
            EXPECT_TRUE (file.replaceWithText (juce::JSON::toString (snapshot)));
            juce::StringArray given;
            for (auto t : times)
                given.add (juce::String (t, 9));

            const auto code = "import sys, json; sys.path.insert(0, sys.argv[1]); from brainlib import placing as P; "
                              "s = json.load(open(sys.argv[2])); "
                              "print(json.dumps([[P.seconds_at(P.bar_beat(b, 1, s), s) for b in range(1, " + juce::String (bars + 1) + ")], "
                              "[P.beat_at(t, s) for t in [" + given.joinIntoString (", ") + "]]]))";
            const auto result = qtest::ChildRun::run ("/usr/bin/python3", { "-c", code.toStdString(),
                                                      qtest::sourceDir().getChildFile ("tools/brain").getFullPathName().toStdString(),
                                                      file.getFullPathName().toStdString() }, {}, 60000);
            EXPECT_EQ (result.exitCode, 0) << result.err;
            return juce::JSON::parse (juce::String (result.out));
        }
    };

    TEST_F (CoreTempoPlacing, TheBrainFindsEachBarWhereTheEngineBendsTheTempo)
    {
        // A straight ramp, a late bend, an early bend, then a step: every law the map has.
        ok ("tempo.set", R"({"bpm": 120})");
        ok ("tempo.add", R"({"bpm": 100, "at_s": 4, "curve": 0})");
        ok ("tempo.add", R"({"bpm": 70, "at_s": 12, "curve": 0.8})");
        ok ("tempo.add", R"({"bpm": 140, "at_s": 20, "curve": -0.35})");
        ok ("tempo.add", R"({"bpm": 90, "at_s": 28, "curve": 1})");

        auto& tempo = edit().tempoSequence;
        ASSERT_GT (std::abs (tempo.getBpmAt (te::TimePosition::fromSeconds (8.0)) - 100.0), 1.0) << "the tempo bends";

        const juce::Array<double> times { 1.0, 5.5, 9.25, 13.0, 17.75, 21.0, 26.5, 31.0, 40.0 };
        const auto places = brainsPlaces (session->snapshot(), 24, times);
        ASSERT_EQ (places[0].size(), 24) << juce::JSON::toString (places);

        for (int bar = 1; bar <= 24; ++bar)
            EXPECT_NEAR ((double) places[0][bar - 1], tempo.toTime (te::BeatPosition::fromBeats ((bar - 1) * 4.0)).inSeconds(), 1.0e-6)
                << "bar " << bar;

        for (int i = 0; i < times.size(); ++i)
            EXPECT_NEAR ((double) places[1][i], tempo.toBeats (te::TimePosition::fromSeconds (times[i])).inBeats(), 1.0e-6)
                << times[i] << " s";
    }
}
