// The preferences panel's frame and its shared widgets: the nine categories, the column and
// the page sizes, rows and their tooltips, the control factories, refreshing and closing;
// and the panel's data record with its defaults and readings.
#include "daw/app/Prefs.h"
#include "daw/look/PelPalette.h"
#include "daw/prefs/PanelData.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/prefs/PrefsWidgets.h"
#include "daw/window/WindowTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace app_prefs_panel_tests
{
    using dawprefs::PrefsPanel;
    namespace pd = dawprefs::detail;

    // Builds a panel on a default data record. Callbacks are taken by value and moved on, so a
    // test that wants to replace one afterwards has to do so through the panel's own callbacks
    // member.
    std::unique_ptr<PrefsPanel> makePanel (dawprefs::Prefs& prefs, dawprefs::Callbacks callbacks = {})
    {
        return std::make_unique<PrefsPanel> (prefs, dawprefs::PanelData(), std::move (callbacks), nullptr);
    }

    // Renders the component and its children into an in-memory image, so drawing can be checked
    // pixel by pixel without a window. The image starts cleared, and its size is the component's
    // size at the time of the call.
    juce::Image paintOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    /** A component with a tooltip of its own. */
    struct Tipped : public juce::Component, public juce::SettableTooltipClient {};
}

using namespace app_prefs_panel_tests;

class DawPrefsPanel : public qtest::TempHomeTest
{
protected:
    // A fixture member, so it outlives every panel that a test body holds as a local variable.
    dawprefs::Prefs prefs;
};

TEST_F (DawPrefsPanel, TheNineCategoriesAndTheirTooltips)
{
    const juce::StringArray names { "Audio", "MIDI", "Control Surfaces", "Recording", "Editing", "Appearance", "Agent",
                                    "Files & Updates", "About" };
    auto panel = makePanel (prefs);

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (PrefsPanel::categoryName (i), names[i]);
        EXPECT_EQ (panel->categoryButton (i).getButtonText(), names[i]);
        EXPECT_EQ (panel->categoryButton (i).getTooltip(), PrefsPanel::categoryTip (i));
        // Each tip has to open with its category's name on a line of its own; the wording after
        // the line break is checked in full only for category 5, below.
        EXPECT_TRUE (PrefsPanel::categoryTip (i).startsWith (names[i] + "\n"));
        // Buttons stack without gaps, 30 high from y = 10, inset 6 from the left. Category 8
        // therefore sits at y = 10 + 30 * 8 = 250.
        EXPECT_EQ (panel->categoryButton (i).getBounds(), juce::Rectangle<int> (6, 10 + 30 * i, 136, 30));
    }

    EXPECT_EQ (PrefsPanel::categoryTip (5),
               juce::String::fromUTF8 ("Appearance\nSkin, meter style, interface size \xe2\x80\x94 and whether tooltips like this one appear."));
    // Valid indices are 0 to 8, so 9 is the first one past the end; the lookup has to cope with
    // it.
    EXPECT_EQ (PrefsPanel::categoryName (9), "");
}

TEST_F (DawPrefsPanel, ShowCategoryClampsAndTheLitButtonAndHeaderFollow)
{
    struct Case { int asked, shown; };
    // The first two requests lie outside 0 to 8 and land on the nearest end: -3 shows 0, 12 shows
    // 8. The same panel is reused, so each step also has to switch off the button lit by the step
    // before.
    const Case cases[] = { { -3, 0 }, { 12, 8 }, { 6, 6 }, { 0, 0 } };
    auto panel = makePanel (prefs);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        panel->showCategory (c.asked);
        EXPECT_EQ (panel->getCurrentCategory(), c.shown);
        EXPECT_EQ (panel->getViewport().getViewedComponent(), &panel->page (c.shown));

        for (int i = 0; i < PrefsPanel::numCategories; ++i)
            EXPECT_EQ (panel->categoryButton (i).getToggleState(), i == c.shown) << i;

        // The lit button's accent bar at its left edge; the others have none.
        const auto image = paintOf (*panel);
        // Samples one pixel per button: x = 7 is one pixel inside the button's left edge at 6, and
        // the +15 is half of its height of 30. For category 6 that is y = 10 + 180 + 15 = 205.
        for (int i = 0; i < PrefsPanel::numCategories; ++i)
            EXPECT_EQ (image.getPixelAt (7, 10 + 30 * i + 15) == PelPalette::accent, i == c.shown) << i;

        // The header's text is drawn in the band right of the column, nowhere when clamped out.
        bool textInHeader = false;
        // Searches for a single pixel that differs from the background and stops both loops at the
        // first hit. It proves that something is drawn in the band without depending on the font
        // or the exact glyph shapes.
        for (int x = 164; x < 400 && ! textInHeader; ++x)
            for (int y = 8; y < 30 && ! textInHeader; ++y)
                textInHeader = image.getPixelAt (x, y) != PelPalette::bg;
        EXPECT_TRUE (textInHeader);
    }
}

