#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/InternalTempoSequence.h"
#include "engine/model/tempo/TempoIdentifiers.h"
#include "engine/model/EngineConstants.h"
#include "UndoSteps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace te = tracktion::engine;
using te::BeatPosition;
using te::TimePosition;

namespace tempo_sequence_tests
{
    inline TimePosition secs (double s)   { return TimePosition::fromSeconds (s); }
    inline BeatPosition beats (double b)  { return BeatPosition::fromBeats (b); }

    struct Fixture : public ::testing::Test
    {
        juce::ValueTree edit { "EDIT" };
        juce::UndoManager undo;
        std::unique_ptr<te::TempoSequence> seq = std::make_unique<te::TempoSequence> (edit, &undo);

        void addTempo (double beat, double bpm, float curve)
        {
            auto t = seq->insertTempo (beats (beat), bpm, curve);
            ASSERT_NE (t, nullptr);
            t->setBpm (bpm);
            t->setCurve (curve);
        }
    };
}

using EngineTempoSequence = tempo_sequence_tests::Fixture;
using tempo_sequence_tests::secs;
using tempo_sequence_tests::beats;

TEST_F (EngineTempoSequence, NewMapIsTheDefaultTempoAndSignature)
{
    ASSERT_EQ (seq->getNumTempos(), 1);
    ASSERT_EQ (seq->getNumTimeSigs(), 1);
    EXPECT_EQ (seq->getTempo (0)->getBpm(), te::constants::defaultBpm);
    EXPECT_EQ (seq->getTempo (0)->getCurve(), te::constants::defaultTempoCurve);
    EXPECT_EQ (seq->getTimeSig (0)->getStringTimeSig(), "4/4");
    EXPECT_TRUE (edit.getChildWithName (te::modelids::TEMPOSEQUENCE).isValid());
    EXPECT_FALSE (undo.canUndo());   // making the defaults is not an edit

    // 120 BPM: two beats a second, also before the start.
    EXPECT_DOUBLE_EQ (seq->toBeats (secs (3.0)).inBeats(), 6.0);
    EXPECT_DOUBLE_EQ (seq->toBeats (secs (-1.0)).inBeats(), -2.0);
    EXPECT_DOUBLE_EQ (seq->toTime (beats (7.0)).inSeconds(), 3.5);
}

TEST_F (EngineTempoSequence, StepChangeHoldsThenJumps)
{
    // 120 BPM to beat 8 (4 s), then 60 BPM: 6 s is 8 + 2 × 1 beats.
    addTempo (8.0, 60.0, 1.0f);
    EXPECT_DOUBLE_EQ (seq->toBeats (secs (6.0)).inBeats(), 10.0);
    EXPECT_DOUBLE_EQ (seq->toTime (beats (10.0)).inSeconds(), 6.0);
    EXPECT_DOUBLE_EQ (seq->getBpmAt (secs (3.9)), 120.0);
    EXPECT_DOUBLE_EQ (seq->getBpmAt (secs (4.0)), 60.0);
    EXPECT_DOUBLE_EQ (seq->getTempo (1)->getStartTime().inSeconds(), 4.0);

    // −1 is a step too, holding the tempo of its own point.
    seq->getTempo (0)->setCurve (-1.0f);
    EXPECT_DOUBLE_EQ (seq->toBeats (secs (6.0)).inBeats(), 10.0);
}

TEST_F (EngineTempoSequence, StraightRampIsLinearInTime)
{
    // 60 → 120 BPM over 6 beats with curve 0: bpm(t) = 60 + 60 t / T, so the beats are
    // b(t) = t + t² / (2T); 6 beats = 1.5 T gives T = 4 s and b(t) = t + t²/8.
    seq->getTempo (0)->setBpm (60.0);
    seq->getTempo (0)->setCurve (0.0f);
    addTempo (6.0, 120.0, 1.0f);

    for (double t : { 0.5, 1.0, 2.0, 3.0, 3.99 })
    {
        EXPECT_NEAR (seq->toBeats (secs (t)).inBeats(), t + t * t / 8.0, 1.0e-12) << t;
        EXPECT_NEAR (seq->toTime (beats (t + t * t / 8.0)).inSeconds(), t, 1.0e-12) << t;
        EXPECT_NEAR (seq->getBpmAt (secs (t)), 60.0 + 15.0 * t, 1.0e-9) << t;
    }

    EXPECT_NEAR (seq->getTempo (1)->getStartTime().inSeconds(), 4.0, 1.0e-12);
    EXPECT_NEAR (seq->toBeats (secs (5.0)).inBeats(), 8.0, 1.0e-12);   // then 120 BPM
    EXPECT_NEAR (seq->getBeatsPerSecondAt (secs (2.0)), 1.5, 1.0e-12);
}

