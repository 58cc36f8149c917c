// Tune Notes on an audio clip of a headless session, what Match Key refuses there, the
// assistant's clip pitch kept true after an undo, and the transport loop kept on its bars when an undo changes the tempo.
#include "daw/app/StoredIds.h"
#include "tests/support/CoreClipFixture.h"

#include "daw/session/DawHealing.h"
#include "daw/session/DawPitchFollowUps.h"
#include "daw/session/DawPitchTuning.h"

#include "engine/model/automation/AutomationCurve.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/FourOscPlugin.h"

#include <optional>
#include <vector>

namespace core_warp_tuning_tests_detail
{
    namespace ids = storedids;
    namespace te = tracktion::engine;
}

using namespace core_warp_tuning_tests_detail;

// Note times given to tune count from the clip's start, while spans are read on the timeline. The
// clip sits away from zero so that the two cannot be confused in an expected value.
class CoreWarpTuning : public qtest::WarpSessionTest
{
protected:
    // Four seconds of audio on track 0, from 10 to 14 s: a note at 1.0 s in the clip lies at 11.0
    // s on the timeline.
    te::AudioClipBase& vocalAt10()
    {
        return place (0, audioFile ("Vocal.wav", 4.0), 10.0, 14.0);
    }

    // The cast is dereferenced unchecked, so the index must name an audio clip. After a cut the
    // pieces are read from left to right as 0, 1 and 2.
    te::AudioClipBase& clipAt (int trackIndex, int index)
    {
        return *dynamic_cast<te::AudioClipBase*> (track (trackIndex).getClips()[index]);
    }

    // The clip must be on track 0, which is the track handed on. The answer is empty on success
    // and otherwise the sentence of refusal; tuned, when given, receives the number of notes
    // tuned.
    juce::String tune (te::AudioClipBase& clip, const std::vector<dawsession::NoteTuning>& notes, double strength,
                       int* tuned = nullptr)
    {
        juce::Array<dawsession::NoteTuning> list;

        for (auto& n : notes)
            list.add (n);

        return dawsession::applyNoteTuning (track (0), clip, list, strength, &edit().getUndoManager(), tuned);
    }
};


TEST_F (CoreWarpTuning, AnOffNoteBecomesAClipOfItsOwnPitchedByTheCorrectionWithFadedSeams)
{
    auto& clip = vocalAt10();
    // A pitch other than zero shows that the correction is added to what the clip had and does not
    // replace it.
    clip.setPitchChange (0.5f);
    // Starts at a count the call cannot mean, so that a count left unwritten fails the check.
    int tuned = -1;

    // The note is 30 cents sharp from 1.0 to 1.5 s in the clip, so the cuts fall at 11.0 and 11.5
    // s and full strength asks for -30 cents.
    EXPECT_EQ (tune (clip, { { 1.0, 1.5, 30.0 } }, 1.0, &tuned), "");
    EXPECT_EQ (tuned, 1);
    EXPECT_EQ (spans (0), "10.000-11.000 11.000-11.500 11.500-14.000");

    auto& left = clipAt (0, 0);
    auto& middle = clipAt (0, 1);
    auto& right = clipAt (0, 2);
    // Cents become semitones: 0.5 - 30 / 100 = 0.2. The pieces on either side keep 0.5.
    EXPECT_NEAR (middle.getPitchChange(), 0.5 - 0.3, 1.0e-6);
    EXPECT_FLOAT_EQ (left.getPitchChange(), 0.5f);
    EXPECT_FLOAT_EQ (right.getPitchChange(), 0.5f);
    EXPECT_EQ (middle.getTimeStretchMode(), 4);
    EXPECT_TRUE (middle.state.hasProperty (ids::pitchAgentCents));

    // These are the four fades that meet at the two cuts. Each must last at least 8 ms; the tiny
    // allowance is for rounding in the seconds.
    for (auto fade : { left.getFadeOut(), middle.getFadeIn(), middle.getFadeOut(), right.getFadeIn() })
        EXPECT_GE (fade.inSeconds(), 0.008 - 1.0e-12);

    // The outer ends of the old clip are not seams, so they get no fade.
    EXPECT_DOUBLE_EQ (left.getFadeIn().inSeconds(), 0.0);
    EXPECT_DOUBLE_EQ (right.getFadeOut().inSeconds(), 0.0);
    // The middle piece still plays the same second of the file.
    EXPECT_NEAR (offsetOf (middle), 1.0, 1.0e-9);
}

