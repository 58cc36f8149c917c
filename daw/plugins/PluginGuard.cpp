#include "PluginGuard.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/SettingsPaths.h"

namespace dawguard
{

StartupReport g_lastStartupReport;
LivePluginRegistry g_livePluginRegistry;
std::atomic<unsigned int> g_foreignLostMapReads { 0 };

namespace guard_detail
{
    juce::StringArray readNames (const juce::File& file)
    {
        juce::StringArray names;

        if (! file.existsAsFile())
            return names;

        auto json = juce::JSON::parse (file.loadFileAsString());
        const juce::var* list = &json;
        juce::var plugins;

        if (auto* obj = json.getDynamicObject())
        {
            plugins = obj->getProperty ("plugins");
            list = &plugins;
        }

        if (auto* arr = list->getArray())
            for (auto& v : *arr)
                if (v.isString() && v.toString().isNotEmpty())
                    names.addIfNotAlreadyThere (v.toString());

        return names;
    }

    void writeNames (const juce::File& file, const juce::StringArray& names)
    {
        juce::Array<juce::var> items;
        for (auto& n : names)
            items.add (n);

        auto* obj = new juce::DynamicObject();
        obj->setProperty ("plugins", items);
        dawpaths::saveJsonLine (file, juce::var (obj));
    }
}

GuardPaths defaultPaths()
{
    return { dawpaths::settingsFolder(), crashreport::reportDir() };
}

juce::File pedalFile (const GuardPaths& p)      { return p.guardFolder.getChildFile ("plugin-guard.json"); }
juce::File quarantineFile (const GuardPaths& p) { return p.guardFolder.getChildFile ("plugin-quarantine.json"); }

StartupReport startupCheck (const GuardPaths& paths)
{
    StartupReport report;
    report.active = guard_detail::readNames (pedalFile (paths));
    report.crashed = ! report.active.isEmpty();
    return report;
}

juce::String startupAlertText (const StartupReport& r)
{
    if (! r.crashed || (r.active.isEmpty() && r.quarantined.isEmpty()))
        return {};

    const auto sep = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    juce::String text;

    if (! r.lostFiles.isEmpty())
    {
        text << "The last session ended when a hosted plug-in lost a file it was reading" << sep
             << "a drive unplugged, or its samples moved: " << r.lostFiles.joinIntoString ("; ")
             << ". The plug-in could not carry on without it. Nothing was quarantined.";

        if (r.rescuedProject.isNotEmpty())
            text << "\r\n\r\nYour unsaved work in \"" << r.rescuedProject
                 << "\" was saved as that happened: it is offered for recovery when the project opens.";
    }

    if (! r.quarantined.isEmpty())
        text << r.quarantined.joinIntoString (", ") << " crashed the last session and "
             << (r.quarantined.size() == 1 ? "was" : "were") << " quarantined" << sep
             << "right-click its device box (or plugin.trust) to re-enable.";

    juce::StringArray others;
    for (auto& name : r.active)
        if (! r.quarantined.contains (name, true))
            others.add (name);

    if (! others.isEmpty() && r.lostFiles.isEmpty())
    {
        if (text.isNotEmpty())
            text << "\r\n\r\n";
        text << "The app closed unexpectedly while these plug-ins were active: " << others.joinIntoString (", ")
             << " (not disabled).";
    }

    return text;
}

juce::StringArray loadQuarantine (const GuardPaths& paths)
{
    return guard_detail::readNames (quarantineFile (paths));
}

void LivePluginRegistry::set (const juce::String& windowId, const juce::StringArray& names)
{
    std::lock_guard<std::mutex> l (lock);
    live[windowId] = names;
}

void LivePluginRegistry::remove (const juce::String& windowId)
{
    std::lock_guard<std::mutex> l (lock);
    live.erase (windowId);
}

juce::StringArray LivePluginRegistry::flush (const GuardPaths& paths) const
{
    juce::StringArray all;
    {
        std::lock_guard<std::mutex> l (lock);
        for (auto& [id, names] : live)
            for (auto& n : names)
                all.addIfNotAlreadyThere (n);
    }

    if (flushedOnce && all == lastFlushed)
        return all;

    flushedOnce = true;
    lastFlushed = all;

    if (all.isEmpty())
        pedalFile (paths).deleteFile();
    else
        guard_detail::writeNames (pedalFile (paths), all);

    return all;
}

} // namespace dawguard
