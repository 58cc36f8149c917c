// The groove amount change built on a worker, on a headless session: every clip ends with
// exactly the markers, and the edit with exactly the tree, that rebuilding each clip's map
// marker by marker on the message thread gives, and one undo step takes every clip back.
#include "daw/app/StoredIds.h"
#include "tests/support/CoreClipFixture.h"

#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"

#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/ClipStateHelpers.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/tempo/TempoSequence.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace core_groove_amount_worker_tests_detail
{
    namespace te = tracktion::engine;

    /** The map rebuilt the way it was before the worker: the base restored and the bent map
        put on, one marker tree at a time, each through the clip's undo manager. */
    bool rebuildMarkerByMarker (te::Edit& edit, te::AudioClipBase& clip, double editAmount)
    {
        // Two separate tolerances in seconds: a grid line within 1 ms of a base marker is left
        // out, while two markers are the same only if both their times agree within 1e-6.
        constexpr double nearMarker = 0.001, sameMarker = 1.0e-6;
        const auto name = clip.state[storedids::grooveName].toString();
        const auto* groove = edit.engine.getGrooveTemplateManager().getTemplateByName (name);
        const auto frame = dawsession::audioGrooveFrame (edit, clip);

        // These refusals come before any marker is touched, so a clip without a usable groove
        // keeps its map and is not counted.
        if (name.isEmpty() || groove == nullptr || groove->isEmpty() || ! frame)
            return false;

        // The clip's own strength, 1 if none is stored, is scaled by the edit's amount: 0.7 at an
        // amount of 0.5 bends by 0.35.
        const auto ownStrength = juce::jlimit (0.0, 1.0, (double) clip.state.getProperty (storedids::grooveStrength, 1.0));
        const auto amount = (float) juce::jlimit (0.0, 1.0, ownStrength * editAmount);
        auto& warp = clip.getWarpTimeManager();
        // From here on the clip is changed: the groove always bends the stored base, never the map
        // an earlier amount left behind.
        warp.removeAllMarkers();

        // The base is text of source:warp pairs in seconds, parted by semicolons. "0:0;3:3.1" is
        // two markers, the second playing source time 3 at warp time 3.1.
        for (auto& piece : juce::StringArray::fromTokens (clip.state[storedids::grooveBase].toString(), ";", {}))
        {
            if (! piece.containsChar (':'))
                continue;

            const te::WarpMarker m { te::TimePosition::fromSeconds (piece.upToFirstOccurrenceOf (":", false, false).getDoubleValue()),
                                     te::TimePosition::fromSeconds (piece.fromFirstOccurrenceOf (":", false, false).getDoubleValue()) };
            bool repeated = false;

            // Both times must agree for a repeat. After 2:2, the pair 2.0000005:1.9999996 is
            // dropped, but 2.0000005:2.0000012 is kept because its warp time is 1.2e-6 away.
            for (auto& other : warp.getMarkers())
                repeated = repeated || (std::abs (other.sourceTime.inSeconds() - m.sourceTime.inSeconds()) <= sameMarker
                                        && std::abs (other.warpTime.inSeconds() - m.warpTime.inSeconds()) <= sameMarker);

            if (! repeated)
                warp.insertMarker (m);
        }

        // A copy, because it is still read after the manager's markers are removed again below.
        const auto base = warp.getMarkers();

        // One marker spans no time to bend. The clip is not counted, but its base marker has
        // already been put back and stays.
        if (base.size() < 2)
            return false;

        const auto beatsAt = [&edit] (te::TimePosition t) { return edit.tempoSequence.toBeats (t).inBeats(); };
        const auto first = base.getFirst().warpTime.inSeconds(), last = base.getLast().warpTime.inSeconds();
        const auto secondsPerBeat = 60.0 / frame->sourceBpm;
        // The grid step in file seconds: at 120 BPM with 2 notes per beat it is 0.25. The floor of
        // 1 keeps a groove with no notes per beat from dividing by zero.
        const auto step = secondsPerBeat / std::max (groove->getNotesPerBeat(), 1);
        const auto offsetBeats = clip.getOffsetInBeats().inBeats();
        const auto lengthBeats = std::max (beatsAt (clip.getEnd()) - beatsAt (clip.getStart()), 0.0);
        // Only the part of the file the clip plays gets grid markers, with one step to spare at
        // each side. With an offset of 4 beats, a length of 80, 0.5 s a beat and a 0.0625 s step,
        // that is 1.9375 s to 42.0625 s, cut to the base map's own ends.
        const auto lower = std::max (first, offsetBeats * secondsPerBeat - step);
        const auto upper = std::min (step + (offsetBeats + lengthBeats) * secondsPerBeat, last - nearMarker);
        auto entries = base;

        // The cap counts base markers too, so a dense base leaves less room for grid lines. These
        // are added after the base, so entries is not in time order.
        for (auto t = std::max (first + step, lower); t < upper && entries.size() < dawsession::maxGrooveMarkers; t += step)
        {
            bool nearBase = false;

            for (auto& m : base)
                nearBase = nearBase || std::abs (m.warpTime.inSeconds() - t) < nearMarker;

            // The source time is the one the base map already gives at t, so an unbent grid marker
            // changes nothing in how the clip plays.
            if (! nearBase)
                entries.add ({ te::WarpTimeManager::warpTimeToSourceTime (base, te::TimePosition::fromSeconds (t)), te::TimePosition::fromSeconds (t) });
        }

        warp.removeAllMarkers();
        juce::Array<te::WarpMarker> placed;

        for (int i = 0; i < entries.size(); ++i)
        {
            auto m = entries[i];
            const auto w = m.warpTime.inSeconds();

            // The first entry and markers within 1 ms of either end stay put, so the ends of the
            // map don't move with the groove.
            if (i > 0 && w > first + nearMarker && w < last - nearMarker)
            {
                // Warp seconds become beats, the groove shifts them, and the result goes back to
                // seconds inside the two ends. With a start beat of 0, 0.5 s a beat and the [0,
                // 0.6] groove at full amount, 0.75 s is beat 1.5, moves to 1.65 and lands at 0.825
                // s.
                const auto grooved = groove->beatsTimeToGroovyTime (te::BeatPosition::fromBeats (frame->sourceStartBeat + w / secondsPerBeat), amount).inBeats();
                m.warpTime = te::TimePosition::fromSeconds (juce::jlimit (first + nearMarker, last - nearMarker, (grooved - frame->sourceStartBeat) * secondsPerBeat));
            }

            bool held = false;

            // Bending and clamping can bring two markers together, so the repeat check runs again
            // on the bent times, against those already placed.
            for (auto& other : placed)
                held = held || (std::abs (other.sourceTime.inSeconds() - m.sourceTime.inSeconds()) <= sameMarker
                                && std::abs (other.warpTime.inSeconds() - m.warpTime.inSeconds()) <= sameMarker);

            if (! held)
            {
                placed.add (m);
                warp.insertMarker (m);
            }
        }

        return true;
    }

    /** The amount change as it was: the amount stored, then every audio clip rebuilt. */
    int changeMarkerByMarker (te::Edit& edit, double amount, juce::UndoManager* undo)
    {
        amount = juce::jlimit (0.0, 1.0, amount);
        // The amount is stored through the same undo manager as the markers, so one undo step
        // takes back both.
        te::clipstate::getOrCreateChild (edit.state, storedids::editGroove, undo).setProperty (storedids::grooveAmount, amount, undo);
        int count = 0;

        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : track->getClips())
                if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                    count += rebuildMarkerByMarker (edit, *audio, amount) ? 1 : 0;

        return count;
    }
}

