/*
 * Builds the list of audio formats a manager will try, putting each one inside a
 * CheckedAudioFormat so that its readers are checked. Only WAV and AIFF name a header walk; the
 * others rely on the checks of what their reader reports.
 */
#include "AudioFormats.h"

#include "CheckedAudioFormat.h"
#include "Mpg123AudioFormat.h"

namespace tracktion::engine
{

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    using Header = CheckedAudioFormat::Header;

    // The manager takes ownership of the raw pointer. The flag is true here alone, as a manager
    // has one default format.
    formats.registerFormat (new CheckedAudioFormat (std::make_unique<juce::WavAudioFormat>(), Header::wav), true);
    formats.registerFormat (new CheckedAudioFormat (std::make_unique<juce::AiffAudioFormat>(), Header::aiff), false);
    formats.registerFormat (new CheckedAudioFormat (std::make_unique<juce::FlacAudioFormat>(), Header::none), false);
    formats.registerFormat (new CheckedAudioFormat (std::make_unique<juce::OggVorbisAudioFormat>(), Header::none), false);
    formats.registerFormat (new CheckedAudioFormat (std::make_unique<Mpg123AudioFormat>(), Header::none), false);
}

} // namespace tracktion::engine
