#pragma once

#include "engine/model/Edit.h"

/** How clips name their media files inside a project folder: relative to the edit file,
    so a copied or moved project folder keeps finding its own audio. */
namespace dawsession
{
    /** The text to store as a clip's source: the path relative to the edit file's folder
        when the edit has a file, the project folder is a folder and the file lies inside
        it; otherwise the file's full path. */
    juce::String storedSourceFor (tracktion::engine::Edit& edit, const juce::File& file, const juce::File& projectFolder);

    /** Rewrites (without undo) the absolute sources of wave clips, in the arrangement and
        in launcher slots, that point inside the project folder; answers how many changed. */
    int relativiseProjectSources (tracktion::engine::Edit& edit, const juce::File& projectFolder);
}
