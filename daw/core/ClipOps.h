#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace tracktion::engine
{
class AudioClipBase;
class AudioTrack;
class Clip;
class Edit;
class WaveAudioClip;
}

namespace dawcore
{
    /** What a clip operation changed that a picture of the clips shows: whoever shows them
        hears of it through ClipOps::onChange and refreshes what it holds. */
    struct ClipChange
    {
        enum class Rebuild
        {
            no,             // only a property of a clip changed: a repaint shows it
            ifClipsChanged, // rebuild when the set of clips changed (a trim can clear others away)
            yes             // clips came, went or changed their shape or take rows
        };

        Rebuild rebuild = Rebuild::no;
        /** The clip to select once rebuilt; null leaves the selection as it is. */
        tracktion::engine::Clip* select = nullptr;
        /** Bring the selected clip's start into sight. */
        bool reveal = false;
        /** A clip effect renders its playback file in the background: watch for it. */
        bool rendersInBackground = false;
        /** The edit changed along the whole arrangement (a time edit): what lays out beside
            the lanes (the track heads) lays out again. */
        bool relayout = false;
    };

    /** The operations on the clips of the arrangement, on the edit alone: no view is needed
        and none is asked. A command addresses a clip by a track text and the clip's index in
        that track's clip list (the order the track holds them, start order once sorted); the
        track is found from the edit (see `track`). Every edit is one named user-edit step:
        one more user edit, and a new undo transaction unless the assistant's turn holds one
        open. An address that names nothing changes nothing and opens no step.

        What the operations say goes to `onStatus`; what they change that a view shows goes to
        `onChange` (both may be empty). Message thread. */
    class ClipOps
    {
    public:
        explicit ClipOps (tracktion::engine::Edit&);

        /** Status lines the operations say ("deleted …", "split at …"). */
        std::function<void (const juce::String&)> onStatus;
        /** Called after an operation changed what a view of the clips shows. */
        std::function<void (const ClipChange&)> onChange;

        //==============================================================================
        // Addressing
        /** The track a command's track text names: the first track of that name in the
            order the arrangement lists its rows (ordinary tracks, each bus with its members
            gathered under it where the first member stands, as if no group were folded),
            then the returns; never "sink:null". Null when none. */
        tracktion::engine::AudioTrack* track (const juce::String& trackText) const;
        /** The clip at the index of the track's clip list; null for no track or an index
            below 0 or past the last clip. */
        tracktion::engine::Clip* clip (const juce::String& trackText, int index) const;
        /** The clip at the index of the track's clip list; null for a null track or an index
            below 0 or past the last clip. */
        static tracktion::engine::Clip* clipAtIndex (tracktion::engine::AudioTrack*, int index);
        /** The audio clip at the address, or null. */
        tracktion::engine::AudioClipBase* audioClip (const juce::String& trackText, int index) const;

        //==============================================================================
        // Clips of every kind: delete, move, trim, split, duplicate, loop
        /** Deletes the clip at the address; false when there is none. */
        bool deleteClip (const juce::String& trackText, int index);
        /** Deletes the clip (status "deleted <name> · Ctrl+Z to undo"); a null clip only says
            "nothing to delete". */
        void removeClip (tracktion::engine::Clip*);
        /** Moves the clip's start to max(start, 0) keeping its length, then clears what it
            now overlaps on its track; false when there is no clip. */
        bool moveClip (const juce::String& trackText, int index, double newStart);
        /** Moves the clip's edges (keeping what plays where); empty on success, else the
            refusal ("clip not found", a clip under 50 ms, an edge before 0:00, before the
            start of its audio or past the end of its file). The new edges go to the outs. */
        juce::String trimClip (const juce::String& trackText, int index, bool hasStart, double start, bool hasEnd,
                               double end, double* outStart = nullptr, double* outEnd = nullptr);
        /** Cuts the clip at the address at `seconds`; empty on success, else why not. */
        juce::String splitClip (const juce::String& trackText, int index, double seconds);
        /** Cuts the clip on its own track at `seconds`, leaving no piece under the least
            piece; the left piece stays selected. Empty on success, else why not (also said
            in the status line). */
        juce::String splitClip (tracktion::engine::Clip*, double seconds, bool recordUndo);
        /** Copies the clip at the address right after itself; false when there is none. */
        bool duplicateClip (const juce::String& trackText, int index);
        /** Copies the clip right after itself on its own track; the copy, or null (said). */
        tracktion::engine::Clip* duplicateClip (tracktion::engine::Clip*);
        /** Loops (on), unloops (off) or toggles (empty) the clip at the address; fills the
            reply with what it now plays. Empty on success, else the refusal. */
        juce::String loopClip (const juce::String& trackText, int index, std::optional<bool> on,
                               juce::DynamicObject* reply = nullptr);
        juce::String loopClip (tracktion::engine::Clip*, std::optional<bool> on, juce::DynamicObject* reply = nullptr);

        //==============================================================================
        // An audio clip's own properties: fades, gain, normalise, reverse, warp markers, effects
        /** What a fade edit leaves: the clip's fades after it, and whether the lengths asked
            for were fitted to the clip. */
        struct FadeSet
        {
            double fadeIn = 0.0, fadeOut = 0.0;
            bool clamped = false;
        };

