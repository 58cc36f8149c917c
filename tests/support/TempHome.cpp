/*
 * Gives a test its own environment by redirecting variables to a fresh temporary folder and
 * undoing that on destruction. The constructor sends each variable through set(), which notes the
 * prior value before overwriting it, and the destructor replays those notes. The environment
 * belongs to the whole process, so overlapping instances must end in reverse order of creation.
 */
#include "TempHome.h"

#include <cstdlib>
#include <optional>

namespace qtest
{

juce::File makeTempFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    // mkdtemp writes the chosen suffix over the X's in place, so pattern must be a writable string
    // and holds the real path afterwards.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (pattern);
}

juce::StringArray ScopedTempHome::quorvelPathVariables()
{
    return { "QUORVEL_LOG_DIR", "QUORVEL_PREFS_FILE", "QUORVEL_UI_STATE_FILE", "QUORVEL_KEYMAP_FILE",
             "QUORVEL_ENGINE_SETTINGS_DIR", "QUORVEL_PRESETS_DIR", "QUORVEL_PACKS_DIR",
             "QUORVEL_SOUNDS_DIR", "QUORVEL_PICTURES_DIR", "QUORVEL_REMOTE_MCP_FILE",
             "QUORVEL_ZROK_HOME" };
}

ScopedTempHome::ScopedTempHome()
{
    // The home itself stays empty: the QUORVEL_* paths point at a sibling folder so
    // that a test can check that nothing at all was written under HOME.
    auto base = makeTempFolder ("quorvel-test");
    root = base.getChildFile ("home");
    root.createDirectory();
    auto paths = base.getChildFile ("paths");

    set ("HOME", root.getFullPathName().toStdString());
    set ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toStdString());
    set ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toStdString());
    set ("XDG_CACHE_HOME", root.getChildFile (".cache").getFullPathName().toStdString());
    set ("XDG_STATE_HOME", root.getChildFile (".local/state").getFullPathName().toStdString());

    for (auto& name : quorvelPathVariables())
    {
        // The ending of the name decides the shape: QUORVEL_LOG_DIR becomes paths/log_dir,
        // QUORVEL_PREFS_FILE becomes paths/prefs_file.txt. Only the path is set; nothing is
        // created there.
        auto isFolder = name.endsWith ("_DIR") || name.endsWith ("_HOME");
        auto leaf = name.fromFirstOccurrenceOf ("QUORVEL_", false, false).toLowerCase();
        auto target = paths.getChildFile (isFolder ? leaf : leaf + ".txt");
        set (name.toStdString(), target.getFullPathName().toStdString());
    }
}

ScopedTempHome::~ScopedTempHome()
{
    for (auto& [name, value] : saved)
    {
        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    // The parent is the base folder, so home and paths go together.
    root.getParentDirectory().deleteRecursively();
}

void ScopedTempHome::set (const std::string& name, const std::string& value)
{
    // Only the first call for a name records the old value; a later one would otherwise save the
    // test's own value. An empty optional means the variable was unset, which differs from set but
    // empty.
    if (saved.find (name) == saved.end())
    {
        const char* old = std::getenv (name.c_str());
        saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
    }

    ::setenv (name.c_str(), value.c_str(), 1);
    vars[name] = value;
}

} // namespace qtest
