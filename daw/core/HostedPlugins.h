#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tracktion::engine { class AudioTrack; class Engine; }

namespace dawcore
{
    /** What the commands ask of the hosted plug-ins the engine knows before they host one
        (daw/core/HostedPlugins.cpp). */
    namespace hostedplugins
    {
        /** The first hostable plug-in type the engine knows of exactly that name (letter case
            counts); none when there is none. */
        std::optional<juce::PluginDescription> hostableNamed (tracktion::engine::Engine&, const juce::String& name);

        /** The refusal of a plug-in the crash guard holds in quarantine (the list read afresh,
            so that one trusted a moment ago passes; names compared ignoring case); empty when
            it is not held or the name is empty. */
        juce::String quarantinedRefusal (const juce::String& pluginName);

        /** The refusal of one more device on a track that holds as many as a track can carry. */
        juce::String deviceRoomRefusal (tracktion::engine::AudioTrack& track);
    }
}
