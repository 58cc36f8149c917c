// The brain's readout of the song: the one-time alignment of a default tempo grid and key
// (seen from outside in the next edit_state, and in-process), the readout values kept, and
// the observations fetched for the card.

#include "daw/session/DawHarmony.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "tests/app/AppMixResultFixture.h"

class AppReadout : public AppMixResultStemsTest
{
protected:
    double firstBpm()    { return w->getEdit()->tempoSequence.getTempo (0)->getBpm(); }

    void readout (const juce::String& json)
    {
        w->applyReadout (parsed (json));
    }

    juce::String lastFeedText()
    {
        auto* last = w->engineerFeedLines.last();
        return last != nullptr ? last->text : juce::String();
    }

    /** The last "edit_state" the stand-in received that satisfies the test. */
    juce::var editStateWhere (std::function<bool (const juce::var&)> test)
    {
        juce::var found;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "edit_state" && test (line["params"]))
                found = line["params"];

        return found;
    }
};

//==============================================================================
TEST_F (AppReadout, ADetectedTempoAlignsTheDefaultGridOnceAndTheBrainSeesIt)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"boot_sync": {"result": {"readout": {"tempo_bpm": 98, "tempo_confidence": 0.8}}}}})"));
    openWith ({ "a" });
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && w->mixResultsApplied > 0; }, 20000));
    qtest::pumpFor (30);

    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9);
    EXPECT_EQ (lastFeedText(), juce::String::fromUTF8 ("grid aligned to the detected tempo 98.0 BPM \xe2\x80\x94 the BPM cell overrides it"));
    EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescription(), "align grid to the song");

    // The brain's next edit_state carries the new tempo and the step that takes it back.
    w->markSnapshotOwed (true);
    const auto aligned = [] (const juce::var& s) { return (double) s["tempo"]["bpm"] == 98.0; };
    ASSERT_TRUE (qtest::pumpUntil ([&] { return editStateWhere (aligned).isObject(); }, 10000));
    EXPECT_EQ (editStateWhere (aligned)["undo"]["next_undo"].toString(), "align grid to the song");

    w->applyReadout (parsed (R"({"tempo_bpm": 101, "tempo_confidence": 0.9})"));
    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9) << "the grid follows a detection once";
}

TEST_F (AppReadout, OnlyAConfidentDetectionOnADefaultGridMovesIt)
{
    struct Case { double editBpm; double confidence; double expected; };
    const Case cases[] = { { 120.0, 0.49, 120.0 }, { 120.04, 0.8, 98.0 }, { 120.06, 0.8, 120.06 } };

    for (const auto& c : cases)
    {
        openWith ({ "a" });
        w->getEdit()->tempoSequence.getTempo (0)->setBpm (c.editBpm);
        readout ("{\"tempo_bpm\": 98, \"tempo_confidence\": " + juce::String (c.confidence) + "}");
        EXPECT_NEAR (firstBpm(), c.expected, 1.0e-9) << c.editBpm << " at " << c.confidence;
        EXPECT_NEAR (w->readoutTempoBpm, 98.0, 1.0e-9);
        w.reset();
        folder.deleteRecursively();
    }
}

