#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The names of the edit's own trees and properties: the edit root, its transport and
    settings, tracks and their outputs. Plug-in, clip and curve names live beside their
    classes (PluginIdentifiers.h, clips/ClipIdentifiers.h ...). Each name is defined once. */
namespace tracktion::engine::IDs
{
#define QUORVEL_EDIT_ID(name) inline const juce::Identifier name (#name);

    // The edit root and its edit-wide children
    QUORVEL_EDIT_ID (EDIT)
    QUORVEL_EDIT_ID (projectID)
    QUORVEL_EDIT_ID (appVersion)
    QUORVEL_EDIT_ID (creationTime)
    QUORVEL_EDIT_ID (TRANSPORT)
    QUORVEL_EDIT_ID (position)
    QUORVEL_EDIT_ID (looping)
    QUORVEL_EDIT_ID (loopPoint1)
    QUORVEL_EDIT_ID (loopPoint2)
    QUORVEL_EDIT_ID (recordPunchInOut)
    QUORVEL_EDIT_ID (INPUTDEVICES)
    QUORVEL_EDIT_ID (INPUTDEVICE)
    QUORVEL_EDIT_ID (deviceID)
    QUORVEL_EDIT_ID (INPUTDEVICEDESTINATION)
    QUORVEL_EDIT_ID (targetID)
    QUORVEL_EDIT_ID (targetIndex)
    QUORVEL_EDIT_ID (armed)
    QUORVEL_EDIT_ID (MASTERPLUGINS)
    QUORVEL_EDIT_ID (MARKERS)
    QUORVEL_EDIT_ID (nextID)

    // Edit settings kept on the root
    QUORVEL_EDIT_ID (clickTrackEnabled)
    QUORVEL_EDIT_ID (clickTrackRecordingOnly)
    QUORVEL_EDIT_ID (clickTrackGain)
    QUORVEL_EDIT_ID (clickTrackRangeStart)
    QUORVEL_EDIT_ID (clickTrackRangeEnd)
    QUORVEL_EDIT_ID (countInMode)
    QUORVEL_EDIT_ID (countInBeats)
    QUORVEL_EDIT_ID (timecodeFormat)
    QUORVEL_EDIT_ID (launchQuantisation)

    // Track trees
    QUORVEL_EDIT_ID (TRACK)
    QUORVEL_EDIT_ID (FOLDERTRACK)
    QUORVEL_EDIT_ID (MARKERTRACK)
    QUORVEL_EDIT_ID (CHORDTRACK)
    QUORVEL_EDIT_ID (ARRANGERTRACK)
    QUORVEL_EDIT_ID (AUTOMATIONTRACK)
    QUORVEL_EDIT_ID (OUTPUTDEVICES)
    QUORVEL_EDIT_ID (DEVICE)
    QUORVEL_EDIT_ID (LFOS)
    QUORVEL_EDIT_ID (CLIPSLOTS)
    QUORVEL_EDIT_ID (mpeData)
    QUORVEL_EDIT_ID (id)
    QUORVEL_EDIT_ID (name)
    QUORVEL_EDIT_ID (colour)
    QUORVEL_EDIT_ID (mute)
    QUORVEL_EDIT_ID (solo)
    QUORVEL_EDIT_ID (soloIsolate)
    QUORVEL_EDIT_ID (process)
    QUORVEL_EDIT_ID (frozen)
    QUORVEL_EDIT_ID (frozenIndividually)
    QUORVEL_EDIT_ID (playSlotClips)
    QUORVEL_EDIT_ID (automationMode)
    QUORVEL_EDIT_ID (midiOutputDevice)

#undef QUORVEL_EDIT_ID
}
