// The window's view switches, its tooltip window and the capital letters of dialog buttons.
#include "daw/app/AppBoundary.h"
#include "daw/app/Prefs.h"
#include "daw/look/PelPalette.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    // The fixture opens windows without putting them on the desktop. Tests drive the switches by
    // handing made-up mouse events straight to mouseDown and mouseUp, so no real pointer has to
    // move.
    class AppSessionWidgets : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> open()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000);   // the opening's posted settle has run
            return w;
        }

        /** A mouse event on the component, with the popup-menu (right) button or the left. */
        static juce::MouseEvent click (juce::Component& c, bool popup)
        {
            // The right-button modifier is what makes JUCE treat an event as a popup-menu click;
            // with the left-button modifier the same event is a plain press.
            const auto mods = popup ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                    : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
            const juce::Point<float> at (4.0f, 4.0f);
            const auto now = juce::Time::getCurrentTime();
            // The same point and time serve as the current and the mouse-down position, so the
            // event reads as one single click with no drag.
            return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     &c, &c, now, at, now, 1, false };
        }

        /** The unpremultiplied colour of the most opaque pixel of a toggle painted alone. */
        static juce::Colour mostOpaquePixel (ViewToggle& toggle)
        {
            // A new component has no size and would paint nothing, so it gets the image's size
            // first. The image starts cleared, which leaves alpha 0 wherever the toggle does not
            // draw.
            toggle.setBounds (0, 0, 100, 100);
            juce::Image image (juce::Image::ARGB, 100, 100, true);
            {
                // The inner block ends the Graphics object before any pixel is read, so the
                // drawing is finished by then.
                juce::Graphics g (image);
                toggle.paintEntireComponent (g, true);
            }

            juce::Colour best = juce::Colours::transparentBlack;

            // The softened edges of a glyph have partial alpha, so the highest alpha picks a pixel
            // from its full coat. The strict comparison keeps the first of equal pixels, row by
            // row, and an unpainted image gives transparent black.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                        best = image.getPixelAt (x, y);

            return best;
        }
    };
}

TEST_F (AppSessionWidgets, TheTwelveSwitchesCarryTheirTipsGlyphsAndStates)
{
    // The tooltips switch mirrors this preference and the table's last row expects it off, so it
    // is set before the window opens. The preferences outlive the window, hence the line at the
    // end that turns it on again.
    dawprefs::live().tooltips = false;
    auto w = open();
    // The session timer shows the arrangement's flags on its switches: one tick here, so the
    // states read do not depend on whether it ticked yet (the view follows the playhead).
    ASSERT_NE (w->arrangeView, nullptr);
    ASSERT_TRUE (w->arrangeView->followPlayhead);
    w->tickViewToggles();
    using G = ViewToggle::Glyph;
    // "toggles" says whether a click flips the switch, "on" is the state expected in a newly
    // opened window. The pointers lead into members of the window, so the window has to outlive
    // the table.
    struct Case { ViewToggle* toggle; const char* tip; G glyph; bool toggles; bool on; };
    const Case cases[] = {
        { &w->browserToggle, "Browser", G::browser, true, true },
        { &w->chatToggle, "Chat", G::chat, true, true },
        { &w->mixerToggle, "Mixer", G::mixer, true, true },
        { &w->dockToggle, "Dock", G::dock, true, true },
        { &w->launcherToggle, "Clip launcher (docked beside the arrangement)", G::launcher, true, true },
        { &w->followToggle, "Follow the playhead (auto-scroll)", G::follow, true, true },
        { &w->automationModeToggle, "Automation Mode (A) \xe2\x80\x94 click a fader/knob to reveal its envelope", G::automation, true, false },
        { &w->drawModeToggle, "Draw Mode (B) \xe2\x80\x94 pencil-draw automation", G::draw, true, false },
        { &w->reenableAutomationButton, "Re-Enable Automation \xe2\x80\x94 restore overridden curves", G::reenable, false, false },
        { &w->automationArmToggle, "Automation Arm \xe2\x80\x94 while playing, fader/knob moves write automation", G::arm, true, false },
        { &w->tempoLaneToggle, "Tempo lane \xe2\x80\x94 edit the tempo map", G::tempo, true, false },
        { &w->tooltipsToggle, "Tooltips\nExplain whatever the mouse is over. Same switch as Preferences \xe2\x96\xb8 Appearance \xe2\x96\xb8 Help.",
          G::tooltips, true, false },
    };

    for (const auto& c : cases)
    {
        // The tips hold raw UTF-8 bytes for dashes and arrows. A juce::String built straight from
        // a char pointer expects plain ASCII, so they go through fromUTF8 before they are
        // compared.
        const auto tip = juce::String::fromUTF8 (c.tip);
        EXPECT_EQ (c.toggle->getTooltip(), tip);
        EXPECT_EQ (c.toggle->getName(), tip);
        EXPECT_EQ (c.toggle->glyph, c.glyph) << tip;
        EXPECT_EQ (c.toggle->getClickingTogglesState(), c.toggles) << tip;
        EXPECT_EQ (c.toggle->getToggleState(), c.on) << tip;
        EXPECT_EQ (c.toggle->getParentComponent(), w.get()) << tip;
        // The re-enable button shows only while a hand move holds some lane.
        EXPECT_EQ (c.toggle->isVisible(), c.toggle != &w->reenableAutomationButton) << tip;
    }

    dawprefs::live().tooltips = true;
}

