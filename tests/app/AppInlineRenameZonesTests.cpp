// The inline name field (commit, cancel, focus loss, replacement, selection) and the spoken
// zones laid over self-drawn views (their components, kinds, values and ranges, the mouse
// passing through, and how often the screen reader is asked about).
#include "daw/look/InlineRename.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/look/SpokenZones.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    /** A shown window with an inline field and another focusable component to click. */
    struct RenameHost
    {
        // The field is added hidden, because show() is what opens it. The window must be on the
        // desktop and showing before a test starts, since a component can take the keyboard focus
        // only then, and the focus is what half of these cases turn on.
        RenameHost()
        {
            top.setLookAndFeel (&laf);
            top.addChildComponent (field);
            other.setWantsKeyboardFocus (true);
            top.addAndMakeVisible (other);
            other.setBounds (0, 60, 200, 30);
            top.setBounds (120, 120, 300, 100);
            top.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            top.setVisible (true);
            qtest::pumpUntil ([this] { return top.isShowing(); }, 3000);
        }

        // The window lets go of the look-and-feel before any member is destroyed.
        ~RenameHost() { top.setLookAndFeel (nullptr); }

        // Each committed name is noted as "tag:name", for example "a:New", so the list tells which
        // show() a call belongs to when a second one has replaced the first.
        void show (juce::StringArray& calls, const juce::String& tag, const juce::String& text = "Old")
        {
            field.show ({ 10, 10, 150, 20 }, text, [&calls, tag] (const juce::String& name) { calls.add (tag + ":" + name); },
                        13.0f, juce::Colours::white);
        }

        // Selecting everything first makes the insert replace the old name instead of adding to
        // it. An empty text therefore leaves the field blank.
        void type (const juce::String& text)
        {
            field.selectAll();
            field.insertTextAtCaret (text);
        }

        /** The field answers Return and Escape through posted messages: wait until it closes. */
        void press (int keyCode)
        {
            field.keyPressed (juce::KeyPress (keyCode));
            qtest::pumpUntil ([this] { return ! field.isVisible(); }, 3000);
        }

        // Takes the focus away as a click on another control would. When the field is already
        // closed the wait ends at once, so this can be called twice in a row.
        void clickElsewhere()
        {
            other.grabKeyboardFocus();
            qtest::pumpUntil ([this] { return ! field.isVisible(); }, 3000);
        }

        // Declared before the components, so it is destroyed after them.
        PelvaronLookAndFeel laf;
        juce::Component top, other;
        InlineRename field;
    };
}

TEST (AppInlineRename, CommitsTrimmedNamesOnceAndCancelsOnEscape)
{
    using Steps = std::function<void (RenameHost&, juce::StringArray&)>;
    // Each case lists the exact calls expected, so a missing commit and a surplus one both fail.
    // "click elsewhere commits once" tries to commit twice more after the field has closed, by a
    // second click and by a direct commit(), and neither may add a call. In the last case "One" is
    // dropped: the second show() takes over the field without reporting to the first callback.
    const struct { const char* name; Steps steps; juce::StringArray expected; } cases[] = {
        { "return trims", [] (RenameHost& h, juce::StringArray& c) { h.show (c, "a"); h.type ("  New  "); h.press (juce::KeyPress::returnKey); },
          { "a:New" } },
        { "empty reports nothing", [] (RenameHost& h, juce::StringArray& c) { h.show (c, "a"); h.type (""); h.press (juce::KeyPress::returnKey); },
          {} },
        { "escape then click", [] (RenameHost& h, juce::StringArray& c) { h.show (c, "a"); h.type ("Typed"); h.press (juce::KeyPress::escapeKey); h.clickElsewhere(); },
          {} },
        { "click elsewhere commits once", [] (RenameHost& h, juce::StringArray& c) { h.show (c, "a"); h.type ("Typed"); h.clickElsewhere(); h.clickElsewhere(); h.field.commit(); },
          { "a:Typed" } },
        { "second show replaces the first", [] (RenameHost& h, juce::StringArray& c) { h.show (c, "a"); h.type ("One"); h.show (c, "b"); h.type ("Two"); h.press (juce::KeyPress::returnKey); },
          { "b:Two" } },
    };

    for (const auto& testCase : cases)
    {
        // A fresh window and list for each case keep the focus and the calls of one case out of
        // the next.
        RenameHost host;
        juce::StringArray calls;
        testCase.steps (host, calls);
        EXPECT_EQ (calls, testCase.expected) << testCase.name << ": " << calls.joinIntoString ("|");
        // Checked after every case, the cancelled and the empty ones too: however the editing
        // ended, the field must be gone.
        EXPECT_FALSE (host.field.isVisible()) << testCase.name;
    }
}

TEST (AppInlineRename, OpensFocusedWithItsWholeTextSelected)
{
    RenameHost host;
    juce::StringArray calls;
    host.show (calls, "a", "Bass Line");
    EXPECT_TRUE (host.field.isVisible());
    EXPECT_EQ (host.field.getBounds(), juce::Rectangle<int> (10, 10, 150, 20));
    EXPECT_TRUE (host.field.hasKeyboardFocus (false));
    // "Bass Line" has nine characters, so the range 0 to 9 is the whole text and the first key
    // typed replaces it.
    EXPECT_EQ (host.field.getHighlightedRegion(), juce::Range<int> (0, 9));
    EXPECT_TRUE ((bool) host.field.getProperties()["noBorder"]);
}

namespace
{
    // A plain text zone, 20 by 20. The tests place them 30 apart, so neighbours don't overlap.
    // With no functions set it is the starting point from which the other kinds are made.
    dawui::SpokenZone spokenZoneAt (int x, const juce::String& title)
    {
        dawui::SpokenZone z;
        z.bounds = { x, 0, 20, 20 };
        z.title = title;
        return z;
    }

