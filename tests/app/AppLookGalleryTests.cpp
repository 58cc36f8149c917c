// A gallery of the look on the harness display, saved as pictures for a person to look at
// (themes 0 and 6): text buttons with each property, toggles, a combo box, value fields,
// hardware and reverb-skin knobs, a grouped menu with its submenu open, a tooltip, an alert,
// the glass mark and the seven themes as swatch rows.
#include "daw/look/BrandMarks.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/look/TextScale.h"
#include "tests/support/LookKit.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace
{
    // Lays out the widgets as children, which inherit the look from this component, and paints the
    // rest in paint() by calling the look directly. The alert is never opened; it only supplies
    // what drawAlertBox needs.
    class LookGallery : public juce::Component
    {
    public:
        // The look is held by reference and must outlive the gallery. The alert is not a child, so
        // it is given the look separately.
        explicit LookGallery (PelvaronLookAndFeel& l) : laf (l), alert ("Replace file?", "The file exists. Replace it?", juce::MessageBoxIconType::WarningIcon)
        {
            setLookAndFeel (&laf);
            alert.setLookAndFeel (&laf);
            alert.addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
            alert.setSize (300, 130);
            // Each entry names the one property its button gets; the empty first entry stands for
            // a button with none.
            const char* props[] = { "", "well", "glass", "noBorder", "dropdown", "centred", "caps" };

            for (int i = 0; i < 7; ++i)
            {
                auto* b = buttons.add (new juce::TextButton (i == 0 ? juce::String ("Plain") : juce::String (props[i])));

                if (i > 0)
                    b->getProperties().set (props[i], true);

                // The "centred" button also gets "dropdown", so the picture shows the two combined
                // beside the plain dropdown.
                if (i == 5)
                    b->getProperties().set ("dropdown", true);

                // Only the "glass" button is toggled on.
                b->setToggleState (i == 2, juce::dontSendNotification);
                b->setBounds (20 + i * 100, 20, 90, 26);
                addAndMakeVisible (b);
            }

            for (int i = 0; i < 2; ++i)
            {
                auto* t = toggles.add (new juce::ToggleButton (i == 0 ? "Toggle on" : "Toggle off"));
                t->setToggleState (i == 0, juce::dontSendNotification);
                t->setBounds (20 + i * 130, 60, 120, 22);
                addAndMakeVisible (t);
            }

            // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
            combo.addItemList ({ "Phosphor Ladder", "Solid Gradient", "Chunky Blocks" }, 1);
            combo.setSelectedId (1, juce::dontSendNotification);
            combo.setBounds (290, 58, 160, 26);
            addAndMakeVisible (combo);

            for (int i = 0; i < 2; ++i)
            {
                auto* f = sliders.add (new juce::Slider (juce::Slider::LinearBar, juce::Slider::NoTextBox));
                f->setRange (0.0, 10.0, 0.1);
                f->setValue (3.4 + i, juce::dontSendNotification);

                // Only the first field has a label, so the two can be compared at the same size.
                if (i == 0)
                    f->getProperties().set ("fieldLabel", "Gain");

                f->setBounds (470 + i * 130, 60, 120, 22);
                addAndMakeVisible (f);
            }

            for (int i = 0; i < 4; ++i)
            {
                auto* k = sliders.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                k->setValue (0.2 + 0.2 * i, juce::dontSendNotification);

                // The first two knobs are plain, the third has eleven ticks, and the fourth is
                // bipolar as well.
                if (i >= 2)
                    k->getProperties().set ("revKnob", 11);

                if (i == 3)
                    k->getProperties().set ("bipolar", true);

                k->setBounds (20 + i * 80, 100, 70, 70);
                addAndMakeVisible (k);
            }

            menuButton.setBounds (360, 120, 120, 26);
            addAndMakeVisible (menuButton);
            setSize (900, 560);
        }

        // The look belongs to the caller, so both references to it are dropped before the
        // components go.
        ~LookGallery() override
        {
            alert.setLookAndFeel (nullptr);
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (PelPalette::bg);
            const juce::String tip = "Tooltip title\nA longer body line that explains what the control does.";
            // Only the size of these bounds is used. The large area keeps the screen's edges from
            // affecting it, and the position comes from setOrigin, which the saved state undoes at
            // the end of the block.
            const auto tipBounds = laf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 2000, 2000 });
            {
                juce::Graphics::ScopedSaveState s (g);
                g.setOrigin (20, 190);
                laf.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
            }
            {
                juce::Graphics::ScopedSaveState s (g);
                g.setOrigin (20, 270);
                juce::TextLayout unused;
                laf.drawAlertBox (g, alert, alert.getLocalBounds(), unused);
            }

            hw::drawQuorvelGlassMark (g, { 360.0f, 270.0f, 146.0f, 128.0f }, PelPalette::accent, PelPalette::lcdText);

            // The seven themes' five colours as swatch rows.
            const auto saved = std::make_tuple (PelPalette::accent, PelPalette::lcdText, PelPalette::lcd, PelPalette::grid, PelPalette::laneBg);

            // setTheme writes the global palette that the whole look draws from, so the five
            // colours are saved before this loop and put back after it. Without that, whatever is
            // painted next would use the last theme's colours.
            for (int theme = 0; theme < 7; ++theme)
            {
                PelPalette::setTheme ((PelPalette::Theme) theme);
                const juce::Colour row[] = { PelPalette::accent, PelPalette::lcdText, PelPalette::lcd, PelPalette::grid, PelPalette::laneBg };

                for (int c = 0; c < 5; ++c)
                {
                    g.setColour (row[c]);
                    // The swatches reach from (560, 200) to (754, 404), inside the area { 560,
                    // 200, 200, 210 } that the test checks in the screenshot.
                    g.fillRoundedRectangle ((float) (560 + c * 40), (float) (200 + theme * 30), 34.0f, 24.0f, 3.0f);
                }
            }

            std::tie (PelPalette::accent, PelPalette::lcdText, PelPalette::lcd, PelPalette::grid, PelPalette::laneBg) = saved;
        }

        PelvaronLookAndFeel& laf;
        juce::AlertWindow alert;
        juce::OwnedArray<juce::TextButton> buttons;
        juce::OwnedArray<juce::ToggleButton> toggles;
        juce::OwnedArray<juce::Slider> sliders;
        juce::ComboBox combo;
        // It opens nothing by itself; the test uses its place on the screen to position the menu.
        juce::TextButton menuButton { "Menu" };
    };

    // Takes the last desktop component as the newest window, or returns null when the count has
    // not grown past the one given.
    juce::Component* lookGalleryNewestMenu (int desktopBefore)
    {
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > desktopBefore ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
    }
}

