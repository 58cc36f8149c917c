// Changing the edit-wide groove amount rebuilds every grooved audio clip's warp map from its
// stored base. With 200 grooved clips of 512 warp markers each: one amount change against
// restoring the same base maps alone (goal: a ratio below 3). At amount 0 the rebuilt maps
// are the base maps (a full base leaves no room for grid markers), so both sides must leave
// every clip with the same markers. Beside it: the message thread's share of one amount change
// whose maps are built on a worker (reading the clips, then putting the finished maps on),
// against one 60 Hz frame (goal: below 1), checked to leave the maps the synchronous change
// leaves.
#include "bench/Compare.h"
#include "daw/app/StoredIds.h"
#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace groove_amount_bench
{
    namespace te = tracktion::engine;

    constexpr int numTracks = 20, clipsPerTrack = 10, markers = dawsession::maxGrooveMarkers;
    constexpr double fileSeconds = 64.0, frameMs = 1000.0 / 60.0;

    struct State
    {
        juce::File folder, source;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        juce::Array<te::AudioClipBase*> clips;
        juce::String base;

        ~State()
        {
            edit.reset();
            engine.reset();

            if (folder.isDirectory())
                folder.deleteRecursively();
        }
    };

    State& state()
    {
        static State s;
        return s;
    }

    /** A base map of 512 markers across the file, each a little off the file's own time. */
    juce::String baseMap()
    {
        juce::StringArray pieces;

        for (int i = 0; i < markers; ++i)
        {
            const auto warp = fileSeconds * i / (markers - 1);
            const auto source = warp + (i > 0 && i < markers - 1 ? 0.01 * std::sin (i * 0.7) : 0.0);
            pieces.add (juce::String (source, 9) + ":" + juce::String (warp, 9));
        }

        return pieces.joinIntoString (";");
    }

    void setUp()
    {
        auto& s = state();

        if (s.edit != nullptr)
            return;

        s.folder = qtest::makeTempFolder ("quorvel-groove-amount-bench");
        s.source = s.folder.getChildFile ("loop_120bpm.wav");
        qtest::audio::write (s.source, qtest::audio::sine (110.0, 0.3f, fileSeconds, 8000.0, 1), 8000.0, 16);

        s.engine = std::make_unique<te::Engine> ("QuorvelGrooveAmountBench");
        te::GrooveTemplate groove;
        groove.setName ("Bench");
        groove.setNotesPerBeat (4);
        groove.setNumberOfNotes (4);
        groove.setLatenessProportion (1, 0.4f, 1.0f);
        groove.setLatenessProportion (3, 0.25f, 1.0f);
        s.engine->getGrooveTemplateManager().updateTemplate (-1, groove);

        s.edit = te::Edit::createEdit ({ *s.engine, {}, te::ProjectItemID (1, 1) });
        s.edit->ensureNumberOfAudioTracks (numTracks);
        s.base = baseMap();

        for (auto* track : te::getAudioTracks (*s.edit))
        {
            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const te::ClipPosition where { { te::TimePosition::fromSeconds (c * fileSeconds), te::TimeDuration::fromSeconds (fileSeconds) }, {} };
                auto clip = track->insertWaveClip ("Loop", s.source, where, te::DeleteExistingClips::no);
                auto info = clip->getLoopInfo();
                info.setNumBeats (fileSeconds * 2.0);
                clip->setLoopInfo (info);
                clip->autoTempo = true;
                clip->warpTime = true;
                dawsession::restoreWarpMap (*clip, s.base);
                clip->state.setProperty (storedids::grooveBase, dawsession::serializeWarpMap (*clip), nullptr);
                clip->state.setProperty (storedids::grooveWarpWasOn, true, nullptr);
                clip->state.setProperty (storedids::grooveName, "Bench", nullptr);
                clip->state.setProperty (storedids::grooveStrength, 1.0, nullptr);
                s.clips.add (clip.get());
            }
        }

        if (s.clips.size() != numTracks * clipsPerTrack)
            throw std::runtime_error ("the bench edit does not hold 200 clips");

        for (auto* clip : s.clips)
            if (clip->getWarpTimeManager().getNumMarkers() != markers)
                throw std::runtime_error ("a bench clip does not hold 512 markers");
    }

    void changeAmount()
    {
        auto& s = state();
        s.edit->getUndoManager().beginNewTransaction();

        if (dawsession::setGrooveAmount (*s.edit, 0.0, &s.edit->getUndoManager()) != numTracks * clipsPerTrack)
            throw std::runtime_error ("the amount change did not reach every clip");
    }

    void restoreOnly()
    {
        auto& s = state();
        s.edit->getUndoManager().beginNewTransaction();

        for (auto* clip : s.clips)
            dawsession::restoreWarpMap (*clip, clip->state[storedids::grooveBase].toString());
    }

    juce::StringArray mapsNow()
    {
        juce::StringArray maps;

        for (auto* clip : state().clips)
            maps.add (dawsession::serializeWarpMap (*clip));

        return maps;
    }

    /** One amount change built on a worker: the message thread's milliseconds (reading the
        clips, then applying), the worker's build left out. */
    double readMs = 0.0, applyMs = 0.0;

    double messageThreadMs (double amount)
    {
        using clock = std::chrono::steady_clock;
        auto& s = state();
        s.edit->getUndoManager().beginNewTransaction();
        const auto t0 = clock::now();
        dawsession::GrooveAmountChange change (*s.edit, amount);
        const auto t1 = clock::now();
        change.waitUntilBuilt();
        const auto t2 = clock::now();

        if (change.apply (&s.edit->getUndoManager()) != numTracks * clipsPerTrack)
            throw std::runtime_error ("the worker's amount change did not reach every clip");

        const auto t3 = clock::now();
        readMs = std::chrono::duration<double, std::milli> (t1 - t0).count();
        applyMs = std::chrono::duration<double, std::milli> (t3 - t2).count();
        return std::chrono::duration<double, std::milli> ((t1 - t0) + (t3 - t2)).count();
    }

    /** The worker's change leaves the maps of the synchronous change at the same amount. */
    bool workerMatchesSynchronous (double amount)
    {
        auto& s = state();
        s.edit->getUndoManager().beginNewTransaction();
        dawsession::setGrooveAmount (*s.edit, amount, &s.edit->getUndoManager());
        const auto synchronous = mapsNow();
        s.edit->getUndoManager().beginNewTransaction();
        messageThreadMs (amount);
        return mapsNow() == synchronous;
    }

    /** Both sides leave every clip with its base map: compared after each side ran once. */
    benchcmp::SameResult sameMaps()
    {
        auto& s = state();
        changeAmount();
        juce::StringArray afterAmount;

        for (auto* clip : s.clips)
            afterAmount.add (dawsession::serializeWarpMap (*clip));

        restoreOnly();

        for (int i = 0; i < s.clips.size(); ++i)
            if (dawsession::serializeWarpMap (*s.clips[i]) != afterAmount[i])
                return benchcmp::SameResult().differ ("clip " + std::to_string (i) + " has another map after the amount change");

        for (const auto amount : { 0.5, 1.0 })
            if (! workerMatchesSynchronous (amount))
                return benchcmp::SameResult().differ ("the worker's change at " + std::to_string (amount) + " leaves other maps");

        return benchcmp::SameResult::agree().figure ("markers_per_clip", s.clips.getFirst()->getWarpTimeManager().getNumMarkers());
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "groove_amount_200_clips_512_markers_vs_restore_warp_map", setUp, changeAmount, restoreOnly, 5 };
        c.sameResult = sameMaps;
        c.figures = [] (double quorvelMs, double)
        {
            std::printf ("groove_amount_200_clips_512_markers.change_ms %.3f\n", quorvelMs);
            std::vector<double> times, reads, applies;

            for (int i = 0; i < 9; ++i)
            {
                times.push_back (messageThreadMs (i % 2 == 0 ? 0.5 : 1.0));
                reads.push_back (readMs);
                applies.push_back (applyMs);
            }

            for (auto* list : { &times, &reads, &applies })
                std::sort (list->begin(), list->end());

            std::printf ("groove_amount_200_clips_512_markers.worker_change_read_ms %.3f\n", reads[reads.size() / 2]);
            std::printf ("groove_amount_200_clips_512_markers.worker_change_apply_ms %.3f\n", applies[applies.size() / 2]);
            std::printf ("groove_amount_200_clips_512_markers.worker_change_message_thread_ms %.3f\n", times[times.size() / 2]);
            std::printf ("groove_amount_200_clips_512_markers.worker_change_message_thread_frames %.4f\n", times[times.size() / 2] / frameMs);
        };
        c.tearDown = [] { state().edit.reset(); };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
