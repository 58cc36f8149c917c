// The clip launcher's cost in the audio callback: 32 tracks, each with 64 launcher slots, two
// of them holding a looping one-beat MIDI pad whose follow action moves to the other every
// loop, against the same 32 tracks playing the same notes from arrangement clips. Both render
// four seconds of 512-sample blocks through a gate synth per timed run (long enough that a
// moment's load on a shared machine does not decide a run, and medians of many runs); each is
// printed as a fraction of the audio's duration, and the ratio last (the launcher's pass must
// stay close to the arrangement's, and not grow with the empty slots). Both sides make the
// same samples: checked first.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/midi/MidiList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/engine/RenderGraphTestSupport.h"

#include <iostream>

namespace launcher_playback_bench
{
    namespace te = tracktion::engine;
    using engine_bench_mix::rate;

    constexpr int block = 512, tracks = 32, slotsPerTrack = 64;
    constexpr double arrangementBeats = 400.0;
    /** Seconds of audio each timed run renders. */
    constexpr double timedSeconds = 4.0;

    /** A MIDI clip of `beats` from the edit's start with a half-beat note every beat, its pitch
        alternating between 60 and 62 (starting at `first`). */
    te::MidiClip* addNotesClip (te::AudioTrack& t, double beats, int first, bool alternate)
    {
        auto& tempo = t.edit.tempoSequence;
        auto clip = t.insertMIDIClip ("notes", tempo.toTime (te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (beats))));
        for (int b = 0; b < (int) beats; ++b)
            clip->getSequence().addNote (alternate && b % 2 == 1 ? 122 - first : first, te::BeatPosition::fromBeats (b),
                                         te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
        return clip.get();
    }

    /** One edit of 32 gate-synth tracks playing either launcher pads or arrangement clips,
        driven block by block as a device would. */
    struct Side
    {
        Side (te::Engine& engine, bool launcher) : edit (render_graph_test::makeEdit (engine, tracks))
        {
            for (auto* t : te::getAudioTracks (*edit))
            {
                render_graph_test::addPlugin (*t, render_graph_test::GateSynth::xmlTypeName, 0);

                if (! launcher)
                {
                    addNotesClip (*t, arrangementBeats, 60, true);
                    continue;
                }

                t->getClipSlotList().ensureNumberOfSlots (slotsPerTrack);
                t->playSlotClips = true;
                for (int s = 0; s < 2; ++s)
                {
                    auto* clip = addNotesClip (*t, 1.0, 60 + 2 * s, false);
                    clip->setLoopRangeBeats (te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (1.0)));
                    auto* slot = t->getClipSlotList().getClipSlots()[s];
                    slot->setClip (clip);
                    auto& follow = *slot->getClip()->getFollowActions();
                    follow.addAction (te::FollowAction::trackNext, 1.0);
                    follow.setDurationType (te::FollowActionDurationType::loops);
                    follow.setNumLoops (1.0);
                }
            }

            auto& transport = edit->getTransport();
            context = &engine_bench_mix::prepareBenchPlayback (*edit, block);
            if (launcher)
                for (auto* t : te::getAudioTracks (*edit))
                    t->getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle()->play (std::nullopt);
            transport.play (false);
        }

        /** Renders blocks; keeps the first channel when asked. */
        void renderSeconds (double s, std::vector<float>* kept = nullptr)
        {
            float* outs[] = { left.data(), right.data() };
            for (int done = 0; done < (int) (s * rate); done += block)
            {
                context->renderBlock (nullptr, 0, outs, 2, block);
                if (kept != nullptr)
                    kept->insert (kept->end(), left.begin(), left.end());
            }
        }

        std::unique_ptr<te::Edit> edit;
        te::EditPlaybackContext* context = nullptr;
        std::vector<float> left = std::vector<float> (block), right = std::vector<float> (block);
        std::vector<float> firstSecond;
    };

    struct Sides
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<Side> launcher, arrangement;
    };

    static Sides& sides()
    {
        static Sides s;
        return s;
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "launcher_32pads_following_vs_arrangement_block512",
                                 []
                                 {
                                     auto& s = sides();
                                     s.engine = engine_bench_mix::makeEngine ("QuorvelLauncherBench", 1);
                                     render_graph_test::registerTestPlugins (*s.engine);
                                     s.launcher = std::make_unique<Side> (*s.engine, true);
                                     s.arrangement = std::make_unique<Side> (*s.engine, false);
                                     // The first second of both, kept for the same-result check.
                                     s.launcher->renderSeconds (1.0, &s.launcher->firstSecond);
                                     s.arrangement->renderSeconds (1.0, &s.arrangement->firstSecond);
                                 },
                                 [] { sides().launcher->renderSeconds (timedSeconds); },
                                 [] { sides().arrangement->renderSeconds (timedSeconds); },
                                 15 };

        c.sameResult = []
        {
            auto& a = sides().launcher->firstSecond;
            auto& b = sides().arrangement->firstSecond;
            double largest = 0.0, energy = 0.0;
            for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            {
                largest = std::max (largest, (double) std::abs (a[i] - b[i]));
                energy += std::abs (b[i]);
            }

            auto r = benchcmp::SameResult::agree();
            r.figure ("largest_sample_difference", largest);
            if (a.size() != b.size() || largest > 1.0e-6)
                r.differ ("the pads and the arrangement sound different");
            if (energy <= 0.0)
                r.differ ("nothing sounded");
            return r;
        };

        c.figures = [] (double launcherMs, double arrangementMs)
        {
            const auto audioMs = timedSeconds * 1000.0;
            std::cout << "launcher_32pads_following_vs_arrangement_block512.launcher_fraction_of_block " << launcherMs / audioMs << "\n"
                      << "launcher_32pads_following_vs_arrangement_block512.arrangement_fraction_of_block " << arrangementMs / audioMs << "\n";
        };

        c.tearDown = []
        {
            auto& s = sides();
            s.launcher.reset();
            s.arrangement.reset();
            s.engine.reset();
        };

        return benchcmp::add (std::move (c));
    }();
}
