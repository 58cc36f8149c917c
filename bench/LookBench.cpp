// The look against the 60 Hz frame: one command-palette rebuild for a two-word search beside
// a bare lower-case-and-join loop over the catalogue; a panel of 200 widgets painted by the
// application look-and-feel beside the framework's own, at scale 1 and 2; a popup menu of 1000
// names filled by the grouped helper and first painted, beside the same names added flat;
// and one glass brand mark at the splash's size at scale 2.
#include "bench/Compare.h"
#include "bench/FaceBenchSupport.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/BrandMarks.h"
#include "daw/look/CommandPalette.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include <cstdio>
#include <stdexcept>

namespace
{
    using benchcmp::SameResult;
    constexpr double lookFrameMs = 1000.0 / 60.0;

    // Both times must be milliseconds for a single call, so a caller that times a batch divides
    // first. A call of 1.0 ms prints 0.06000, since 1.0 / 16.667 is 0.06 of a frame.
    void printFrameFigures (const std::string& name, double quorvelMs, double peerMs)
    {
        std::printf ("%s.quorvel_frame_fraction %.5f\n", name.c_str(), quorvelMs / lookFrameMs);
        std::printf ("%s.peer_frame_fraction %.5f\n", name.c_str(), peerMs / lookFrameMs);
    }

    //==============================================================================
    struct PaletteRig
    {
        // Declared before the palette, which is constructed with it, so that destruction in
        // reverse order drops the palette first.
        juce::ApplicationCommandManager manager;
        std::unique_ptr<CommandPalette> palette;
        // Starts at a count the loop can't return, so the check can't agree before the peer side
        // has run.
        int bareMatches = -1;
    };

    // Built at the first call. The registration below just hands over lambdas that call this, so
    // static initialisation needs no palette.
    PaletteRig& paletteRig()
    {
        static PaletteRig rig;
        return rig;
    }

    // Counts the entries whose joined text holds every word as a substring, in any order. The
    // words must already be lower-case, because the text is lowered and the search is
    // case-sensitive. An empty word list matches every entry.
    int bareCatalogueLoop (const juce::StringArray& words)
    {
        int matches = 0;

        for (const auto& s : dawcmd::specs())
        {
            // The spaces between the fields stop a word from matching across the end of one field
            // and the start of the next.
            const auto text = (juce::String::fromUTF8 (s.title) + " " + s.key + " " + s.category).toLowerCase();
            bool all = true;

            for (const auto& w : words)
                all = all && text.contains (w);

            matches += all ? 1 : 0;
        }

        return matches;
    }

    // The initialiser does the registering, and the constant just gives it a place to run at
    // namespace scope. The lambdas are matched by position: set-up, the palette's side, the bare
    // loop's side, then after the number the tear-down, the result check and the figures.
    const bool paletteRegistered = benchcmp::add ({
        "look_palette_rebuild_two_words_vs_bare_catalogue_loop",
        []
        {
            auto& r = paletteRig();
            r.palette = std::make_unique<CommandPalette> (r.manager);
            // Set without notification, so the search box's listeners don't answer this change;
            // the text stays in place for the rebuilds that are timed.
            r.palette->search.setText ("add track", juce::dontSendNotification);
        },
        []
        {
            auto& r = paletteRig();

            // Twenty rebuilds make one timed call. The peer loop repeats as often, and the figures
            // divide by the same 20, so the three numbers have to change together.
            for (int i = 0; i < 20; ++i)
                r.palette->rebuild();
        },
        []
        {
            auto& r = paletteRig();
            // The same two words as the set-up's search text, already split and lower-case. Change
            // both places together or the row counts part.
            const juce::StringArray words { "add", "track" };

            for (int i = 0; i < 20; ++i)
                r.bareMatches = bareCatalogueLoop (words);
        },
        7,
        [] { paletteRig().palette.reset(); },
        []
        {
            // Neither of the words is in a hidden command, so both sides find the same rows.
            auto& r = paletteRig();
            // Reads the live palette, so this check has to run before the tear-down resets the
            // pointer.
            auto result = SameResult::agree().figure ("rows", (double) r.palette->rows.size());

            if ((int) r.palette->rows.size() != r.bareMatches)
                result.differ ("the palette lists " + std::to_string (r.palette->rows.size()) + " rows, the loop "
                               + std::to_string (r.bareMatches));

            return result;
        },
        {},
        [] (double q, double p)
        {
            // The times passed in cover 20 calls: 10 ms for the batch prints 0.5 ms a call, which
            // is 0.03 of a frame.
            std::printf ("look_palette_rebuild.call_ms %.5f\n", q / 20.0);
            printFrameFigures ("look_palette_rebuild", q / 20.0, p / 20.0);
        } });

