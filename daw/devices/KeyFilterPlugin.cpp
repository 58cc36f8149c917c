#include "KeyFilterPlugin.h"

namespace tracktion::engine
{

KeyFilterPlugin::KeyFilterPlugin (PluginCreationInfo info) : Plugin (info) {}
KeyFilterPlugin::~KeyFilterPlugin() = default;

namespace key_filter_detail
{
    static const juce::Identifier padNote { "padNote" };
    constexpr int defaultNote = 36;
}

int KeyFilterPlugin::getNote() const
{
    return juce::jlimit (0, 127, (int) state.getProperty (key_filter_detail::padNote, key_filter_detail::defaultNote));
}

void KeyFilterPlugin::setNote (int note)
{
    state.setProperty (key_filter_detail::padNote, juce::jlimit (0, 127, note), nullptr);
}

} // namespace tracktion::engine