TEST_F (DawPrefsPanel, PageSizesBeforeAndAfterTheFirstLayout)
{
    auto panel = makePanel (prefs);
    auto& recording = panel->page (3);
    // Drops the page's own entries so that its height follows from the rows added here alone.
    recording.clear();
    for (int i = 0; i < 25; ++i)
        recording.add (std::make_unique<pd::Note> ("line " + juce::String (i)), 28);
    // Top margin, 25 rows of 28 and bottom margin: 16 + 700 + 16 = 732. That is deliberately
    // taller than the 522 high viewport used below, so the two candidates for the page height can
    // be told apart.
    const int content = 16 + 25 * 28 + 16;

    // As before the first layout: a viewport of 0 x 0.
    panel->getViewport().setBounds (0, 0, 0, 0);
    panel->showCategory (3);
    // With no viewport width to work from, the page falls back to a width of 320, while its height
    // still comes from the content.
    EXPECT_EQ (panel->page (3).getBounds().getWidth(), 320);
    EXPECT_EQ (panel->page (3).getHeight(), content);

    // JUCE calls resized() only when the size really changes. Passing through 700 x 500 first
    // guarantees that the step to 760 x 560 triggers a layout, whatever size the panel started
    // with, and so replaces the viewport bounds forced to zero above.
    panel->setSize (700, 500);
    panel->setSize (760, 560);
    // The column takes 148 of the width and the header 38 of the height: 760 - 148 = 612 and 560 -
    // 38 = 522. The page is then 12 narrower than the viewport.
    EXPECT_EQ (panel->getViewport().getBounds(), juce::Rectangle<int> (148, 38, 612, 522));
    EXPECT_EQ (panel->page (3).getWidth(), 600);
    EXPECT_EQ (panel->page (3).getHeight(), std::max (content, 522));

    // A page without entries: 32, or the viewport's height when larger.
    panel->page (4).clear();
    EXPECT_EQ (panel->page (4).contentHeight(), 32);
    panel->showCategory (4);
    EXPECT_EQ (panel->page (4).getHeight(), 522);
    // Setting the viewport directly bypasses the panel's layout, so the page has to be resized by
    // an explicit call. With 20 available the content's 32 wins; just before, the viewport's 522
    // did.
    panel->getViewport().setBounds (148, 38, 612, 20);
    panel->sizeCurrentPage();
    EXPECT_EQ (panel->page (4).getHeight(), 32);
}

