/*
 * Copies a component's part of its X11 window into an image, over one private display connection
 * that both functions share. `snapshot` turns the component's bounds into window pixels, checks
 * them against the window and the screen, then reads them from the server. `keepOwnPixels` asks
 * for redirection on the same connection, so it holds for later snapshots. Both swap in a silent
 * Xlib error handler around their requests and put the former one back.
 */
#include "daw/platform/NativeViewSnapshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace nativeview
{
namespace
{
    /** A connection of this module's own, opened on first use on the message thread. */
    Display* snapshotDisplay()
    {
        // Opened once and never closed; a failed open is kept too, so later calls get null again
        // without a retry.
        static Display* display = XOpenDisplay (nullptr);
        return display;
    }

    // Xlib's default handler ends the process on a protocol error, such as a window that has just
    // gone; this one lets the call fail instead.
    int ignoreErrors (Display*, XErrorEvent*)  { return 0; }
}

bool keepOwnPixels (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = snapshotDisplay();

    if (peer == nullptr || peer->getNativeHandle() == nullptr || display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 2;

    if (! XCompositeQueryExtension (display, &eventBase, &errorBase) || ! XCompositeQueryVersion (display, &major, &minor)
         || (major == 0 && minor < 2))
        return false;

    // The redirection lasts as long as this connection, which stays open.
    auto* previousHandler = XSetErrorHandler (ignoreErrors);
    XCompositeRedirectWindow (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), CompositeRedirectAutomatic);
    // Xlib buffers requests and errors come back late, so the round trip makes an error from the
    // redirection arrive while `ignoreErrors` is still installed.
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    return true;
}

juce::Image snapshot (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return {};

    auto* display = snapshotDisplay();

    if (display == nullptr)
        return {};

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto scale = peer->getPlatformScaleFactor();
    // Rounded outwards so that no partly covered pixel is lost: at scale 1.5, bounds of (10, 11,
    // 101, 50) become (15, 16.5, 151.5, 75) and then (15, 16, 152, 76).
    const auto area = (peer->getComponent().getLocalArea (&component, component.getLocalBounds()).toDouble() * scale)
                          .getSmallestIntegerContainer();

    if (area.isEmpty())
        return {};

    // Errors of earlier requests are delivered to the former handler before it is replaced.
    XSync (display, False);
    auto* previousHandler = XSetErrorHandler (ignoreErrors);
    juce::Image picture;

    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, attributes.root, area.getX(), area.getY(), &rootX, &rootY, &child);

        XWindowAttributes rootAttributes {};
        XGetWindowAttributes (display, attributes.root, &rootAttributes);
        const juce::Rectangle<int> screen (0, 0, rootAttributes.width, rootAttributes.height);

        // XGetImage fails with BadMatch for an area that leaves the window or the screen, so both
        // are tested first, the screen in root coordinates.
        if (screen.contains (juce::Rectangle<int> (rootX, rootY, area.getWidth(), area.getHeight()))
            && area.getRight() <= attributes.width && area.getBottom() <= attributes.height && area.getX() >= 0 && area.getY() >= 0)
        {
            if (auto* image = XGetImage (display, window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                         (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
            {
                picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
                juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);

                for (int y = 0; y < area.getHeight(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x)
                    {
                        // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to
                        // 7: 0x336699 gives 51, 102, 153.
                        const auto pixel = XGetPixel (image, x, y);
                        out.setPixelColour (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                                (juce::uint8) ((pixel >> 8) & 0xff),
                                                                (juce::uint8) (pixel & 0xff)));
                    }

                XDestroyImage (image);
            }
        }
    }

    XSync (display, False);
    XSetErrorHandler (previousHandler);
    return picture;
}
}
