#include "DawGroovePool.h"

#include "daw/app/SettingsPaths.h"

#include "engine/model/groove/GrooveTemplateManager.h"

namespace dawsession
{

namespace daw_groove_pool_detail
{
    /** Pool names are matched on their first 32 characters: the pool may have added a
        number to keep the name unique. */
    constexpr int nameMatchLength = 32;

    juce::String listedNameFor (const tracktion::engine::GrooveTemplateManager& pool, const juce::String& name)
    {
        auto prefix = name.substring (0, nameMatchLength);
        auto names = pool.getTemplateNames();

        for (int i = names.size(); --i >= 0;)
            if (names[i].startsWith (prefix))
                return names[i];

        return {};
    }
}

juce::File grooveFolder()
{
    auto folder = dawpaths::settingsFolder().getChildFile ("Grooves");
    folder.createDirectory();
    return folder;
}

juce::String grooveNameOf (const juce::XmlElement& root, const juce::File& file)
{
    auto name = root.getStringAttribute ("name").trim();
    return name.isNotEmpty() ? name : file.getFileNameWithoutExtension();
}

juce::String importGroove (tracktion::engine::Engine& engine, const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto xml = juce::parseXML (file);

    if (xml == nullptr || ! xml->hasTagName (tracktion::engine::GrooveTemplate::xmlTag))
        return {};

    tracktion::engine::GrooveTemplate groove (xml.get());

    if (groove.isEmpty())
        return {};

    // The template reader names a nameless template "Unnamed"; the file's name says more.
    groove.setName (grooveNameOf (*xml, file));

    auto& pool = engine.getGrooveTemplateManager();
    pool.updateTemplate (-1, groove);
    return daw_groove_pool_detail::listedNameFor (pool, groove.getName());
}

} // namespace dawsession
