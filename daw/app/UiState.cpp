#include "UiState.h"
#include "SettingsPaths.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"

namespace dawui
{

namespace
{
    struct PanelKey { const char* name; int UiState::* field; };

    struct ShownKey { const char* name; bool UiState::PanelsShown::* field; };

    const ShownKey shownKeys[] = {
        { "engineer", &UiState::PanelsShown::engineer }, { "browser", &UiState::PanelsShown::browser },
        { "mixer", &UiState::PanelsShown::mixer },       { "dock", &UiState::PanelsShown::dock },
        { "launcher", &UiState::PanelsShown::launcher },
    };

    const PanelKey panelKeys[] = {
        { "engineerW", &UiState::engineerW },   { "browserW", &UiState::browserW },
        { "headW", &UiState::headW },           { "mixerH", &UiState::mixerH },
        { "dockH", &UiState::dockH },           { "launcherW", &UiState::launcherW },
        { "mixerWide", &UiState::mixerWide },   { "sessionRail", &UiState::sessionRail },
        { "pianoLaneH", &UiState::pianoLaneH }, { "sgPicture", &UiState::sgPicture },
        { "sgUnder", &UiState::sgUnder },       { "sgFull", &UiState::sgFull },
    };

    juce::var property (const juce::var& object, const char* name, const juce::var& fallback)
    {
        auto* obj = object.getDynamicObject();
        return obj != nullptr && obj->hasProperty (name) ? obj->getProperty (name) : fallback;
    }
}

juce::File defaultUiStateFile()
{
    return dawpaths::fromEnvironment ("QUORVEL_UI_STATE_FILE", dawpaths::settingsFolder().getChildFile ("ui-state.json"));
}

UiState load (const juce::File& file)
{
    UiState s;

    if (! file.existsAsFile())
        return s;

    auto json = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile));

    if (json.getDynamicObject() == nullptr)   // arrays count as objects to var::isObject()
        return s;

    auto bounds = property (json, "windowBounds", {});
    if (bounds.getDynamicObject() != nullptr)
    {
        s.x = tracktion::engine::checked::toInt (property (bounds, "x", 0));
        s.y = tracktion::engine::checked::toInt (property (bounds, "y", 0));
        s.w = tracktion::engine::checked::toInt (property (bounds, "w", 0));
        s.h = tracktion::engine::checked::toInt (property (bounds, "h", 0));
    }

    s.maximized = (bool) property (json, "maximized", false);

    for (auto& key : panelKeys)
        s.*key.field = tracktion::engine::checked::toInt (property (json, key.name, -1), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1);

    s.autoWarpImport = (bool) property (json, "autoWarpImport", true);

    if (auto* hist = property (json, "mixerHistByProject", {}).getDynamicObject())
        for (auto& entry : hist->getProperties())
            s.mixerHistByProject[entry.name.toString()] = entry.value.toString();

    if (auto* panels = property (json, "panelsByProject", {}).getDynamicObject())
        for (auto& entry : panels->getProperties())
        {
            if (entry.value.getDynamicObject() == nullptr)
                continue;

            UiState::PanelsShown shown;
            for (auto& key : shownKeys)
                shown.*key.field = (bool) property (entry.value, key.name, true);
            s.panelsByProject[entry.name.toString()] = shown;
        }

    return s;
}

bool save (const juce::File& file, const UiState& s)
{
    auto* root = new juce::DynamicObject();
    juce::var json (root);

    auto* bounds = new juce::DynamicObject();
    bounds->setProperty ("x", s.x);
    bounds->setProperty ("y", s.y);
    bounds->setProperty ("w", s.w);
    bounds->setProperty ("h", s.h);
    root->setProperty ("windowBounds", juce::var (bounds));
    root->setProperty ("maximized", s.maximized);

    for (auto& key : panelKeys)
        root->setProperty (key.name, s.*key.field);

    auto* hist = new juce::DynamicObject();
    for (auto& [path, ids] : s.mixerHistByProject)
        hist->setProperty (path, ids);
    root->setProperty ("mixerHistByProject", juce::var (hist));
    root->setProperty ("autoWarpImport", s.autoWarpImport);

    if (! s.panelsByProject.empty())
    {
        auto* panels = new juce::DynamicObject();
        for (auto& [path, shown] : s.panelsByProject)
        {
            auto* entry = new juce::DynamicObject();
            for (auto& key : shownKeys)
                entry->setProperty (key.name, shown.*key.field);
            panels->setProperty (path, juce::var (entry));
        }
        root->setProperty ("panelsByProject", juce::var (panels));
    }

    return dawpaths::saveJsonLine (file, json);
}

juce::File defaultRecentProjectsFile()
{
    return dawpaths::settingsFolder().getChildFile ("recent-projects.json");
}

juce::StringArray loadRecentProjects (const juce::File& file)
{
    juce::StringArray list;

    if (! file.existsAsFile())
        return list;

    auto json = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile));

    if (auto* arr = json.getArray())
        for (auto& item : *arr)
            if (item.isString())
                list.addIfNotAlreadyThere (item.toString());

    return list;
}

juce::StringArray pushRecentProject (juce::StringArray list, const juce::String& path, int limit)
{
    list.removeString (path);
    list.insert (0, path);

    while (list.size() > limit)
        list.remove (list.size() - 1);

    return list;
}

void saveRecentProjects (const juce::File& file, const juce::StringArray& list)
{
    juce::Array<juce::var> items;
    for (auto& s : list)
        items.add (s);
    dawpaths::saveJsonLine (file, items);
}

juce::File defaultKeyMappingsFile()
{
    return dawpaths::fromEnvironment ("QUORVEL_KEYMAP_FILE", dawpaths::settingsFolder().getChildFile ("key-mappings.xml"));
}

std::map<int, juce::Array<juce::KeyPress>> keyTableOf (juce::ApplicationCommandManager& manager)
{
    std::map<int, juce::Array<juce::KeyPress>> table;
    auto* mappings = manager.getKeyMappings();

    if (mappings == nullptr)
        return table;

    for (int i = 0; i < manager.getNumCommands(); ++i)
        if (auto* info = manager.getCommandForIndex (i))
            table[info->commandID] = mappings->getKeyPressesAssignedToCommand (info->commandID);

    return table;
}

bool loadKeyMappings (const juce::File& file, juce::ApplicationCommandManager& manager)
{
    auto* mappings = manager.getKeyMappings();

    if (mappings == nullptr || ! file.existsAsFile())
        return false;

    auto xml = tracktion::engine::safeParseXml (file);

    if (xml == nullptr)
        return false;

    for (int i = xml->getNumChildElements(); --i >= 0;)
    {
        auto* child = xml->getChildElement (i);

        if (child->hasTagName ("MAPPING")
             && manager.getCommandForID (child->getStringAttribute ("commandId").getHexValue32()) == nullptr)
            xml->removeChildElement (child, true);
    }

    return mappings->restoreFromXml (*xml);
}

} // namespace dawui
