#pragma once

#include "daw/agent/FeedMove.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** The rows the Engineer feed shows for the assistant's moves and for the steps of a plan
        it proposes (daw/core/brain/PlanRows.cpp), and a catalogue command in plain words: read
        from the move or step as the brain sends it and from the session's tracks, with each
        row's colour the one the session's host shows for its track. */
    namespace planrows
    {
        /** A command as a row or a tool line words it: its verb ("set", "add", "remove", or
            the key's own word), what it acts on ("Vox send to A") and one detail line per
            argument (a render's per sound, a pack addition's per sound). */
        void describeCommand (const juce::String& key, const juce::var& args, juce::String& verb, juce::String& object,
                              juce::StringArray& details);

        /** One brain move ({"type", "stem", "params", "rationale"}) as a row: a move without a
            stem is the master's. */
        dawagent::FeedMove moveRow (Session& session, const juce::var& move);

        /** The rows of one plan step: one per action of a proposal that has actions, else one
            row for the step (a run, an import, an Auto Mix, a command, another kind). */
        std::vector<dawagent::FeedMove> stepRows (Session& session, const juce::var& step);

        /** The rows of every step of the plan, in order; none when its "steps" is no list. */
        std::vector<dawagent::FeedMove> planRows (Session& session, const juce::var& plan);
    }
}