TEST_F (AppSessionWidgets, GlyphColoursFollowTheButtonsState)
{
    // The first row sets "disabled" against "on": disabled wins, so the glyph takes the grey at
    // 0.45 of its alpha and not the accent. For an opaque grey that is 255 * 0.45, about 115.
    struct Case { const char* name; bool enabled, on; juce::Colour expected; };
    const Case cases[] = {
        { "disabled and on", false, true, juce::Colour (ViewToggle::offGrey).withMultipliedAlpha (0.45f) },
        { "enabled and on", true, true, PelPalette::accent },
        { "enabled and off", true, false, juce::Colour (ViewToggle::offGrey) },
    };

    for (const auto& c : cases)
    {
        // The arm glyph's ring and disc do not overlap: one coat of colour everywhere.
        ViewToggle toggle ("Arm", ViewToggle::Glyph::arm);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        toggle.setEnabled (c.enabled);
        const auto pixel = mostOpaquePixel (toggle);

        // The image stores colours multiplied by alpha in 8 bits, and reading them back divides
        // again. At alpha 115 one stored step is worth about 255 / 115 = 2.2 in the result, so an
        // exact comparison would fail on rounding.
        EXPECT_NEAR (pixel.getAlpha(), c.expected.getAlpha(), 2) << c.name;
        EXPECT_NEAR (pixel.getRed(), c.expected.getRed(), 3) << c.name;
        EXPECT_NEAR (pixel.getGreen(), c.expected.getGreen(), 3) << c.name;
        EXPECT_NEAR (pixel.getBlue(), c.expected.getBlue(), 3) << c.name;
    }
}

TEST_F (AppSessionWidgets, ARightClickRunsTheArmMenuAndPressesOtherSwitches)
{
    auto w = open();
    ASSERT_NE (w->arrangeView, nullptr);

    // The arm switch: its menu runs, its state stays.
    int menus = 0;
    // The counter takes the place of the window's own handler, so no real menu opens during the
    // test.
    w->automationArmToggle.onMenu = [&menus] { ++menus; };
    const bool armBefore = w->automationArmToggle.getToggleState();
    w->automationArmToggle.mouseDown (click (w->automationArmToggle, true));
    w->automationArmToggle.mouseUp (click (w->automationArmToggle, true));
    // Press and release together must run the menu once; a handler called on both would give 2.
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (w->automationArmToggle.getToggleState(), armBefore);

    // The tempo-lane switch has no menu: a right-click presses it like a left click.
    const bool laneBefore = w->arrangeView->tempoLaneShown;
    w->tempoLaneToggle.mouseDown (click (w->tempoLaneToggle, true));
    w->tempoLaneToggle.mouseUp (click (w->tempoLaneToggle, true));
    // Both ends are checked: the button's own state and, below, the flag in the arrangement view,
    // which shows that the press reached the view and did not just redraw the switch.
    EXPECT_TRUE (w->tempoLaneToggle.getToggleState());
    EXPECT_NE (w->arrangeView->tempoLaneShown, laneBefore);

    // The follow switch gets a left click for comparison. It starts on, so this click turns
    // following off.
    const bool followBefore = w->arrangeView->followPlayhead;
    w->followToggle.mouseDown (click (w->followToggle, false));
    w->followToggle.mouseUp (click (w->followToggle, false));
    EXPECT_NE (w->arrangeView->followPlayhead, followBefore);
}

