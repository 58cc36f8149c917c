// Waiting for the X server's own word that a window is on the display: its map notification
// and its first exposure. Built alone: Xlib's names clash with the framework's.
#include "X11.h"

#include "tests/support/MessageLoop.h"

#include <X11/Xlib.h>

namespace qtest::x11
{

bool waitUntilExposed (unsigned long id, int timeoutMs, const juce::String& displayName)
{
    if (id == 0)
        return false;

    // A display busy with many clients may refuse a connection for a moment: ask again.
    Display* display = nullptr;
    qtest::pumpUntil ([&]
    {
        display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
        return display != nullptr;
    }, timeoutMs);

    if (display == nullptr)
        return false;

    // This connection's own interest in the window: the events come to it whatever the
    // program's own connection asked for.
    XSelectInput (display, (Window) id, StructureNotifyMask | ExposureMask);
    XSync (display, False);

    bool mapped = false, exposed = false;
    XWindowAttributes attributes {};

    // Mapped and exposed before this connection asked: there is no event left to wait for.
    const bool viewableAlready = XGetWindowAttributes (display, (Window) id, &attributes) != 0
                                     && attributes.map_state == IsViewable;

    const bool shown = viewableAlready || qtest::pumpUntil ([&]
    {
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (event.type == MapNotify)
                mapped = true;
            else if (event.type == Expose)
                exposed = true;
        }

        return exposed || (mapped && XGetWindowAttributes (display, (Window) id, &attributes) != 0
                                  && attributes.map_state == IsViewable && attributes.width > 0);
    }, timeoutMs);

    XCloseDisplay (display);
    return shown;
}

} // namespace qtest::x11
