// Pictures of a display for a person to look at: the root window read with XGetImage and
// written as PNG. Kept apart: Xlib's macros must not meet other sources.
#include "X11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>

namespace qtest::x11
{

juce::File screenshotFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    for (auto d = dir; d.getFullPathName().length() > 1; d = d.getParentDirectory())
        if (d.getChildFile ("CMakeCache.txt").existsAsFile())
            return d.getChildFile ("screenshots");

    return dir.getChildFile ("screenshots");
}

juce::File saveScreenshot (const juce::String& name, juce::Rectangle<int> area, const juce::String& displayName)
{
    auto folder = screenshotFolder();
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    auto* display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());

    if (display == nullptr)
        return file;

    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);

    const auto screen = juce::Rectangle<int> (0, 0, attributes.width, attributes.height);
    const auto shot = area.isEmpty() ? screen : area.getIntersection (screen);

    if (auto* image = XGetImage (display, root, shot.getX(), shot.getY(), (unsigned) shot.getWidth(), (unsigned) shot.getHeight(),
                                 AllPlanes, ZPixmap))
    {
        juce::Image picture (juce::Image::RGB, shot.getWidth(), shot.getHeight(), false);

        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                picture.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & image->red_mask) >> 16),
                                                        (juce::uint8) ((pixel & image->green_mask) >> 8),
                                                        (juce::uint8) (pixel & image->blue_mask)));
            }

        XDestroyImage (image);

        juce::PNGImageFormat png;
        juce::FileOutputStream out (file);

        if (out.openedOk())
            png.writeImageToStream (picture, out);
    }

    XCloseDisplay (display);
    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    return file;
}
}
