// A chat turn of ten tool calls through the whole window and the brain against the stand-in
// of the language-model service: the turn's wall time, from the message sent in the engineer
// panel to its end, beside the time the service itself spent on its eleven answers (each
// held 50 ms, as a model thinks). The difference is what the window and the brain add:
// the snapshot and the command tools sent with every request, the streamed reply, and each
// command's round trip through the window.
#include "bench/Compare.h"
#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ModelServiceStandIn.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include "engine/model/Edit.h"

#include <cstdio>

namespace brain_turn_bench
{
    constexpr int toolCalls = 10;
    const juce::String key ("sk-ant-bench-key");

    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::ScopedEnv> brain, noAutoBrain, envKey;
        std::unique_ptr<qtest::ModelServiceStandIn> service;
        std::unique_ptr<DawComponent> w;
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

    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.brain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        s.noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        s.envKey = std::make_unique<qtest::ScopedEnv> ("ANTHROPIC_API_KEY", key);
        s.service = std::make_unique<qtest::ModelServiceStandIn> (s.home->home().getSiblingFile ("service"), serviceScript());
        SharedBrain::instance().discard();
        auto folder = s.home->home().getChildFile ("Song");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        qtest::pumpUntil ([&s] { return s.w->getEdit() != nullptr; }, 10000);
        s.w->stopSessionTimer();
    }

    /** One turn typed into the panel, waited for to its end. */
    void turn()
    {
        auto& s = state();
        const int answeredBefore = s.turns * (toolCalls + 1);
        s.w->engineerPanel->agentMode = true;
        s.w->engineerPanel->editor.setText ("Walk the tempo up from 80 to 89 BPM");
        s.w->engineerPanel->send();
        s.ended = qtest::pumpUntil ([&s] { return ! s.w->runThread.isThreadRunning(); }, 120000);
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
        c.skipReason = []
        {
            return state().service != nullptr && ! state().service->listening()
                     ? std::string ("the stand-in of the model service did not start") : std::string();
        };
        c.figures = [] (double turnMs, double serviceMs)
        {
            const double added = turnMs - serviceMs;
            std::printf ("brain_turn.turn_ms %.1f\n", turnMs);
            std::printf ("brain_turn.service_ms %.1f\n", serviceMs);
            std::printf ("brain_turn.added_per_tool_call_ms %.1f\n", added / toolCalls);
            std::printf ("brain_turn.added_per_tool_call_goal_ms 200\n");
        };
        c.tearDown = []
        {
            auto& s = state();
            s.w.reset();
            SharedBrain::instance().discard();
            s.service.reset();
            s.envKey.reset();
            s.noAutoBrain.reset();
            s.brain.reset();
            s.home.reset();
        };
        return benchcmp::add (c);
    }();
}
