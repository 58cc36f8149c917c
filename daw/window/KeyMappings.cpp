/*
 * Saves the user's key mappings as XML and takes back keys that belong to a menu. The second job
 * walks through the commands, compares their keys with an earlier snapshot and their defaults, and
 * asks the caller's function who owns what is left.
 */
#include "daw/window/KeyMappings.h"

#include "engine/io/XmlWriter.h"

namespace dawui
{
bool saveKeyMappings (const juce::File& file, juce::ApplicationCommandManager& manager)
{
    auto* mappings = manager.getKeyMappings();

    if (mappings == nullptr)
        return false;

    auto xml = mappings->createXml (true);

    if (xml == nullptr)
        return false;

    // The folder may not exist yet at the first save.
    file.getParentDirectory().createDirectory();
    return tracktion::engine::xml::writeTo (*xml, file);
}

juce::StringArray takeBackMenuChords (juce::ApplicationCommandManager& manager,
                                      const std::map<int, juce::Array<juce::KeyPress>>& previous,
                                      const std::function<juce::String (const juce::KeyPress&)>& menuOwner)
{
    juce::StringArray said;
    auto* mappings = manager.getKeyMappings();

    if (mappings == nullptr || menuOwner == nullptr)
        return said;

    for (int i = 0; i < manager.getNumCommands(); ++i)
    {
        auto* info = manager.getCommandForIndex (i);

        if (info == nullptr)
            continue;

        const auto keys = mappings->getKeyPressesAssignedToCommand (info->commandID);
        const auto before = previous.find (info->commandID);

        // Goes backwards because each removal shifts the later keys down: taking out index 2
        // leaves 0 and 1 where this copy of the list has them.
        for (int k = keys.size(); --k >= 0;)
        {
            const auto& key = keys.getReference (k);

            // A key held before, or one of the command's defaults, stays even if a menu owns it.
            if ((before != previous.end() && before->second.contains (key)) || info->defaultKeypresses.contains (key))
                continue;

            const auto owner = menuOwner (key);

            if (owner.isEmpty())
                continue;

            mappings->removeKeyPress (info->commandID, k);
            said.add (keyPressText (key) + " is the menu's key for " + owner
                      + juce::String::fromUTF8 (" \xe2\x80\x94 ") + info->shortName + " was not given it");
        }
    }

    return said;
}
}
