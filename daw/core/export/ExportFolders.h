#pragma once

#include <juce_core/juce_core.h>

// The export's folder as the preferences store it ("exportFolder") and as the export offers
// it (daw/core/export/ExportFolders.cpp).
namespace dawexport
{
    /** The full path of the folder offered for a stored "exportFolder": the project's
        "bounces" for an empty value or one starting with "..", an absolute path as it is,
        and any other relative path folded against the project, offered only when it stays
        inside the project (else "bounces" again). */
    juce::String folderToOffer (const juce::File& projectFolder, const juce::String& stored);

    /** What "exportFolder" stores for a chosen folder: empty for a relative one, "." for the
        project, the relative path for a folder inside it, else the full path. */
    juce::String folderToStore (const juce::File& projectFolder, const juce::File& chosen);
}