TEST_F (AppSessionWidgets, TipsShowOnlyWhileTheyAreWanted)
{
    auto w = open();

    // The framework gives tips only to the application in front: show the window and let
    // it take the focus.
    w->addToDesktop (0);
    w->setVisible (true);
    w->toFront (true);
    ASSERT_TRUE (qtest::pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 3000));

    // The same window answers for both values, so the preference has to be read at each request
    // for a tip and not stored when the window opens.
    for (bool wanted : { false, true })
    {
        dawprefs::live().tooltips = wanted;
        EXPECT_EQ (w->tipWindow.getTipFor (w->browserToggle), wanted ? "Browser" : "");
        EXPECT_EQ (w->tipWindow.getTipFor (w->mixerToggle), wanted ? "Mixer" : "");
    }
}

TEST_F (AppSessionWidgets, ButtonTextsStartWithACapital)
{
    juce::Component root, panel;
    // Each text stands for one case: a small first letter, capitals already, a digit first, a
    // button one level deeper, and no text at all.
    juce::TextButton reset ("reset"), ok ("OK"), items ("3 items"), nested ("apply all"), empty;
    juce::Label label ({}, "lower label");

    // The nested button is left out here because it goes into the panel; it is reached only if
    // capitaliseButtons also walks through the children of children.
    for (auto* b : { &reset, &ok, &items, &empty })
        root.addAndMakeVisible (b);

    root.addAndMakeVisible (label);
    root.addAndMakeVisible (panel);
    panel.addAndMakeVisible (nested);

    // Ten pixels is too narrow for the longer texts, so a button that was fitted to its new text
    // shows up as wider than 10.
    for (auto* b : { &reset, &ok, &items, &nested, &empty })
        b->setSize (10, 24);

    appboundary::capitaliseButtons (root);

    struct Case { juce::TextButton* button; const char* text; bool widened; };
    const Case cases[] = { { &reset, "Reset", true }, { &ok, "OK", false }, { &items, "3 items", false },
                           { &nested, "Apply all", true }, { &empty, "", false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button->getButtonText(), c.text);
        // Only the buttons whose text changed may grow. "OK" and "3 items" keep their 10 pixels,
        // although the second does not fit, so an existing layout is not disturbed without need.
        EXPECT_EQ (c.button->getWidth() > 10, c.widened) << c.text;
    }

    // The label sits in the same parent but is not a button, so its text stays as it was.
    EXPECT_EQ (label.getText(), "lower label");
}

TEST_F (AppSessionWidgets, TheReenableButtonHandsEveryOverriddenTargetBack)
{
    auto w = open();
    w->addBlankTrack ("Vox", false);
    auto* vox = w->nodeForTrack ("Vox");
    auto* master = w->nodeForTrack ("master");
    ASSERT_TRUE (vox != nullptr && master != nullptr);
    // Two targets on one track and one on the master: a click that cleared just the first target,
    // or just the ordinary tracks, would leave something behind.
    vox->setTargetOverridden ("comp.ratio", true);
    vox->setTargetOverridden ("eq.low_gain", true);
    master->setTargetOverridden ("gain.gain_db", true);

    auto& button = w->reenableAutomationButton;
    EXPECT_FALSE (button.isVisible());
    // Marking a target as overridden does not show the button by itself; the layout pass in
    // resized() decides its visibility, so the test calls it directly.
    w->resized();
    EXPECT_TRUE (button.isVisible()) << "shown while a lane is overridden";
    button.mouseDown (click (button, false));
    button.mouseUp (click (button, false));

    EXPECT_TRUE (vox->overriddenTargets().isEmpty());
    EXPECT_TRUE (master->overriddenTargets().isEmpty());
    EXPECT_FALSE (button.getToggleState()) << "the button does not toggle";
}
