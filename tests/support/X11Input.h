#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/** Synthetic input on an X display, as a user's hands give it: the pointer and the keys
    through the XTest extension, and files dropped as a file manager drops them (the XDND
    protocol, from a window of this process). Each call returns once the X server has taken
    the events in. */
namespace qtest::xinput
{
    class Hands
    {
    public:
        /** Opens its own connection to the display (":N"). */
        explicit Hands (const juce::String& displayName);
        ~Hands();

        /** Whether the display opened and has the XTest extension. */
        bool isReady() const;

        /** The display's root window (for screenshots of the whole screen). */
        unsigned long rootWindow() const;

        void moveTo (int x, int y);
        void press (int button = 1);
        void release (int button = 1);
        void click (int x, int y, int button = 1);
        void doubleClick (int x, int y);

        /** Presses a key with its modifiers and lets them go, e.g. "ctrl+shift+t", "Return",
            "ctrl+s" (X key names, modifiers "ctrl", "shift", "alt"). False for an unknown key. */
        bool key (const std::string& combination);

        /** Moves the pointer to the point and drops the files there as a file manager does:
            the XDND handshake with the window under the point (enter, position, drop),
            serving the files as "text/uri-list" when the window asks for them. Answers
            whether the window accepted the drop and said it was finished within the time. */
        bool dropFiles (int x, int y, const juce::StringArray& paths, int timeoutMs, juce::String& whyNot);

    private:
        struct State;
        std::unique_ptr<State> state;
    };
}
