#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <strings.h>

/** The audio files the browser lists, told by the extension of a name or path alone: "wav",
    "aif", "aiff", "flac", "mp3" and "ogg", letter case ignored. Cheap enough for every entry
    of a walk (no text is built). */
namespace filebrowser
{
    inline bool isAudioExtension (const char* extensionAfterDot)
    {
        for (auto* ext : { "wav", "aif", "aiff", "flac", "mp3", "ogg" })
            if (strcasecmp (extensionAfterDot, ext) == 0)
                return true;

        return false;
    }

    /** For a file name in UTF-8. */
    inline bool hasAudioExtension (const char* name)
    {
        const char* dot = std::strrchr (name, '.');
        return dot != nullptr && std::strchr (dot, '/') == nullptr && isAudioExtension (dot + 1);
    }

    inline bool hasAudioExtension (const juce::String& nameOrPath)
    {
        const int dot = nameOrPath.lastIndexOfChar ('.');

        if (dot < 0 || nameOrPath.length() - dot > 5 || nameOrPath.lastIndexOfChar ('/') > dot)
            return false;

        char ext[8] = {};
        auto p = nameOrPath.getCharPointer() + (dot + 1);

        for (int i = 0; i < 7 && ! p.isEmpty(); ++i, ++p)
        {
            const auto c = *p;
            if (c > 127)
                return false;
            ext[i] = (char) c;
        }

        return isAudioExtension (ext);
    }
}
