// The input tokens of the second round of an agent turn on a 12-track project (a 64-note
// clip on every track), as the stand-in of the language-model service counts them and
// plays the prompt cache: the round's whole input beside the share of it read from the
// cache. The tools, the system text, the snapshot and the first round stand still between
// rounds, so nearly all of the second round should come from the cache (goal: 0.8 or more).
#include "bench/BenchEngineerWindow.h"
#include "bench/Compare.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

#include <cstdio>

namespace brain_tokens_bench
{
    namespace te = tracktion::engine;
    constexpr int tracks = 12, notes = 64;
    using benchengineer::key;

    struct State : benchengineer::Rig
    {
        int turns = 0;
        bool ended = false;
        double whole = 0.0, cached = 0.0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    void setUp()
    {
        auto& s = state();
        s.start (R"({"cycle": true, "keys": [")" + key + R"("], "answers": [
                {"text": "Setting the tempo.", "tools": [{"name": "tempo__set", "input": {"bpm": 98}}]},
                {"text": "The song runs at 98 BPM."}]})");

        auto& edit = *s.w->getEdit();
        edit.ensureNumberOfAudioTracks (tracks);
        int t = 0;

        for (auto* track : te::getAudioTracks (edit))
        {
            track->setName ("Part " + juce::String (++t));
            auto clip = track->insertMIDIClip ("Pattern", { te::TimePosition(), te::TimePosition::fromSeconds (8.0) });

            for (int n = 0; n < notes; ++n)
                clip->getSequence().addNote (36 + (n * 7 + t) % 48, te::BeatPosition::fromBeats (n * 0.25),
                                             te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
        }
    }

    /** One turn typed into the panel; the second round's usage as the stand-in counted it. */
    void turn()
    {
        auto& s = state();
        const int before = s.service->messageBodies().size();
        s.ended = s.turn ("Set the tempo to 98 BPM");
        ++s.turns;
        s.whole = s.cached = 0.0;
        int n = 0;

        for (const auto& r : s.service->requests())
            if (r["path"].toString() == "/v1/messages" && n++ == before + 1)
            {
                const auto usage = r["usage"];
                s.cached = (double) usage["cache_read_input_tokens"];
                s.whole = s.cached + (double) usage["cache_creation_input_tokens"] + (double) usage["input_tokens"];
            }
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "brain_turn_tokens_per_round_12_tracks", setUp, turn, [] {}, 3 };
        c.peerReportedMs = [] { return 0.0; };
        c.sameResult = []
        {
            auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("answers", s.service->messageBodies().size());

            if (! s.ended)
                r.differ ("the turn did not end within two minutes");
            else if (s.service->messageBodies().size() != s.turns * 2)
                r.differ ("the service did not answer both rounds of every turn");
            else if (s.whole <= 0.0)
                r.differ ("the second round's usage was not recorded");
            else if (! juce::JSON::toString (s.service->messageBodies()[1]["messages"]).contains ("Part 12"))
                r.differ ("the request does not name every track");

            return r;
        };
        c.skipReason = [] { return state().skipReason(); };
        c.figures = [] (double, double)
        {
            auto& s = state();
            std::printf ("brain_turn_tokens.second_round_input_tokens %.0f\n", s.whole);
            std::printf ("brain_turn_tokens.second_round_uncached_tokens %.0f\n", s.whole - s.cached);
            std::printf ("brain_turn_tokens.second_round_cached_tokens %.0f\n", s.cached);
            std::printf ("brain_turn_tokens.cached_share %.3f\n", s.whole > 0.0 ? s.cached / s.whole : 0.0);
            std::printf ("brain_turn_tokens.cached_share_goal 0.8\n");
        };
        c.tearDown = [] { state().stop(); };
        return benchcmp::add (c);
    }();
}