    //==============================================================================
    /** 100 raised and glass buttons, 50 knobs (half in the reverb skin) and 50 bar fields. */
    struct WidgetPanel : public juce::Component
    {
        // Three blocks in ten columns of 80 pixels, stacked without overlap: the buttons end at y
        // 276, the knobs run from 290 to 586 and the bars from 600 to 716. All of it fits the 800
        // by 720 panel, so no widget is clipped out of the paint.
        WidgetPanel()
        {
            for (int i = 0; i < 100; ++i)
            {
                auto* b = buttons.add (new juce::TextButton ("Key " + juce::String (i)));
                b->getProperties().set ("glass", i % 2 == 1);
                // Steps of three against the glass flag's steps of two give all four pairings: key
                // 0 is raised and on, 1 glass and off, 2 raised and off, 3 glass and on.
                b->setToggleState (i % 3 == 0, juce::dontSendNotification);
                b->setBounds ((i % 10) * 80, (i / 10) * 28, 76, 24);
                addAndMakeVisible (b);
            }

            for (int i = 0; i < 50; ++i)
            {
                auto* k = sliders.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
                k->setValue ((i % 10) / 10.0, juce::dontSendNotification);

                if (i % 2 == 0)
                    k->getProperties().set ("revKnob", 11);

                k->setBounds ((i % 10) * 80, 290 + (i / 10) * 60, 56, 56);
                addAndMakeVisible (k);
            }

            for (int i = 0; i < 50; ++i)
            {
                auto* f = sliders.add (new juce::Slider (juce::Slider::LinearBar, juce::Slider::NoTextBox));
                f->setRange (0.0, 10.0, 0.1);
                // Runs from 0 to 9.8, inside the range set above, so no value is clamped and every
                // bar has a different fill.
                f->setValue (i * 0.2, juce::dontSendNotification);
                f->getProperties().set ("fieldLabel", "Gain");
                f->setBounds ((i % 10) * 80, 600 + (i / 10) * 24, 76, 20);
                addAndMakeVisible (f);
            }

            // paintPanel sizes its image from these same two numbers, so a new panel size must be
            // set there too.
            setSize (800, 720);
        }

        // Knobs and bars share one array, so this is 100 buttons plus 100 sliders.
        int widgets() const { return buttons.size() + sliders.size(); }

        juce::OwnedArray<juce::TextButton> buttons;
        juce::OwnedArray<juce::Slider> sliders;
    };

    struct PanelRig
    {
        // The looks come before the panels that use them, so the panels are destroyed first even
        // without the tear-down.
        std::unique_ptr<PelvaronLookAndFeel> ours;
        std::unique_ptr<juce::LookAndFeel_V4> framework;
        std::unique_ptr<WidgetPanel> oursPanel, frameworkPanel;
        juce::Image oursImage, frameworkImage;
    };

    PanelRig& panelRig()
    {
        static PanelRig rig;
        return rig;
    }

    // Makes a new cleared image for every paint, so its allocation is part of the time on both
    // sides. Scale 2 gives 1600 by 1440 pixels, four times those of scale 1.
    void paintPanel (WidgetPanel& panel, juce::Image& image, float scale)
    {
        image = juce::Image (juce::Image::ARGB, juce::roundToInt (800 * scale), juce::roundToInt (720 * scale), true);
        juce::Graphics g (image);
        // Scales the drawing itself, so shapes and text are rendered at the larger size and not
        // stretched from a small image.
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
    }

    // Samples every seventh pixel both ways and stops at the first that isn't fully transparent.
    // This relies on the image starting out cleared; an image never painted has no size and
    // answers false.
    bool inked (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;

        return false;
    }

    benchcmp::Comparison panelComparison (float scale)
    {
        // Just two labels exist, split at 1.5, so another scale would need a label of its own to
        // keep the names distinct.
        const auto name = std::string ("look_panel_200_widgets_scale") + (scale > 1.5f ? "2" : "1") + "_vs_look_and_feel_v4";
        return { name,
                 []
                 {
                     auto& r = panelRig();
                     r.ours = std::make_unique<PelvaronLookAndFeel>();
                     r.framework = std::make_unique<juce::LookAndFeel_V4>();
                     r.oursPanel = std::make_unique<WidgetPanel>();
                     r.frameworkPanel = std::make_unique<WidgetPanel>();
                     // Set on the panel alone: child components without a look of their own take
                     // their parent's.
                     r.oursPanel->setLookAndFeel (r.ours.get());
                     r.frameworkPanel->setLookAndFeel (r.framework.get());
                 },
                 [scale] { paintPanel (*panelRig().oursPanel, panelRig().oursImage, scale); },
                 [scale] { paintPanel (*panelRig().frameworkPanel, panelRig().frameworkImage, scale); },
                 7,
                 []
                 {
                     auto& r = panelRig();
                     // The order matters: detach the looks, delete the panels, then delete the
                     // looks. JUCE expects no component to be using a look-and-feel when it is
                     // destroyed.
                     r.oursPanel->setLookAndFeel (nullptr);
                     r.frameworkPanel->setLookAndFeel (nullptr);
                     r.oursPanel.reset();
                     r.frameworkPanel.reset();
                     r.ours.reset();
                     r.framework.reset();
                 },
                 []
                 {
                     // The looks differ by design; the same panel of the same 200 widgets is painted
                     // by both into images of the same size.
                     auto& r = panelRig();
                     auto result = SameResult::agree().figure ("widgets", r.oursPanel->widgets());

                     if (r.oursPanel->widgets() != r.frameworkPanel->widgets() || r.oursPanel->widgets() != 200)
                         result.differ ("the panels hold different widgets");
                     if (r.oursImage.getBounds() != r.frameworkImage.getBounds())
                         result.differ ("the images differ in size");
                     if (! inked (r.oursImage) || ! inked (r.frameworkImage))
                         result.differ ("a side painted nothing");

                     return result;
                 },
                 {},
                 [name] (double q, double p) { printFrameFigures (name, q, p); } };
    }