TEST_F (DawPrefsPanel, GapsMoveTheFollowingRowsAndMakeNoComponent)
{
    pd::Page page;
    // The page owns what it is given and add() hands back a plain pointer for later access. Such
    // pointers must not be used once clear() has run.
    auto* first = page.add (std::make_unique<pd::SectionHeader> ("Input"), 26);
    page.addGap (10);
    auto* second = page.add (std::make_unique<pd::Note> ("a note"), 28);
    page.addGap (6);
    auto* third = page.add (std::make_unique<pd::Row> ("Format", nullptr, 120), 28);
    page.setSize (600, 400);

    EXPECT_EQ (page.getNumChildComponents(), 3);
    EXPECT_EQ (page.owned.size(), 3u);
    // Gaps count as entries but own no component: three rows and two gaps make five entries,
    // against three owned children.
    EXPECT_EQ (page.entries.size(), 5u);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (16, 16, 568, 26));
    // Positions accumulate from the top margin: 16 + 26 + 10 = 52 for the second row, then 52 + 28
    // + 6 = 86 for the third. The width is 600 less 16 on each side, 568.
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (16, 52, 568, 28));
    EXPECT_EQ (third->getBounds(), juce::Rectangle<int> (16, 86, 568, 28));
    EXPECT_EQ (page.contentHeight(), 16 + 26 + 10 + 28 + 6 + 28 + 16);

    // Subtracting both margins from 20 would give -12, so the minimum width has to take over.
    page.setSize (20, 400);
    EXPECT_EQ (first->getWidth(), 10) << "at least 10 wide";
    page.clear();
    EXPECT_EQ (page.getNumChildComponents(), 0);
    EXPECT_EQ (page.contentHeight(), 32);
}

TEST_F (DawPrefsPanel, RowTooltipsReachTheControlUnlessItHasItsOwn)
{
    struct Case { const char* hint; const char* tooltip; const char* expected; };
    // Shows the precedence: a tooltip of the row's own replaces label and hint altogether;
    // otherwise the hint follows the label on a new line; without a hint the label stands alone.
    const Case cases[] = {
        { "", "", "Buffer" },
        { "smaller is snappier", "", "Buffer\nsmaller is snappier" },
        { "smaller is snappier", "Own words", "Own words" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        auto holder = std::make_unique<juce::Component>();
        auto* plain = new juce::TextButton ("plain");
        auto* tipped = new Tipped();
        // Has to be set before the row is built, because the row's constructor passes its text on
        // to the control's children and skips those that already have one.
        tipped->setTooltip ("kept");
        holder->addAndMakeVisible (plain);
        holder->addAndMakeVisible (tipped);
        // Taken before the holder is moved into the row, since the unique_ptr is empty afterwards.
        auto* raw = holder.get();

        pd::Row row ("Buffer", std::move (holder), 120, c.hint, c.tooltip);
        EXPECT_EQ (row.tooltip, c.expected);
        EXPECT_EQ (plain->getTooltip(), c.expected);
        EXPECT_EQ (tipped->getTooltip(), "kept");

        row.setSize (560, 28);
        // The control keeps the width of 120 given to the constructor and sits 2 below the top and
        // 2 above the bottom of the row: 28 - 2 * 2 = 24.
        EXPECT_EQ (raw->getBounds(), juce::Rectangle<int> (180, 2, 120, 24));
        // Adding a child by pointer gives the parent no ownership, so both are deleted here. A
        // JUCE component removes itself from its parent when destroyed, so the holder, still alive
        // inside the row, keeps no stale children.
        delete plain;
        delete tipped;
    }
}

TEST_F (DawPrefsPanel, ComboSelectionsAndWhenTheyCall)
{
    struct Case { int selected, expectedId; };
    // Item ids are the index plus one, because JUCE reserves id 0 for "nothing selected". Negative
    // indices select nothing, while one past the end is clamped to the last item: 10 becomes index
    // 2, id 3.
    const Case cases[] = { { -1, 0 }, { -5, 0 }, { 0, 1 }, { 2, 3 }, { 10, 3 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        juce::Array<int> calls;
        auto combo = pd::makeCombo ({ "a", "b", "c" }, c.selected, [&calls] (int i) { calls.add (i); });
        EXPECT_EQ (combo->getSelectedId(), c.expectedId);
        EXPECT_EQ (combo->getItemText (0), "a");
        EXPECT_EQ (combo->getItemId (2), 3);
        EXPECT_TRUE (calls.isEmpty()) << "setting it up calls nothing";

        // Synchronous notification runs the callback before this call returns, so no message
        // pumping is needed. The callback receives the index, not the id: id 2 arrives as 1.
        combo->setSelectedId (2, juce::sendNotificationSync);
        if (c.expectedId == 2)
            EXPECT_TRUE (calls.isEmpty());
        else
            EXPECT_EQ (calls, juce::Array<int> ({ 1 }));
    }
}

TEST_F (DawPrefsPanel, ControlsWithEmptyCallbacksWorkAndCallNothing)
{
    // Calling an empty std::function throws, so each factory has to check its callback before
    // using it.
    auto combo = pd::makeCombo ({ "a", "b" }, -1, {});
    combo->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (combo->getSelectedId(), 2);

    auto toggle = pd::makeToggle ("Loop", false, {});
    toggle->triggerClick();
    // triggerClick() only posts a message; the state changes once the message loop has run, hence
    // the wait with a timeout.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return toggle->getToggleState(); }, 5000));

    auto field = pd::makeField ("12", 4, "0123456789", {});
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    field->focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (field->getText(), "12");

    // A click reaches a button without a function: the listener after it still hears it.
    auto button = pd::makeMenuButton ("Pick", {});
    bool heard = false;
    struct Heard : juce::Button::Listener { bool& flag; explicit Heard (bool& f) : flag (f) {} void buttonClicked (juce::Button*) override { flag = true; } } listener { heard };
    button->addListener (&listener);
    button->triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return heard; }, 5000));
    // The listener is declared after the button and so is destroyed before it. Removing it here
    // keeps the button from holding a pointer to a dead object.
    button->removeListener (&listener);
}

