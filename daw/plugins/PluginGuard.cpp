/*
 * Keeps small JSON files in the guard folder that outlast a run which ends badly: the pedal, the
 * quarantine list and two about plug-ins' editors. LivePluginRegistry gathers each window's names
 * in memory, and flush puts their union on disk. OpenEditorMark rewrites the open-editors file as
 * marks come and go, while takeEditorsLeftOpen moves what an earlier run left there to the crash
 * list that editorCrashedBefore and forgiveEditor use. That move must come before this run's first
 * mark, whose write would replace the left-over file.
 */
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
        // The text is read under the settings-file limits, and a failed parse answers void
        // whatever json holds by then.
        return tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile), json).wasOk() ? json : juce::var();
    }

    juce::var arrayOf (const juce::StringArray& names)
    {
        juce::Array<juce::var> items;
        for (auto& n : names)
            items.add (n);
        return items;
    }

    /** A file holding a JSON array of names: each element as text, as stored; empty for a
        missing file or anything but an array. */
    juce::StringArray readNameList (const juce::File& file)
    {
        juce::StringArray names;

        const auto json = readJson (file);

        if (const auto* list = json.getArray())
            for (auto& element : *list)
                names.add (element.toString());

        return names;
    }

    void saveNameList (const juce::File& file, const juce::StringArray& names)
    {
        dawpaths::saveJsonLine (file, arrayOf (names));
    }

    /** The names of the marks alive in this process, one entry per mark. */
    juce::StringArray& openEditorMarks()
    {
        static juce::StringArray marks;
        return marks;
    }

    void writeOpenEditors (const GuardPaths& paths)
    {
        // A copy, because the live list must keep one entry per mark. Names that differ only in
        // case become one in the file.
        auto names = openEditorMarks();
        names.removeDuplicates (true);

        if (names.isEmpty())
            openEditorsFile (paths).deleteFile();
        else
            saveNameList (openEditorsFile (paths), names);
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

    // A missing file and a failed parse both arrive as void, which is no object either, so this
    // one test covers them.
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

        // The comparison is exact: after "Synth", a " Synth" is trimmed to the same text and
        // dropped, while "synth" stays as a second name.
        if (name.isNotEmpty() && ! names.contains (name))
            names.add (name);
    }

    if (names.isEmpty())
        return std::nullopt;

    return names;
}

void writePedal (const GuardPaths& paths, const juce::StringArray& names)
{
    // The object is reference-counted and the var made below takes it over, so nothing here
    // deletes it.
    auto* pedal = new juce::DynamicObject();
    pedal->setProperty ("dirty", true);
    pedal->setProperty ("plugins", guard_files_detail::arrayOf (names));
    dawpaths::saveJsonLine (pedalFile (paths), juce::var (pedal));
}

//==============================================================================
juce::StringArray loadQuarantine (const GuardPaths& paths)
{
    return guard_files_detail::readNameList (quarantineFile (paths));
}

void saveQuarantine (const GuardPaths& paths, const juce::StringArray& names)
{
    guard_files_detail::saveNameList (quarantineFile (paths), names);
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
    // Reads the file anew on each call, so a change to the list counts from the next question on.
    return loadQuarantine (paths).contains (name, true);
}

//==============================================================================
juce::File openEditorsFile (const GuardPaths& p)    { return p.guardDir.getChildFile ("plugin-editors-open.json"); }
juce::File editorCrashesFile (const GuardPaths& p)  { return p.guardDir.getChildFile ("plugin-editor-crashes.json"); }

OpenEditorMark::OpenEditorMark (const GuardPaths& p, const juce::String& n) : paths (p), name (n)
{
    // The name goes to the file during construction, so the mark has to be made before the editor
    // opens if a crash while opening is to be recorded.
    guard_files_detail::openEditorMarks().add (name);
    guard_files_detail::writeOpenEditors (paths);
}

void forgetOpenEditorMarks (const GuardPaths& paths)
{
    // The list is cleared along with the file; otherwise the next mark to go would write the
    // remaining names back.
    guard_files_detail::openEditorMarks().clear();
    openEditorsFile (paths).deleteFile();
}

OpenEditorMark::~OpenEditorMark()
{
    auto& marks = guard_files_detail::openEditorMarks();
    // Takes out one entry only: with two marks of "Synth", the first to go leaves the other and
    // the file still names it. After forgetOpenEditorMarks the index is -1, which remove ignores.
    marks.remove (marks.indexOf (name));
    guard_files_detail::writeOpenEditors (paths);
}

juce::StringArray takeEditorsLeftOpen (const GuardPaths& paths)
{
    auto left = guard_files_detail::readNameList (openEditorsFile (paths));
    left.removeEmptyStrings();

    if (! left.isEmpty())
    {
        auto crashed = guard_files_detail::readNameList (editorCrashesFile (paths));

        for (auto& name : left)
            if (! crashed.contains (name, true))
                crashed.add (name);

        // Saved before the open-editors file is deleted: a run that ends in between leaves the
        // names in both, and the next start merges them without repeats. The other order could
        // lose them.
        guard_files_detail::saveNameList (editorCrashesFile (paths), crashed);
    }

    openEditorsFile (paths).deleteFile();
    return left;
}

bool editorCrashedBefore (const GuardPaths& paths, const juce::String& name)
{
    return guard_files_detail::readNameList (editorCrashesFile (paths)).contains (name, true);
}

void forgiveEditor (const GuardPaths& paths, const juce::String& name)
{
    auto crashed = guard_files_detail::readNameList (editorCrashesFile (paths));
    crashed.removeString (name, true);

    if (crashed.isEmpty())
        editorCrashesFile (paths).deleteFile();
    else
        guard_files_detail::saveNameList (editorCrashesFile (paths), crashed);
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

    // The map walks its keys in ascending order, so the union does not depend on which window
    // reported first. With key "a" holding X and Y and key "b" holding Y and Z, it is X, Y, Z.
    for (auto& [key, names] : live)
        for (auto& n : names)
            if (! all.contains (n))
                all.add (n);

    // The flag is needed beside the comparison: lastWritten starts empty, so without it a first
    // flush with nothing live would look unchanged and leave an earlier run's pedal on disk.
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
    // lostFilesNotice compares its active text with this same "(none)", so the two have to stay
    // alike.
    const auto text = names.isEmpty() ? juce::String ("(none)") : names.joinIntoString (", ");

    // copyBounded writes the characters and then the terminating zero; it touches the last
    // byte only with that zero, so a reader in the crash handler always meets one in time.
    crashreport::copyBounded (crashreport::g_activePlugins, text.toRawUTF8());
    // Keeps the compiler from moving the buffer's writes past later atomic stores, as seen by a
    // signal handler on this thread; it gives no ordering between threads.
    std::atomic_signal_fence (std::memory_order_release);
}

} // namespace dawguard
