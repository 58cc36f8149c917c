#pragma once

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

        /** Deletes the time selection's span on its lanes ("delete time selection"), else the
            selected clip; false when nothing is selected. */
        bool remove (Session&);
        /** Cuts the selected clip at the playhead (the host's, else the transport's); false
            when none is selected or it cannot be cut there (said). */
        bool splitAtPlayhead (Session&);
        /** Places a copy of the selected clip right after it and selects the copy; false when
            none is selected. */
        bool duplicate (Session&);
        /** Copies the selected clip alone onto the clip clipboard, or with `cut` also deletes
            it ("cut clips"): how many clips it took (0: none selected). */
        int copy (Session&, bool cut);
    }
}
