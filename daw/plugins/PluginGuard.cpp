#include "PluginGuard.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/SettingsPaths.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"

namespace dawguard
{

const GuardPaths* g_pathsForConsole = nullptr;
std::function<void (const juce::StringArray&)> g_preloadStampObserver;
LivePluginRegistry g_livePluginRegistry;
std::atomic<unsigned int> g_foreignLostMapReads { 0 };

namespace guard_files_detail
{
    /** The file's JSON, or void when it is no file or does not parse. */
    juce::var readJson (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        juce::var json;
        return tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile), json).wasOk() ? json : juce::var();
    }

    juce::var arrayOf (const juce::StringArray& names)
    {
        juce::Array<juce::var> items;
        for (auto& n : names)
            items.add (n);
        return items;
    }
}

GuardPaths defaultPaths()
{
    if (g_pathsForConsole != nullptr)
        return *g_pathsForConsole;

    return { dawpaths::settingsFolder(), crashreport::reportDir() };
}

juce::File pedalFile (const GuardPaths& p)      { return p.guardDir.getChildFile ("plugin-guard.json"); }
juce::File quarantineFile (const GuardPaths& p) { return p.guardDir.getChildFile ("plugin-quarantine.json"); }

//==============================================================================
std::optional<juce::StringArray> readPedal (const GuardPaths& paths)
{
    const auto json = guard_files_detail::readJson (pedalFile (paths));

    if (! json.isObject())
        return std::nullopt;

    const auto list = json.getProperty ("plugins", {});
    const auto* plugins = list.getArray();

    if (plugins == nullptr)
        return std::nullopt;

    juce::StringArray names;

    for (auto& element : *plugins)
    {
        const auto name = element.toString().trim();

        if (name.isNotEmpty() && ! names.contains (name))
            names.add (name);
    }

    if (names.isEmpty())
        return std::nullopt;

    return names;
}

void writePedal (const GuardPaths& paths, const juce::StringArray& names)
{
    auto* pedal = new juce::DynamicObject();
    pedal->setProperty ("dirty", true);
    pedal->setProperty ("plugins", guard_files_detail::arrayOf (names));
    dawpaths::saveJsonLine (pedalFile (paths), juce::var (pedal));
}

//==============================================================================
juce::StringArray loadQuarantine (const GuardPaths& paths)
{
    juce::StringArray names;

    const auto json = guard_files_detail::readJson (quarantineFile (paths));

    if (const auto* list = json.getArray())
        for (auto& element : *list)
            names.add (element.toString());

    return names;
}

void saveQuarantine (const GuardPaths& paths, const juce::StringArray& names)
{
    dawpaths::saveJsonLine (quarantineFile (paths), guard_files_detail::arrayOf (names));
}

void quarantineAdd (const GuardPaths& paths, const juce::String& name)
{
    auto names = loadQuarantine (paths);

    if (! names.contains (name, true))
        names.add (name);

    saveQuarantine (paths, names);
}

void quarantineRemove (const GuardPaths& paths, const juce::String& name)
{
    auto names = loadQuarantine (paths);
    names.removeString (name, true);
    saveQuarantine (paths, names);
}

bool isQuarantined (const GuardPaths& paths, const juce::String& name)
{
    return loadQuarantine (paths).contains (name, true);
}

//==============================================================================
void LivePluginRegistry::set (const juce::String& key, const juce::StringArray& names)
{
    if (names.isEmpty())
        live.erase (key);
    else
        live[key] = names;
}

void LivePluginRegistry::remove (const juce::String& key)
{
    live.erase (key);
}

juce::StringArray LivePluginRegistry::namesOf (const juce::String& key) const
{
    const auto it = live.find (key);
    return it != live.end() ? it->second : juce::StringArray();
}

juce::StringArray LivePluginRegistry::flush (const GuardPaths& paths) const
{
    juce::StringArray all;

    for (auto& [key, names] : live)
        for (auto& n : names)
            if (! all.contains (n))
                all.add (n);

    if (written && all == lastWritten)
        return all;

    written = true;
    lastWritten = all;

    if (all.isEmpty())
        pedalFile (paths).deleteFile();
    else
        writePedal (paths, all);

    return all;
}

void setActivePlugins (const juce::StringArray& names)
{
    const auto text = names.isEmpty() ? juce::String ("(none)") : names.joinIntoString (", ");

    // copyBounded writes the characters and then the terminating zero; it touches the last
    // byte only with that zero, so a reader in the crash handler always meets one in time.
    crashreport::copyBounded (crashreport::g_activePlugins, text.toRawUTF8());
    std::atomic_signal_fence (std::memory_order_release);
}

} // namespace dawguard
