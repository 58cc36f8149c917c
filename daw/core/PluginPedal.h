#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class Engine; }

namespace dawcore
{
    class Session;

    /** One session's entry in the plug-in crash guard's list: the hosted plug-ins it has live,
        named in the process's pedal file under the session's own key, so that a crash inside
        one of them is pinned on it at the next start. Several sessions of the process share the
        pedal: each names its own and the file holds their union; the last to leave deletes it.
        The entry leaves with the pedal. Message thread. */
    class PluginPedal
    {
    public:
        PluginPedal() = default;
        ~PluginPedal();

        /** The session's key in the guard's registry. */
        const juce::String& key() const noexcept   { return entryKey; }

        /** Before an edit file loads: names the hosted plug-ins the file stores (but those the
            engine holds quarantined: they will not load) and `alsoLive` (those live until the
            load replaces them), writes the pedal and tells the guard's stamp observer. Nothing
            is stamped when no name is left. */
        void stampBeforeLoad (tracktion::engine::Engine&, const juce::File& editFile, const juce::StringArray& alsoLive);

        /** Names what the edit hosts live now (none without an edit), writes the pedal and sets
            the crash log's active plug-ins. */
        void refresh (tracktion::engine::Edit*);

        /** Takes the entry out of the pedal (the file deleted when no session names anything)
            and sets the crash log's active plug-ins to the rest. */
        void leave();

    private:
        const juce::String entryKey { juce::Uuid().toString() };

        JUCE_DECLARE_NON_COPYABLE (PluginPedal)
    };

    /** What follows every change of the session's hosted plug-ins, in a window or none: the
        racks' chains mapped afresh in the session's chain map (chainharvest::syncRackNodes)
        and the session's pedal refreshed with what the edit hosts now. */
    void followHostedChange (Session&);
}
