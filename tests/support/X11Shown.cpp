// Waiting until a window of the test shows on the display as it renders itself.
#include "X11.h"

#include "tests/support/MessageLoop.h"
#include "daw/platform/NativeViewSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace qtest::x11
{

bool waitUntilShown (juce::Component& window, int timeoutMs)
{
    const auto id = (unsigned long) (juce::pointer_sized_int) window.getWindowHandle();

    const auto started = juce::Time::getMillisecondCounter();

    if (id == 0 || ! waitUntilExposed (id, timeoutMs))
        return false;

    // Other tests' windows on the same display may cover this one: its pixels are read from
    // the copy the server keeps of it, painted again once that copy is made.
    if (nativeview::keepOwnPixels (window))
        window.repaint();

    const auto left = timeoutMs - (int) (juce::Time::getMillisecondCounter() - started);

    return qtest::pumpUntil ([&]
    {
        // Rendered again at every look: a view that lays itself out anew once it is on the
        // desktop is compared as it is now.
        const auto expected = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        const auto shot = captureWindow (id);

        if (! shot.isValid() || shot.getWidth() < expected.getWidth() || shot.getHeight() < expected.getHeight())
            return false;

        for (int gy = 1; gy < 12; ++gy)
            for (int gx = 1; gx < 20; ++gx)
            {
                const int px = gx * expected.getWidth() / 20, py = gy * expected.getHeight() / 12;
                const auto a = shot.getPixelAt (px, py), b = expected.getPixelAt (px, py);

                if (std::abs (a.getRed() - b.getRed()) > 3 || std::abs (a.getGreen() - b.getGreen()) > 3
                    || std::abs (a.getBlue() - b.getBlue()) > 3)
                    return false;
            }

        return true;
    }, juce::jmax (left, 0));
}

} // namespace qtest::x11
