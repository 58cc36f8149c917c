#pragma once

#include "daw/core/ArrangeSelection.h"
#include "daw/core/ClipOps.h"

namespace dawcore
{
    class Session;

    /** The edits of what the session's arrangement selection holds (Session::arrangeSelection:
        its time selection and its clips), as the bare clip commands run them on a session
        that no arrangement shows; where one shows it, the host edits its own selection
        (SessionHost::editSelection). Each edit is one named user-edit step; what they say goes
        to the host's status line and what they change to its clipsChanged. Message thread. */
    namespace selectionedits
    {
        /** The clip operations on the session's edit, saying through the host's status line;
            what they change goes to the host, and the clip a change names becomes the
            session's clip selection first (`showChange`). None without an edit. */
        std::optional<ClipOps> clipOps (Session&);
        /** The clip a change names becomes the clip selection, then the host shows the change. */
        void showChange (Session&, const ClipChange&);

        /** Deletes the time selection's span on its lanes ("delete time selection"), else,
            with a clip selected and two or more tracks selected (Session::selection), every
            clip of their lanes ("delete clips"), else the selected clip; false when nothing is
            selected. */
        bool remove (Session&);
        /** With two or more tracks selected, cuts every clip of their lanes under the playhead
            (the host's, else the transport's) in one step "split clips", the piece on the
            focused track's lane selected; else cuts the selected clip there. False when
            nothing is selected or it cannot be cut there (said). */
        bool splitAtPlayhead (Session&);
        /** With a live time selection, repeats its span right after itself (duplicateSpanOver,
            one step "duplicate selection", said); else, with a clip selected and two or more
            tracks selected, repeats their lanes' clips right after themselves, at least 50 ms
            on ("duplicate clips"; a next duplicate steps the copies on,
            ClipSelection::lastGroupCopies); else places a copy of the selected clip right
            after it and selects the copy. False when nothing is selected. */
        bool duplicate (Session&);
        /** Repeats the active time selection's span on its lanes right after itself: the
            lanes' automation over it, the clips it holds copied after it, the clips from its
            end on moved later by its length and one across its end cut there first (where
            both pieces keep the least piece); the selection moves onto the copy. `openStep` is
            called once before the edit begins. How many clips were copied; none (nothing
            changed, no step opened) when no selection is active or it spans no lane. */
        std::optional<int> duplicateSpanOver (tracktion::engine::Edit&, TimeSelection&,
                                              const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                                              const timeops::TrackNamed& trackNamed, const std::function<void()>& openStep);
        /** Copies the selected clip alone onto the clip clipboard, or with two or more tracks
            selected every clip of their lanes (a cut of those needs a clip selected as well);
            with `cut` also deletes them ("cut clips"): how many clips it took (0: none). */
        int copy (Session&, bool cut);

        // The lane-group edits on lanes given by their indices, shared by the session's
        // edits above and the arrangement view's (each passes the lanes of its own selection).

        /** Deletes every clip of the lanes `group` names (indices into `lanes`) in one step
            opened by `openStep`: how many went; none (no step opened) when they hold none. */
        int removeOver (const juce::Array<tracktion::engine::AudioTrack*>& lanes, const std::vector<int>& group,
                        const std::function<void()>& openStep);
        /** Every clip of the group's lanes under `t` (each keeping at least the least piece on
            both sides) cut there in one step "split clips" opened by `openStep`: how many were
            cut and the piece to select (the one on `focusedLane`, else the first); none (no
            step opened) when no clip can be cut there. */
        struct GroupSplit { int count = 0; tracktion::engine::Clip* select = nullptr; };
        std::optional<GroupSplit> splitOver (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                                             const std::vector<int>& group, int focusedLane, double t,
                                             const std::function<void()>& openStep);
        /** Puts every clip of the group's lanes onto the clip clipboard (cleared first), each
            under its lane's name in `names`; with `cut` deletes them too, in one step opened by
            `openStep` (none when there were none): how many it took. */
        int copyOver (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                      const juce::StringArray& names, const std::vector<int>& group, bool cut,
                      const std::function<void()>& openStep);
        /** The refusal a cut of several selected tracks' clips says while no clip is picked. */
        juce::String cutNeedsClip();
        /** Copies of clips (each with its lane) placed right after the whole group of them, at
            least 50 ms on, in one step opened by `openStep`: the copies with their lanes, the
            copy of `anchor` and where the copies begin. */
        struct GroupCopies
        {
            std::vector<std::pair<tracktion::engine::Clip*, int>> copies;
            tracktion::engine::Clip* anchor = nullptr;
            double firstCopyAt = 0.0;
        };
        GroupCopies duplicateGroupOver (const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                                        const std::vector<std::pair<tracktion::engine::Clip*, int>>& clips,
                                        const tracktion::engine::Clip* anchor, const std::function<void()>& openStep);
        /** Every clip of the edit's audio tracks repeated after the whole of them ("duplicate
            clips", one step opened by `openStep`): how many copies and where they begin; none
            (no step opened) when the edit holds no clip. */
        std::optional<std::pair<int, double>> duplicateAllOver (tracktion::engine::Edit&, const std::function<void()>& openStep);
        /** Select All on the session's clip selection: every clip of the edit (ClipSelection::all);
            how many there are (none: nothing selected). */
        int selectAll (Session&);

        // The edits inside the selected audio clips, run where no arrangement shows the
        // session (the arrangement view runs the same edits of its lanes: fadeOver, cropOver).

        /** Fades every audio clip the time selection (active, not only live) covers on its
            lanes: a side the span reaches fades from the clip's edge to the span's, a side it
            does not keeps its fade, at least 10 ms. With no time selection the selected clip's
            fades become at least 10 ms. Opens no step. */
        void fadeOver (const TimeSelection&, const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                       tracktion::engine::Clip* selected);
        /** Cuts the clips of the time selection's lanes back to its span; false (nothing
            changed) when it is not live. Opens no step and leaves the selection as it is. */
        bool cropOver (const TimeSelection&, const juce::Array<tracktion::engine::AudioTrack*>& lanes);

        /** Fades over the session's selection (fadeOver) in one step "create fades". */
        void fade (Session&);
        /** Flips the selected audio clip; false when none is selected. */
        bool reverse (Session&);
        /** Switches the selected clip's loop: its refusal, empty when it looped or unlooped;
            `found` says whether a clip was selected. */
        juce::String loop (Session&, bool& found);
        /** Crops the lanes to the live time selection in one step "crop clips"; the time
            selection goes. False when none is live. */
        bool crop (Session&);
        /** Consolidates the live time selection's span on each of its lanes in one step
            "consolidate selection" (the time selection goes), else the selected audio clip
            alone ("consolidate clips", the glued clip selected); what it did or why it could
            not is said. False when nothing is selected. */
        bool consolidate (Session&);
    }
}
