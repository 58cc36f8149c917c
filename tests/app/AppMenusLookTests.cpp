// The popup-menu helpers (options, numbered-name stems, grouped filling, combo-box options)
// and how the look-and-feel sizes and draws menus and tooltips, parks a text field's focus
// while a menu is open and lays its scroll rail into long menus.
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/look/TextScale.h"
#include "tests/support/LookKit.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

namespace
{
    // Copies the items of one menu level, separators included, in menu order. The iterator does
    // not descend unless asked to, so a submenu comes back as a single item whose own entries are
    // read through its subMenu pointer.
    std::vector<juce::PopupMenu::Item> topLevelItemsOf (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (it.getItem());

        return items;
    }

    // The list takes plain char literals, which juce::String expects to be ASCII, so names with
    // other characters need another route.
    juce::StringArray names (std::initializer_list<const char*> list)
    {
        juce::StringArray a;

        for (auto* s : list)
            a.add (s);

        return a;
    }

    // The text factor and the theme are global, so a test that changes them would leak into the
    // next. Declared first in a test, this is destroyed last, and it also runs when an ASSERT
    // returns early. It sets fixed values, 1.0 and jade, and does not restore what was there
    // before.
    struct MenusLookReset
    {
        ~MenusLookReset()
        {
            textscale::set (1.0f);
            PelPalette::setTheme (PelPalette::jade);
        }
    };
}

TEST (AppMenusHelpers, OptionsFollowTheTextFactor)
{
    MenusLookReset reset;
    textscale::set (1.15f);
    const auto options = menus::base();
    // 32 here and the 36 expected at factor 1.3 further down both fit a 28-pixel row scaled and
    // rounded: 32.2 and 36.4.
    EXPECT_EQ (options.getStandardItemHeight(), 32);
    EXPECT_EQ (options.getMinimumNumColumns(), 1);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);

    // Read before the call because an area without width makes the menu open at the pointer, as a
    // 1 x 1 target. The comparison holds only while the pointer rests between the two lines.
    const auto mouse = juce::Desktop::getMousePosition();
    const auto under = menus::under ({ 100, 100, 0, 20 });
    EXPECT_EQ (under.getTargetScreenArea(), juce::Rectangle<int> (mouse.x, mouse.y, 1, 1));
    EXPECT_EQ (under.getStandardItemHeight(), 32);
    EXPECT_EQ (menus::under ({ 100, 100, 40, 20 }).getTargetScreenArea(), juce::Rectangle<int> (100, 100, 40, 20));
}