    // Both scales share one rig, which works because the set-up replaces every look and panel;
    // their runs must not overlap.
    const bool panelScale1Registered = benchcmp::add (panelComparison (1.0f));
    const bool panelScale2Registered = benchcmp::add (panelComparison (2.0f));

    //==============================================================================
    struct MenuRig
    {
        PelvaronLookAndFeel laf;
        juce::StringArray names;
        juce::PopupMenu grouped, flat;
    };

    MenuRig& menuRig()
    {
        static MenuRig rig;
        return rig;
    }

    int countItems (const juce::PopupMenu& menu)
    {
        int n = 0;

        // The iterator goes into submenus, while separators and the entries that open a submenu
        // are left out. The grouped and flat menus can therefore give the same count.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            n += (! it.getItem().isSeparator && it.getItem().subMenu == nullptr) ? 1 : 0;

        return n;
    }

    /** The first paint of the menu's top level: each entry sized and drawn by the look. */
    void paintTopLevel (PelvaronLookAndFeel& laf, const juce::PopupMenu& menu)
    {
        // One strip serves for all entries, each drawn over the last, so the image's size doesn't
        // grow with the menu.
        juce::Image image (juce::Image::ARGB, 300, 32, true);
        juce::Graphics g (image);

        // Doesn't go into submenus: the flat menu draws all 1000 names here, the grouped one just
        // its top level.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            int w = 0, h = 0;
            laf.getIdealPopupMenuItemSize (item.text, item.isSeparator, 28, w, h);
            laf.drawPopupMenuItem (g, { 0, 0, 300, juce::jmin (h, 32) }, item.isSeparator, item.isEnabled, false, item.isTicked,
                                   item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr, nullptr);
        }
    }

    const bool menuRegistered = benchcmp::add ({
        "look_menu_1000_names_grouped_vs_flat",
        []
        {
            auto& r = menuRig();
            const char* stems[] = { "Kick", "Snare", "Hat", "Tom", "Clap", "Perc", "Bass", "Pad", "Lead", "Fx" };

            // The stems alternate, so names of one stem lie ten apart: 0 is "Kick 01", 10 is "Kick
            // 02", 40 is the "Kick 05" passed to the grouped helper, and 999 is "Fx 100".
            for (int i = 0; i < 1000; ++i)
                r.names.add (juce::String (stems[i % 10]) + " " + juce::String (i / 10 + 1).paddedLeft ('0', 2));
        },
        []
        {
            auto& r = menuRig();
            // Starts from an empty menu, or repeated runs would pile up entries and fail the count
            // of 1000.
            r.grouped = juce::PopupMenu();
            menus::addGrouped (r.grouped, r.names, 1, "Kick 05", {}, 3, 16);
            paintTopLevel (r.laf, r.grouped);
        },
        []
        {
            auto& r = menuRig();
            r.flat = juce::PopupMenu();

            // Ids start at 1 because JUCE menus keep 0 for nothing chosen.
            for (int i = 0; i < r.names.size(); ++i)
                r.flat.addItem (1 + i, r.names[i]);

            paintTopLevel (r.laf, r.flat);
        },
        7, {},
        []
        {
            auto& r = menuRig();
            auto result = SameResult::agree().figure ("items", countItems (r.grouped));

            if (countItems (r.grouped) != 1000 || countItems (r.flat) != 1000)
                result.differ ("the menus do not both hold the 1000 names");

            return result;
        },
        {},
        [] (double q, double p) { printFrameFigures ("look_menu_1000_names", q, p); } });

    //==============================================================================
    juce::Image& markImage()
    {
        static juce::Image image;
        return image;
    }

    const bool markRegistered = benchcmp::add (facebench::budgetComparison (
        "look_glass_mark_146x128_scale2", 1,
        [] { markImage() = juce::Image (juce::Image::ARGB, 292, 256, true); },
        []
        {
            // Draws over the mark of the run before, on the image made in the set-up, so
            // allocating and clearing stay out of the time.
            juce::Graphics g (markImage());
            // Doubles the 146 by 128 area to fill the 292 by 256 image exactly.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            hw::drawQuorvelGlassMark (g, { 0.0f, 0.0f, 146.0f, 128.0f }, PelPalette::accent, PelPalette::lcdText);
        },
        "the glass mark is drawn once per start and has no peer; its time is printed without a goal"));
}
