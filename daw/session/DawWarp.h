#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace tracktion::engine
{
class AudioClipBase;
class Edit;
class Engine;
}

/** Warp and the time-stretcher of audio clips: switching a clip to follow the song tempo
    and back while it keeps its length, its place in the file and its loop; arming the
    stretcher when a change needs it and switching it off when nothing does any more; the
    stretch modes by name; and the clips' sync before a tempo change. None of these opens
    an undo transaction: every write goes through the edit's undo manager (or the one
    given), inside the caller's transaction. Message thread. */
namespace dawsession
{
    /** A clip's loop in its audio file's own seconds: where it begins, how long it is, and
        how far into it the clip's start plays (0 <= phase < length). */
    struct SourceLoop
    {
        double start = 0.0, length = 0.0, phase = 0.0;
    };

    /** Switches warp, keeping a looping clip's loop region, phase and timeline length;
        otherwise as setClipWarpPlain. */
    bool setClipWarp (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&, bool warp, double sourceBpm);

    /** Switches warp and fits length and offset: a clip that plays its whole file is made
        exactly its file's beats long (and given its old length back when unwarped); one
        that plays a piece keeps starting on the same music. True when the length was set. */
    bool setClipWarpPlain (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&, bool warp, double sourceBpm);

    /** The clip's loop in file seconds; empty when it does not loop or cannot be measured. */
    std::optional<SourceLoop> audioLoopInSource (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);

    /** The tempo the clip's file name states; 0 when none. */
    double warpSourceBpm (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);

    /** Where in its file the clip starts playing, in file seconds. */
    double clipSourceStartSeconds (tracktion::engine::AudioClipBase&, double sourceLengthSeconds);

    /** How many seconds of its file the clip plays over its length. */
    double clipCoveredSourceSeconds (tracktion::engine::AudioClipBase&, double sourceLengthSeconds);

    /** Arms the better SoundTouch mode on a clip whose stretcher is off, marking it
        armed automatically. */
    void preArmStretcher (tracktion::engine::AudioClipBase&);

    /** Switches an automatically armed stretcher off when no pitch, warp, key following,
        warp markers or speed needs it; true when it did. A chosen mode is never touched. */
    bool releaseAutoArmedStretcher (tracktion::engine::AudioClipBase&, juce::UndoManager*);

    /** Forgets that the clip's stretcher was armed automatically (a mode chosen by name). */
    void clearStretcherAutoArm (tracktion::engine::AudioClipBase&, juce::UndoManager*);

    /** The identifier of the automatic-arming mark. */
    const juce::Identifier& stretcherAutoArmedProp();

    /** The engine mode a name stands for ("off", "none", "disabled", "default", a mode's
        name or, from 3 letters, one word of it; any case); empty when none matches. */
    std::optional<int> stretchModeFromName (tracktion::engine::Engine&, const juce::String&);

    /** "Off" followed by the engine's mode names. */
    juce::StringArray stretchModeNames (tracktion::engine::Engine&);

    /** The name of a stored stretch mode: "Off" for 0, else the engine's name of it. */
    juce::String stretchModeName (int mode);

    /** Before a tempo change: every arrangement audio clip follows bars and beats when it is
        warped and absolute time when not (launcher slots are left alone). */
    void prepareClipsForTempoChange (tracktion::engine::Edit&);
}