TEST_F (CoreWarpTuning, StrengthScalesTheCorrectionAndNotesAtTheEdgesStayOnTheirSide)
{
    auto& clip = vocalAt10();
    // At half strength -40 cents becomes +20 (0.2 semitones) and +10 becomes -5 (-0.05). The notes
    // at 0.0 and 4.0 s share an edge with the clip, so each needs one cut, not two. The third note
    // lasts 20 ms and gets no piece of its own.
    EXPECT_EQ (tune (clip, { { 0.0, 0.5, -40.0 }, { 3.6, 4.0, 10.0 }, { 2.0, 2.02, 50.0 } }, 0.5), "");
    EXPECT_EQ (spans (0), "10.000-10.500 10.500-13.600 13.600-14.000");
    EXPECT_NEAR (clipAt (0, 0).getPitchChange(), 0.2, 1.0e-6);
    EXPECT_NEAR (clipAt (0, 1).getPitchChange(), 0.0, 1.0e-9);
    EXPECT_NEAR (clipAt (0, 2).getPitchChange(), -0.05, 1.0e-6);
}

TEST_F (CoreWarpTuning, RefusalsComeBeforeAnythingIsCut)
{
    auto& clip = vocalAt10();
    std::vector<dawsession::NoteTuning> many;

    // 49 notes are one more than the limit. The last runs from 3.84 to 3.89 s, inside the clip, so
    // it is the count that refuses them and not their place.
    for (int i = 0; i < 49; ++i)
        many.push_back ({ i * 0.08, i * 0.08 + 0.05, 20.0 });

    EXPECT_EQ (tune (clip, many, 1.0), juce::String::fromUTF8 ("more than 48 off notes \xe2\x80\x94 that is a re-take (or tune the "
                                                              "whole clip), not note surgery"));
    EXPECT_EQ (tune (clip, {}, 1.0), "nothing to tune");
    // The clip ends at 4.0 s, so nothing of a note from 5.0 to 6.0 s is left inside it.
    EXPECT_EQ (tune (clip, { { 5.0, 6.0, 20.0 } }, 1.0), "the off notes are too short at the clip's edges to isolate");

    clip.setSpeedRatio (0.5);
    EXPECT_EQ (tune (clip, { { 1.0, 1.5, 20.0 } }, 1.0), "reset the clip's speed to 1.0 first");
    // Back to normal speed, so that the refusals below come from their own cause and not from this
    // one.
    clip.setSpeedRatio (1.0);
    // One whole span shows that the refusals so far made no cut.
    EXPECT_EQ (spans (0), "10.000-14.000");

    // Through the command: a warped clip and a MIDI clip.
    clip.autoTempo = true;
    EXPECT_EQ (errorOf (run ("clip.pitch_correct", R"({"track": "Audio 1", "clip": 0})")),
               juce::String::fromUTF8 ("turn Warp off first \xe2\x80\x94 a warped clip's timeline does not match its audio"));
    EXPECT_EQ (spans (0), "10.000-14.000");
    // The MIDI clip goes on the second track, which the command calls "Audio 2", as its clip 0.
    track (1).insertMIDIClip ("Notes", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    EXPECT_EQ (errorOf (run ("clip.pitch_correct", R"({"track": "Audio 2", "clip": 0})")),
               "clip.pitch_correct needs an AUDIO clip (MIDI notes are already yours to move)");
    EXPECT_EQ (errorOf (run ("clip.pitch_correct", R"({"clip": 0})")), "clip.pitch_correct needs a track");
}

TEST_F (CoreWarpTuning, MatchKeyFindsItsClipBeforeItAsksTheBrain)
{
    vocalAt10();
    // Forgets the steps left by the setup, so that canUndo at the end speaks for the refused
    // commands alone.
    edit().getUndoManager().clearUndoHistory();
    // Scene 600 is outside the range, while scene 1 is inside it but holds no clip; the two get
    // different sentences.
    const struct { const char* args; const char* error; } cases[] {
        { R"({"clip": 0})", "clip.match_key needs a track" },
        { R"({"track": "Nope", "clip": 0})", "no track Nope" },
        { R"({"track": "Audio 1", "clip": 3})", "no audio clip 3 on Audio 1" },
        { R"({"track": "Audio 1", "scene": 600})", "clip.match_key needs a scene index in 0..511" },
        { R"({"track": "Audio 1", "scene": 1})", "no audio clip in that slot" },
    };
    // The clip found, the key detection is the brain's errand (tests/core/CoreClipAnalysisTests.cpp).

    for (auto& c : cases)
        EXPECT_EQ (errorOf (run ("clip.match_key", c.args)), c.error) << c.args;

    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "nothing was changed";
}

//==============================================================================
TEST_F (CoreWarpTuning, TheAssistantsPitchIsReappliedWhenItsStampFallsBehind)
{
    auto& clip = vocalAt10();
    // The properties ask for 50 + 100 = 150 cents, while the stamp says that 50 were seen. The 100
    // cents between them are added to the clip's pitch as 1.0 semitone. A stamp is the cents with
    // two decimals, a colon and a counter.
    clip.state.setProperty (ids::agentTuneCents, 50.0, nullptr);
    clip.state.setProperty (ids::agentTransposeCents, 100.0, nullptr);
    clip.state.setProperty (ids::pitchAgentCents, "50.00:1", nullptr);

    EXPECT_EQ (dawsession::reseatAgentClipPitch (edit()), 1);
    EXPECT_NEAR (clip.getPitchChange(), 1.0, 1.0e-6);
    const auto stamp = clip.state[ids::pitchAgentCents].toString();
    EXPECT_TRUE (stamp.startsWith ("150.00:")) << stamp;

    // The next stamp carries the next counter value, even for the same cents.
    dawsession::stampAgentPitchSeen (clip, nullptr);
    EXPECT_EQ (clip.state[ids::pitchAgentCents].toString().fromFirstOccurrenceOf (":", false, false).getIntValue(),
               stamp.fromFirstOccurrenceOf (":", false, false).getIntValue() + 1);
    // The stamp now holds the 150 cents asked for, so a second call finds no clip to change.
    EXPECT_EQ (dawsession::reseatAgentClipPitch (edit()), 0);

    // The cents asked for stay at 150 in all rows. In the last, 100 cents are missing, and 47.5 +
    // 1.0 = 48.5 goes past the upper limit.
    const struct { double seen; float pitchBefore; int reseated; float pitchAfter; } cases[] = {
        { 149.96, 0.0f, 0, 0.0f },       // 0.04 cents: nothing
        { 149.95, 0.0f, 1, 0.0005f },    // 0.05 cents: re-applied
        { 50.0, 47.5f, 1, 48.0f },       // kept at 48
    };

    for (auto& c : cases)
    {
        // The pitch is set anew for each row, so that no row builds on the result of the one
        // before.
        clip.setPitchChange (c.pitchBefore);
        clip.state.setProperty (ids::pitchAgentCents, juce::String (c.seen, 2) + ":9", nullptr);
        EXPECT_EQ (dawsession::reseatAgentClipPitch (edit()), c.reseated) << c.seen;
        EXPECT_NEAR (clip.getPitchChange(), c.pitchAfter, 1.0e-6) << c.seen;
    }

    // No stamp reads as 0 cents seen.
    clip.setPitchChange (0.0f);
    // With no stamp the whole 150 cents count as missing: 0.0 + 1.5 semitones.
    clip.state.removeProperty (ids::pitchAgentCents, nullptr);
    EXPECT_EQ (dawsession::reseatAgentClipPitch (edit()), 1);
    EXPECT_NEAR (clip.getPitchChange(), 1.5, 1.0e-6);
}

TEST_F (CoreWarpTuning, AReapplicationThatBringsThePitchHomeReleasesTheStretcherItArmed)
{
    auto& clip = vocalAt10();
    ASSERT_TRUE (dawcore::ClipOps (edit()).pitchClip ("Audio 1", 0, 1.0, false));
    // The stretcher must be armed first, or the mode of 0 at the end would prove nothing.
    ASSERT_EQ (clip.getTimeStretchMode(), 4);

    // Only the property changes here, not the pitch. The call must then take the clip from 1.0
    // down to 0.0, where no stretching is needed.
    clip.state.setProperty (ids::agentTransposeCents, -100.0, nullptr);
    EXPECT_EQ (dawsession::reseatAgentClipPitch (edit()), 1);
    EXPECT_NEAR (clip.getPitchChange(), 0.0, 1.0e-6);
    EXPECT_EQ (clip.getTimeStretchMode(), 0);
}

TEST_F (CoreWarpTuning, TheLoopKeepsItsBarsAcrossAnUndoThatChangesTheTempo)
{
    auto& undo = edit().getUndoManager();
    auto& transport = edit().getTransport();
    // Bars count from 1 and hold four beats, so bar 5 starts at beat 16: 16 s at 60 BPM, 8 s at
    // 120. The tempo is read at the time of the call.
    const auto barTime = [&] (double bar) { return edit().tempoSequence.toTime (te::BeatPosition::fromBeats ((bar - 1.0) * 4.0)); };

    setBpm (60.0);
    transport.setLoopRange ({ te::TimePosition::fromSeconds (8.0), te::TimePosition::fromSeconds (16.0) });
    // Opens a new step after the first tempo is set, so that one undo takes back the 120 and lands
    // on 60.
    undo.beginNewTransaction ("set tempo");
    setBpm (120.0);
    // The loop keeps its seconds when the tempo is set: 8 to 16 s, once bars 3 to 5, are now bars
    // 5 to 9.
    ASSERT_NEAR (transport.getLoopRange().getStart().inSeconds(), barTime (5.0).inSeconds(), 1.0e-9);
    ASSERT_NEAR (transport.getLoopRange().getEnd().inSeconds(), barTime (9.0).inSeconds(), 1.0e-9);

    std::optional<dawsession::LoopBarsAcrossUndo> loop;
    // Must be made before the undo, while the tempo map that gives the loop its bars is still in
    // force; reseat comes after the undo.
    loop.emplace (edit());
    undo.undo();
    ASSERT_NEAR (edit().tempoSequence.getBpmAt (te::TimePosition()), 60.0, 1.0e-9);
    EXPECT_TRUE (loop->reseat());
    // Bars 5 to 9 at 60 BPM start at beats 16 and 32, which are 16 and 32 s.
    EXPECT_NEAR (transport.getLoopRange().getStart().inSeconds(), 16.0, 1.0e-6);
    EXPECT_NEAR (transport.getLoopRange().getEnd().inSeconds(), 32.0, 1.0e-6);

    // An undo that leaves the tempo map alone leaves the loop alone.
    transport.setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) });
    // The rename gets a step of its own, so that the undo does not reach back to a tempo change.
    undo.beginNewTransaction ("rename");
    track (0).setName ("Lead");
    loop.emplace (edit());
    undo.undo();
    EXPECT_FALSE (loop->reseat());
    EXPECT_NEAR (transport.getLoopRange().getStart().inSeconds(), 1.0, 1.0e-9);
}

