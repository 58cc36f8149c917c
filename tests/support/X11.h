#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ChildRun.h"

namespace juce { class Component; }

/** A virtual display of a test's own, and looking at and clicking on its windows from
    outside the program, with xdotool. */
namespace qtest::x11
{
    /** How long a wait for something the display must show may take at the most: it ends on
        the event itself, so this only bounds a test that is failing, and it stays well inside
        the per-test limit CI gives (600 s), so that a loaded machine only makes a test slower. */
    inline constexpr int kDisplayWaitMs = 300000;

    /** Starts an X server of its own (Xvfb, 1920 × 1080) on a free display number, so
        that tests that click on windows never meet another test's windows. */
    class VirtualDisplay
    {
    public:
        VirtualDisplay();
        ~VirtualDisplay();

        bool isRunning() const noexcept          { return name.isNotEmpty(); }
        /** ":N", for DISPLAY. */
        const juce::String& getName() const      { return name; }

    private:
        ChildRun server;
        juce::String name;
    };

    /** The display the functions below talk to (":N"). */
    void useDisplay (const juce::String& displayName);

    /** The id of the first window whose name matches the regular expression, waiting up
        to the time given; 0 when none appeared. */
    long waitForWindow (const juce::String& namePattern, int timeoutMs = kDisplayWaitMs);

    juce::String windowName (long id);
    juce::Rectangle<int> windowBounds (long id);

    /** The size of the display. */
    juce::Rectangle<int> screenBounds();

    /** Moves the pointer there and clicks a button (1 left, 2 middle, 3 right). */
    void click (int x, int y, int button = 1);
    /** Moves the pointer there and holds a button down (the left one unless told). */
    void press (int x, int y, int button = 1);
    /** Moves the pointer there (dragging while a button is held). */
    void moveTo (int x, int y);
    /** Moves the pointer there and lets a button go (the left one unless told). */
    void release (int x, int y, int button = 1);
    /** Presses a key (xdotool's key names, e.g. "Return") in the focused window. */
    void key (const std::string& keyName);
    /** Clicks the middle of the session window's top band, under the menu bar (giving it
        the keys on a display without a window manager), then presses the key there. */
    void keyInWindow (long id, const std::string& keyName);
    /** Makes the atoms a window manager would have made, so that a program started
        afterwards takes part in the close protocol (a bare X server has none of them). */
    bool internWindowManagerAtoms (const juce::String& displayName);
    /** Asks the window to close as a window manager would (WM_DELETE_WINDOW). */
    bool requestClose (long id, const juce::String& displayName);
    /** Waits until a popup window (override-redirect: a menu, a tooltip, a call-out) is
        shown over the screen point; false when none came within the time. An empty display
        name is the DISPLAY of this process. */
    bool waitForPopupOver (int x, int y, int timeoutMs, const juce::String& displayName = {});

    /** Sends the window what the display sends it on its own while no button is held: a
        leave, an enter and a motion at the point (in the window's coordinates), and after them
        a map notice, which the framework tells the window's component as a bring to front
        (`broughtToFront`): once that came, the program has had the events before it. False
        when the display could not be reached or an event not sent. An empty display name is
        the DISPLAY of this process. */
    bool sendButtonlessPointerEvents (unsigned long window, juce::Point<int> at, const juce::String& displayName = {});

    /** Sends the window an event it ignores (a property of its own changed). The framework
        reads its connection's events only when bytes arrive on it, so events that a round trip
        of its own took in wait for the next ones: a wait for such an event sends these. */
    bool nudgeWindow (unsigned long window, const juce::String& displayName = {});

    /** What the window shows on the display, read back from the X server (XGetImage of the
        whole window); an invalid image when the window cannot be read. An empty display
        name is the DISPLAY of this process. */
    juce::Image captureWindow (unsigned long id, const juce::String& displayName = {});

    /** `captureWindow` written as a PNG file (its folder made first); false when nothing was
        captured or written. */
    bool saveWindowPng (unsigned long id, const juce::File& file, const juce::String& displayName = {});

    /** Runs the message loop until the X server has mapped the window and sent it its first
        exposure (or, when it was mapped before this was called, until it is viewable); false
        when that never came. An empty display name is the DISPLAY of this process. */
    bool waitUntilExposed (unsigned long id, int timeoutMs = kDisplayWaitMs, const juce::String& displayName = {});

    /** Waits until the X server has shown the window, then until a grid of the window's pixels
        on this process's display matches its own rendering of itself (it has been painted);
        false when that never came. The pixels are the window's own, kept off the screen by the
        server from then on, whatever other window (another test's) covers it. */
    bool waitUntilShown (juce::Component& window, int timeoutMs = kDisplayWaitMs);
}

namespace qtest::x11
{
    /** Reads the whole display (its root window) and writes it as a PNG named `fileName`
        into the build's "screenshots" folder, printing the path; answers the picture
        (invalid when the display could not be read). For a person to look at. */
    juce::Image saveScreenshot (const juce::String& displayName, const juce::String& fileName);

    /** Writes a picture (a view painted in-process) the same way into the screenshots
        folder, printing the path; answers whether it was written. */
    bool saveScreenshotImage (const juce::Image& image, const juce::String& fileName);

    /** Whether the area of the picture (clipped to it) holds more than one colour. */
    bool holdsMoreThanOneColour (const juce::Image& picture, juce::Rectangle<int> area);
}