        bool fadeClip (const juce::String& trackText, int index, bool hasIn, double fadeIn, bool hasOut, double fadeOut,
                       FadeSet* result = nullptr);
        /** Sets the gain, held to -60..24 dB; with sameGesture it joins the open step. */
        bool setClipGain (const juce::String& trackText, int index, double gainDb, bool sameGesture);
        /** The gain set in dB to bring the played region's peak to the target; NaN when
            nothing was set (no audio clip, no readable file, silence). */
        double normalizeClip (const juce::String& trackText, int index, double targetDb);
        double normalizeClip (tracktion::engine::AudioClipBase&, double targetDb);
        /** Reverses the clip or plays it forward again; a reversed clip loses its groove. */
        bool reverseClip (const juce::String& trackText, int index, bool reversed);
        /** Flips the clip's direction; a groove comes off first (said). */
        void flipClip (tracktion::engine::AudioClipBase&);
        /** The new marker's index; -1 when the address names no audio clip. */
        int addWarpMarker (const juce::String& trackText, int index, double sourceSeconds, double warpSeconds);
        bool moveWarpMarker (const juce::String& trackText, int index, int marker, double warpSeconds);
        /** A negative marker index clears every marker and switches warp time off. */
        bool removeWarpMarker (const juce::String& trackText, int index, int marker);
        /** Takes any groove off the clip, saying so when `withStatus`. */
        void detachGroove (tracktion::engine::AudioClipBase&, bool withStatus);
        bool addClipEffect (const juce::String& trackText, int index, const juce::String& type, double value, bool highPass);
        bool removeClipEffect (const juce::String& trackText, int index, int effectIndex);

        //==============================================================================
        // Musical: pitch, stretch mode, following the key, warp
        bool pitchClip (const juce::String& trackText, int index, double semitones, bool sameGesture);
        /** Pitches the audio clip of an item id (held to -48..48 semitones), arming the
            stretcher for it and releasing it when nothing needs it; false for no audio clip. */
        bool pitchClipById (const juce::String& clipId, double semitones, bool sameGesture);
        /** Sets the stretch mode a name stands for; empty on success, else the refusal. */
        juce::String setStretchMode (const juce::String& trackText, int index, const juce::String& mode);
        /** The clip's stretch mode name, "Off" for none; empty for no audio clip there. */
        juce::String stretchModeOf (const juce::String& trackText, int index) const;
        /** Follows the song key (with a root note 0..11 set first when root >= 0); empty on
            success, else the refusal. */
        juce::String setFollowKey (const juce::String& trackText, int index, bool on, int root);
        bool followsKey (const juce::String& trackText, int index) const;
        /** The loop info's root note; -1 when unknown or for no audio clip. */
        int rootNoteOf (const juce::String& trackText, int index) const;
        /** Warps the clip to the song tempo or back, filling the reply with what it now plays. */
        bool warpClip (const juce::String& trackText, int index, bool on, double sourceBpm,
                       juce::DynamicObject* reply = nullptr);
        /** Warps or unwarps every audio clip as one step; answers how many. */
        int warpAll (bool on);

        //==============================================================================
        // Takes and comping
        bool selectTake (const juce::String& trackText, int index, int take, juce::String* why = nullptr);
        bool showTakes (const juce::String& trackText, int index, bool on);
        /** Start and end are seconds from the clip's start. */
        bool compSetSegment (const juce::String& trackText, int index, double start, double end, int take,
                             juce::String* why = nullptr);
        bool compSetSegment (tracktion::engine::WaveAudioClip*, double start, double end, int take, juce::String* why = nullptr);
        /** Prints the comp into one take; `pending` tells whether the comp's render is still
            to finish (the flatten then lands by itself). */
        bool compFlatten (const juce::String& trackText, int index, bool* pending = nullptr);
        bool deleteUnusedTakes (const juce::String& trackText, int index, juce::String* why = nullptr);
        /** Why the take cannot be selected; empty when it can. */
        static juce::String takeProblem (tracktion::engine::Clip&, int take);

        //==============================================================================
        // Consolidating and cropping a track's span (ClipOpsConsolidate.cpp)
        /** Glues the track's audio clips within [a, b] (the whole track when a >= b) into one
            rendered clip, cutting the clips that cross an edge first; with `ownStep`, as the
            user-edit step "consolidate". `renderHold` is called once before the render and
            its result held until it ends. False when there was nothing to glue, the audio is
            missing or the render failed (the words in `error`, else empty). */
        bool consolidateTrackRange (tracktion::engine::AudioTrack&, double a, double b, bool ownStep,
                                    const std::function<std::shared_ptr<void>()>& renderHold, juce::String& error);
        /** Cuts the track's clips back to [a, b]; true when a clip changed. No step of its own. */
        static bool cropTrackRange (tracktion::engine::AudioTrack&, double a, double b);

        /** The edit the operations act on. */
        tracktion::engine::Edit& edit;

    private:
        void openStep (const juce::String& name);
        void say (const juce::String& text) const;
        void changed (const ClipChange&) const;
        void changed (ClipChange::Rebuild) const;
    };
}
