#pragma once

// The stand-in brain of the source tree as the brain a test's session or window starts, and
// what it received, read as it arrives. Needs no window and no display.
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace qtest
{
    /** While it lives, a brain started is the stand-in brain, recording what it receives into
        `record` and answering from the JSON of `script`. */
    class StandInBrainEnv
    {
    public:
        StandInBrainEnv (const juce::File& record, const juce::File& script)
            : brain ("PELVARON_DAW_BRAIN", standInBrain().getFullPathName()),
              recordVar ("PELVARON_STANDIN_RECORD", record.getFullPathName()),
              scriptVar ("PELVARON_STANDIN_SCRIPT", script.getFullPathName())
        {
        }

    private:
        ScopedEnv brain, recordVar, scriptVar;
    };

    /** The stand-in's received messages of a method, parsed, once `atLeast` arrived (the
        message loop runs meanwhile; 5 s at most). */
    inline juce::Array<juce::var> standInRequestsOf (const juce::File& record, const juce::String& method, int atLeast = 1)
    {
        juce::Array<juce::var> found;

        auto collect = [&]
        {
            found.clear();

            for (auto& m : standInReceived (record))
                if (m["method"] == juce::var (method))
                    found.add (m);

            return found.size() >= atLeast;
        };

        pumpUntil (collect, 5000);
        collect();
        return found;
    }
}
