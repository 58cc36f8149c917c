#include "engine/model/Edit.h"
#include "engine/model/PluginManager.h"
#include "engine/model/tempo/InternalTempoSequence.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>

namespace te = tracktion::engine;

namespace tempo_position_tests
{
    inline te::TimePosition secs (double s)   { return te::TimePosition::fromSeconds (s); }
    inline te::BeatPosition beats (double b)  { return te::BeatPosition::fromBeats (b); }

    /** A map: 120 BPM to beat 8 (4 s), then 60 BPM; 4/4, then 6/8 from beat 8 (bar 2). */
    struct StepMap
    {
        juce::ValueTree root { "EDIT" };
        te::TempoSequence seq { root, nullptr };

        StepMap()
        {
            seq.insertTempo (beats (8.0), 60.0, 1.0f);
            auto sig = seq.insertTimeSig (beats (8.0));
            sig->setNumerator (6);
            sig->setDenominator (8);
        }
    };
}

namespace tpt = tempo_position_tests;

TEST (EngineTempoPosition, TimeToBeatsBarsAndQuarterNotesAcrossChanges)
{
    tpt::StepMap map;
    te::TempoSequencePosition pos (map.seq);

    struct Case { double seconds, beats; int bar; double beatInBar, ppq, bpm; };
    const Case cases[] {
        // 120 BPM in 4/4: two beats a second, a beat is a quarter note.
        { 0.0,  0.0, 0, 0.0, 0.0, 120.0 },
        { 1.25, 2.5, 0, 2.5, 2.5, 120.0 },
        { 3.0,  6.0, 1, 2.0, 6.0, 120.0 },
        // From 4 s (beat 8, bar 2) at 60 BPM in 6/8: a beat a second, a beat is an eighth.
        { 4.0,  8.0, 2, 0.0, 8.0, 60.0 },
        { 7.5, 11.5, 2, 3.5, 8.0 + 3.5 * 0.5, 60.0 },
        { 11.0, 15.0, 3, 1.0, 8.0 + 7.0 * 0.5, 60.0 },
    };

    // Forwards, backwards and in a jumble: the cursor's stepping search must not matter.
    for (int order : { 0, 1, 2 })
    {
        for (int n = 0; n < (int) std::size (cases); ++n)
        {
            auto& c = cases[order == 0 ? n : order == 1 ? (int) std::size (cases) - 1 - n : (n * 4) % (int) std::size (cases)];
            SCOPED_TRACE (c.seconds);
            pos.set (tpt::secs (c.seconds));
            EXPECT_NEAR (pos.getBeats().inBeats(), c.beats, 1.0e-12);
            auto bb = pos.getBarsBeats();
            EXPECT_EQ (bb.bars, c.bar);
            EXPECT_NEAR (bb.beats.inBeats(), c.beatInBar, 1.0e-12);
            EXPECT_NEAR (pos.getPPQTime(), c.ppq, 1.0e-12);
            EXPECT_DOUBLE_EQ (pos.getTempo(), c.bpm);
        }
    }
}

TEST (EngineTempoPosition, SteppingByBeatsAndBarsFollowsTheTempoChange)
{
    tpt::StepMap map;
    te::TempoSequencePosition pos (map.seq);

    // From bar 1 (beat 4, 2 s): half a second a beat up to beat 8, then a second a beat.
    pos.set (te::BarsAndBeats { 1, {}, 4, 4 });
    EXPECT_DOUBLE_EQ (pos.getTime().inSeconds(), 2.0);

    for (double expected : { 2.5, 3.0, 3.5, 4.0, 5.0, 6.0 })
    {
        pos.add (te::BeatDuration::fromBeats (1.0));
        EXPECT_NEAR (pos.getTime().inSeconds(), expected, 1.0e-12);
    }

    // Bar 2 is 6 beats of 6/8: one bar on from its start is beat 14, 10 s.
    pos.set (tpt::secs (4.0));
    pos.addBars (1);
    EXPECT_NEAR (pos.getBeats().inBeats(), 14.0, 1.0e-12);
    EXPECT_NEAR (pos.getTime().inSeconds(), 10.0, 1.0e-12);

    // The section's bar line: 5 s is one beat into bar 2, which began at 4 s.
    pos.set (tpt::secs (5.0));
    auto& s = pos.getSection();
    EXPECT_EQ (s.barNumberOfFirstBar, 2);
    EXPECT_NEAR (std::fmod ((5.0 - s.timeOfFirstBar) * s.beatsPerSecond, s.numerator), 1.0, 1.0e-12);
}