TEST_F (AppReadout, ADetectedKeyOtherThanTheDefaultAddsItsKeyChange)
{
    openWith ({ "a" });
    auto& pitches = w->getEdit()->pitchSequence;
    readout (R"({"key": {"tonic": "C", "mode": "major", "confidence": 0.9}})");
    EXPECT_TRUE (w->gridKeySettled);
    EXPECT_EQ (pitches.getPitch (0)->getPitch(), 0);
    EXPECT_EQ (w->readoutKeyText, "C major");
    EXPECT_FALSE (w->getEdit()->getUndoManager().canUndo() && w->getEdit()->getUndoManager().getUndoDescription() == "align grid to the song");

    w.reset();
    folder.deleteRecursively();
    openWith ({ "a" });
    readout (R"({"key": {"tonic": "A", "mode": "minor", "confidence": 0.7}})");
    auto& now = w->getEdit()->pitchSequence;
    ASSERT_GE (now.getNumPitches(), 1);
    EXPECT_EQ (now.getPitch (0)->getStartBeat().inBeats(), 0.0);
    EXPECT_EQ (now.getPitch (0)->getPitch(), 9);
    EXPECT_EQ ((int) now.getPitch (0)->getScale(), (int) dawsession::parseScale ("minor"));
    EXPECT_EQ (lastFeedText(), juce::String::fromUTF8 ("grid aligned to the detected key A minor \xe2\x80\x94 one Ctrl+Z takes it back"));

    w->getEdit()->getUndoManager().undo();
    EXPECT_EQ (now.getPitch (0)->getPitch(), 0) << "one undo takes it back";
}

TEST_F (AppReadout, AnAlignmentInAnUntouchedScratchSessionLeavesItUnchanged)
{
    openWith ({ "a" });
    ASSERT_TRUE (w->isScratch());
    ASSERT_FALSE (w->getEdit()->hasChangedSinceSaved());
    readout (R"({"tempo_bpm": 98, "tempo_confidence": 0.8, "key": {"tonic": "D", "mode": "minor", "confidence": 0.8}})");
    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9);
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved());
}

TEST_F (AppReadout, ReadoutValuesAreKeptAndASilentReadoutChangesNone)
{
    openWith ({ "a" });
    readout (R"({"tempo_bpm": 91, "tempo_confidence": 0.2, "key": {"tonic": "E", "mode": "minor"}, "lufs_i": -14.5,
                 "true_peak_dbtp": -0.4, "spectral_tilt_db_per_oct": -4.5})");
    readout (R"({"silent": true, "tempo_bpm": null, "key": null, "lufs_i": -30, "tempo_confidence": 1})");

    EXPECT_NEAR (w->readoutTempoBpm, 91.0, 1.0e-9);
    EXPECT_NEAR (w->readoutTempoConfidence, 0.2f, 1.0e-6f);
    EXPECT_EQ (w->readoutKeyText, "E minor");
    EXPECT_NEAR (w->readoutLufsI, -14.5f, 1.0e-6f);
    EXPECT_NEAR (w->readoutTruePeakDbtp, -0.4f, 1.0e-6f);
    EXPECT_TRUE (w->readoutTiltKnown);

    readout (R"({"tempo_bpm": null, "key": null})");
    EXPECT_EQ (w->readoutTempoBpm, 0.0);
    EXPECT_TRUE (w->readoutKeyText.isEmpty());
    EXPECT_NEAR (w->readoutLufsI, -14.5f, 1.0e-6f) << "absent values stay";
}

//==============================================================================
TEST_F (AppReadout, ObservationsFillTheCardAndAFailureIsShown)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"observations": {"result": {"observations": [
        {"text": "the vocal is buried", "verb": "lift", "brief": "bring the vocal up"}]}}}})"));
    openWith ({ "a" });
    w->readoutTruePeakDbtp = -0.2f;
    w->readoutPeakKnown = true;
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->observationCard.empty(); }, 20000));

    ASSERT_EQ (w->brainObservations.size(), 1u);
    EXPECT_EQ (w->brainObservations[0].text, juce::String::fromUTF8 ("the vocal is buried \xe2\x80\x94"));
    EXPECT_EQ (w->observationCard[0].verb, "lift");
    EXPECT_TRUE (std::any_of (w->observationCard.begin(), w->observationCard.end(),
                              [] (const auto& o) { return o.text.startsWith ("true peak -0.2 dBTP"); }));
}

TEST_F (AppReadout, AFailedObservationRequestSaysWhy)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"observations": {"error": "nothing measured yet"}}})"));
    openWith ({ "a" });
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText.startsWith ("observations unavailable: "); }, 20000)) << w->statusText;
    EXPECT_TRUE (w->statusText.contains ("nothing measured yet"));
}