TEST_F (DawPrefsPanel, ToggleFieldAndMenuButtonCallWithWhatTheyHold)
{
    juce::Array<bool> states;
    auto toggle = pd::makeToggle ("Loop", true, [&states] (bool on) { states.add (on); });
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_TRUE (states.isEmpty());
    // The toggle starts on, so the click turns it off and the callback gets the new state, false.
    toggle->triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! states.isEmpty(); }, 5000));
    EXPECT_EQ (states, juce::Array<bool> ({ false }));

    juce::StringArray commits;
    auto field = pd::makeField ("-1.0", 6, "-0123456789.", [&commits] (const juce::String& t) { commits.add (t); });
    EXPECT_TRUE (commits.isEmpty());
    // Changes the text silently, so the commits counted below can come only from the return key
    // and the loss of focus.
    field->setText ("-12.5", juce::dontSendNotification);
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    field->focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return commits.size() == 2; }, 5000));
    // Return and focus loss each commit, even when the text has not changed in between, so a
    // callback has to tolerate receiving the same value twice.
    EXPECT_EQ (commits, juce::StringArray ({ "-12.5", "-12.5" }));

    // The restriction: at most six of the allowed characters.
    field->setText ({}, juce::dontSendNotification);
    // Disallowed characters go first and the length is cut afterwards: "-3a.25xy99" becomes
    // "-3.2599", then "-3.259". Cutting to six first would have left only "-3.25".
    field->insertTextAtCaret ("-3a.25xy99");
    EXPECT_EQ (field->getText(), "-3.259");

    juce::Component* clicked = nullptr;
    auto button = pd::makeMenuButton ("Pick", [&clicked] (juce::Component& c) { clicked = &c; });
    button->triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return clicked != nullptr; }, 5000));
    EXPECT_EQ (clicked, button.get());
}

TEST_F (DawPrefsPanel, ANarrowPanelGivesTheColumnTheWholeWidth)
{
    auto panel = makePanel (prefs);
    panel->setSize (100, 560);
    // The column normally needs 148, more than the 100 there is, so nothing remains for the
    // viewport. The buttons keep their inset of 6 on both sides: 100 - 12 = 88.
    EXPECT_EQ (panel->getViewport().getWidth(), 0);
    EXPECT_EQ (panel->categoryButton (0).getBounds(), juce::Rectangle<int> (6, 10, 88, 30));

    // The column runs out: the last buttons get what is left.
    panel->setSize (760, 200);
    // Button 5 covers y = 160 to 190. The last 10 of the 200 are margin, so button 6 is left with
    // no height at all.
    EXPECT_EQ (panel->categoryButton (5).getHeight(), 30);
    EXPECT_EQ (panel->categoryButton (6).getHeight(), 0);
}

