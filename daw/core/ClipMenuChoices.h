#pragma once

#include "daw/core/ClipOps.h"

#include "engine/model/EditItemID.h"

namespace tracktion::engine { class AudioClipBase; class Clip; class Edit; }

namespace dawcore
{
    /** The arrangement's clip menu as edits of the clip it was opened on: the result ids the
        menu's entries carry, the quantize and velocity choices it lists, and what each choice
        does to the edit (`choose`). The arrangement view builds and shows the menu, keeps the
        consolidate of its lanes and the analyses it hands to the window, and forwards every
        other choice here; what a choice says goes to the operations' `onStatus`, what it
        changes that a view shows to their `onChange`. Message thread. */
    namespace clipmenu
    {
        /** The result ids of the clip menu. */
        enum : int
        {
            split = 1,
            duplicate = 2,
            remove = 3,
            normalise = 4,
            warpMarker = 5,
            clearWarp = 6,
            consolidate = 7,
            warpToTempo = 8,
            takes = 10,
            loop = 11,
            firstQuantize = 30,     // 30..35
            firstAddEffect = 40,    // 40..44
            firstRemoveEffect = 50,
            lastRemoveEffect = 113,
            firstVelocity = 120,    // 120..123
            extractGroove = 124,
            tuneNotes = 125,
            matchKey = 126,
            grooveOff = 130,
            firstGrooveAmount = 140, // 140..143: 25, 50, 75 and 100 %
            firstStretch = 300,
            stretchCount = 10,
            firstGroove = 1000
        };

        /** A quantize entry: its label, its grid text and its swing. */
        struct QuantizeChoice
        {
            const char* label;
            const char* grid;
            double swing;
        };

        /** A velocity entry: its label (UTF-8), the velocity it sets (-1: none), what it adds,
            how much it humanizes, and the word its status line uses. */
        struct VelocityChoice
        {
            const char* label;
            int value, add;
            double humanize;
            const char* word;
        };

        inline constexpr QuantizeChoice quantizeChoices[] = {
            { "1/4", "1/4", 0.0 }, { "1/8", "1/8", 0.0 }, { "1/8 swing", "1/8", 0.6 },
            { "1/16", "1/16", 0.0 }, { "1/16 swing", "1/16", 0.6 }, { "1/8 triplet", "1/8T", 0.0 },
        };

        inline constexpr VelocityChoice velocityChoices[] = {
            { "Full (127)", 127, 0, 0.0, "full velocity" },
            { "Accent +12", -1, 12, 0.0, "accented +12" },
            { "Soften \xe2\x88\x92" "12", -1, -12, 0.0, "softened -12" },
            { "Humanize", -1, 0, 0.4, "humanized" },
        };

        /** The clip-effect type words of the "Add" entries, in id order. */
        juce::StringArray effectWords();

        /** The ids of the groove submenu: off, the four amounts and the templates. */
        bool isGrooveId (int id);

        /** The least distance from a clip's ends a split at the playhead keeps: a sixteenth of
            the beat at that time, at least 50 ms. */
        double splitMargin (const tracktion::engine::Edit&, double seconds);

        /** What a choice works with: the clip operations (their `onStatus` and `onChange`
            show what it did), the playhead as the arrangement shows it, and the groove names
            the menu listed when it was built (a template entry is an index into them). */
        struct Context
        {
            ClipOps& ops;
            double playhead = 0.0;
            juce::StringArray grooveNames;
        };

        /** What of a choice is left to whoever showed the menu. */
        enum class Left
        {
            nothing,     // done here, or nothing to do
            consolidate, // the consolidate of the view's lanes
            analysis     // groove extraction, note tuning or key matching, handed to the window
        };

        /** Runs the choice `id` on the clip the menu was opened on, found again by id (a clip
            that went says "that clip is gone"); a choice of another kind of clip (an audio
            entry on a MIDI clip) does nothing. `clip` is the clip found, for what is left. */
        Left choose (const Context&, int id, tracktion::engine::EditItemID clipId, tracktion::engine::Clip*& clip);

        /** Adds a warp marker where the time `t` (held inside the clip) plays, 1 ms inside the
            warped range, switching warp on, in one step "add warp marker"; refused (said) on a
            reversed clip or while Warp to Tempo is on. */
        bool addWarpMarkerAt (ClipOps&, tracktion::engine::AudioClipBase&, double t);
        /** Takes the clip's warp markers, its groove and its warp off in one step "clear warp". */
        void clearWarpOf (ClipOps&, tracktion::engine::AudioClipBase&);
    }
}
