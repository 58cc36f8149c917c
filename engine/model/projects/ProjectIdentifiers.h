#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The names used in a library file ("library.tracktion") and in the engine's list of
    known projects. */
namespace tracktion::engine::projectids
{
#define QUORVEL_PROJECT_ID(name) inline const juce::Identifier name (#name);

    // The library file
    QUORVEL_PROJECT_ID (PROJECT)
    QUORVEL_PROJECT_ID (ITEMS)
    QUORVEL_PROJECT_ID (ITEM)
    QUORVEL_PROJECT_ID (projectId)
    QUORVEL_PROJECT_ID (id)
    QUORVEL_PROJECT_ID (type)
    QUORVEL_PROJECT_ID (name)
    QUORVEL_PROJECT_ID (description)
    QUORVEL_PROJECT_ID (file)
    QUORVEL_PROJECT_ID (category)
    QUORVEL_PROJECT_ID (length)

    // The list of known projects
    QUORVEL_PROJECT_ID (PROJECTLIST)
    QUORVEL_PROJECT_ID (FOLDER)
    QUORVEL_PROJECT_ID (PROJECTFILE)
    QUORVEL_PROJECT_ID (active)
    QUORVEL_PROJECT_ID (path)

#undef QUORVEL_PROJECT_ID
}
