// Engine facts told to the brain as co-edits (track delay within its tolerance, returns,
// outputs, frozen buses, the tempo map) and the brain's pitch fields on the clips: a stem's
// tuning and the song's transposition, each applied once and heard.

#include "daw/app/StoredIds.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawEngineFacts.h"
#include "engine/model/clips/AudioClipBase.h"
#include "tests/app/AppMixResultFixture.h"

namespace mix_result_facts_tests_detail
{
    namespace te = tracktion::engine;

    /** The frequency of a steady tone from its rising zero crossings (first channel). */
    double toneFrequency (const juce::AudioBuffer<float>& b, double rate)
    {
        const auto* d = b.getReadPointer (0);
        int first = -1, last = -1, crossings = 0;

        // Starts a quarter of the way in, so the opening of the render doesn't count, and stops
        // one short of the end because each step reads d[i + 1].
        for (int i = b.getNumSamples() / 4; i < b.getNumSamples() - 1; ++i)
        {
            // The uneven comparison counts a sample of exactly zero once: the pair 0, 0.1 is a
            // crossing, the pair -0.1, 0 is not.
            if (d[i] <= 0.0f && d[i + 1] > 0.0f)
            {
                // The first crossing only marks the start, so crossings ends up as the number of
                // whole periods between first and last.
                if (first < 0)
                    first = i;
                else
                    ++crossings;

                last = i;
            }
        }

        // For example, 440 periods spanning 44100 samples at a rate of 44100 give 440 Hz. With
        // fewer than two crossings there is no period to measure and the result is 0, which also
        // avoids dividing by zero.
        return crossings > 0 ? crossings * rate / (double) (last - first) : 0.0;
    }
}

using namespace mix_result_facts_tests_detail;

// The helpers look up live tracks and nodes, so openWith must run first. Reading the queue leaves
// it as it is; a test calls clearQueue before it looks for the reports of a new step.
class AppMixResultFacts : public AppMixResultStemsTest
{
protected:
    te::MonitorChainPlugin& node (const juce::String& stem)    { return *w->trackedNodes.at (stem); }

    juce::StringArray factsOf (const juce::String& stem)
    {
        // Ending the prefix in "&delay_ms=" leaves out other set_stem edits, such as a gain or an
        // output change, and keeps "a" from matching a longer stem name.
        return queuedStartingWith ("/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&delay_ms=");
    }

    te::AudioClipBase& clipOf (const juce::String& stem)
    {
        // Needs an audio clip as the track's first clip, which openWith provides from the stem's
        // file.
        return *dynamic_cast<te::AudioClipBase*> (track (stem).getClips()[0]);
    }
};

//==============================================================================
TEST_F (AppMixResultFacts, ADelayIsReportedOnlyPastItsTolerance)
{
    openWith ({ "a" });
    w->followStemFacts ("a");
    // Sets the baseline: once 10.00 has been told, the steps below are measured against it.
    node ("a").setTrackDelayMs (10.0, nullptr);
    EXPECT_EQ (w->noteEngineFacts(), 1);
    clearQueue();

    // The comparison is with the last value told, not the last one set: 10.05 is only 0.01 past
    // the step before it, but 0.05 past the reported 10.00. Repeating 10.05 then reports nothing.
    const std::tuple<double, int, const char*> steps[] = {
        { 10.04, 0, "" }, { 10.05, 1, "/api/set_stem?stem=a&delay_ms=10.05&vca_db=0.00&output=master&clip_at_s=0.0000"
                                       "&clip_from_s=0.0000&clip_for_s=1.0000&frozen=%3Alive&clips=-" },
        { 10.05, 0, "" },
    };

    for (const auto& [ms, reports, url] : steps)
    {
        node ("a").setTrackDelayMs (ms, nullptr);
        EXPECT_EQ (w->noteEngineFacts(), reports) << ms;

        if (reports > 0)
            EXPECT_EQ (factsOf ("a").joinIntoString ("|"), url);

        clearQueue();
    }
}

TEST_F (AppMixResultFacts, OutputsReturnsAndFrozenBusesAsTheBrainStoresThem)
{
    openWith ({ "a", "b" });
    apply (R"({"buses": {"drums": ["b"]}, "send_returns": {"returns": [{"id": "verb"}]}})");

    // Followed only after the result is applied, because that is what makes the return.
    for (const auto* stem : { "a", "b", "return:verb" })
        w->followStemFacts (stem);

    node ("return:verb").setTrackDelayMs (5.0, nullptr);
    track ("a").state.setProperty (storedids::outputTarget, "device:Out 3+4", nullptr);
    track ("bus:drums").setFrozen (true, te::FreezeType::groupFreeze);
    w->noteEngineFacts();

    // The whole line is compared: a return tells its delay alone, without the output, clip and
    // frozen fields a stem has.
    EXPECT_EQ (factsOf ("return:verb").joinIntoString ("|"), "/api/set_stem?stem=return%3Averb&delay_ms=5.00");
    ASSERT_EQ (factsOf ("a").size(), 1);
    EXPECT_TRUE (factsOf ("a")[0].contains ("&output=ext&"));
    EXPECT_TRUE (factsOf ("a")[0].contains ("&frozen=%3Alive&"));
    ASSERT_EQ (factsOf ("b").size(), 1);
    // The freeze was set on the bus, yet it is told through the stem that feeds it.
    EXPECT_TRUE (factsOf ("b")[0].contains ("&frozen=bus%3Adrums&"));
    clearQueue();

    track ("a").state.removeProperty (storedids::outputTarget, nullptr);
    track ("bus:drums").setFrozen (false, te::FreezeType::groupFreeze);
    // Two reports, for a and b; the return's delay hasn't changed since it was told.
    EXPECT_EQ (w->noteEngineFacts(), 2);
    EXPECT_TRUE (factsOf ("a")[0].contains ("&output=master&"));
    EXPECT_TRUE (factsOf ("b")[0].contains ("&frozen=%3Alive&"));
}