TEST_F (DawPrefsPanel, RefreshAllTakesFreshDataAndKeepsTheCategory)
{
    int collected = 0;
    dawprefs::Callbacks callbacks;
    // Every call returns a different port, so the value shows which call the panel's data came
    // from, and the counter shows how often it was asked.
    callbacks.collectData = [&collected]
    {
        dawprefs::PanelData d;
        d.mcpPort = 5000 + ++collected;
        return d;
    };

    auto panel = makePanel (prefs, callbacks);
    // A marker on a page that is not the one shown: its disappearance proves that a refresh
    // rebuilds hidden pages as well.
    panel->page (4).add (std::make_unique<pd::Note> ("gone after the refresh"), 28);
    panel->showCategory (7);
    panel->refreshAll();

    // Exactly one call in total, so building the panel uses the record it was handed and does not
    // collect data itself.
    EXPECT_EQ (collected, 1);
    EXPECT_EQ (panel->getData().mcpPort, 5001);
    EXPECT_EQ (panel->getCurrentCategory(), 7);
    EXPECT_EQ (panel->getViewport().getViewedComponent(), &panel->page (7));
    for (auto& c : panel->page (4).owned)
        if (auto* note = dynamic_cast<pd::Note*> (c.get()))
            EXPECT_NE (note->text, "gone after the refresh");

    // Without collectData the data stays.
    panel->callbacks.collectData = nullptr;
    // With no function to ask, a refresh keeps the last record, 5001, rather than falling back to
    // the default port.
    panel->refreshAll();
    EXPECT_EQ (panel->getData().mcpPort, 5001);
}

TEST_F (DawPrefsPanel, TheConnectedRowFollowsGrantsMadeAndRevokedWhileItIsOpen)
{
    // Both callbacks read this list by reference, so changing it plays the part of a grant made
    // elsewhere. It is declared before the panel and therefore outlives it.
    juce::StringArray allowed;
    int collected = 0;
    dawprefs::Callbacks callbacks;
    callbacks.collectData = [&allowed, &collected]
    {
        ++collected;
        dawprefs::PanelData d;
        d.mcpAllowedApps = allowed;
        return d;
    };
    int looks = 0;
    // Counts the row's own looks separately from full data collections, so that looking and
    // rebuilding can be told apart.
    callbacks.connectedApps = [&allowed, &looks] { ++looks; return allowed; };

    auto panel = makePanel (prefs, callbacks);
    EXPECT_TRUE (panel->getData().mcpAllowedApps.isEmpty());

    // A grant made while the panel is open shows without reopening it ...
    allowed = { "Claude" };
    // No refresh is requested here: the panel has to notice the difference through connectedApps
    // and then fetch a new record through collectData. The assertion is fatal because the steps
    // after it build on this state.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel->getData().mcpAllowedApps == allowed; }, 5000));

    // ... and so does one revoked or expired; nothing is rebuilt while nothing changes.
    allowed.clear();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel->getData().mcpAllowedApps.isEmpty(); }, 5000));
    const auto rebuilds = collected;
    const auto looked = looks;
    // Waits for two more looks because the counter rises at the start of a look; the second one
    // shows that the first has run to its end, including whatever it would have rebuilt.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return looks >= looked + 2; }, 10000)) << "the row looks again while it is open";
    EXPECT_EQ (collected, rebuilds);
}

TEST_F (DawPrefsPanel, DestroyingThePanelRunsOnCloseFirst)
{
    auto panel = makePanel (prefs);
    panel->showCategory (2);
    bool ran = false, pagesThere = false;
    // reset() empties the unique_ptr before it deletes the panel, so the callback cannot reach the
    // panel through it and needs this plain pointer.
    auto* raw = panel.get();
    panel->onClose = [&]
    {
        ran = true;
        // Checks from inside the callback that the shown page and the child components still
        // exist, which means onClose has to run before the destructor takes anything down.
        pagesThere = raw->getViewport().getViewedComponent() == &raw->page (2) && raw->getNumChildComponents() > 0;
    };
    panel.reset();
    EXPECT_TRUE (ran);
    EXPECT_TRUE (pagesThere);
}