TEST (AppLookGallery, EveryThemeOfTheGalleryIsPictured)
{
    const auto displayName = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    for (int theme : { 0, 6 })
    {
        PelPalette::setTheme ((PelPalette::Theme) theme);
        PelvaronLookAndFeel laf;
        // The order of these locals matters, since an ASSERT can leave the loop body early. The
        // gallery goes first, then this object closes open menus and unsets the default look, and
        // only then is the look itself destroyed.
        struct DefaultLook
        {
            explicit DefaultLook (juce::LookAndFeel& l) { juce::LookAndFeel::setDefaultLookAndFeel (&l); }
            ~DefaultLook() { juce::PopupMenu::dismissAllActiveMenus(); juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        } defaultLook (laf);
        LookGallery gallery (laf);
        // At the display's origin, the gallery's own coordinates are also those of the screenshot,
        // so the areas checked below can be written as they are in paint().
        gallery.setTopLeftPosition (0, 0);
        gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gallery.setVisible (true);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return gallery.isShowing(); }, 3000));

        // A grouped menu under the menu button, its "Kick" submenu opened by the pointer.
        juce::StringArray names { "Alpha", "Beta", "Gamma" };

        // The six names that share "Kick" become one entry after Alpha, Beta and Gamma, so it is
        // the fourth, which the four Down presses below rely on.
        for (int i = 1; i <= 6; ++i)
            names.add ("Kick 0" + juce::String (i));

        juce::PopupMenu menu;
        menu.setLookAndFeel (&laf);
        menus::addGrouped (menu, names, 1, "Kick 03", {}, 3, 4);
        // The count has to be taken before the menu opens, as the new window is recognised by it.
        const int desktopBefore = juce::Desktop::getInstance().getNumComponents();
        menu.showMenuAsync (menus::under (gallery.menuButton.getScreenBounds()));
        // The number of live scroll rails tells how many menu windows are open: one here, two with
        // the submenu, none once all are closed.
        ASSERT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() == 1; }, 3000));
        auto* menuWindow = lookGalleryNewestMenu (desktopBefore);
        ASSERT_NE (menuWindow, nullptr);
        // A menu window can be deleted while messages are pumped, so it is held by a pointer that
        // then becomes null.
        const juce::Component::SafePointer<juce::Component> menuAlive (menuWindow);

        // The keys walk down to the "Kick" entry and open it.
        for (int i = 0; i < 4; ++i)
            menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        EXPECT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() == 2; }, 5000));
        ASSERT_NE (menuAlive, nullptr);
        // The base count is one higher because the first menu is already open. With 1 component
        // before, the menu makes 2, and only a third counts as the submenu.
        const juce::Component::SafePointer<juce::Component> subAlive (lookGalleryNewestMenu (desktopBefore + 1));

        // Every window paints now; the display is read until it shows them (a busy X server
        // draws them a little later).
        ASSERT_NE (menuAlive, nullptr);
        const auto menuArea = menuAlive->getScreenBounds();
        juce::Image picture;
        const auto shown = [&]
        {
            // Pending repaints are flushed in every window, menus included, before each
            // screenshot.
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* peer = juce::Desktop::getInstance().getComponent (i)->getPeer())
                    peer->performAnyPendingRepaintsNow();

            // Each poll replaces the picture, so the checks after the wait look at the last one
            // taken.
            picture = qtest::x11::saveScreenshot (displayName, "look-gallery-theme-" + juce::String (theme) + ".png");
            return picture.isValid() && lookkit::varied (picture, { 0, 0, 900, 560 })
                && lookkit::varied (picture, { 560, 200, 200, 210 }) && lookkit::varied (picture, menuArea);
        };
        // The result is not tested here, because the separate checks below show which part was
        // missing.
        qtest::pumpUntil (shown, qtest::x11::kDisplayWaitMs);

        ASSERT_TRUE (picture.isValid());
        EXPECT_TRUE (lookkit::varied (picture, { 0, 0, 900, 560 }));
        EXPECT_TRUE (lookkit::varied (picture, { 560, 200, 200, 210 }));

        EXPECT_NE (subAlive, nullptr);
        ASSERT_NE (menuAlive, nullptr);
        EXPECT_TRUE (lookkit::varied (picture, menuArea));

        juce::PopupMenu::dismissAllActiveMenus();
        // The menus have to be gone before the look is destroyed, and the next theme's pass counts
        // its rails from zero.
        EXPECT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() == 0; }, 3000));
    }

    // The palette is global, so jade is restored for tests that run later in the process.
    PelPalette::setTheme (PelPalette::jade);
}
