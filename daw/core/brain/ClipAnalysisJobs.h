#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <deque>

namespace dawcore
{
    /** A clip whose key the brain detects (Match Key): the clip, the file it plays, and the
        song's key to match (empty: the brain keeps the clip's own). */
    struct MatchKeyJob { juce::int64 clipId = 0; juce::String sourcePath, targetTonic, targetMode; };

    /** A clip whose off notes the brain names (Tune Notes): the clip and its track, the part of
        its file it plays, how far to pull the notes and the least deviation to tune. */
    struct PitchCorrectJob
    {
        juce::int64 clipId = 0;
        juce::String trackId, sourcePath;
        double sourceOffsetS = 0, lengthS = 0, strength = 1.0, minCents = 15;
    };

    /** An audio clip whose groove the brain measures (Extract Groove): the clip, the template's
        name, whether to apply it, and the beat it is timed against (bpm 0: the clip's own). */
    struct ExtractGrooveJob
    {
        juce::int64 clipId = 0;
        juce::String sourcePath, templateName;
        bool apply = true;
        double bpm = 0, sourceOffsetS = 0, lengthS = 0, beatOffsetS = 0;
    };

    /** A stem split asked for: how many stems, the source clip's file, its id and a copy of its
        state, which the stems' clips take their shape from when the clip is gone by then. */
    struct SeparationJob
    {
        int stems = 4;
        juce::File source;
        juce::String clipId;
        juce::ValueTree clipState;
    };

    /** The session's clip analyses waiting for the errand thread, one queue per analysis, each
        with its lock (the commands push on the message thread, the errand takes the first), and
        the stem split the "separate" errand runs. */
    struct ClipAnalysisJobs
    {
        juce::CriticalSection matchKeyLock, grooveLock, tuneLock;
        std::deque<MatchKeyJob> matchKeyJobs;
        std::deque<ExtractGrooveJob> extractGrooveJobs;
        std::deque<PitchCorrectJob> pitchCorrectJobs;
        SeparationJob separation;

        /** A job waits for the analysis errand of that name ("match_clip_key",
            "extract_clip_groove", "tune_clip_notes"). */
        bool waiting (const juce::String& errand)
        {
            if (errand == "match_clip_key")       return waitingIn (matchKeyLock, matchKeyJobs);
            if (errand == "extract_clip_groove")  return waitingIn (grooveLock, extractGrooveJobs);
            if (errand == "tune_clip_notes")      return waitingIn (tuneLock, pitchCorrectJobs);
            return false;
        }

        /** The first analysis errand a job waits for (Match Key, then Extract Groove, then Tune
            Notes); empty when none waits. */
        juce::String nextErrand()
        {
            for (auto* errand : { "match_clip_key", "extract_clip_groove", "tune_clip_notes" })
                if (waiting (errand))
                    return errand;

            return {};
        }

        /** Drops the first job of the analysis errand of that name (one that cannot run). */
        void dropFirst (const juce::String& errand)
        {
            if (errand == "match_clip_key")       dropFirstIn (matchKeyLock, matchKeyJobs);
            if (errand == "extract_clip_groove")  dropFirstIn (grooveLock, extractGrooveJobs);
            if (errand == "tune_clip_notes")      dropFirstIn (tuneLock, pitchCorrectJobs);
        }

        /** Takes the first job of a queue; false when it is empty. */
        template <typename Job>
        static bool takeFirst (juce::CriticalSection& lock, std::deque<Job>& jobs, Job& job)
        {
            const juce::ScopedLock sl (lock);

            if (jobs.empty())
                return false;

            job = jobs.front();
            jobs.pop_front();
            return true;
        }

    private:
        template <typename Job>
        static bool waitingIn (juce::CriticalSection& lock, const std::deque<Job>& jobs)
        {
            const juce::ScopedLock sl (lock);
            return ! jobs.empty();
        }

        template <typename Job>
        static void dropFirstIn (juce::CriticalSection& lock, std::deque<Job>& jobs)
        {
            const juce::ScopedLock sl (lock);

            if (! jobs.empty())
                jobs.pop_front();
        }
    };
}