TEST_F (EngineTempoSequence, BentRampFollowsTheCurveLaw)
{
    // 60 → 120 BPM over 8 beats with curve 0.25: the tempo is the bezier with control point
    // (0.75, 60 + 0.25 × 60) over the section's time x = t / T. With u its parameter,
    // x = 1.5u − 0.5u², bpm = 60 + 30u + 30u², so ∫ bpm dx = ∫ (60 + 30u + 30u²)(1.5 − u) du
    // = ∫ (90 − 15u + 15u² − 30u³) du, which is 80 over 0..1: a mean of 80 BPM, T = 6 s.
    seq->getTempo (0)->setBpm (60.0);
    seq->getTempo (0)->setCurve (0.25f);
    addTempo (8.0, 120.0, 1.0f);

    EXPECT_NEAR (seq->getTempo (1)->getStartTime().inSeconds(), 6.0, 1.0e-12);

    // Half way in time (x = 0.5): u = (3 − √5)/2; beats = T/60 × area(u).
    const double u = (3.0 - std::sqrt (5.0)) / 2.0;
    const double area = 90 * u - 7.5 * u * u + 5 * u * u * u - 7.5 * u * u * u * u;
    EXPECT_NEAR (seq->toBeats (secs (3.0)).inBeats(), 0.1 * area, 1.0e-12);
    EXPECT_NEAR (seq->toTime (beats (0.1 * area)).inSeconds(), 3.0, 1.0e-12);
    EXPECT_NEAR (seq->getBpmAt (secs (3.0)), 60.0 + 30 * u + 30 * u * u, 1.0e-9);
}

TEST_F (EngineTempoSequence, ConversionsAreInversesForEveryCurve)
{
    const float curves[] = { -0.95f, -0.7f, -0.5f, -0.2f, 0.0f, 0.3f, 0.5f, 0.65f, 0.99f, 1.0f, -1.0f };
    double bpm = 90.0;
    seq->getTempo (0)->setCurve (curves[0]);

    for (int i = 1; i < (int) std::size (curves); ++i)
    {
        bpm = bpm > 100 ? bpm - 57.5 : bpm + 81.25;
        addTempo (4.0 * i + 0.5 * (i % 3), bpm, curves[i]);
    }

    double lastBeat = -1.0e9;
    for (double t = -2.0; t < 60.0; t += 0.0137)
    {
        auto b = seq->toBeats (secs (t)).inBeats();
        EXPECT_GT (b, lastBeat) << t;
        EXPECT_NEAR (seq->toTime (beats (b)).inSeconds(), t, 1.0e-9) << t;
        lastBeat = b;
    }

    // Every point's time maps back to its own beat exactly.
    for (auto* tempo : seq->getTempos())
        EXPECT_NEAR (seq->toBeats (tempo->getStartTime()).inBeats(), tempo->getStartBeat().inBeats(), 1.0e-9);
}

TEST_F (EngineTempoSequence, InsertingIntoAStraightRampChangesNoTiming)
{
    seq->getTempo (0)->setBpm (80.0);
    seq->getTempo (0)->setCurve (0.0f);
    addTempo (16.0, 160.0, 1.0f);

    std::vector<double> before;
    for (double t = 0; t < 12; t += 0.25)
        before.push_back (seq->toBeats (secs (t)).inBeats());

    auto added = seq->insertTempo (secs (5.0));
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (seq->getNumTempos(), 3);
    EXPECT_EQ (added->getCurve(), 0.0f);

    int i = 0;
    for (double t = 0; t < 12; t += 0.25)
        EXPECT_NEAR (seq->toBeats (secs (t)).inBeats(), before[(size_t) i++], 1.0e-9) << t;

    // A second insert at the same beat gives the same point back.
    EXPECT_EQ (seq->insertTempo (secs (5.0)), added);
    EXPECT_EQ (seq->insertTempo (secs (-1.0)), nullptr);
}

