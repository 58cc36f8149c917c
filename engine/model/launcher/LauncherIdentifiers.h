#pragma once

#include "../Identifiers.h"

/** The names of the launcher's trees and properties: the slots of a track, the edit's
    scenes and the follow actions of a slot clip. Names the edit core defines (id, name,
    CLIPSLOTS, playSlotClips, launchQuantisation) come from Identifiers.h; a name stored
    under a text another part also uses ("type") gets a launcher-specific C++ name. */
namespace tracktion::engine::IDs
{
#define QUORVEL_LAUNCHER_ID(name) inline const juce::Identifier name (#name);
#define QUORVEL_LAUNCHER_ID_AS(cppName, stored) inline const juce::Identifier cppName (stored);

    // A track's slots ("CLIPSLOTS" > "CLIPSLOT" > one clip) and the edit's scenes.
    QUORVEL_LAUNCHER_ID (CLIPSLOT)
    QUORVEL_LAUNCHER_ID (SCENES)
    QUORVEL_LAUNCHER_ID (SCENE)

    // A clip's follow actions ("FOLLOWACTIONS" > "FOLLOWACTION") and when they fire.
    QUORVEL_LAUNCHER_ID (FOLLOWACTIONS)
    QUORVEL_LAUNCHER_ID (FOLLOWACTION)
    QUORVEL_LAUNCHER_ID_AS (followActionType, "type")
    QUORVEL_LAUNCHER_ID_AS (followActionWeight, "weight")
    QUORVEL_LAUNCHER_ID (followActionDurationType)
    QUORVEL_LAUNCHER_ID (followActionBeats)
    QUORVEL_LAUNCHER_ID (followActionNumLoops)

#undef QUORVEL_LAUNCHER_ID
#undef QUORVEL_LAUNCHER_ID_AS
}
