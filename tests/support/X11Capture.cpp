// Reading a window's pixels back from the X server, for the screenshots the view tests save.
// Kept apart: Xlib's macros must not meet other sources.
#include "X11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qtest::x11
{

namespace
{
    /** The 8-bit value of a pixel's channel under a mask such as 0xff0000. */
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask has no set bit, so the loop below would never end.
        if (mask == 0)
            return 0;

        int shift = 0;
        while (((mask >> shift) & 1ul) == 0)
            ++shift;

        // Scales a channel of any width to 0..255. With mask 0xf800, shift is 11 and bits is 31,
        // so a value of 16 becomes 16 * 255 / 31 = 131. An 8-bit channel has bits 255 and stays as
        // it is.
        const auto bits = mask >> shift;
        const auto value = (pixel & mask) >> shift;
        return (juce::uint8) (value * 255ul / bits);
    }
}

juce::Image captureWindow (unsigned long id, const juce::String& displayName)
{
    // A null name makes Xlib take the display from DISPLAY.
    auto* display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
    if (display == nullptr)
        return {};

    juce::Image result;
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, (Window) id, &attributes) != 0 && attributes.width > 0 && attributes.height > 0)
    {
        if (auto* image = XGetImage (display, (Window) id, 0, 0, (unsigned int) attributes.width,
                                     (unsigned int) attributes.height, AllPlanes, ZPixmap))
        {
            // The image is not cleared, since the loops below write every pixel.
            result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (image, x, y);
                    out.setPixelColour (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                            channel (pixel, image->blue_mask)));
                }

            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return result;
}

bool saveWindowPng (unsigned long id, const juce::File& file, const juce::String& displayName)
{
    const auto image = captureWindow (id, displayName);

    // The capture is checked before the old file is deleted, so a failed one leaves an earlier
    // picture in place.
    if (! image.isValid() || ! file.getParentDirectory().createDirectory())
        return false;

    // `FileOutputStream` appends to an existing file, which would leave the old PNG's bytes in
    // front of the new ones.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

}
