#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
}

/** The Rizu Vuva's rows as a whole: duplicating, deleting and naming a scene, building
    scenes from the arrangement's sections and putting a scene into the arrangement. The
    scene list and the tracks' slot lists are the engine's; the caller opens the named undo
    transaction. A bad index shows in the result and changes nothing. Message thread. */
namespace dawsession
{
    /** Inserts a copy of the row right after it (named with " copy" added when the source
        has a name; every track's clip there copied, bus and return tracks included) and
        keeps the deck snapshots on their pads. The copy's index, or -1. */
    int duplicateScene (tracktion::engine::Edit&, int scene);
    /** Stops the row's playing clips at once, removes the row with its pads and keeps the
        deck snapshots on their pads. False for a bad index. */
    bool deleteScene (tracktion::engine::Edit&, int scene);
    /** Names a scene (the text trimmed); false for a bad index. */
    bool renameScene (tracktion::engine::Edit&, int scene, const juce::String& name);
    /** One new scene per arrangement section of positive length, named from the section,
        each channel's pad filled with a copy of its clip overlapping the section most
        (more than 0.05 s; the earlier on a tie), trimmed to the section. Answers the scenes
        made; `slotsFilled` (when given) the pads filled. */
    int scenesFromSections (tracktion::engine::Edit&, int* slotsFilled);
    /** Moves (or copies) every track's pad of the row onto its arrangement at the start;
        answers the clips placed. */
    int sceneToArrangement (tracktion::engine::Edit&, int scene, double startSeconds, bool copy);
}