TEST_F (EngineTempoSequence, BarsAndBeatsAcrossSignatureChanges)
{
    // 4/4 for two bars, 3/4 from beat 8, 6/8 from beat 14 (two bars of 3/4 later).
    auto threeFour = seq->insertTimeSig (beats (8.0));
    threeFour->setStringTimeSig ("3/4");
    auto sixEight = seq->insertTimeSig (beats (14.0));
    sixEight->setStringTimeSig ("6/8");

    struct Case { double beat; int bar; double inBar; int num, den; };
    const Case cases[] = {
        { 0.0, 0, 0.0, 4, 4 }, { 5.5, 1, 1.5, 4, 4 }, { 8.0, 2, 0.0, 3, 4 }, { 12.0, 3, 1.0, 3, 4 },
        { 14.0, 4, 0.0, 6, 8 }, { 21.25, 5, 1.25, 6, 8 }, { -3.0, -1, 1.0, 4, 4 },
    };

    for (auto& c : cases)
    {
        auto bb = seq->toBarsAndBeats (beats (c.beat));
        EXPECT_EQ (bb.bars, c.bar) << c.beat;
        EXPECT_NEAR (bb.beats.inBeats(), c.inBar, 1.0e-12) << c.beat;
        EXPECT_EQ (bb.numerator, c.num) << c.beat;
        EXPECT_EQ (bb.denominator, c.den) << c.beat;
        EXPECT_NEAR (seq->toBeats (bb).inBeats(), c.beat, 1.0e-12) << c.beat;
    }

    // Through time as well (120 BPM: beat 21.25 is 10.625 s).
    EXPECT_EQ (seq->toBarsAndBeats (secs (10.625)).bars, 5);
    EXPECT_EQ (&seq->getTimeSigAt (secs (6.9)), threeFour.get());
    EXPECT_EQ (&seq->getTimeSigAt (secs (7.0)), sixEight.get());

    // A signature starting inside a bar cuts that bar short: 4/4 to beat 10 makes bars
    // 0, 1 and a short bar 2, so the change starts bar 3.
    threeFour->setStartBeat (beats (10.0));
    EXPECT_EQ (seq->toBarsAndBeats (beats (10.0)).bars, 3);
    EXPECT_EQ (seq->toBarsAndBeats (beats (9.5)).bars, 2);
}

TEST_F (EngineTempoSequence, InsertedTimeSigStartsAtTheBarLine)
{
    // 3 s at 120 BPM is beat 6, inside bar 1 (beats 4..8) of 4/4.
    auto sig = seq->insertTimeSig (secs (3.0));
    ASSERT_NE (sig, nullptr);
    EXPECT_DOUBLE_EQ (sig->getStartBeat().inBeats(), 4.0);
    EXPECT_EQ (sig->getStringTimeSig(), "4/4");
    EXPECT_EQ (&seq->getTimeSigAt (secs (3.0)), sig.get());
    EXPECT_EQ (seq->insertTimeSig (secs (2.5)), sig);   // the same bar line

    sig->setStringTimeSig ("7/0");   // not a signature: nothing changes
    sig->setStringTimeSig ("x");
    EXPECT_EQ (sig->getStringTimeSig(), "4/4");
}

