// Pointer events the display sends a window on its own (the pointer resting under it while
// other windows map and unmap, or moved by another program), sent to one window the way the
// X server delivers them. Kept apart: Xlib's macros must not meet other sources.
#include "X11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <utility>

namespace qtest::x11
{

bool sendButtonlessPointerEvents (unsigned long window, juce::Point<int> at, const juce::String& displayName)
{
    auto* display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
    if (display == nullptr)
        return false;

    const auto root = DefaultRootWindow (display);
    bool sent = true;

    // What a crossing and a motion share: where, when, and no button or key held.
    const auto fill = [&] (auto& e, int type)
    {
        e.type = type;
        e.display = display;
        e.window = (Window) window;
        e.root = root;
        e.time = CurrentTime;
        e.x = at.x;
        e.y = at.y;
        e.state = 0;
        e.same_screen = True;
    };
    const auto send = [&] (XEvent& event, long mask) { sent = XSendEvent (display, (Window) window, False, mask, &event) != 0 && sent; };

    for (const auto [type, mask] : { std::pair { LeaveNotify, LeaveWindowMask }, std::pair { EnterNotify, EnterWindowMask } })
    {
        XEvent crossing {};
        fill (crossing.xcrossing, type);
        crossing.xcrossing.mode = NotifyNormal;
        crossing.xcrossing.detail = NotifyNonlinear;
        send (crossing, mask);
    }

    XEvent motion {};
    fill (motion.xmotion, MotionNotify);
    motion.xmotion.is_hint = NotifyNormal;
    send (motion, PointerMotionMask);

    // One connection's events reach a client in the order they were sent: the program has had
    // the events above once it has this one.
    XEvent mapped {};
    mapped.xmap.type = MapNotify;
    mapped.xmap.display = display;
    mapped.xmap.event = (Window) window;
    mapped.xmap.window = (Window) window;
    mapped.xmap.override_redirect = True;
    send (mapped, StructureNotifyMask);
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}

bool nudgeWindow (unsigned long window, const juce::String& displayName)
{
    auto* display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
    if (display == nullptr)
        return false;

    const long value = 1;
    XChangeProperty (display, (Window) window, XInternAtom (display, "QTEST_NUDGE", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

} // namespace qtest::x11
