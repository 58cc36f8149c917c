#pragma once

#include "../../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tracktion::engine
{
class CompRender;
class WaveAudioClip;

/** The comps of a wave clip. A comp is a take row with "isComp" whose children are its
    sections ("COMPSECTION"), in time order: each plays the take "takeIndex" up to its
    "endTime" (seconds from the clip's start), starting where the one before ended. */
class CompManager
{
public:
    explicit CompManager (WaveAudioClip&);
    /** Stops a comp render that still runs. */
    ~CompManager();

    /** True for a take row that is a comp. */
    static bool isTakeComp (const juce::ValueTree& takeState);
    bool isTakeComp (int takeIndex) const;

    juce::ValueTree getTakeState (int takeIndex) const;
    /** The comp the clip plays, or an invalid tree when the current take is not a comp. */
    juce::ValueTree getCurrentCompState() const;

    /** A section's times, from the clip's start: from the end of the section before to
        its own end (the last one ends at the clip's end). */
    TimeRange getSectionTimes (const juce::ValueTree& section) const;
    /** The section playing at a time from the clip's start, in the current comp. */
    juce::ValueTree findSectionAtTime (TimePosition) const;

    /** Adds a comp of one section playing the current take (take 0 when the current take
        is a comp) and makes it current; answers its take index, or -1 without takes. */
    int addNewComp();
    /** Splits the current comp's section at a time from the clip's start; the new piece
        plays the same take. Answers false when the time is on a boundary or outside. */
    bool splitSectionAtTime (TimePosition);
    /** Gives the section playing at a time to a take. */
    void changeSectionIndexAtTime (TimePosition, int takeIndex);
    /** Moves a section's end, kept between its start and the next section's end. */
    void moveSectionEndTime (juce::ValueTree section, TimePosition newEndTime);

    /** How far the comp's playback file is made, 0..1: the running render's progress, and
        1 once the comp names a file that exists. */
    float getRenderProgress() const;
    /** Renders the current comp's sections from each take's file into a file of its own
        beside the first take's (named after the sections, so an unchanged comp is not
        made twice), in the background; the comp's "source" names it at once, and the clip
        is told when it has been written. */
    void triggerCompRender();

    /** Makes a take (a comp only once its file exists) the clip's only source and removes
        the takes; with deleteSourceFiles the other takes' files are deleted too. Answers
        false when the take cannot be flattened (no file yet). */
    bool flattenTake (int takeIndex, bool deleteSourceFiles);
    /** Keeps only the take the clip plays; the other takes leave the clip (their files
        are deleted too when asked). Refused (false) while a comp plays. */
    bool deleteAllUnusedTakes (bool deleteSourceFiles);

private:
    WaveAudioClip& clip;
    std::unique_ptr<CompRender> render;

    void deleteTakeFiles (const juce::Array<juce::ValueTree>& takes, const juce::String& keepSource);
};

} // namespace tracktion::engine
