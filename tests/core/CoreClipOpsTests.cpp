// The clip operations on a headless edit: no window and no view. Every operation is one named
// undo step that, undone, leaves the edit as it was; an address that names nothing and a
// value out of range change nothing; what is heard is checked on rendered samples.
#include "daw/core/ClipOps.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"
#include "tests/support/RenderedAudio.h"

#include <cmath>
#include <functional>

namespace core_clip_ops_tests_detail
{
    namespace te = tracktion::engine;

    /** What the edit holds of its tracks and clips, to compare before and after an undo. */
    juce::ValueTree tracksOf (te::Edit& edit)
    {
        // A new tree filled with deep copies, so later edits of the tracks do not reach it and it
        // can serve as the picture from before.
        juce::ValueTree copy ("TRACKS");

        for (auto* t : te::getAudioTracks (edit))
            copy.appendChild (t->state.createCopy(), nullptr);

        return copy;
    }

    // Places on the timeline in seconds, not in the source file: the clip's offset is no part of
    // them.
    double startOf (te::Clip& c)    { return c.getPosition().getStart().inSeconds(); }
    double endOf (te::Clip& c)      { return c.getPosition().getEnd().inSeconds(); }
}

using namespace core_clip_ops_tests_detail;

// Each test works on a real edit through a ClipOps of its own. Clips are addressed by track name
// and index, as the operations take them, and read back through the engine's objects.
class CoreClipOps : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        // The flag lives outside this fixture, so it is put to a known value here and does not
        // depend on what ran before.
        dawsession::agentTurnActiveFlag() = false;
        // The operations find a track by its name, so the names they are given in the tests are
        // set here.
        track (0).setName ("Audio 1");
        track (1).setName ("Audio 2");
        tone = home().getChildFile ("tone.wav");
        // The 4 s length and the peak of 0.5 are what later numbers rest on: a right edge can go
        // to 4.000 s at most, and normalising to -1 dB takes about +5.02 dB.
        ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.5f, 4.0, 44100.0), 44100.0, 32));
        freshClips();
    }

    /** "Audio 1" holds the tone at 0..4 s and at 6..8 s, and nothing is to undo. */
    void freshClips()
    {
        // Takes the last clip until none is left, asking for the list anew each time, since every
        // removal changes it.
        for (auto* t : te::getAudioTracks (*edit))
            while (! t->getClips().isEmpty())
                t->getClips().getLast()->removeFromParent();

        // Index 0 is the clip at 0..4 and index 1 the one at 6..8. Both play the file from its
        // beginning, so the second uses its first 2 s.
        placeWave (0, tone, 0.0, 4.0);
        placeWave (0, tone, 6.0, 8.0);
        // Comes last, so that removing and placing the clips is not in the history. The tests take
        // anything that can be undone for the work of the operation.
        edit->getUndoManager().clearUndoHistory();
    }

    // Lets clips that are already there stay, and plays the file from its start, as the offset is
    // zero. The result is used unchecked, so the file must be one the engine can insert.
    te::WaveAudioClip& placeWave (int trackIndex, const juce::File& file, double start, double end)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
        return *track (trackIndex).insertWaveClip ("Tone", file, where, te::DeleteExistingClips::no);
    }

    // Looks the clip up again at each call, so after a move, split or delete the same index may
    // mean another clip. There must be an audio clip at that index: nothing is checked before the
    // reference is made.
    te::AudioClipBase& audio (int trackIndex, int index)
    {
        return *dynamic_cast<te::AudioClipBase*> (track (trackIndex).getClips()[index]);
    }

    /** The track alone over a range, rendered at 44100 Hz as floats. */
    juce::AudioBuffer<float> renderTrack (int trackIndex, double start, double end)
    {
        // Every call renders to the same file name, so compare the buffers that are returned and
        // not the file.
        return qtest::renderedAudio (*edit, &track (trackIndex), start, end, home().getChildFile ("render.wav"));
    }

    juce::File tone;
};

