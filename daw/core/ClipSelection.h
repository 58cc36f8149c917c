#pragma once

#include "engine/model/EditItemID.h"

#include <utility>
#include <vector>

namespace tracktion::engine { class Clip; class Edit; }

namespace dawcore
{
    /** The arrangement's clip selection, held by the session with its time selection
        (`ArrangeSelection::clips`): the selected clips by their edit ids, so that it holds
        whatever the views have built, and a clip that goes leaves it. The arrangement view
        shows it and writes its own picks through to it; the bare clip commands act on it,
        and a command that selects a clip (a paste, a duplicate) writes it and the host shows
        it (`SessionHost::clipSelectionChanged`). Message thread. */
    struct ClipSelection
    {
        /** The ids of the selected clips; the first is the one a bare clip command acts on. */
        std::vector<tracktion::engine::EditItemID> clips;
        /** Every clip of the edit is selected (Select All): a duplicate repeats them all. */
        bool all = false;
        /** The copies the last duplicate of the selected tracks' lanes made, each with its
            lane: the next duplicate repeats them (the pattern steps on) while the edit still
            holds every one on lanes still selected. */
        std::vector<std::pair<tracktion::engine::EditItemID, int>> lastGroupCopies;

        /** Nothing is selected. */
        bool isEmpty() const noexcept   { return clips.empty() && ! all; }
        /** Selects nothing. */
        void clear() noexcept;
        /** Selects the clip alone (null: no clip); Select All stands or ends by itself (`all`). */
        void select (const tracktion::engine::Clip*);
        /** Whether the clip is among the selected ones (every clip while all are selected). */
        bool contains (const tracktion::engine::Clip&) const;
        /** The first selected clip the edit still holds; null when none does. */
        tracktion::engine::Clip* first (tracktion::engine::Edit&) const;
        /** The selected clips the edit still holds, in order (not every clip for `all`). */
        std::vector<tracktion::engine::Clip*> held (tracktion::engine::Edit&) const;
        /** Forgets the clips the edit no longer holds; true when any went. */
        bool prune (tracktion::engine::Edit&);
    };
}
