#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Plugin; }

namespace dawcore
{
    class Session;

    /** The pictures of plug-in editors the device boxes show, on a session: which plug-in a
        picture the device view asked for may be taken of. The pictures kept and failed
        (daw/plugins/PluginPreviews.h) and taking one (making the editor the program draws
        itself and shooting it) are the window's. Message thread. */
    namespace pluginpictures
    {
        /** The plug-in at `index` of the channel's chain whose picture was asked for under
            `key`, when one may be taken now: the built-in synth, or a hosted plug-in named
            `key` whose instance is loaded. None when the preferences turn the pictures off,
            the key is quarantined (the engine's list, else the crash guard's file), or the
            channel holds no such plug-in there. */
        tracktion::engine::Plugin* target (Session&, const juce::String& channel, int index, const juce::String& key);
    }
}
