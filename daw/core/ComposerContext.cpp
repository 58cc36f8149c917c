// The project as the Engineer panel's composer offers it: the brain's applied device types of
// a track and the pictures the chat stored.
#include "daw/core/ComposerContext.h"

#include "daw/core/ChatRail.h"
#include "daw/core/Session.h"

namespace dawcore::composer
{
juce::StringArray appliedDeviceTypes (Session& session, const juce::String& track)
{
    juce::StringArray types;

    if (track.isEmpty())
        return types;

    if (const auto* chain = session.mixResults().brainChains[juce::Identifier (track)].getArray())
        for (const auto& entry : *chain)
        {
            const auto type = entry.getProperty ("type", juce::String()).toString();

            if (type.isNotEmpty() && ! types.contains (type) && types.size() < mostDeviceTypes)
                types.add (type);
        }

    return types;
}

bool isStoredPicture (Session& session, const juce::File& file)
{
    return file.isAChildOf (chatrail::chatFolder (session).getChildFile ("chats").getChildFile ("attachments"));
}
}
