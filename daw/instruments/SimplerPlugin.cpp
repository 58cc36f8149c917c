#include "SimplerPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion::engine
{

SimplerPlugin::SimplerPlugin (PluginCreationInfo info) : Plugin (info) {}
SimplerPlugin::~SimplerPlugin() = default;

juce::File SimplerPlugin::getSampleFile() const
{
    const auto path = state["source"].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::String SimplerPlugin::relinkSample (const juce::File& file)
{
    if (! file.existsAsFile())
        return "sample not found";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) }; reader == nullptr)
        return "could not read audio file";

    // The voice engine reloads from "source" when it arrives; the settings stay as they are.
    state.setProperty ("source", file.getFullPathName(), nullptr);
    return {};
}

} // namespace tracktion::engine