TEST (AppMenusHelpers, GroupKeysAreTheStemsOfNumberedNames)
{
    // A stem loses a last word that is a number, with a decimal part or one trailing letter
    // allowed: "Snare 10b" gives "Snare". A name keeps its whole text when that word has no digits
    // ("Pad A"), mixes them further ("1x2") or is not set off by a space ("Kick-01"). Outer spaces
    // go too.
    const struct { const char* name; const char* key; } cases[] = {
        { "Kick 01", "Kick" }, { "Snare 10b", "Snare" }, { "Bass 2.5", "Bass" }, { "Pad A", "Pad A" },
        { "Hat 1x2", "Hat 1x2" }, { "Kick-01", "Kick-01" }, { "  Tom 3  ", "Tom" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (menus::groupKey (c.name), juce::String (c.key)) << c.name;
}

TEST (AppMenusHelpers, GroupedFillingFoldsStemsIntoSubmenus)
{
    // Up to flatUpTo names are listed flat, whatever their stems.
    juce::StringArray sixteen;

    for (int i = 1; i <= 16; ++i)
        sixteen.add ("Kick " + juce::String (i));

    juce::PopupMenu flat;
    // The last two arguments are the smallest group that folds, 3, and the longest list that stays
    // flat, 16. Sixteen names sit exactly on that limit, so even one shared stem makes no submenu.
    EXPECT_EQ (menus::addGrouped (flat, sixteen, 100, {}, {}, 3, 16), 16);
    const auto flatItems = topLevelItemsOf (flat);
    ASSERT_EQ (flatItems.size(), 16u);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (flatItems[(size_t) i].itemID, 100 + i);

    // Four "Kick" names among thirteen others: the thirteen, a separator, the submenu.
    juce::StringArray seventeen = names ({ "Alpha", "Kick 01", "Beta", "Kick 02", "Gamma", "Delta", "Kick 03", "Eps",
                                           "Zeta", "Eta", "Theta", "Iota", "Kappa", "Kick 04", "Lambda", "Mu", "Nu" });
    juce::PopupMenu grouped;
    // The result counts thirteen loose names and one submenu, 14. The separator is not counted,
    // which is why the menu itself holds 15 items.
    EXPECT_EQ (menus::addGrouped (grouped, seventeen, 1, "Kick 03", {}, 3, 16), 14);
    const auto items = topLevelItemsOf (grouped);
    ASSERT_EQ (items.size(), 15u);

    for (int i = 0; i < 13; ++i)
        EXPECT_FALSE (items[(size_t) i].isSeparator || items[(size_t) i].subMenu != nullptr) << i;

    EXPECT_EQ (items[0].text, "Alpha");
    EXPECT_EQ (items[0].itemID, 1);
    EXPECT_EQ (items[1].text, "Beta");
    // An id is the first id plus the name's place in the list passed in, not its place in the
    // menu: "Beta" is at index 2, so 1 + 2 = 3 although it is shown second.
    EXPECT_EQ (items[1].itemID, 3);
    EXPECT_TRUE (items[13].isSeparator);
    ASSERT_NE (items[14].subMenu, nullptr);
    EXPECT_EQ (items[14].text, "Kick");
    // The submenu is ticked because the current name, "Kick 03", is inside it. That keeps the
    // choice visible while the submenu is closed.
    EXPECT_TRUE (items[14].isTicked);
    const auto sub = topLevelItemsOf (*items[14].subMenu);
    ASSERT_EQ (sub.size(), 4u);
    // "Kick" names stand at indexes 1, 3, 6 and 13 of the list; with the first id 1 that makes 2,
    // 4, 7 and 14. Folding must not renumber them, or a choice would pick another name.
    const int kickIds[] = { 2, 4, 7, 14 };

    for (int i = 0; i < 4; ++i)
    {
        // Inside the submenu the stem is dropped from the label, so "Kick 01" reads "01".
        EXPECT_EQ (sub[(size_t) i].text, "0" + juce::String (i + 1));
        EXPECT_EQ (sub[(size_t) i].itemID, kickIds[i]);
        EXPECT_EQ (sub[(size_t) i].isTicked, i == 2);
    }

    // Two of one stem stay loose; "Kick" and "kick" are two stems; labels that would be
    // empty show the full name.
    juce::StringArray mixed = names ({ "Pad 1", "Pad 2", "kick 1", "kick 2", "kick 3", "Kick 1", "Kick 2", "Kick 3",
                                       "a", "b", "c", "d", "e", "f", "g", "h", "i" });
    juce::PopupMenu cased;
    // Seventeen names pass the flat limit. The loose ones are two "Pad" and nine single letters,
    // 11, and the two spellings of the kick stem add a submenu each.
    EXPECT_EQ (menus::addGrouped (cased, mixed, 0, {}, {}, 3, 16), 11 + 2);
    const auto casedItems = topLevelItemsOf (cased);
    EXPECT_EQ (casedItems[0].text, "Pad 1");
    EXPECT_EQ (casedItems[1].text, "Pad 2");
    EXPECT_EQ (casedItems[casedItems.size() - 2].text, "kick");
    EXPECT_EQ (casedItems[casedItems.size() - 1].text, "Kick");

    juce::StringArray spaced = names ({ "Snare", "Snare ", "Snare  ", "x1", "x2", "x3" });
    juce::PopupMenu blank;
    // A flat limit of 2 lets this short list fold. The three "Snare" names differ only in trailing
    // spaces and share a stem, while "x1" to "x3" have no space before the digit and stay loose: 3
    // + 1 = 4.
    EXPECT_EQ (menus::addGrouped (blank, spaced, 0, {}, [] (const juce::String& s) { return s.trim(); }, 3, 2), 4);
    const auto blankItems = topLevelItemsOf (blank);
    ASSERT_NE (blankItems.back().subMenu, nullptr);

    for (const auto& item : topLevelItemsOf (*blankItems.back().subMenu))
        EXPECT_TRUE (item.text.startsWith ("Snare")) << item.text;
}

TEST (AppMenusHelpers, ComboBoxMenusOpenBelowTheBox)
{
    PelvaronLookAndFeel laf;
    juce::ComboBox box;
    box.setSize (150, 24);
    box.addItemList (names ({ "One", "Two", "Three" }), 1);
    box.setSelectedId (3, juce::dontSendNotification);
    juce::Label label;
    label.setSize (130, 20);
    const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 3);
    EXPECT_EQ (options.getMinimumWidth(), 150);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    // The row height follows the label's 20 pixels, not the box's 24, while the minimum width is
    // that of the box.
    EXPECT_EQ (options.getStandardItemHeight(), 20);
    // Zero means no item is forced into view, though item 3 is the initially selected one.
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
}

TEST (AppMenusLook, SizesFollowTheTextFactor)
{
    MenusLookReset reset;
    PelvaronLookAndFeel laf;
    textscale::set (1.3f);
    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSize ("Item", false, 0, w, h);
    EXPECT_EQ (h, 36);
    // A standard height above zero wins over the text factor: 22 stays 22 at 1.3.
    laf.getIdealPopupMenuItemSize ("Item", false, 22, w, h);
    EXPECT_EQ (h, 22);
    laf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 60);
    EXPECT_EQ (h, 9);
    EXPECT_EQ (laf.getPopupMenuBorderSize(), 5);

    // The framework grows the size it asks with a standard height of -1 into a header.
    laf.getIdealPopupMenuItemSizeWithOptions ("Section", false, -1, w, h, juce::PopupMenu::Options());
    // The height has to be 23 for this to hold, as 23 + 23 / 2 is 34 in whole numbers. The header
    // size asked for directly below must agree with that grown size.
    EXPECT_EQ (h + h / 2, 34);
    int headerW = 0, headerH = 0;
    laf.getIdealPopupMenuSectionHeaderSizeWithOptions ("Section", -1, headerW, headerH, juce::PopupMenu::Options());
    EXPECT_EQ (headerH, 34);
    EXPECT_GE (w + w / 4, headerW);
    // Growing by w / 4 in whole numbers skips some widths: 3 stays 3 but 4 becomes 5, so a header
    // of 4 can only be met by 5. Hence the one pixel of slack.
    EXPECT_LE (w + w / 4, headerW + 1);
}

