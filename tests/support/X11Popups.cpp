// Waiting for a program's popup (a menu, a tooltip, a call-out): an override-redirect
// window that the X server shows over a point. Kept apart: Xlib's macros must not meet
// other sources.
#include "X11.h"

#include <X11/Xlib.h>

namespace qtest::x11
{

bool waitForPopupOver (int x, int y, int timeoutMs, const juce::String& displayName)
{
    auto* display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
    if (display == nullptr)
        return false;

    auto shownOver = [&]
    {
        Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
            return false;

        bool found = false;
        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.override_redirect && a.map_state == IsViewable)
                found = x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height;
        }

        if (children != nullptr)
            XFree (children);
        return found;
    };

    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    bool shown = shownOver();

    while (! shown && juce::Time::getMillisecondCounter() < until)
    {
        juce::Thread::sleep (20);
        shown = shownOver();
    }

    XCloseDisplay (display);
    return shown;
}

} // namespace qtest::x11