using namespace core_groove_amount_worker_tests_detail;

// Fixture whose clips cover the ways a rebuild can go, with snapshots of the tree and of the live
// markers to compare two ways of making the same change.
class CoreGrooveAmountWorker : public qtest::WarpSessionTest
{
protected:
    void SetUp() override
    {
        WarpSessionTest::SetUp();
        setBpm (120.0);
        expectOk (run ("groove.create", R"({"name": "Swing", "latenesses": [0, 0.6], "notes_per_beat": 2})"));
        expectOk (run ("groove.create", R"({"name": "Fine", "latenesses": [0, 0.3, -0.2, 0.1], "notes_per_beat": 8})"));
    }

    /** A warped clip of a 120 BPM file at [start, end) playing from offset, with a base map of
        `extra` markers a little off the file's own time between its two ends. */
    te::AudioClipBase& warpedClip (const juce::String& name, double seconds, double start, double end, double offset, int extra)
    {
        auto& clip = place (0, audioFile (name, seconds), start, end, offset);
        auto info = clip.getLoopInfo();
        // Two beats a second makes the file 120 BPM, whatever its length: 4 s is 8 beats.
        info.setNumBeats (seconds * 2.0);
        clip.setLoopInfo (info);
        clip.autoTempo = true;
        clip.warpTime = true;
        auto& warp = clip.getWarpTimeManager();
        warp.removeAllMarkers();
        std::vector<te::WarpMarker> markers { { {}, {} }, { te::TimePosition::fromSeconds (seconds), te::TimePosition::fromSeconds (seconds) } };

        for (int i = 1; i <= extra; ++i)
        {
            // Warp times are evenly spaced and only source times wobble, by at most 0.01 s. Even
            // 300 markers over 60 s lie about 0.2 s apart, so the order holds.
            const auto t = seconds * i / (extra + 1);
            markers.push_back ({ te::TimePosition::fromSeconds (t + 0.01 * std::sin (i * 0.7)), te::TimePosition::fromSeconds (t) });
        }

        warp.insertMarkers (markers);
        return clip;
    }

