// Asking a window to close the way a window manager does (WM_DELETE_WINDOW), which
// xdotool cannot send. Kept apart: Xlib's macros must not meet other sources.
#include "X11.h"

#include <X11/Xlib.h>

namespace qtest::x11
{

bool internWindowManagerAtoms (const juce::String& displayName)
{
    auto* display = XOpenDisplay (displayName.toRawUTF8());
    if (display == nullptr)
        return false;

    // The virtual display does not reset when its last client leaves, so these outlive
    // this connection and a program started afterwards finds them.
    for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE" })
        XInternAtom (display, name, False);

    XCloseDisplay (display);
    return true;
}

bool requestClose (long id, const juce::String& displayName)
{
    auto* display = XOpenDisplay (displayName.toRawUTF8());
    if (display == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) id;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (display, (Window) id, False, NoEventMask, &event) != 0;
    XFlush (display);
    XCloseDisplay (display);
    return sent;
}

} // namespace qtest::x11
