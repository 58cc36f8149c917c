#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include "daw/session/DawMidiLearn.h"

#include <functional>

class DawComponent;

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

namespace dawsession
{
    /** The name a copy of a lane gets (made in daw/core/TrackCopyOps.cpp): " copy" endings
        and number suffixes that only repeat a name in use are dropped, then the name (or
        "Audio" for nothing) is numbered on from its own suffix, or from 2, until inUse no
        longer holds. */
    juce::String duplicateName (const juce::String& name, const std::function<bool (const juce::String&)>& inUse);

    /** The brain holds the lane's stem: a regular audio lane in the window's stem list once
        the brain reported stems, or, before that, any such lane with a clip. */
    bool brainHoldsStemOf (DawComponent&, tracktion::engine::AudioTrack& lane);
    /** Keeps a leaving lane's name taken while the brain still holds its stem. */
    void noteStemTakenOut (DawComponent&, tracktion::engine::AudioTrack& lane);

    /** Copies a regular lane right below it under a fresh name (its own step "duplicate
        track" when asked) and queues the copy's registration, or, in batch mode, appends its
        entry to batchOut; answers the copy's name, empty when nothing was copied. */
    juce::String duplicateTrackById (DawComponent&, const juce::String& id, bool openTransaction, bool batch,
                                     juce::Array<juce::var>* batchOut);

    /** Renames a lane: a group or return through its routing command (whose reply lands in
        reply when given), a regular lane with everything that names it; answers the name
        the lane has afterwards (the old one when nothing was renamed). */
    juce::String renameTrack (DawComponent&, const juce::String& oldName, const juce::String& newName, juce::var* reply);
    /** Carries a rename into what waits for the brain: the held stems, queued registrations,
        the renames owed and the queued co-edits (the session's, dawcore::renamecarry), and
        into the window's views (carryLaneViews). */
    void carryRenameOutsideEdit (DawComponent&, const juce::String& oldName, const juce::String& newName);
    /** Starts the inline rename of a lane where the interface offers one (counted as a
        skipped dialog in the no-dialog mode); says so where none does. */
    void promptRenameTrack (DawComponent&, const juce::String& name);
    /** Carries a rename into the lane's state outside the edit: the jobs waiting for the
        errand worker, the deck sources, the launcher capture's runs and the stem's engine
        facts (the session's, dawcore::renamecarry::laneState), and the window's views
        (carryLaneViews). */
    void carryLaneStateOutsideEdit (DawComponent&, const juce::String& oldName, const juce::String& newName);
    /** Carries a rename into the window's views of the lane: the device chain's folds and the
        chat's context tokens. */
    void carryLaneViews (DawComponent&, const juce::String& oldName, const juce::String& newName);

    /** Moves a map's entry from one lane name to another (replacing what the other held);
        nothing when the old name has none. */
    template <typename Map>
    void moveNamedEntry (Map& map, const juce::String& from, const juce::String& to)
    {
        if (const auto found = map.find (from); found != map.end())
        {
            auto kept = std::move (found->second);
            map.erase (found);
            map[to] = std::move (kept);
        }
    }

    /** Recolours a lane, or a group bus with every lane of its group, as its own step
        "recolour track" when asked. */
    void recolourTrack (DawComponent&, const juce::String& name, juce::Colour colour, bool openTransaction);
    /** The arrangement rows of the lane's group (the bus row first); empty outside a group. */
    juce::StringArray groupFamilyNames (DawComponent&, const juce::String& name);
    /** Repaints whatever shows track colours. */
    void recolourRepaint (DawComponent&);
}