    // A missing component or handler gives "unspecified", so a failed lookup shows up as a wrong
    // role instead of a crash.
    juce::AccessibilityRole spokenRoleOf (juce::Component* c)
    {
        auto* handler = c != nullptr ? c->getAccessibilityHandler() : nullptr;
        return handler != nullptr ? handler->getRole() : juce::AccessibilityRole::unspecified;
    }
}

TEST (AppSpokenZones, ComponentsFollowTheListAndTheirKinds)
{
    // Handlers exist only for components in a window.
    juce::Component host;
    host.setBounds (50, 50, 200, 50);
    host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    host.setVisible (true);
    dawui::SpokenZoneLayer layer;
    layer.sync (host, { spokenZoneAt (0, "a"), spokenZoneAt (30, "b"), spokenZoneAt (60, "c") });
    EXPECT_EQ (host.getNumChildComponents(), 3);
    // A shorter list takes the surplus component away, while the second zone still answers at
    // index 1 with its title and bounds.
    layer.sync (host, { spokenZoneAt (0, "a"), spokenZoneAt (30, "b") });
    EXPECT_EQ (host.getNumChildComponents(), 2);
    EXPECT_EQ (layer.zoneAt (1)->getTitle(), "b");
    EXPECT_EQ (layer.zoneAt (1)->getBounds(), juce::Rectangle<int> (30, 0, 20, 20));

    // The kind follows the functions: plain text, then a button, then a slider, then text.
    auto zone = spokenZoneAt (0, "z");
    int pressed = 0;
    double written = -1.0;
    // From here one zone is changed step by step and synced again. The component and its handler
    // are looked up anew after a change of kind, since the old handler can't be relied on to
    // survive it.
    layer.sync (host, { zone });
    EXPECT_EQ (spokenRoleOf (layer.zoneAt (0)), juce::AccessibilityRole::staticText);
    zone.onPress = [&] { ++pressed; };
    layer.sync (host, { zone });
    ASSERT_EQ (spokenRoleOf (layer.zoneAt (0)), juce::AccessibilityRole::button);
    layer.zoneAt (0)->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (pressed, 1);

    // onPress is still set here, so this also shows that a zone with both functions is a slider
    // and not a button.
    zone.writeValue = [&] (double v) { written = v; };
    zone.readValue = [] { return 0.25; };
    layer.sync (host, { zone });
    auto* handler = layer.zoneAt (0)->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_DOUBLE_EQ (value->getCurrentValue(), 0.25);
    // The range still ends at 1 here, so a request for 1.7 must reach writeValue as 1.0.
    value->setValue (1.7);
    EXPECT_DOUBLE_EQ (written, 1.0);

    // A value zone keeps its handler while its value and range change.
    zone.maximum = 10.0;
    zone.readValue = [] { return 7.0; };
    layer.sync (host, { zone });
    // The same pointer must come back: new numbers alone are no reason to replace the handler that
    // a screen reader may be holding.
    EXPECT_EQ (layer.zoneAt (0)->getAccessibilityHandler(), handler);
    // With no readStep set, the interval is a hundredth of the new maximum: 10 / 100 = 0.1.
    EXPECT_DOUBLE_EQ (handler->getValueInterface()->getRange().getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (handler->getValueInterface()->getRange().getMaximumValue(), 10.0);
    // A step of zero isn't passed on as it is; the interval is held just above zero, at 0.000001.
    zone.readStep = [] { return 0.0; };
    layer.sync (host, { zone });
    EXPECT_DOUBLE_EQ (layer.zoneAt (0)->getAccessibilityHandler()->getValueInterface()->getRange().getInterval(), 0.000001);

    // Both functions have to go: with onPress left in place the zone would turn back into a
    // button. readValue stays set, which shows that a value that can only be read doesn't make a
    // slider.
    zone.onPress = nullptr;
    zone.writeValue = nullptr;
    layer.sync (host, { zone });
    EXPECT_EQ (spokenRoleOf (layer.zoneAt (0)), juce::AccessibilityRole::staticText);

    // Clicks over a zone reach the host.
    EXPECT_EQ (host.getComponentAt (10, 10), &host);
    EXPECT_FALSE (layer.zoneAt (0)->getWantsKeyboardFocus());

    layer.sync (host, {});
    EXPECT_EQ (host.getNumChildComponents(), 0);
}

TEST (AppSpokenZones, TheScreenReaderIsAskedAtMostOnceASecond)
{
    // The test relies on a machine with no screen reader running; the loop below expects "not
    // wanted" each time.
    EXPECT_FALSE (dawui::voiceOverOn());
    // The switch is shared by the whole process, so it is turned off again before the burst. While
    // it is on, the answer is yes without asking the system, and the count stays where it was.
    dawui::spokenZonesForced() = true;
    const int forcedBefore = dawui::spokenZonesAskings();
    EXPECT_TRUE (dawui::spokenZonesWanted());
    EXPECT_EQ (dawui::spokenZonesAskings(), forcedBefore);
    dawui::spokenZonesForced() = false;

    // The count runs on across tests, so only its growth is checked. It may be 0 as well as 1,
    // because an answer got less than a second earlier can still serve the whole burst.
    const int before = dawui::spokenZonesAskings();
    const auto start = juce::Time::getMillisecondCounter();

    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE (dawui::spokenZonesWanted());

    // Every asking within one second of the first of this burst counts once at most.
    if (juce::Time::getMillisecondCounter() - start < 1000)
        EXPECT_LE (dawui::spokenZonesAskings() - before, 1);
}