TEST_F (DawPrefsPanel, ArgOneIsAnObjectWithOneProperty)
{
    const auto args = PrefsPanel::arg1 ("style", "dots");
    // The second argument asks for output on a single line, so the text can be compared as a
    // whole.
    EXPECT_EQ (juce::JSON::toString (args, true), "{\"style\": \"dots\"}");
}

TEST_F (DawPrefsPanel, TheDataRecordsDefaultsAndReadings)
{
    const dawprefs::PanelData d;
    EXPECT_EQ (d.oscPort, 9000);
    EXPECT_EQ (d.mcpPort, 47615);
    EXPECT_FLOAT_EQ (d.interfaceSize, 1.0f);
    EXPECT_FLOAT_EQ (d.textSize, 1.0f);
    EXPECT_FALSE (d.apiKeySet);
    EXPECT_TRUE (d.surfaces.empty());
    EXPECT_EQ (d.metronomeSounds, juce::StringArray ({ "classic", "click", "wood" }));
    // Ids and labels are parallel lists matched by index, so an entry added to one needs its
    // partner at the same place in the other.
    EXPECT_EQ (d.metronomeSoundLabels, juce::StringArray ({ "Classic", "Click", "Wood" }));
    EXPECT_EQ (d.metronomeRhythms, juce::StringArray ({ "auto", "bar", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T" }));
    EXPECT_EQ (d.metronomeRhythmLabels,
               juce::StringArray ({ "Auto", "1 Bar", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T" }));
    EXPECT_EQ (d.skinNames.size(), 7);
    // Compares only the lengths: a style without a label, or the reverse, would break the pairing
    // by index.
    EXPECT_EQ (d.meterStyleIds.size(), d.meterStyleLabels.size());

    const dawprefs::MidiInInfo in;
    EXPECT_EQ (in.noteHigh, 127);
    EXPECT_EQ (in.recordMode, "merge");
    EXPECT_EQ (in.quantize, "off");

    struct Look { int look; const char* id; };
    // Looks 0 to 5 have ids of their own; values on either side, such as 6 and -1, fall back to
    // the id of look 0.
    const Look looks[] = { { 0, "phosphor" }, { 1, "solid" }, { 2, "blocks" }, { 3, "dots" }, { 4, "scan" },
                           { 5, "mono" }, { 6, "phosphor" }, { -1, "phosphor" } };
    for (auto& l : looks)
        EXPECT_EQ (dawprefs::meterStyleId (l.look), l.id) << l.look;

    struct CountIn { int mode, bars; };
    // Only modes 1 and 2 count in, by as many bars as their number; the modes above them give 0,
    // just like mode 0.
    const CountIn counts[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 0 }, { 4, 0 } };
    for (auto& c : counts)
        EXPECT_EQ (dawprefs::countInBarsOf (c.mode), c.bars) << c.mode;
}

TEST_F (DawPrefsPanel, TheTextsNameThisSystemsPlaces)
{
    const juce::StringArray texts { windowtexts::apiKeyStored(), windowtexts::apiKeyFieldTip(), windowtexts::removeKeyTip(),
                                    windowtexts::apiKeySaved(), windowtexts::versionLine ("1.2.3"),
                                    windowtexts::revealInFileManager() };

    for (auto& t : texts)
    {
        // This check ignores case while those after it do not, so an ordinary word such as
        // "machine" would pass the check for "Mac".
        EXPECT_FALSE (t.containsIgnoreCase ("keychain")) << t;
        EXPECT_FALSE (t.contains ("Finder")) << t;
        EXPECT_FALSE (t.contains ("Mac")) << t;
        EXPECT_FALSE (t.contains ("Tracktion")) << t;
    }

    EXPECT_EQ (windowtexts::apiKeyStored(), juce::String::fromUTF8 ("Set \xe2\x80\x94 kept in a file only you can read"));
    EXPECT_EQ (windowtexts::versionLine ("1.2.3"), "Quorvel Beta 1.2.3");
    EXPECT_TRUE (windowtexts::apiKeyFieldTip().endsWith ("kept in a file of its own that only you can read; nothing else keeps a copy."));
}