TEST_F (AppMixResultFacts, TheBrainsTempoMapIsComparedWithTheEdits)
{
    openWith ({ "a" });
    const std::pair<const char*, bool> cases[] = {
        { R"({"key_beats": [0]})", false },
        { R"({"tempos": [[0, 120, 0]], "time_sigs": [[0, 4, 4]]})", false },
        { R"({"tempos": [[0, 100, 0]]})", true },
    };

    for (const auto& [map, reported] : cases)
    {
        // Cleared each round, so the check below proves that this very result set it again.
        w->brainTempoFactKnown = false;
        clearQueue();
        apply (parsed (juce::String ("{\"tempo_map\": ") + map + ", \"strip\": {}}"));
        EXPECT_TRUE (w->brainTempoFactKnown);
        EXPECT_EQ (queuedStartingWith ("/api/set_tempo_map?").size(), reported ? 1 : 0) << map;
    }

    // The queue is cleared at the start of a round, so the last case's report is still here. The
    // last case must therefore be one that reports.
    EXPECT_EQ (queuedStartingWith ("/api/set_tempo_map?")[0], "/api/set_tempo_map?" + dawsession::tempoMapFact (*w->getEdit()));
    // The edit keeps its own 120 BPM even though the brain's map said 100.
    EXPECT_TRUE (dawsession::tempoMapFact (*w->getEdit()).startsWith ("tempos=0.000000000000%3A120.000000000000%3A0.000000000000&"));
}

//==============================================================================
TEST_F (AppMixResultFacts, AStemsTuningPitchesItsClipsOnceAndIsHeard)
{
    openWith ({ "a", "b" }, 2.0);
    // The repeated 50 catches a tuning that adds up: it must stay at 0.5 semitones, not reach 1.0.
    const std::pair<double, float> steps[] = { { 50, 0.5f }, { 50, 0.5f }, { 0, 0.0f } };

    for (const auto& [cents, semitones] : steps)
    {
        apply (parsed ("{\"chains\": {\"a\": {\"entries\": [], \"tune_cents\": " + juce::String (cents) + "}}}"));
        EXPECT_NEAR (clipOf ("a").getPitchChange(), semitones, 1.0e-6f) << cents;
        EXPECT_EQ (clipOf ("b").getPitchChange(), 0.0f);
    }

    apply (R"({"chains": {"a": {"entries": [], "tune_cents": 100}}})");
    // Both stems are 440 Hz sines, so the untuned one would blur the crossings being counted.
    track ("b").setMute (true);
    // 100 cents is one semitone, about 466.2 Hz, so a tolerance of 2 Hz clearly tells it from 440.
    EXPECT_NEAR (toneFrequency (renderMix (1.5), rate), 440.0 * std::pow (2.0, 1.0 / 12.0), 2.0);

    apply (R"({"chains": {"a": {"entries": [], "tune_cents": 0}}})");
    EXPECT_NEAR (toneFrequency (renderMix (1.5), rate), 440.0, 2.0);
}

TEST_F (AppMixResultFacts, TheSongsTranspositionMovesEveryPlainTrackOnce)
{
    openWith ({ "a", "b" });
    apply (R"({"buses": {"drums": ["b"]}})");

    // The second round applies the same result again; adding up would give 4 semitones. Stem b,
    // routed through a bus, must also get 2.
    for (int i = 0; i < 2; ++i)
    {
        apply (R"({"chains": {"master": {"entries": [], "transpose_semitones": 2}}})");
        EXPECT_NEAR (clipOf ("a").getPitchChange(), 2.0f, 1.0e-6f);
        EXPECT_NEAR (clipOf ("b").getPitchChange(), 2.0f, 1.0e-6f);
        EXPECT_NE (clipOf ("a").getTimeStretchMode(), 0) << "a stretcher plays the pitch";
    }

    apply (R"({"chains": {"master": {"entries": [], "transpose_semitones": 0}}})");
    EXPECT_EQ (clipOf ("a").getPitchChange(), 0.0f);
}

TEST_F (AppMixResultFacts, TheTimerReportsFactsEveryFifteenTicks)
{
    openWith ({ "a" });
    w->followStemFacts ("a");
    // Starts the count from a known point; the test doesn't run the message loop itself from here
    // on.
    w->factsTicks = 0;
    node ("a").setTrackDelayMs (20.0, nullptr);

    // Runs one tick fewer than the interval, so the single call after the loop is the one that
    // reports.
    for (int tick = 1; tick < DawComponent::factsEveryTicks; ++tick)
        w->tickMixWatchers();

    EXPECT_TRUE (factsOf ("a").isEmpty());
    w->tickMixWatchers();
    EXPECT_EQ (factsOf ("a").size(), 1);
}
