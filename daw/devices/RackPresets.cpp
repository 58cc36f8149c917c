#include "daw/devices/RackPresets.h"

#include "daw/app/SettingsPaths.h"

juce::File dawrack::presetDir()
{
    return dawpaths::settingsFolder().getChildFile ("RackPresets");
}

juce::File dawrack::presetFile (const juce::String& name)
{
    return presetDir().getChildFile (juce::File::createLegalFileName (name) + ".qrack");
}
