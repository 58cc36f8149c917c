#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the Engineer panel's composer offers of the project besides typed words: the
        device types its "+ attach" menu lists for a track and which picture a feed link may
        open. Message thread. */
    namespace composer
    {
        /** How many device types the attach menu lists at most. */
        constexpr int mostDeviceTypes = 24;

        /** The device types of the chain the brain last applied on the track (by its name,
            "master" for the master), in chain order, each once, an empty type left out;
            `mostDeviceTypes` at most. */
        juce::StringArray appliedDeviceTypes (Session&, const juce::String& track);

        /** The file is a picture the chat stored: inside the chats folder's attachments
            (chatrail::chatFolder). Picture names come from transcripts other programs may
            write: nothing else is opened from a feed link. */
        bool isStoredPicture (Session&, const juce::File& file);
    }
}