TEST_F (EngineTempoSequence, UndoAndRedoRestoreTheTreeAndTheObjects)
{
    undo_steps::runUndoRedo (seq->state, undo, {
        { "insert tempo",   [&] { seq->insertTempo (secs (2.0)); } },
        { "set bpm",        [&] { seq->getTempo (1)->setBpm (97.5); } },
        { "set curve",      [&] { seq->getTempo (0)->setCurve (-0.4f); } },
        { "move tempo",     [&] { seq->getTempo (1)->setStartBeat (beats (6.0)); } },
        { "insert sig",     [&] { seq->insertTimeSig (beats (8.0)); } },
        { "set sig",        [&] { seq->getTimeSig (1)->setStringTimeSig ("5/8"); } },
        { "remove tempo",   [&] { seq->removeTempo (1, false); } },
        { "remove sig",     [&] { seq->removeTimeSig (1); } },
    });

    // The live objects are the tree's children.
    EXPECT_EQ (seq->getNumTempos(), 1);
    EXPECT_EQ (seq->getNumTimeSigs(), 1);
    EXPECT_FLOAT_EQ (seq->getTempo (0)->getCurve(), -0.4f);
}

TEST_F (EngineTempoSequence, RemoveTempoKeepsTheFirstAndAsksTheRemapper)
{
    struct Remapper : te::TempoSequence::EditRemapper
    {
        std::vector<double> beatsSeenBefore, beatsSeenAfter;
        void savePreChangeState (te::TempoSequence& s) override { beatsSeenBefore.push_back (s.toBeats (TimePosition::fromSeconds (6.0)).inBeats()); }
        void remapEdit (te::TempoSequence& s) override          { beatsSeenAfter.push_back (s.toBeats (TimePosition::fromSeconds (6.0)).inBeats()); }
    } remapper;

    addTempo (8.0, 60.0, 1.0f);
    seq->setEditRemapper (&remapper);

    seq->removeTempo (0, true);
    EXPECT_EQ (seq->getNumTempos(), 2);
    EXPECT_TRUE (remapper.beatsSeenBefore.empty());

    undo.beginNewTransaction();
    seq->removeTempo (1, false);
    EXPECT_TRUE (remapper.beatsSeenBefore.empty());
    undo.undo();
    ASSERT_EQ (seq->getNumTempos(), 2);
    EXPECT_TRUE (remapper.beatsSeenBefore.empty());   // an undo brings the contents back itself

    seq->removeTempo (1, true);
    ASSERT_EQ (remapper.beatsSeenBefore.size(), 1u);
    EXPECT_DOUBLE_EQ (remapper.beatsSeenBefore[0], 10.0);  // 8 beats in 4 s, then 2 at 60 BPM
    EXPECT_DOUBLE_EQ (remapper.beatsSeenAfter[0], 12.0);   // 120 BPM throughout
}

TEST_F (EngineTempoSequence, ForeignPropertiesAndChildrenSurvive)
{
    seq->state.setProperty ("qorTempoNote", "kept", nullptr);
    seq->state.appendChild (juce::ValueTree ("PELVARONMARK"), nullptr);
    seq->getTempo (0)->state.setProperty ("pelvaronTag", 3, nullptr);

    undo.beginNewTransaction();
    seq->insertTempo (secs (1.0));
    seq->getTempo (0)->setBpm (100.0);

    auto copy = juce::ValueTree::fromXml (edit.toXmlString());
    te::TempoSequence reread (copy, nullptr);
    EXPECT_EQ (reread.state["qorTempoNote"].toString(), "kept");
    EXPECT_TRUE (reread.state.getChildWithName ("PELVARONMARK").isValid());
    EXPECT_EQ ((int) reread.getTempo (0)->state["pelvaronTag"], 3);
    EXPECT_EQ (reread.getNumTempos(), 2);
    EXPECT_DOUBLE_EQ (reread.toBeats (secs (7.0)).inBeats(), seq->toBeats (secs (7.0)).inBeats());
}

TEST_F (EngineTempoSequence, AnEmptiedTreePlaysTheDefaults)
{
    seq->state.removeAllChildren (nullptr);
    EXPECT_EQ (seq->getNumTempos(), 0);
    EXPECT_DOUBLE_EQ (seq->toBeats (secs (1.0)).inBeats(), 2.0);
    EXPECT_DOUBLE_EQ (seq->getTempoAt (secs (1.0)).getBpm(), te::constants::defaultBpm);
    EXPECT_EQ (seq->getTimeSigAt (secs (1.0)).getNumerator(), te::constants::defaultNumerator);
    EXPECT_EQ (seq->toBarsAndBeats (secs (2.5)).bars, 1);
}

