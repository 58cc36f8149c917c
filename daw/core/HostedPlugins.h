#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace tracktion::engine { class AudioTrack; class Edit; class Engine; class Plugin; }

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

        /** Orders plug-ins as they stand on the track's plug-in list (for std::sort). */
        std::function<bool (tracktion::engine::Plugin*, tracktion::engine::Plugin*)> trackOrder (tracktion::engine::AudioTrack& track);

        /** A plug-in of that name (letter case ignored) is known to the engine or hosted in
            the edit (none: the engine's list alone). */
        bool isNamedPlugin (tracktion::engine::Engine&, tracktion::engine::Edit*, const juce::String& name);

        /** The engine's behaviour reads the crash guard's quarantine list again. */
        void refreshEngineQuarantine (tracktion::engine::Engine&);

        /** Every enabled hosted plug-in of that name (letter case ignored) in the edit is
            switched off and marked as switched off by the quarantine, as part of `um`'s step
            (none: without undo). */
        void quarantineInEdit (tracktion::engine::Edit&, const juce::String& pluginName, juce::UndoManager* um);

        /** Every hosted plug-in of that name (letter case ignored) in the edit is made again
            from its state, and those the quarantine switched off are switched on, as part of
            `um`'s step (none: without undo). */
        void trustInEdit (tracktion::engine::Edit&, const juce::String& pluginName, juce::UndoManager* um);
    }
}