    // An empty string is the success result; anything else is the refusal's text and fails the
    // test.
    void groove (te::AudioClipBase& clip, const char* name, double strength)
    {
        EXPECT_EQ (dawsession::applyGrooveToAudioClip (edit(), clip, name, strength, &edit().getUndoManager()), juce::String());
    }

    /** Five clips: two grooved ones (one long and dense, one with an offset and its own
        strength), one whose base holds a single marker, a warped clip without a groove, and
        a grooved one whose base repeats markers within and just outside 1e-6 s (and holds
        huge times). */
    void buildClips()
    {
        groove (warpedClip ("loop_120bpm.wav", 4.0, 0.0, 4.0, 0.0, 0), "Swing", 1.0);
        groove (warpedClip ("long_120bpm.wav", 60.0, 8.0, 48.0, 2.0, 300), "Fine", 0.7);
        auto& single = warpedClip ("short_120bpm.wav", 4.0, 50.0, 54.0, 0.0, 0);
        groove (single, "Swing", 1.0);
        // Replaced after the groove was laid, so the clip still names its groove while its base
        // has too few markers to bend.
        single.state.setProperty (storedids::grooveBase, "1.000000000:1.000000000", nullptr);
        warpedClip ("plain_120bpm.wav", 4.0, 60.0, 64.0, 0.0, 5);
        auto& repeated = warpedClip ("repeat_120bpm.wav", 4.0, 70.0, 74.0, 0.0, 0);
        groove (repeated, "Swing", 0.9);
        repeated.state.setProperty (storedids::grooveBase, "0:0;2:2;2.0000005:1.9999996;2.0000005:2.0000012;3:3.1;3.0000001:3.1000009;"
                                                           "1e300:3.5;1e300:3.5;3.7:3.7;4:4", nullptr);
        // The set-up must not be in the history, so that an undo in a test reaches only what the
        // test did.
        edit().getUndoManager().clearUndoHistory();
    }

    juce::String treeNow()   { return edit().state.toXmlString(); }

    // Equality goes clip by clip and marker by marker, so a different count or order also counts
    // as a difference.
    struct Markers
    {
        juce::Array<juce::Array<te::WarpMarker>> perClip;
        bool operator== (const Markers&) const = default;
    };