TEST_F (EngineTempoSequence, TempoAndSignatureStayInRange)
{
    auto* t = seq->getTempo (0);
    auto* sig = seq->getTimeSig (0);

    struct Case { double bpm; double expected; };
    for (auto c : { Case { 0.0, te::constants::minBpm }, Case { -40.0, te::constants::minBpm },
                    Case { 5000.0, te::constants::maxBpm }, Case { 97.25, 97.25 } })
    {
        t->setBpm (c.bpm);
        EXPECT_EQ (t->getBpm(), c.expected) << c.bpm;
        EXPECT_NEAR (seq->toBeats (secs (60.0)).inBeats(), c.expected, 1.0e-9) << c.bpm;   // beats in a minute
    }

    t->setBpm (std::nan (""));
    EXPECT_EQ (t->getBpm(), 97.25);   // not a number: unchanged

    sig->setNumerator (0);
    EXPECT_EQ (sig->getNumerator(), 1);
    sig->setDenominator (1000);
    EXPECT_EQ (sig->getDenominator(), te::constants::maxTimeSigPart);

    t->setCurve (5.0f);
    EXPECT_EQ (t->getCurve(), 1.0f);
}

// The map's copy for other threads: the same copy until the map changes, then one of the new
// map; the remapper reads the old map's copy as it saves the old places and the new map's as
// the contents move; and a thread that reads copies while the map changes gets whole copies of
// maps that were set (a plug-in prepared on a clip render's thread reads it so).
TEST_F (EngineTempoSequence, ItsCopyForOtherThreadsFollowsEachChangeAndIsReadWholeWhileTheMapChanges)
{
    auto bpmOfCopy = [this] { return seq->getInternalSequence()->getSections().front().bpm; };

    const auto first = seq->getInternalSequence();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (seq->getInternalSequence(), first);
    EXPECT_DOUBLE_EQ (bpmOfCopy(), te::constants::defaultBpm);

    seq->getTempo (0)->setBpm (90.0);
    EXPECT_NE (seq->getInternalSequence(), first);
    EXPECT_DOUBLE_EQ (bpmOfCopy(), 90.0);

    struct Remapper : te::TempoSequence::EditRemapper
    {
        std::vector<double> before, after;
        void savePreChangeState (te::TempoSequence& s) override { before.push_back (s.getInternalSequence()->getSections().front().bpm); }
        void remapEdit (te::TempoSequence& s) override          { after.push_back (s.getInternalSequence()->getSections().front().bpm); }
    } remapper;

    seq->setEditRemapper (&remapper);
    seq->getTempo (0)->setBpm (100.0);
    seq->setEditRemapper (nullptr);
    ASSERT_EQ (remapper.before.size(), 1u);
    ASSERT_EQ (remapper.after.size(), 1u);
    EXPECT_DOUBLE_EQ (remapper.before[0], 90.0);
    EXPECT_DOUBLE_EQ (remapper.after[0], 100.0);
    EXPECT_DOUBLE_EQ (bpmOfCopy(), 100.0);

    const std::vector<double> tempos { 70.0, 95.0, 128.0, 174.0 };
    const std::set<double> set (tempos.begin(), tempos.end());
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, strays { 0 };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto copy = seq->getInternalSequence();
            const auto bpm = copy != nullptr && ! copy->getSections().empty() ? copy->getSections().front().bpm : -1.0;

            if (bpm != 100.0 && set.count (bpm) == 0)
                ++strays;

            ++reads;
        }
    });

    // Changes go on until the reader has read through many of them (it may start late).
    for (int i = 0; i < 2000 || (reads.load() < 200 && i < 200000); ++i)
        seq->getTempo (0)->setBpm (tempos[(size_t) i % tempos.size()]);

    done = true;
    reader.join();
    EXPECT_GE (reads.load(), 200);
    EXPECT_EQ (strays.load(), 0) << "copies read of maps never set";
    EXPECT_DOUBLE_EQ (bpmOfCopy(), seq->getTempo (0)->getBpm());
}