//==============================================================================
TEST_F (CoreClipOps, EveryOperationIsOneNamedStepThatUndoesToTheEditAsItWas)
{
    // One row for each operation. `run` brings the different results, a bool, an error text, a
    // number or a count, down to whether it was applied, so that the loop below can treat them
    // alike.
    struct Case
    {
        // Serves twice: as the name in a failure's trace and as the exact undo description
        // expected.
        const char* step;
        std::function<bool (dawcore::ClipOps&)> run;
        std::function<void()> check;
        /** What the clip needs first (not part of the step). */
        std::function<void()> prepare = {};
    };

    const auto takes = [this]
    {
        // Three recorded takes of the first clip (other files, so that none is the same
        // audio as a later one); the last one plays.
        auto& wave = dynamic_cast<te::WaveAudioClip&> (audio (0, 0));

        for (int i = 0; i < 3; ++i)
        {
            // The takes are sines of 110, 220 and 330 Hz, each in a file of its own.
            const auto take = home().getChildFile ("take" + juce::String (i) + ".wav");
            ASSERT_TRUE (qtest::audio::write (take, qtest::audio::sine (110.0 * (i + 1), 0.3f, 4.0, 44100.0), 44100.0, 32));
            wave.addTake (take.getFullPathName());
        }

        // With take 2 playing, choosing take 0 in the "select take" row is a real change and gives
        // a step to undo.
        wave.setCurrentTake (2);
    };

    // A root note given with the switch joins the step open before (the command's own);
    // here the clip knows its key already.
    const auto inA = [this]
    {
        // This is a copy of the clip's loop info, so the root only counts once it has been set
        // back on the clip.
        auto info = audio (0, 0).getLoopInfo();
        info.setRootNote (9);
        audio (0, 0).setLoopInfo (info);
    };

    // The rows do not build on each other: the clips are placed afresh before each, so they can be
    // reordered or added to freely.
    const Case cases[] = {
        { "move clip", [] (auto& ops) { return ops.moveClip ("Audio 1", 1, 10.0); },
          [this] { EXPECT_DOUBLE_EQ (startOf (*track (0).getClips()[1]), 10.0);
                         // The clip ran from 6 to 8, so its 2 s length comes along from 10 to 12.
                         EXPECT_DOUBLE_EQ (endOf (*track (0).getClips()[1]), 12.0); } },
        { "trim clip", [] (auto& ops) { return ops.trimClip ("Audio 1", 0, true, 1.0, true, 3.0).isEmpty(); },
          [this] { EXPECT_NEAR (startOf (audio (0, 0)), 1.0, 1e-9);
                         EXPECT_NEAR (endOf (audio (0, 0)), 3.0, 1e-9);
                         // The start moved 1 s to the right, and the offset into the file grew by
                         // the same 1 s. Without that the audio would slide along with the edge.
                         EXPECT_NEAR (audio (0, 0).getPosition().getOffset().inSeconds(), 1.0, 1e-9) << "what plays stays put"; } },
        { "split clip", [] (auto& ops) { return ops.splitClip ("Audio 1", 0, 1.5).isEmpty(); },
          [this] { ASSERT_EQ (track (0).getClips().size(), 3);
                         // The pieces are counted by their times and not read by index, so the
                         // check does not depend on where the split puts the new piece in the
                         // list.
                         int at1 = 0;
                         for (auto* c : track (0).getClips())
                             at1 += std::abs (startOf (*c) - 1.5) < 1e-9 && std::abs (endOf (*c) - 4.0) < 1e-9 ? 1 : 0;
                         EXPECT_EQ (at1, 1) << "the right piece runs from the cut to the old end"; } },
        { "duplicate clip", [] (auto& ops) { return ops.duplicateClip ("Audio 1", 1); },
          [this] { ASSERT_EQ (track (0).getClips().size(), 3);
                         // The copy starts where its original ends: 6..8 gives 8..10.
                         bool copyAt8 = false;
                         for (auto* c : track (0).getClips())
                             copyAt8 = copyAt8 || (std::abs (startOf (*c) - 8.0) < 1e-9 && std::abs (endOf (*c) - 10.0) < 1e-9);
                         EXPECT_TRUE (copyAt8); } },
        { "delete clip", [] (auto& ops) { return ops.deleteClip ("Audio 1", 0); },
          [this] { ASSERT_EQ (track (0).getClips().size(), 1);
                         // What is left is the second clip, now at index 0, so the one at 0..4 is
                         // the one that went.
                         EXPECT_DOUBLE_EQ (startOf (*track (0).getClips()[0]), 6.0); } },
        { "clip fade", [] (auto& ops) { return ops.fadeClip ("Audio 1", 0, true, 0.5, true, 0.25); },
          [this] { EXPECT_NEAR (audio (0, 0).getFadeIn().inSeconds(), 0.5, 1e-9);
                         EXPECT_NEAR (audio (0, 0).getFadeOut().inSeconds(), 0.25, 1e-9); } },
        { "clip gain", [] (auto& ops) { return ops.setClipGain ("Audio 1", 0, -6.0, false); },
          [this] { EXPECT_NEAR (audio (0, 0).getGainDB(), -6.0, 1e-5); } },
        { "clip normalize", [] (auto& ops) { return std::isfinite (ops.normalizeClip ("Audio 1", 0, -1.0)); },
          [this] { EXPECT_NEAR (audio (0, 0).getGainDB(), -1.0 - 20.0 * std::log10 (0.5), 0.01); } },
        { "reverse clip", [] (auto& ops) { return ops.reverseClip ("Audio 1", 0, true); },
          [this] { EXPECT_TRUE (audio (0, 0).isReversed.get()); } },
        { "loop clip", [] (auto& ops) { return ops.loopClip ("Audio 1", 0, true).isEmpty(); },
          [this] { EXPECT_TRUE (audio (0, 0).isLooping()); } },
        { "add warp marker", [] (auto& ops) { return ops.addWarpMarker ("Audio 1", 0, 1.0, 1.2) >= 0; },
          [this] { EXPECT_TRUE (audio (0, 0).warpTime.get());
                         // The operation switches the warp on as well as adding the marker, and
                         // both belong to the one step.
                         EXPECT_GE (audio (0, 0).getWarpTimeManager().getNumMarkers(), 1); } },
        { "clip pitch", [] (auto& ops) { return ops.pitchClip ("Audio 1", 0, 3.0, false); },
          [this] { EXPECT_FLOAT_EQ (audio (0, 0).getPitchChange(), 3.0f); } },
        { "clip follow key", [] (auto& ops) { return ops.setFollowKey ("Audio 1", 0, true, -1).isEmpty(); },
          [this] { EXPECT_TRUE (audio (0, 0).autoPitch.get());
                         // The root passed in is -1, which names none, so the 9 read here is the
                         // one `inA` gave the clip.
                         EXPECT_EQ (audio (0, 0).getLoopInfo().getRootNote(), 9); }, inA },
        { "clip stretch mode", [] (auto& ops) { return ops.setStretchMode ("Audio 1", 0, "Off").isEmpty(); },
          [this] { EXPECT_EQ ((int) audio (0, 0).getTimeStretchMode(), 0); } },
        { "clip warp", [] (auto& ops) { return ops.warpClip ("Audio 1", 0, true, 120.0); },
          [this] { EXPECT_TRUE (audio (0, 0).autoTempo.get()); } },
        { "warp all clips", [] (auto& ops) { return ops.warpAll (true) == 2; },
          [this] { EXPECT_TRUE (audio (0, 0).autoTempo.get());
                         // The count of 2 takes in both clips of "Audio 1". The other track is
                         // empty.
                         EXPECT_TRUE (audio (0, 1).autoTempo.get()); } },
        { "add clip effect", [] (auto& ops) { return ops.addClipEffect ("Audio 1", 0, "invert", 0.0, false); },
          [this] { EXPECT_TRUE (audio (0, 0).effectsEnabled()); } },
        { "show takes", [] (auto& ops) { return ops.showTakes ("Audio 1", 0, true); },
          [this] { EXPECT_TRUE (audio (0, 0).isShowingTakes()); }, takes },
        { "select take", [] (auto& ops) { return ops.selectTake ("Audio 1", 0, 0); },
          [this] { EXPECT_EQ (audio (0, 0).getCurrentTake(), 0); }, takes },
        { "comp segment", [] (auto& ops) { return ops.compSetSegment ("Audio 1", 0, 1.0, 2.0, 0); },
          [this] { EXPECT_TRUE (dynamic_cast<te::WaveAudioClip&> (audio (0, 0)).isCurrentTakeComp()); }, takes },
        { "delete unused takes", [] (auto& ops) { return ops.deleteUnusedTakes ("Audio 1", 0); },
          [this] { EXPECT_LT (audio (0, 0).getNumTakes (true), 3); }, takes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        freshClips();

        // Rows without a preparation leave the function empty. With one, the history is cleared
        // again afterwards, or the undo below could reach into the preparation.
        if (c.prepare != nullptr)
        {
            c.prepare();
            edit->getUndoManager().clearUndoHistory();
        }

        // Taken after the preparation, since that is the state one undo has to bring back.
        const auto before = tracksOf (*edit);
        dawcore::ClipOps ops (*edit);
        int changes = 0;
        // Set before the operation runs, or its notice would be missed.
        ops.onChange = [&changes] (const dawcore::ClipChange&) { ++changes; };

        // A failure here leaves the whole test and not just this row, so the rows after it are not
        // run.
        ASSERT_TRUE (c.run (ops));
        c.check();
        // How many notices an operation sends is left open. It only has to send one.
        EXPECT_GE (changes, 1) << "whoever shows the clips hears of the change";

        auto& undo = edit->getUndoManager();
        // Read before the undo, which moves on to whatever step lies below.
        EXPECT_EQ (undo.getUndoDescription(), c.step);
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (tracksOf (*edit).isEquivalentTo (before))
            << "one undo leaves the edit as it was:\n" << tracksOf (*edit).toXmlString() << "\nwas\n" << before.toXmlString();
        // The history was empty before the operation, so anything left to undo would be a second
        // step of its own.
        EXPECT_FALSE (undo.canUndo()) << "the operation was one step";
    }
}

//==============================================================================
TEST_F (CoreClipOps, RefusalsChangeNothingAndOpenNoStep)
{
    // One row for each refusal. `run` answers a text: empty when the operation went through,
    // otherwise the reason, or "refused" where the operation gives none.
    struct Case
    {
        const char* what;
        std::function<juce::String (dawcore::ClipOps&)> run;
        /** The refusal, or the start of it. */
        juce::String expected;
    };

    const auto refused = [] (bool done) { return done ? juce::String() : juce::String ("refused"); };
    // Normalising answers the gain as a number, and one that is not finite stands for a refusal.
    const auto noNumber = [] (double value) { return std::isfinite (value) ? juce::String() : juce::String ("refused"); };
    // For operations that answer a bool and write their reason to a string. If they refuse and
    // write nothing, "refused" stands in, so a refusal is not mistaken for the empty text of
    // success.
    const auto why = [] (std::function<bool (juce::String&)> run)
    {
        juce::String text;
        return run (text) ? juce::String() : (text.isNotEmpty() ? text : juce::String ("refused"));
    };

    // The limits follow from the clips: indices 0 and 1 exist, so 2 is the first past the end; the
    // file lasts 4 s and plays from its start, so the right edge stops at 4.000; a split at 0.001
    // would leave 1 ms on the left.
    const Case cases[] = {
        { "no such track: move", [&] (auto& ops) { return refused (ops.moveClip ("Nobody", 0, 1.0)); }, "refused" },
        { "no such track: trim", [] (auto& ops) { return ops.trimClip ("Nobody", 0, true, 1.0, false, 0.0); }, "clip not found" },
        { "no such track: split", [] (auto& ops) { return ops.splitClip ("Nobody", 0, 1.0); }, "no clip 0 on Nobody" },
        { "no such track: loop", [] (auto& ops) { return ops.loopClip ("Nobody", 0, true); }, "clip not found" },
        { "the sink is no track", [&] (auto& ops) { return refused (ops.deleteClip ("sink:null", 0)); }, "refused" },
        { "index -1", [&] (auto& ops) { return refused (ops.deleteClip ("Audio 1", -1)); }, "refused" },
        { "index past the last clip", [&] (auto& ops) { return refused (ops.duplicateClip ("Audio 1", 2)); }, "refused" },
        { "index past the last clip: gain", [&] (auto& ops) { return refused (ops.setClipGain ("Audio 1", 2, 0.0, false)); }, "refused" },
        { "no clip on the track: pitch", [&] (auto& ops) { return refused (ops.pitchClip ("Audio 2", 0, 2.0, false)); }, "refused" },
        { "no clip: normalize", [&] (auto& ops) { return noNumber (ops.normalizeClip ("Audio 1", 3, -1.0)); }, "refused" },
        { "trim before 0:00", [] (auto& ops) { return ops.trimClip ("Audio 1", 0, true, -1.0, false, 0.0); }, "start_s is before 0:00" },
        { "trim under 50 ms", [] (auto& ops) { return ops.trimClip ("Audio 1", 0, true, 1.0, true, 1.02); },
          "the clip would be 20.0 ms long - a clip is at least 50 ms (start 1.000 s, end 1.020 s)" },
        { "trim past the file", [] (auto& ops) { return ops.trimClip ("Audio 1", 0, false, 0.0, true, 5.0); },
          "end_s 5.000 s is past the end of this clip's audio file - its right edge can go to 4.000 s at most" },
        { "split outside the clip", [] (auto& ops) { return ops.splitClip ("Audio 1", 0, 5.0); },
          "the split point is outside that clip (it runs 0.000s to 4.000s)" },
        { "split leaving a sliver", [] (auto& ops) { return ops.splitClip ("Audio 1", 0, 0.001); }, "that split would leave a piece of 1.0 ms" },
        { "unknown stretch mode", [] (auto& ops) { return ops.setStretchMode ("Audio 1", 0, "zzz"); }, "no stretch mode called 'zzz'" },
        { "following the key with no root", [] (auto& ops) { return ops.setFollowKey ("Audio 1", 0, true, -1); },
          "tell me what key this clip is in first (root_note)" },
        { "moving a marker with no warp", [&] (auto& ops) { return refused (ops.moveWarpMarker ("Audio 1", 0, 0, 1.0)); }, "refused" },
        { "removing a marker with no warp", [&] (auto& ops) { return refused (ops.removeWarpMarker ("Audio 1", 0, 0)); }, "refused" },
        { "unknown clip effect", [&] (auto& ops) { return refused (ops.addClipEffect ("Audio 1", 0, "zzz", 0.0, false)); }, "refused" },
        { "removing an effect that is not there", [&] (auto& ops) { return refused (ops.removeClipEffect ("Audio 1", 0, 0)); }, "refused" },
        { "selecting a take of a clip with none", [&] (auto& ops) { return refused (ops.selectTake ("Audio 1", 0, 0)); }, "refused" },
        { "comping a clip with no takes", [&] (auto& ops) { return why ([&] (auto& w) { return ops.compSetSegment ("Audio 1", 0, 0.0, 1.0, 0, &w); }); },
          "the clip has no takes to comp from" },
        { "flattening what is no comp", [&] (auto& ops) { return refused (ops.compFlatten ("Audio 1", 0)); }, "refused" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The clips are not placed afresh between rows. Each refusal has to leave them as they are
        // for the next row to start from the same edit.
        const auto before = tracksOf (*edit);
        dawcore::ClipOps ops (*edit);
        const auto text = c.run (ops);
        // Only the start is compared, as some texts go on after it. An operation that went through
        // gives an empty text, which starts with none of the expected ones and so fails.
        EXPECT_TRUE (text.startsWith (c.expected)) << text;
        EXPECT_TRUE (tracksOf (*edit).isEquivalentTo (before)) << "a refusal changes nothing";
        // The fixture cleared the history and no row before this one opened a step, so even an
        // empty step would show here.
        EXPECT_FALSE (edit->getUndoManager().canUndo()) << "a refusal opens no step";
    }
}

TEST_F (CoreClipOps, GainAndNormaliseAreHeldToTheirRange)
{
    struct Case { double asked, held; };
    dawcore::ClipOps ops (*edit);

    // Gains are held to -60..+24 dB and not refused: 30 becomes 24, -100 becomes -60, and -7.5
    // passes as it is.
    for (const auto c : { Case { 30.0, 24.0 }, Case { -100.0, -60.0 }, Case { -7.5, -7.5 } })
    {
        ASSERT_TRUE (ops.setClipGain ("Audio 1", 0, c.asked, false));
        EXPECT_NEAR (audio (0, 0).getGainDB(), c.held, 1e-5) << c.asked;
    }

    EXPECT_FALSE (ops.setClipGain ("Audio 1", 2, 0.0, false));

    // A peak at -60 dBFS would need +59 dB: held at +24.
    const auto quiet = home().getChildFile ("quiet.wav");
    ASSERT_TRUE (qtest::audio::write (quiet, qtest::audio::sine (440.0, 0.001f, 1.0, 44100.0), 44100.0, 32));
    placeWave (1, quiet, 0.0, 1.0);
    // The answer is the gain as it was held, not the 59 dB that would have been needed.
    EXPECT_NEAR (ops.normalizeClip ("Audio 2", 0, -1.0), 24.0, 1e-9);
    // There is no clip 3 on that track. The answer is a NaN because any ordinary number could be a
    // real gain.
    EXPECT_TRUE (std::isnan (ops.normalizeClip ("Audio 2", 3, -1.0)));
}

TEST_F (CoreClipOps, NormaliseAndGainAreHeardOnTheRenderedTrack)
{
    dawcore::ClipOps ops (*edit);
    // The range lies inside the clip at 0..4 and keeps half a second from both ends, so the peak
    // is that of the steady tone.
    const auto before = renderTrack (0, 0.5, 3.5);
    ASSERT_GT (before.getNumSamples(), 0);
    EXPECT_NEAR (qtest::audio::peak (before), 0.5f, 0.01f);

    // The tone peaks at 0.5 (-6 dBFS): normalised to -1 dBFS it peaks at 0.891.
    const auto gain = ops.normalizeClip ("Audio 1", 0, -1.0);
    // The tone peaks at -6.02 dB, so -1 dB is 5.02 dB higher. The answer is kept, as the next gain
    // is worked out from it.
    EXPECT_NEAR (gain, -1.0 - 20.0 * std::log10 (0.5), 0.01);
    EXPECT_NEAR (qtest::audio::peak (renderTrack (0, 0.5, 3.5)), std::pow (10.0f, -1.0f / 20.0f), 0.01f);

    // -6 dB more halves it.
    ASSERT_TRUE (ops.setClipGain ("Audio 1", 0, gain - 6.0206, false));
    // The gain is set, not added to: 5.02 - 6.02 leaves the clip at about -1 dB, and 0.5 * 0.891
    // is a peak of about 0.446. A gain added on top would give another number.
    EXPECT_NEAR (qtest::audio::peak (renderTrack (0, 0.5, 3.5)), 0.5f * std::pow (10.0f, -1.0f / 20.0f), 0.01f);

    // A second's fade-in: quiet at its start, full after it.
    ASSERT_TRUE (ops.fadeClip ("Audio 1", 0, true, 1.0, false, 0.0));
    const auto faded = renderTrack (0, 0.0, 2.0);
    const int rate = 44100;
    // Compares the first 50 ms, 2205 samples, with half a second that starts at 1.25 s, well after
    // the fade has ended. The ratio holds whatever the clip's gain is, so the gains set above do
    // not matter.
    EXPECT_LT (faded.getRMSLevel (0, 0, rate / 20), 0.1f * faded.getRMSLevel (0, rate + rate / 4, rate / 2));
}

TEST_F (CoreClipOps, TheTrackTextIsFoundFromTheEditAsTheArrangementListsItsRows)
{
    // Edit order: Audio 1, Audio 2, then X and a second "Audio 1" routed into bus:Drums, a
    // return and the sink. The rows: Audio 1, Audio 2, bus:Drums with X and the second
    // "Audio 1" under it, then the return.
    edit->ensureNumberOfAudioTracks (6);
    // These stand for the tracks themselves, so the renaming and routing below change what the
    // lookups find without the references having to be taken again.
    auto& x = track (2);
    auto& twin = track (3);
    auto& bus = track (4);
    auto& verb = track (5);
    x.setName ("X");
    twin.setName ("Audio 1");
    bus.setName ("bus:Drums");
    verb.setName ("return:Verb");
    x.getOutput().setOutputToTrack (&bus);
    twin.getOutput().setOutputToTrack (&bus);
    edit->ensureNumberOfAudioTracks (7);
    track (6).setName ("sink:null");

    // A null stands for a text that names no row: the sink, which is a track of the edit but has
    // no row, an unknown name and an empty one.
    struct Case { const char* text; te::AudioTrack* expected; };
    const Case cases[] = {
        { "Audio 1", &track (0) },   // two of that name: the first row wins
        { "Audio 2", &track (1) },
        { "X", &x },                 // inside the bus's group
        { "bus:Drums", &bus },
        { "return:Verb", &verb },
        { "sink:null", nullptr },
        { "Nobody", nullptr },
        { "", nullptr },
    };

    // The same object is asked before and after the tracks are renamed and routed, so it has to
    // read the edit at each lookup and not keep a list from the first.
    dawcore::ClipOps ops (*edit);

    for (const auto& c : cases)
        EXPECT_EQ (ops.track (c.text), c.expected) << c.text;

    // A group's rows stand where its first member does: once the first track joins the
    // group, a later member comes before an ordinary track of its name, as on the screen.
    twin.setName ("Audio 2");
    // The group stands where X does, at the third track, so the plain "Audio 2" comes before the
    // twin that now has the same name.
    EXPECT_EQ (ops.track ("Audio 2"), &track (1)) << "an ordinary row before the group";
    track (0).getOutput().setOutputToTrack (&bus);
    // Now the group's first member is the first track, so the whole group moves up there. The twin
    // inside it comes before the plain "Audio 2", though it is later in the edit.
    EXPECT_EQ (ops.track ("Audio 2"), &twin);
    EXPECT_EQ (ops.track ("Audio 1"), &track (0));

    // The clip index counts the track's clip list.
    EXPECT_EQ (ops.clip ("Audio 1", 1), track (0).getClips()[1]);
    // The same address gives the clip as an audio clip. Past the end or below zero the lookup
    // answers null and does not fall back to a neighbour.
    EXPECT_EQ (ops.audioClip ("Audio 1", 0), &audio (0, 0));
    EXPECT_EQ (ops.clip ("Audio 1", 2), nullptr);
    EXPECT_EQ (ops.clip ("Audio 1", -1), nullptr);
}

TEST_F (CoreClipOps, SplitAndDuplicateSayWhatTheyDidAndNameTheClipToSelect)
{
    dawcore::ClipOps ops (*edit);
    // Both lists are cleared before a step whose messages are to be read alone, so each check sees
    // just what that one operation said and reported.
    juce::StringArray said;
    std::vector<dawcore::ClipChange> changes;
    ops.onStatus = [&said] (const juce::String& text) { said.add (text); };
    ops.onChange = [&changes] (const dawcore::ClipChange& change) { changes.push_back (change); };

    // Taken before the split, to show that the left piece is the same clip object made shorter and
    // not a new one.
    auto* first = track (0).getClips()[0];
    ASSERT_EQ (ops.splitClip ("Audio 1", 0, 2.0), juce::String());
    EXPECT_EQ (said.joinIntoString ("|"), "split at 2.00s");
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].rebuild, dawcore::ClipChange::Rebuild::yes);
    // A view that selected the clip before can keep its selection after rebuilding.
    EXPECT_EQ (changes[0].select, first) << "the left piece stays selected";

    said.clear();
    changes.clear();
    // Clip 0 is the left piece now, 0..2, so 3.0 lies outside it, though the whole clip would have
    // taken it. The caller gets the bare reason, and the status line the same reason with
    // "couldn't split" before it.
    ASSERT_EQ (ops.splitClip ("Audio 1", 0, 3.0), "the split point is outside that clip (it runs 0.000s to 2.000s)");
    EXPECT_EQ (said.joinIntoString ("|"), juce::String::fromUTF8 ("couldn't split \xe2\x80\x94 the split point is outside that clip (it runs 0.000s to 2.000s)"));
    // A refusal reports no change, so whoever shows the clips has nothing to rebuild.
    EXPECT_TRUE (changes.empty());

    said.clear();
    // This form takes the clip itself and answers the copy, where the one by track and index
    // answers whether it was done.
    auto* copy = ops.duplicateClip (track (0).getClips()[0]);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (said.joinIntoString ("|"), "duplicated Tone");
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].select, copy);
    // The copy is to be selected and also brought into view.
    EXPECT_TRUE (changes[0].reveal);
    // The original runs 0..2, so the copy starts at 2.0, although the right piece from the split
    // starts there too.
    EXPECT_DOUBLE_EQ (startOf (*copy), 2.0);

    said.clear();
    ASSERT_TRUE (ops.deleteClip ("Audio 1", 0));
    EXPECT_EQ (said.joinIntoString ("|"), juce::String::fromUTF8 ("deleted Tone \xc2\xb7 Ctrl+Z to undo"));
}
