#include "SettingsPaths.h"

namespace dawpaths
{

juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvel");
}

juce::File fromEnvironment (const char* variable, const juce::File& fallback)
{
    auto value = juce::SystemStats::getEnvironmentVariable (variable, {}).trim();

    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);

    return fallback;
}

juce::File musicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

} // namespace dawpaths
