#pragma once

#include "daw/core/DeviceFollow.h"
#include "daw/core/SessionUndo.h"
#include "engine/model/Engine.h"
#include "engine/model/MidiLearnState.h"
#include "engine/model/Selectable.h"
#include "daw/plugins/FxWindow.h"
#include "daw/plugins/PluginGuard.h"
#include "engine/plugins/ExternalPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class DawComponent;

/** Small watchers and records the session window keeps: the audio-device watch, open
    editor windows and owed note-offs. The window names each under its own name
    (DawComponent::WaveInputWatch …). */
namespace dawwindow
{
    /** The session's follow of the engine's devices (daw/core/DeviceFollow.h), which re-applies
        the recording preferences and MIDI sync whenever the audio device or MIDI devices
        change, with the MIDI-in lamp kept on every MIDI input (daw/window/session/DawComponentDevices.cpp). */
    class WaveInputWatch
    {
    public:
        explicit WaveInputWatch (tracktion::engine::Engine&);
        ~WaveInputWatch();

        /** Called after the preferences were applied (e.g. to let MIDI arming follow). */
        std::function<void()> callback;
        /** The MIDI-in lamp's listener: every MIDI input carries it exactly once after each
            change (none until the window sets it). */
        juce::MidiKeyboardState::Listener* midiInBlink = nullptr;

        /** Puts the lamp's listener on every MIDI input that exists now, once each. */
        void listenToMidiInputs();

    private:
        tracktion::engine::Engine& engine;
        dawcore::DeviceFollow follow;
    };

    /** Notes the time of every note on or off a MIDI input (or the typing keys) plays, for
        the display's MIDI-in lamp. Called from MIDI input threads: it writes its time only. */
    struct MidiInBlink : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override  { touch(); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { touch(); }
        void touch() noexcept
        {
            lastMs.store (juce::Time::getMillisecondCounter());

            if (auto* w = wake.load())
                w->triggerAsyncUpdate();
        }

        /** Told of every note (from the MIDI threads), so that a resting window lights the
            lamp at once; set before the listener is added anywhere. */
        std::atomic<juce::AsyncUpdater*> wake { nullptr };

        /** Millisecond counter of the last note; 0 = none yet. */
        std::atomic<juce::uint32> lastMs { 0 };
    };

    /** Calls its function once, just before the hosted plug-in's instance goes (while it
        still lives), so that an editor of it can go first. */
    class InstanceWatch : private tracktion::engine::ExternalPlugin::InstanceListener
    {
    public:
        InstanceWatch (tracktion::engine::ExternalPlugin& p, std::function<void()> gone)
            : plugin (&p), onGone (std::move (gone))     { plugin->addInstanceListener (this); }
        ~InstanceWatch() override                       { if (plugin != nullptr) plugin->removeInstanceListener (this); }

    private:
        tracktion::engine::ExternalPlugin* plugin;
        std::function<void()> onGone;

        void instanceAboutToGo (tracktion::engine::ExternalPlugin&) override
        {
            // The function may delete this watch.
            auto gone = std::move (onGone);
            plugin->removeInstanceListener (this);
            plugin = nullptr;
            if (gone != nullptr)
                gone();
        }

        JUCE_DECLARE_NON_COPYABLE (InstanceWatch)
    };

    /** One open plug-in or instrument editor window. */
    struct EditorWindow
    {
        /** For a plug-in's own editor: counts it open in the crash guard's open-editors file
            until the window (declared after it) is gone. */
        std::unique_ptr<dawguard::OpenEditorMark> openMark;
        int id = 0;
        std::unique_ptr<FxWindow> window;
        tracktion::engine::Selectable::WeakRef plugin;
        /** The hosted processor instance the window was opened for; null for built-in editors. */
        juce::AudioProcessor* processor = nullptr;
        /** That instance's serial number (an instance re-made at the same address differs). */
        std::uint64_t processorSerial = 0;
        /** The window closes by itself when its plug-in goes or gets another instance. */
        bool hosted = false;
        /** The key its editor shots are stored under; empty for no shots. */
        juce::String name;
        /** The content is the plug-in's own (native) editor. */
        bool ownEditor = false;
        /** The last shot of the editor that was taken whole: stored again when the shot taken
            as the window closes fails (the window hidden under another at that moment). */
        juce::Image lastShot;
        /** For an editor of a hosted instance: closes the window before the instance goes. */
        std::unique_ptr<InstanceWatch> instanceWatch;
    };

    /** A second note-off owed to a note an arpeggiator held when it went (the session's). */
    using PendingOff = dawcore::PendingOff;
}
