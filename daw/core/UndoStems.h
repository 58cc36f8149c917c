#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace dawcore
{
    class Session;

    /** What the brain holds of the tracks after an undo or redo changed the track list
        (daw/core/UndoStems.cpp). Message thread. */
    namespace undostems
    {
        /** Carries a track's rename into what is kept of it outside the edit: `old` to `now`,
            with `stemBack` when the new name is a stem the brain had taken out (the lane's own
            state follows then; otherwise everything that waits for the brain follows too). */
        using CarryRename = std::function<void (const juce::String& old, const juce::String& now, bool stemBack)>;

        /** Compares the stems before the step (`before`, the session's stem track names by id,
            trackstructure::stemTrackNames) with the edit now and tells the brain, as the user's
            co-edits through the host: a track the step removed leaves the brain's mix (its stem
            taken out), a track it brought back comes back in, and a track it gave its other
            name back is followed by the focus and the selection and carried by `carry` (none:
            by the host, SessionHost::nameCarried); when
            that name is a stem the brain had taken out, that stem comes back and the other
            goes out. Answers whether anything was told. */
        bool tellBrain (Session&, const std::map<juce::String, juce::String>& before, const CarryRename& carry = {});
    }
}
