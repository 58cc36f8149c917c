/*
 * Derives the program's folders from the user's standard locations without creating them;
 * saveJsonLine alone touches the disk.
 */
#include "SettingsPaths.h"
#include "WholeFile.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

namespace dawpaths
{

juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvel");
}

juce::File applicationSupportFolder()
{
    // A fixed path below the home folder; XDG_DATA_HOME is not consulted here.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Quorvel");
}

juce::File cachesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache/Quorvel");
}

juce::File fromEnvironment (const char* variable, const juce::File& fallback)
{
    // Trimming comes first, so " /data " gives /data, while an unset, blank or relative value such
    // as "data" gives the fallback.
    auto value = tracktion::engine::environmentText (variable, {}).trim();

    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);

    return fallback;
}

bool saveJsonLine (const juce::File& file, const juce::var& json)
{
    file.getParentDirectory().createDirectory();
    return wholefile::write (file, tracktion::engine::json::toString (json, true, 15), "\r\n");
}

juce::File musicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

} // namespace dawpaths
