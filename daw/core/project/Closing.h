#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What a session leaves behind as it closes, for the session window and a session with no
        window alike (daw/core/project/Closing.cpp). Message thread. */
    namespace closing
    {
        /** What the brain has not heard yet waits in the open edit's brain folder for the next
            opening: the track renames (`dawsession::parkPendingRenames`) and the co-edits
            (`BrainLink::parkQueued`). Nothing is written into a scratch folder. */
        void parkUnheard (Session& session);

        /** The track renames a close parked in the brain folder wait for the brain again,
            taken out of the folder (`dawsession::takePendingRenames`): a session takes them
            up as it opens, with or without a window. */
        void takeUpRenames (Session& session, const juce::File& brainFolder);

        /** The temporary version of the edit file goes once its write has landed, unless another
            live copy held the project when it was opened (that copy may still need it).
            Nothing for no file. */
        void dropTempVersion (Session& session, const juce::File& editFile);

        /** An export the close stopped, its worker joined: what it borrowed of the edit is
            given back and a save asked for meanwhile is written now (`ExportRun::putBack`). The
            worker's own put-back, posted to the message thread when it could not take the
            message-manager lock, would find the session gone, and the save the user was told
            of would never be written. Nothing when no export holds anything or owes a save. */
        void settleExport (Session& session);

        /** What the brain has not heard, as a session closes (the session window's close and a
            session's with no window alike): handed to it while it is connected (within
            1.5 s), the rest parked (parkUnheard); or, when the user's "Don't Save" still
            stands (`discard`), the brain's unsaved chat declined instead (nothing for a
            scratch folder). Nothing without an edit. */
        void handOverUnheard (Session& session, bool discard);

        /** The close of a session no window holds, its errands stopped: what the brain has not
            heard handed to it while it is connected (within 1.5 s, as the session window does as
            it closes), the rest parked; or, when the user's "Don't Save" still stands
            (`discard`), the brain's unsaved chat declined instead; then the temporary version
            dropped. */
        void finish (Session& session, bool discard);

        /** The session's worker threads stopped for a close, each within its limit: a run in
            progress cancelled at the brain, the export and every wait on the brain told to
            give up, the errand and export threads asked to exit and waited for `joinMs` each
            (only waited for: a thread killed inside the session's code would end the
            process), then the sound factory within `factoryJoinMs` (below 0: at most its own
            leave time, and no longer than `joinMs`). True when every worker stopped (one that
            was not running counts as stopped). */
        bool stopWorkers (Session& session, int joinMs, int factoryJoinMs);
    }
}