    Markers markersNow()
    {
        Markers m;

        for (auto* clip : track (0).getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                m.perClip.add (audio->getWarpTimeManager().getMarkers());

        return m;
    }

    // The index must be that of an audio clip, as the cast is not checked. Indices move down when
    // an earlier clip is removed.
    te::AudioClipBase& clipAt (int index)   { return *dynamic_cast<te::AudioClipBase*> (track (0).getClips()[index]); }
};

TEST_F (CoreGrooveAmountWorker, TheWorkerGivesTheTreeAndTheUndoOfTheMarkerByMarkerRebuild)
{
    using namespace core_groove_amount_worker_tests_detail;
    buildClips();
    auto& undo = edit().getUndoManager();

    // Each pass ends with its amount applied, so the next starts from a bent map: 0 has to undo
    // the bend of 0.5, and the last 0.5 that of 1.
    for (const auto amount : { 0.5, 0.0, 1.0, 0.5 })
    {
        SCOPED_TRACE (amount);
        const auto before = treeNow();
        const auto markersBefore = markersNow();

        undo.beginNewTransaction();
        const auto oldCount = changeMarkerByMarker (edit(), amount, &undo);
        const auto oldTree = treeNow();
        const auto oldMarkers = markersNow();
        // The reference change is taken back and the tree checked, so both ways start from the
        // same state.
        ASSERT_TRUE (undo.undo());
        ASSERT_EQ (treeNow(), before);

        undo.beginNewTransaction();
        dawsession::GrooveAmountChange change (edit(), amount);
        change.waitUntilBuilt();
        EXPECT_TRUE (change.isBuilt());
        EXPECT_EQ (change.apply (&undo), oldCount);
        // A change applies once; a second call finds nothing to do and counts no clips.
        EXPECT_EQ (change.apply (&undo), 0);
        EXPECT_EQ (oldCount, 3);               // the single-marker base counts as no groove
        EXPECT_TRUE (markersNow() == oldMarkers);
        EXPECT_EQ (treeNow(), oldTree);
        EXPECT_GT (clipAt (1).getWarpTimeManager().getNumMarkers(), 300);
        // The lone base marker is put back although the clip is not counted.
        EXPECT_EQ (clipAt (2).getWarpTimeManager().getNumMarkers(), 1);
        // Two ends and the five markers between them, as this clip was built.
        EXPECT_EQ (clipAt (3).getWarpTimeManager().getNumMarkers(), 7);

        ASSERT_TRUE (undo.undo());             // one step takes every clip back
        EXPECT_EQ (treeNow(), before);
        EXPECT_TRUE (markersNow() == markersBefore);
        ASSERT_TRUE (undo.redo());
        EXPECT_EQ (treeNow(), oldTree);

        // The synchronous call is the same change built in place.
        ASSERT_TRUE (undo.undo());
        undo.beginNewTransaction();
        EXPECT_EQ (dawsession::setGrooveAmount (edit(), amount, &undo), oldCount);
        EXPECT_EQ (treeNow(), oldTree);
    }
}

TEST_F (CoreGrooveAmountWorker, AClipRemovedOrRegroovedWhileTheWorkerRunsEndsAsTheRebuildLeavesIt)
{
    using namespace core_groove_amount_worker_tests_detail;
    buildClips();
    auto& undo = edit().getUndoManager();

    // The worker holds until the clips have changed under it.
    juce::WaitableEvent edited;
    // The transaction opens before the clips are edited, so the removal, the new strength and the
    // applied amount form one step that a single undo takes back below.
    undo.beginNewTransaction();
    // The worker blocks without a time limit until the signal. The event is declared before the
    // change, so it outlives the object whose worker waits on it.
    dawsession::GrooveAmountChange change (edit(), 0.5, true, [&edited] { edited.wait (-1); });
    clipAt (1).removeFromParent();
    // Changed after the change object was made, so its result must follow the new strength: 0.25
    // at an amount of 0.5 bends by 0.125.
    clipAt (0).state.setProperty (storedids::grooveStrength, 0.25, &undo);
    edited.signal();
    change.waitUntilBuilt();
    // Three clips have a usable groove and one of them was removed.
    EXPECT_EQ (change.apply (&undo), 2);
    const auto workerTree = treeNow();
    const auto workerMarkers = markersNow();
    ASSERT_EQ (workerMarkers.perClip.size(), 4);

    ASSERT_TRUE (undo.undo());
    undo.beginNewTransaction();
    // The same edits in the same order, this time with the marker by marker rebuild, from the
    // state the undo restored.
    clipAt (1).removeFromParent();
    clipAt (0).state.setProperty (storedids::grooveStrength, 0.25, &undo);
    EXPECT_EQ (changeMarkerByMarker (edit(), 0.5, &undo), 2);
    EXPECT_TRUE (markersNow() == workerMarkers);
    EXPECT_EQ (treeNow(), workerTree);
}

TEST_F (CoreGrooveAmountWorker, AClipWithoutAGrooveKeepsItsMarkersAndIsNotCounted)
{
    buildClips();
    // A ValueTree is a handle to shared data and compares by that identity, so the check below
    // fails if the child is replaced, even by an equal one.
    const auto plain = clipAt (3).state.getChildWithName (te::IDs::WARPTIME);
    dawsession::GrooveAmountChange change (edit(), 1.0);
    // Applied without waiting first: apply must give the full result by itself.
    EXPECT_EQ (change.apply (&edit().getUndoManager()), 3);
    EXPECT_EQ (clipAt (3).state.getChildWithName (te::IDs::WARPTIME), plain);   // the same tree, untouched
    EXPECT_EQ (clipAt (3).getWarpTimeManager().getNumMarkers(), 7);

    // The repeats within 1e-6 s in both times are read once; the one 1.2e-6 s off is kept.
    const auto read = dawsession::parseWarpMap (clipAt (4).state[storedids::grooveBase].toString());
    // Ten pairs are written and three are repeats: the second near 2, the second near 3 and the
    // second 1e300. That leaves seven.
    ASSERT_EQ (read.size(), 7u);
    EXPECT_EQ (read[2].warpTime.inSeconds(), 2.0000012);
    EXPECT_EQ (read[4].sourceTime.inSeconds(), 1.0e300);
}