TEST (EngineTempoPosition, RampsAreFollowedClosely)
{
    // 120 BPM falling in a straight line (in time) to 60 over 16 beats: the tempo is
    // 120 − 60 t / T, so b(t) = 2t − t² / (2T), and 16 = 1.5 T.
    juce::ValueTree root ("EDIT");
    te::TempoSequence seq (root, nullptr);
    seq.getTempo (0)->setCurve (0.0f);
    seq.insertTempo (tpt::beats (16.0), 60.0, 1.0f);

    const double T = 16.0 / 1.5;
    te::TempoSequencePosition pos (seq);

    for (double t = 0.0; t < T + 2.0; t += 0.37)
    {
        const double expected = t <= T ? 2.0 * t - t * t / (2.0 * T) : 16.0 + (t - T);
        pos.set (tpt::secs (t));
        EXPECT_NEAR (pos.getBeats().inBeats(), expected, 1.0e-4) << t;
        EXPECT_NEAR (pos.getTempo(), t <= T ? 120.0 - 60.0 * t / T : 60.0, 0.5) << t;
    }
}

TEST (EngineTempoPosition, TheMapsCopyIsSharedUntilTheMapChanges)
{
    juce::ValueTree root ("EDIT");
    te::TempoSequence seq (root, nullptr);

    auto first = seq.getInternalSequence();
    EXPECT_EQ (seq.getInternalSequence(), first);

    te::TempoSequencePosition before (seq);
    seq.getTempo (0)->setBpm (60.0);
    EXPECT_NE (seq.getInternalSequence(), first);

    // A cursor keeps the copy it was made with: the audio thread never sees a map change
    // under its feet.
    before.set (tpt::secs (2.0));
    EXPECT_DOUBLE_EQ (before.getBeats().inBeats(), 4.0);
    te::TempoSequencePosition after (seq);
    after.set (tpt::secs (2.0));
    EXPECT_DOUBLE_EQ (after.getBeats().inBeats(), 2.0);
}

class EngineTempoPositionOfPlugin : public qtest::TempHomeTest {};

TEST_F (EngineTempoPositionOfPlugin, ThePluginsCursorReadsTheBlockStart)
{
    te::Engine engine ("QuorvelEngineTests");
    auto edit = te::createEmptyEdit (engine, home().getChildFile ("p.tracktionedit"));
    edit->tempoSequence.getTempo (0)->setBpm (90.0);

    auto plugin = engine.getPluginManager().createPlugin (*edit, juce::ValueTree (te::IDs::PLUGIN)
                                                                  .setProperty (te::IDs::type, "lowpass", nullptr), true);
    ASSERT_NE (plugin, nullptr);

    te::PluginRenderContext rc;
    rc.editTime = { tpt::secs (2.0), tpt::secs (2.1) };
    EXPECT_EQ (plugin->getTempoPosition (rc), nullptr);   // not prepared yet

    plugin->baseClassInitialise ({});
    auto* pos = plugin->getTempoPosition (rc);
    ASSERT_NE (pos, nullptr);
    EXPECT_DOUBLE_EQ (pos->getBeats().inBeats(), 3.0);   // 90 BPM: 1.5 beats a second
    EXPECT_EQ (pos->getBarsBeats().bars, 0);

    rc.editTime = { tpt::secs (6.0), tpt::secs (6.1) };
    EXPECT_EQ (plugin->getTempoPosition (rc)->getBarsBeats().bars, 2);   // beat 9
    plugin->baseClassDeinitialise();
    plugin = nullptr;
    edit.reset();
}
