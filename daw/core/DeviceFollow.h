#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tracktion::engine { class Engine; }

namespace dawcore
{
    /** Opening the engine's sound and MIDI devices for a session. Message thread. */
    namespace audiodevices
    {
        /** Opens the engine's audio device for output only: an input is opened when a track
            wants one. Without any sound hardware no device is open, and the session works on
            without sound. Answers the open device's name, empty when none is. */
        juce::String openOutputs (tracktion::engine::Engine&);

        /** Enables the MIDI inputs the user did not switch off and restores MIDI sync's MMC on
            the outputs that send it. */
        void openMidi (tracktion::engine::Engine&);
    }

    /** Follows the engine's audio and MIDI devices: after each change of them (a device
        arriving later, one going), the recording preferences and MIDI sync are applied to the
        devices there are, then `onChange` runs. Message thread. */
    class DeviceFollow : private juce::ChangeListener
    {
    public:
        explicit DeviceFollow (tracktion::engine::Engine&);
        ~DeviceFollow() override;

        /** Runs after each change once the preferences are applied. */
        std::function<void()> onChange;

    private:
        tracktion::engine::Engine& engine;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        JUCE_DECLARE_NON_COPYABLE (DeviceFollow)
    };
}