TEST (AppMenusLook, ItemsDrawTickShortcutAndArrow)
{
    MenusLookReset reset;
    PelvaronLookAndFeel laf;
    // Paints one active row of 220 x 28, so the checks below can look at fixed columns: the tick
    // at the left, the shortcut from 150, the arrow near 203.
    auto item = [&] (bool highlighted, bool ticked, bool sub, const juce::String& shortcut)
    {
        return lookkit::paintInto (220, 28, [&] (juce::Graphics& g)
                                   { laf.drawPopupMenuItem (g, { 0, 0, 220, 28 }, false, true, highlighted, ticked, sub, "Item", shortcut, nullptr, nullptr); });
    };

    auto hasAccent = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Compares hue rather than exact colour, so blended shades still count. The alpha
                // and saturation limits keep out faint edge pixels and greys, whose hue says
                // little.
                if (p.getAlpha() > 200 && std::abs (p.getHue() - PelPalette::accent.getHue()) < 0.03f && p.getSaturation() > 0.5f)
                    return true;
            }

        return false;
    };

    const auto all = item (false, true, true, "Ctrl+K"), bare = item (false, false, false, {});
    EXPECT_TRUE (hasAccent (all, { 1, 0, 24, 28 }));
    EXPECT_EQ (lookkit::inked (bare, { 1, 0, 24, 28 }), 0);
    // The area ends at 200, short of the arrow, so that the arrow cannot pass for shortcut text.
    EXPECT_GT (lookkit::inked (all, { 150, 0, 50, 28 }), 0);
    EXPECT_EQ (lookkit::inked (bare, { 150, 0, 70, 28 }), 0);
    EXPECT_GT (lookkit::inked (all, { 203, 8, 2, 12 }), 0);
    // On a highlighted row the tick must not be in the accent colour.
    EXPECT_FALSE (hasAccent (item (true, true, true, "Ctrl+K"), { 1, 0, 24, 28 }));

    const auto separator = lookkit::paintInto (100, 9, [&] (juce::Graphics& g)
                                               { laf.drawPopupMenuItem (g, { 0, 0, 100, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });
    // 200 pixels are two full rows of 100. The same count within rows 3 and 4 alone shows that
    // nothing is drawn outside them.
    EXPECT_EQ (lookkit::inked (separator, separator.getBounds()), 200);
    EXPECT_EQ (lookkit::inked (separator, { 0, 3, 100, 2 }), 200);
}

TEST (AppMenusLook, TooltipsLayOutTitleAndBodyAndStayOnScreen)
{
    MenusLookReset reset;
    PelvaronLookAndFeel laf;
    // The line break parts title from body. Only a text with both gets a bold title; the single
    // line further down stays regular.
    const auto two = PelvaronLookAndFeel::tooltipLayout ("Short\nA longer second line of text", 300.0f);
    ASSERT_EQ (two.getNumLines(), 2);
    const auto& titleRun = *two.getLine (0).runs.getFirst();
    const auto& bodyRun = *two.getLine (1).runs.getLast();
    EXPECT_TRUE (titleRun.font.isBold());
    EXPECT_EQ (titleRun.colour, PelPalette::text);
    EXPECT_FALSE (bodyRun.font.isBold());
    EXPECT_EQ (bodyRun.colour, PelPalette::textFaint);

    const auto one = PelvaronLookAndFeel::tooltipLayout ("Just one line", 300.0f);
    ASSERT_EQ (one.getNumLines(), 1);
    EXPECT_FALSE (one.getLine (0).runs.getFirst()->font.isBold());
    EXPECT_EQ (one.getLine (0).runs.getFirst()->colour, PelPalette::text);

    const juce::Rectangle<int> screen (0, 0, 800, 600);
    const auto inMiddle = laf.getTooltipBounds ("Tip", { 300, 200 }, screen);
    // With room to spare the tip sits 18 right of and 16 below the pointer. Near the right edge it
    // flips to the left with a gap of 10, and near the bottom it goes above with a gap of 8.
    EXPECT_EQ (inMiddle.getPosition(), juce::Point<int> (318, 216));
    const auto right = laf.getTooltipBounds ("Tip", { 790, 200 }, screen);
    EXPECT_EQ (right.getX(), 790 - right.getWidth() - 10);
    const auto bottom = laf.getTooltipBounds ("Tip", { 300, 595 }, screen);
    EXPECT_EQ (bottom.getY(), 595 - bottom.getHeight() - 8);

    for (auto pos : { juce::Point<int> (2, 2), juce::Point<int> (5, 599), juce::Point<int> (799, 1) })
        EXPECT_TRUE (screen.contains (laf.getTooltipBounds ("Tip\nBody that is long enough to wrap a little", pos, screen))) << pos.toString();
}

TEST (AppMenusLook, ScrollRailShowsWhereALongMenuIsScrolled)
{
    PelvaronLookAndFeel laf;
    // The count covers rails of all menus in the process, so the test compares with its starting
    // value instead of zero.
    const int before = PelvaronLookAndFeel::liveMenuScrollRails();
    auto window = std::make_unique<juce::Component>();
    window->setSize (200, 400);
    std::vector<std::unique_ptr<juce::Component>> rows;

    auto layOut = [&] (int count, int top)
    {
        rows.clear();

        for (int i = 0; i < count; ++i)
        {
            rows.push_back (std::make_unique<juce::Component>());
            // Index 0 puts each row behind the existing children, so the rail stays the last
            // child, on top, when the rows are laid out again.
            window->addAndMakeVisible (*rows.back(), 0);
            rows.back()->setBounds (5, top + 28 * i, 190, 28);
        }
    };

    layOut (10, 5);
    laf.preparePopupMenuWindow (*window);
    EXPECT_EQ (PelvaronLookAndFeel::liveMenuScrollRails(), before + 1);
    auto* rail = window->getChildComponent (window->getNumChildComponents() - 1);
    ASSERT_NE (rail, nullptr);
    // The rail is 4 wide and keeps the border of 5: x is 200 - 5 - 4 = 191 and the height 400 - 2
    // * 5 = 390.
    EXPECT_EQ (rail->getBounds(), juce::Rectangle<int> (191, 5, 4, 390));
    auto railImage = [&] { return rail->createComponentSnapshot (rail->getLocalBounds(), false); };
    // Ten rows take 280 of the 390 pixels, so nothing scrolls and the rail, though present, paints
    // nothing.
    EXPECT_EQ (lookkit::inked (railImage(), rail->getLocalBounds()), 0);

    // Sixty items scrolled to their end: the thumb sits at the end of the track.
    layOut (60, 5 - (60 * 28 - 390));
    const auto shot = railImage();
    EXPECT_GT (lookkit::inked (shot, { 0, 4, 4, 382 }), 0);
    // The track runs from 4 to 386 in the rail; these are its last 18 pixels, compared with a
    // stretch near its top.
    const float thumbBrightness = lookkit::meanBrightness (shot, { 1, 386 - 18, 2, 18 });
    const float trackBrightness = lookkit::meanBrightness (shot, { 1, 6, 2, 18 });
    EXPECT_GT (thumbBrightness, trackBrightness + 0.1f);

    window->setSize (200, 300);
    EXPECT_EQ (rail->getBounds(), juce::Rectangle<int> (191, 5, 4, 290));

    rows.clear();
    window.reset();
    EXPECT_EQ (PelvaronLookAndFeel::liveMenuScrollRails(), before);
}

TEST (AppMenusLook, OpenMenusParkTheFocusOfATextField)
{
    PelvaronLookAndFeel laf;
    juce::Component top;
    top.setLookAndFeel (&laf);
    juce::TextEditor editor;
    juce::TextButton button ("Menu");
    top.addAndMakeVisible (editor);
    top.addAndMakeVisible (button);
    editor.setBounds (10, 10, 200, 24);
    button.setBounds (10, 50, 80, 24);
    top.setBounds (100, 100, 300, 120);
    // Keyboard focus needs a real window on the desktop, and the waits below let it be shown and
    // focused before the menu opens.
    top.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    top.setVisible (true);
    top.toFront (true);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return top.isShowing(); }, 3000));
    editor.grabKeyboardFocus();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return editor.hasKeyboardFocus (false); }, 3000));

    qtest::PeerMouse mouse (top);
    mouse.move (button, { 40, 12 });
    juce::PopupMenu menu;
    menu.setLookAndFeel (&laf);
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (menus::under (button.getScreenBounds()));
    // A live rail is the sign that a menu window has been prepared, and a count of zero that it is
    // gone. This relies on no other menu being open.
    ASSERT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() > 0; }, 3000));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() == 0; }, 3000));
    // Focus may return only after the menu window has gone, so the test keeps the message loop
    // turning while it waits.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return editor.hasKeyboardFocus (false); }, 3000));

    // The field's own menu, opened by a right-click inside it, leaves the focus where it is.
    mouse.down (editor, { 50, 12 }, {}, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() > 0; }, 3000));
    EXPECT_TRUE (editor.hasKeyboardFocus (false));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (qtest::pumpUntil ([] { return PelvaronLookAndFeel::liveMenuScrollRails() == 0; }, 3000));
    mouse.up (editor, { 50, 12 });
    EXPECT_TRUE (editor.hasKeyboardFocus (false));
    top.setLookAndFeel (nullptr);
}
