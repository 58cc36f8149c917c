// Screenshots of a display, read with Xlib. Kept apart: Xlib's macros must not meet other
// sources.
#include "X11.h"

#include "tests/support/TestPaths.h"

#include <iostream>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qtest::x11
{

// Compares each pixel with the area's top-left one and stops at the first that differs, so only a
// flat area is read to its end.
bool holdsMoreThanOneColour (const juce::Image& picture, juce::Rectangle<int> area)
{
    // Clipping keeps every read inside the picture: x 90, width 20 on a picture 100 wide leaves
    // width 10.
    area = area.getIntersection (picture.getBounds());

    // An area wholly outside the picture, or an invalid picture, has no first pixel to compare
    // with.
    if (area.isEmpty())
        return false;

    const auto first = picture.getPixelAt (area.getX(), area.getY());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt (x, y) != first)
                return true;

    return false;
}

bool saveScreenshotImage (const juce::Image& image, const juce::String& fileName)
{
    // The build folder holds the program: build/Quorvel_artefacts/<config>/Quorvel.
    const auto folder = qtest::buildDir().getChildFile ("screenshots");
    const auto file = folder.getChildFile (fileName);

    // An old file must go first: FileOutputStream writes on from the end of an existing file, so
    // the new PNG would land behind the old one.
    if (! image.isValid() || ! folder.createDirectory() || (file.exists() && ! file.deleteFile()))
        return false;

    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return false;

    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    return true;
}

juce::Image saveScreenshot (const juce::String& displayName, const juce::String& fileName)
{
    auto* display = XOpenDisplay (displayName.toRawUTF8());

    if (display == nullptr)
        return {};

    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    // On null the image below stays invalid, so saveScreenshotImage writes no file and the caller
    // gets an invalid image.
    auto* shot = XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    juce::Image image;

    if (shot != nullptr)
    {
        // Left uncleared, since the loops below set every pixel.
        image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto p = XGetPixel (shot, x, y);
                // With masks 0xff0000, 0xff00 and 0xff, a pixel of 0x336699 gives red 0x33, green
                // 0x66 and blue 0x99.
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & shot->red_mask) >> 16), (juce::uint8) ((p & shot->green_mask) >> 8),
                                                           (juce::uint8) (p & shot->blue_mask)));
            }

        XDestroyImage (shot);
    }

    XCloseDisplay (display);

    saveScreenshotImage (image, fileName);
    return image;
}

} // namespace qtest::x11
