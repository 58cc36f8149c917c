#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <strings.h>

/** The audio files the browser lists, told by the extension of a name or path alone: "wav",
    "aif", "aiff", "flac", "mp3" and "ogg", letter case ignored. Cheap enough for every entry
    of a walk (no text is built); give it `toRawUTF8()` of a path. */
namespace filebrowser
{
    inline bool isAudioExtension (const char* extensionAfterDot)
    {
        for (auto* ext : { "wav", "aif", "aiff", "flac", "mp3", "ogg" })
            if (strcasecmp (extensionAfterDot, ext) == 0)
                return true;

        return false;
    }

    /** For a file name or full path in UTF-8. */
    inline bool hasAudioExtension (const char* name)
    {
        const char* dot = std::strrchr (name, '.');
        return dot != nullptr && std::strchr (dot, '/') == nullptr && isAudioExtension (dot + 1);
    }
}
