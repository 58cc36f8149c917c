// A chat turn of ten tool calls through the whole window and the brain against the stand-in
// of the language-model service: the turn's wall time, from the message sent in the engineer
// panel to its end, beside the time the service itself spent on its eleven answers (each
// held 50 ms, as a model thinks). The difference is what the window and the brain add:
// the snapshot and the command tools sent with every request, the streamed reply, and each
// command's round trip through the window.
#include "bench/BenchEngineerWindow.h"
#include "bench/Compare.h"

#include <cstdio>

namespace brain_turn_bench
{
    constexpr int toolCalls = 10;
    using benchengineer::key;

    struct State : benchengineer::Rig
    {
        int turns = 0;
        double serviceMs = 0.0;
        bool ended = false;
    };

    State& state()
    {
        static State s;
        return s;
    }

    /** Ten answers that each set the tempo (80, 81, … 89 BPM) and say so, then the reply. */
    juce::String serviceScript()
    {
        juce::String answers;

        for (int i = 0; i < toolCalls; ++i)
            answers << R"({"text": "Setting the tempo.", "delay_ms": 50, "tools": [{"name": "tempo__set", "input": {"bpm": )"
                    << (80 + i) << "}}]},";

        return R"({"cycle": true, "keys": [")" + key + R"("], "answers": [)" + answers
             + R"({"text": "The tempo went from 80 to 89 BPM in ten steps.", "delay_ms": 50}]})";
    }

    void setUp()  { state().start (serviceScript()); }

    /** One turn typed into the panel, waited for to its end. */
    void turn()
    {
        auto& s = state();
        const int answeredBefore = s.turns * (toolCalls + 1);
        s.ended = s.turn ("Walk the tempo up from 80 to 89 BPM");
        s.serviceMs = s.service->answerMs (answeredBefore);
        ++s.turns;
    }

    double bpm()  { return state().w->getEdit()->tempoSequence.getTempo (0)->getBpm(); }

    const bool registered = []
    {
        benchcmp::Comparison c { "brain_turn_overhead_vs_stand_in_service", setUp, turn, [] {}, 3 };
        // The service's side is the time it spent answering the turn that was just timed.
        c.peerReportedMs = [] { return state().serviceMs; };
        c.sameResult = []
        {
            auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("answers", s.service->messageBodies().size());
            r.figure ("bpm", bpm());

            if (! s.ended)
                r.differ ("the turn did not end within two minutes");
            else if (bpm() != 89.0)
                r.differ ("the ten tempo changes did not all land");
            else if (s.service->messageBodies().size() != s.turns * (toolCalls + 1))
                r.differ ("the service did not answer every round of the turn");

            return r;
        };
        c.skipReason = [] { return state().skipReason(); };
        c.figures = [] (double turnMs, double serviceMs)
        {
            const double added = turnMs - serviceMs;
            std::printf ("brain_turn.turn_ms %.1f\n", turnMs);
            std::printf ("brain_turn.service_ms %.1f\n", serviceMs);
            std::printf ("brain_turn.added_per_tool_call_ms %.1f\n", added / toolCalls);
            std::printf ("brain_turn.added_per_tool_call_goal_ms 200\n");
        };
        c.tearDown = [] { state().stop(); };
        return benchcmp::add (c);
    }();
}