TEST_F (CoreWarpTuning, SynthKnobsTakeTheValueOfTheirStoredStateUnlessAutomated)
{
    auto synth = track (0).pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr), 0);
    ASSERT_NE (synth, nullptr);

    // Parameters attached to a stored value are the ones that can be brought back to it; the rest
    // are left out of the choice.
    juce::Array<te::AutomatableParameter*> knobs;

    for (auto* p : synth->getAutomatableParameters())
        if (p->isAttachedToCurrentValue())
            knobs.add (p);

    ASSERT_GE (knobs.size(), 2);
    auto* plain = knobs[0];
    auto* automated = knobs[1];
    // One point, even at the present value, makes the parameter an automated one, and the resync
    // then leaves it to its curve.
    automated->getCurve().addPoint (te::TimePosition(), automated->getCurrentValue(), 0.0f, nullptr);
    const auto stored = plain->getCurrentValue();
    // Picks an end of the range that differs from the present value: the start if the value is
    // above it, otherwise the end. A knob from 0 to 1 goes from 0.5 to 0, and from 0 to 1.
    const auto away = [] (te::AutomatableParameter* p)
    {
        const auto range = p->getValueRange();
        return p->getCurrentValue() > range.getStart() ? range.getStart() : range.getEnd();
    };

    // Values that left their stored state (as a restored state leaves a live value behind).
    plain->setValueFromAutomation (away (plain));
    const auto automatedLive = away (automated);
    automated->setValueFromAutomation (automatedLive);

    // One knob is brought back, the plain one. The second call further down finds nothing left to
    // do.
    EXPECT_EQ (dawsession::resyncInstrumentKnobsAfterUndo (edit()), 1);
    EXPECT_FLOAT_EQ (plain->getCurrentValue(), stored);
    EXPECT_FLOAT_EQ (automated->getCurrentValue(), automatedLive);
    EXPECT_EQ (dawsession::resyncInstrumentKnobsAfterUndo (edit()), 0);
}
