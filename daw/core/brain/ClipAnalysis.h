#pragma once

#include "daw/core/brain/ClipAnalysisJobs.h"

namespace dawcore
{
    class Session;

    /** The brain's three analyses of one audio clip, as errands of the session: Match Key
        ("match_clip_key"), Tune Notes ("tune_clip_notes") and Extract Groove
        ("extract_clip_groove"). Each errand takes the first job of its queue
        (Session::clipAnalysis), asks the brain on the errand thread and hands the answer to the
        message thread, where it lands only on the clip it was measured on, still playing the
        same file; what came of it is said on the status line and in the feed. What shows the
        session follows through its host: the clips (`clipsChanged`), the groove pool
        (`groovePoolChanged`) and the clip editor's key line (`keyMatchShown`). */
    namespace clipanalysis
    {
        /** The name is one of the three analysis errands. */
        bool isErrand (const juce::String& name);

        /** Runs the analysis errand of that name on the errand thread, the brain up and greeted
            already; false for a name that is none of them. */
        bool run (Session&, const juce::String& name);

        /** Starts the errand of the first analysis job that waits, unless an errand runs
            (message thread); true when one started. */
        bool startNext (Session&);

        /** The brain's answers (message thread). A key found pitches the clip by the brain's
            semitones as its own step; off notes found are tuned as the step "tune notes"; a
            groove measured goes into the pool and, when asked, onto the clip as the step "set
            clip groove". Each says what came of it, and owes the brain a fresh snapshot when it
            changed the edit. */
        void takeKeyMatch (Session&, const juce::var& reply, const MatchKeyJob& job);
        void takeNoteTuning (Session&, const juce::var& reply, const PitchCorrectJob& job);
        void takeExtractedGroove (Session&, const juce::var& reply, const ExtractGrooveJob& job);
    }
}
