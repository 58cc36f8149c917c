// The pictures that follow the pointer while something is dragged (a browser row, a rack
// device, a launcher clip, a device box), as the framework shows them: in a window of their
// own painted white underneath (a drag that may leave the window, where windows are not
// blended) or over the window. Each must read: its text stands out from its box.
#include "daw/content/FileBrowserItemList.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/chainview/RackSurface.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/look/DragImage.h"
#include "daw/look/PelPalette.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

#include <map>

namespace drag_images_tests
{
    /** How a drag picture reads: its box (its commonest colour), how many pixels stand out
        from it and the best contrast of those against the box. */
    struct Reading
    {
        juce::Colour box;
        int textPixels = 0;
        double contrast = 1.0;
    };

    Reading readDragPicture (const juce::Image& seen)
    {
        std::map<juce::uint32, int> counts;

        for (int y = 0; y < seen.getHeight(); ++y)
            for (int x = 0; x < seen.getWidth(); ++x)
                ++counts[seen.getPixelAt (x, y).getARGB()];

        Reading r;
        int most = 0;

        for (const auto& [argb, n] : counts)
            if (n > most)
            {
                most = n;
                r.box = juce::Colour (argb);
            }

        // The text: inside the edge and right of a mark stripe.
        for (int y = 2; y < seen.getHeight() - 2; ++y)
            for (int x = 7; x < seen.getWidth() - 2; ++x)
                if (const double c = dragimage::contrast (seen.getPixelAt (x, y), r.box); c >= 1.5)
                {
                    ++r.textPixels;
                    r.contrast = std::max (r.contrast, c);
                }

        return r;
    }

    /** The picture laid over a ground, as a window shows it. */
    juce::Image dragPictureOver (const juce::Image& picture, juce::Colour ground)
    {
        juce::Image seen (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
        juce::Graphics g (seen);
        g.fillAll (ground);
        g.drawImageAt (picture, 0, 0);
        return seen;
    }

    /** Both grounds the framework puts a drag picture on: white under a window of its own,
        the window's background under a child. The picture is opaque: both read alike. */
    void expectTheDragPictureReads (const juce::Image& picture, const std::string& what)
    {
        ASSERT_TRUE (picture.isValid()) << what;
        const auto onWhite = readDragPicture (dragPictureOver (picture, juce::Colours::white));
        const auto onWindow = readDragPicture (dragPictureOver (picture, PelPalette::bg));

        for (const auto& r : { onWhite, onWindow })
        {
            EXPECT_GE (r.textPixels, 15) << what << ": its text shows";
            EXPECT_GE (r.contrast, 4.5) << what << ": its text stands out from its box " << r.box.toString();
        }

        EXPECT_EQ (onWhite.box, onWindow.box) << what << ": the box is the same on every ground (opaque)";
    }

    /** A window that drags can start from. */
    struct DragHost : public juce::Component, public juce::DragAndDropContainer
    {
        DragHost()
        {
            setBounds (120, 120, 520, 320);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override   { g.fillAll (PelPalette::bg); }
    };

    /** The picture the framework shows while the host's drag runs, as the screen would show
        it: its own window's paint (white under it when opaque), or laid over the window. */
    juce::Image shownDragPicture (DragHost& host, juce::Component& source)
    {
        juce::Component* shown = nullptr;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &host && c->isVisible()
                                                                         && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
                shown = c;

        for (auto* c : host.getChildren())
            if (c != &source && c->isVisible())
                shown = c;

        if (shown == nullptr)
            return {};

        auto picture = shown->createComponentSnapshot (shown->getLocalBounds(), false, 1.0f);
        return shown->isOpaque() ? picture : dragPictureOver (picture, PelPalette::bg);
    }

    class AppDragImages : public qtest::TempHomeTest {};

    TEST_F (AppDragImages, ABrowserRowDraggedReadsInItsOwnWindow)
    {
        DragHost host;
        filebrowser::ItemList list;
        host.addAndMakeVisible (list);
        list.setBounds (0, 0, 300, 240);
        filebrowser::ItemList::Item row;
        row.label = "Kick 808.wav";
        row.detail = "0.5 s";
        row.drag = "pelbrowser:file:/tmp/Kick 808.wav";
        row.key = row.drag;
        list.setItems ({ row });
        list.listBox.updateContent();
        qtest::pumpUntil ([&] { return list.listBox.getRowPosition (0, true).getCentre().y > 0; }, 5000);   // the row is laid out

        const auto at = list.listBox.getRowPosition (0, true).getCentre();
        ASSERT_GT (at.y, 0);
        qtest::PeerMouse mouse (host);
        mouse.down (list.listBox, at);
        mouse.drag (list.listBox, at + juce::Point<int> (20, 4));
        mouse.drag (list.listBox, at + juce::Point<int> (50, 8));
        ASSERT_TRUE (host.isDragAndDropActive()) << "the row's drag started";

        expectTheDragPictureReads (shownDragPicture (host, list), "a browser row");
        mouse.up (list.listBox, at + juce::Point<int> (50, 8));
    }

    TEST_F (AppDragImages, ARackDeviceDraggedReadsOverTheWindow)
    {
        DragHost host;
        auto* device = new juce::DynamicObject();
        device->setProperty ("name", "Saturator");
        device->setProperty ("kind", "device");
        RackSurface::DeviceRow rowOfDevice (nullptr, 0, 0, juce::var (device));
        host.addAndMakeVisible (rowOfDevice);
        rowOfDevice.setBounds (10, 10, 200, 22);

        qtest::PeerMouse mouse (host);
        mouse.down (rowOfDevice, { 30, 10 });
        mouse.drag (rowOfDevice, { 40, 12 });
        mouse.drag (rowOfDevice, { 60, 16 });
        ASSERT_TRUE (host.isDragAndDropActive()) << "the device row's drag started";

        expectTheDragPictureReads (shownDragPicture (host, rowOfDevice), "a rack device");
        mouse.up (rowOfDevice, { 60, 16 });
    }

    TEST_F (AppDragImages, LauncherClipsAndDeviceBoxesReadOnEveryColour)
    {
        // A launcher clip's picture takes its track's colour: every colour of the palette, and
        // the lightest and darkest a user can pick.
        for (int n = 0; n < 16; ++n)
            expectTheDragPictureReads (LauncherPanel::makeDragImage ("Verse Drums", PelPalette::trackColour (n)),
                                       "a launcher clip of track colour " + std::to_string (n));

        for (const auto colour : { juce::Colours::white, juce::Colours::black, juce::Colour (0xff808080), juce::Colours::yellow })
            expectTheDragPictureReads (LauncherPanel::makeDragImage ("Verse Drums", colour), "a launcher clip of " + colour.toString().toStdString());

        expectTheDragPictureReads (DeviceChainView::dragImageFor ("EQ Eight"), "a device box");

        // The text fits its picture: a long name widens it, to a limit.
        EXPECT_GT (dragimage::make ("A long sample name of a drum loop.wav", PelPalette::panelHi).getWidth(),
                   dragimage::make ("Kick", PelPalette::panelHi).getWidth());
    }
}
