// The browser panel's frame: construction, tabs, the state table and its timer, the filter
// chips, the layout over widths, the empty-state blocks, the tab accent and the colours.
#include "daw/content/FileBrowserPanel.h"
#include "daw/look/PelPalette.h"
#include "daw/window/DawComponent.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <cmath>
#include <memory>

namespace
{
    // Makes bare browser panels, without a session window, on a Song folder in the temporary home.
    // The tests set the panel's members directly and compare its children's bounds and flags with
    // values worked out by hand.
    class AppBrowserFrame : public qtest::TempHomeTest
    {
    protected:
        // The bounds are set before the panel is handed out, so a test can read the laid-out
        // children at once. The panel is never put on the desktop.
        std::unique_ptr<FileBrowserPanel> make (int w = 260, int h = 700)
        {
            auto p = std::make_unique<FileBrowserPanel> (folderInHome ("Song"));
            p->setBounds (0, 0, w, h);
            return p;
        }

        static juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

        // Reads the selection from the buttons themselves rather than from p.tab, so the two can
        // be compared. Gives -1 when no tab is on, and fails the test when a second one is.
        static int selectedTab (FileBrowserPanel& p)
        {
            int found = -1;
            for (int i = 0; i < p.tabButtons.size(); ++i)
                if (p.tabButtons[i]->getToggleState())
                {
                    EXPECT_EQ (found, -1) << "two tabs selected";
                    found = i;
                }
            return found;
        }
    };
}

TEST_F (AppBrowserFrame, ConstructionFoldsTabsAndPlaceholders)
{
    // A file instead of a folder browses the Music folder.
    auto file = home().getChildFile ("notafolder.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    FileBrowserPanel onFile (file);
    // The text file exists but is no directory, so the panel must fall back instead of trying to
    // list it.
    EXPECT_EQ (onFile.projectFolder, juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_EQ (onFile.getProjectFolder(), onFile.projectFolder);

    // Without the folds file the project folder starts unfolded; with it (even empty), folded.
    {
        auto p = make();
        EXPECT_TRUE (p->openFolders.contains (p->projectFolder.getFullPathName()));
        // Row 0 is the PLACES header, so the first folder is row 1; the size is asserted because
        // an index past the end would be undefined behaviour.
        ASSERT_GE (p->treeList.items.size(), 2u);
        EXPECT_TRUE (p->treeList.items[1].open);
    }
    ASSERT_TRUE (FileBrowserPanel::dataDir().createDirectory());
    // The file is left empty on purpose: its presence alone ends the unfolded start, and with no
    // lines in it no folder counts as open.
    ASSERT_TRUE (FileBrowserPanel::dataDir().getChildFile ("browser_folds.txt").replaceWithText (""));
    {
        auto p = make();
        EXPECT_FALSE (p->openFolders.contains (p->projectFolder.getFullPathName()));
    }
    EXPECT_EQ (FileBrowserPanel::dataDir(), home().getChildFile (".config/Quorvel"));

    auto p = make();
    struct TabCase { int asked, selected; const char* placeholder; };
    // Tab numbers outside 0 to 4 are clamped, not refused: -2 selects tab 0 and 9 selects tab 4.
    const TabCase tabs[] = {
        { -2, 0, "Search samples\xe2\x80\xa6" }, { 0, 0, "Search samples\xe2\x80\xa6" },
        { 1, 1, "Search devices\xe2\x80\xa6" },  { 2, 2, "Search plug-ins\xe2\x80\xa6" },
        { 3, 3, "Search library\xe2\x80\xa6" },  { 4, 4, "Search grooves\xe2\x80\xa6" },
        { 9, 4, "Search grooves\xe2\x80\xa6" },
    };

    for (const auto& c : tabs)
    {
        // Text is typed before each switch so that the check for an empty box proves showTab
        // cleared it, also when the tab asked for is already the selected one.
        p->searchBox.setText ("kick", false);
        p->showTab (c.asked);
        EXPECT_EQ (selectedTab (*p), c.selected) << c.asked;
        EXPECT_EQ (p->tab, c.selected) << c.asked;
        EXPECT_TRUE (p->searchBox.getText().isEmpty()) << c.asked;
        EXPECT_EQ (p->searchBox.getTextToShowWhenEmpty(), utf8 (c.placeholder)) << c.asked;
    }
}

TEST_F (AppBrowserFrame, StateTableSetsTheListsWidgetsAndTimer)
{
    auto p = make();
    struct State { const char* name; int tab; const char* text; int kinds; int timer; };
    // A timer of 0 means that none may run. The plain sample tree refreshes every 2500 ms, a
    // search or a kind filter every 180 ms, and the other four tabs not at all.
    const State states[] = {
        { "samples", 0, "", 0, 2500 },    { "searching", 0, "kick", 0, 180 }, { "filtering", 0, "", 1, 180 },
        { "devices", 1, "", 0, 0 },       { "plug-ins", 2, "", 0, 0 },        { "library", 3, "", 0, 0 },
        { "grooves", 4, "", 0, 0 },
    };

    for (const auto& s : states)
    {
        p->showTab (s.tab);
        p->kindMask = s.kinds;
        p->searchBox.setText (s.text, false);
        p->refresh();
        // Typed text or a kind filter is enough to swap the tree for the result list, but only on
        // tab 0. The "filtering" row has no text and kinds 1, so it counts as searching.
        const bool searching = s.tab == 0 && (juce::String (s.text).isNotEmpty() || s.kinds != 0);

        EXPECT_EQ (p->treeList.isVisible(), s.tab == 0 && ! searching) << s.name;
        EXPECT_EQ (p->searchList.isVisible(), searching) << s.name;
        EXPECT_EQ (p->allPlacesToggle.isVisible(), searching) << s.name;
        EXPECT_EQ (p->thisProjectToggle.isVisible(), searching) << s.name;
        EXPECT_EQ (p->drumsChip.isVisible(), s.tab == 0) << s.name;
        // Typed text alone does not bring up the clear button: the "searching" state has text but
        // no kinds, and the button stays hidden.
        EXPECT_EQ (p->clearButton.isVisible(), s.kinds != 0) << s.name;
        EXPECT_EQ (p->devicesList.isVisible(), s.tab == 1) << s.name;
        EXPECT_EQ (p->pluginsList.isVisible(), s.tab == 2) << s.name;
        EXPECT_EQ (p->scanRow.isVisible(), s.tab == 2) << s.name;
        EXPECT_EQ (p->libraryList.isVisible(), s.tab == 3) << s.name;
        EXPECT_EQ (p->browseRow.isVisible(), s.tab == 3) << s.name;
        EXPECT_EQ (p->groovesList.isVisible(), s.tab == 4) << s.name;
        EXPECT_TRUE (p->searchBox.isVisible() && p->cueButton.isVisible()) << s.name;
        EXPECT_EQ (p->isTimerRunning(), s.timer > 0) << s.name;
        // The interval is compared only for a running timer, as a stopped one has no meaningful
        // interval.
        if (s.timer > 0)
            EXPECT_EQ (p->getTimerInterval(), s.timer) << s.name;
        // The same panel serves all the states, so the filter is dropped before the next pass
        // calls showTab.
        p->kindMask = 0;
    }
}

TEST_F (AppBrowserFrame, ChipsFollowTheSongsTempoAndKey)
{
    auto p = make();
    double tempo = 119.5;
    FileBrowserPanel::KeyInfo key { "Am", 0 };
    // The callbacks read the local variables by reference, so changing tempo or key and calling
    // refresh is all it takes to act as a changed song.
    p->songTempo = [&tempo] { return tempo; };
    p->songKey = [&key] { return key; };

    // Both values are ties and round to the even neighbour: 119.5 goes up to 120 and 120.5 goes
    // down to 120. Rounding halves up would show 121 for the second.
    for (double t : { 119.5, 120.5 })
    {
        tempo = t;
        p->refresh();
        EXPECT_EQ (p->tempoChip.getButtonText(), utf8 ("\xe2\x89\x88 120")) << t;
        EXPECT_EQ (p->chipTempo, 120) << t;
        EXPECT_TRUE (p->tempoChip.isVisible());
    }
    EXPECT_EQ (p->keyChip.getButtonText(), "KEY Am");
    EXPECT_TRUE (p->keyChip.isVisible());

    // The clear button shows only with a filter on, at the right edge on the tempo chip's line.
    EXPECT_FALSE (p->clearButton.isVisible());
    p->tempoMatch = true;
    p->refresh();
    EXPECT_TRUE (p->clearButton.isVisible());
    // With a panel 260 wide, the margin of 4 and the button's 18 put its left edge at 238.
    EXPECT_EQ (p->clearButton.getBounds(), juce::Rectangle<int> (260 - 4 - 18, p->tempoChip.getY(), 18, 16));
    EXPECT_TRUE (p->tempoChip.getToggleState());

    // No tempo or key: hidden, and their filters switched off.
    p->keyMatch = true;
    // A tempo of 0 and an empty key stand for a song that has neither. Both filters are on at this
    // point, so the refresh must switch them off; otherwise a hidden chip would go on filtering.
    tempo = 0.0;
    key = {};
    p->refresh();
    EXPECT_FALSE (p->tempoChip.isVisible());
    EXPECT_FALSE (p->keyChip.isVisible());
    EXPECT_FALSE (p->tempoMatch);
    EXPECT_FALSE (p->keyMatch);
    EXPECT_FALSE (p->clearButton.isVisible());

    // The chips show the flags without notifying.
    int clicks = 0;
    // The counters replace the chips' own click handlers. If syncFilterChips set the toggles with
    // a notification, a handler would run and could change the very flags being shown.
    for (auto* chip : { &p->drumsChip, &p->bassChip, &p->voxChip, &p->fxChip, &p->loopsChip })
        chip->onClick = [&clicks] { ++clicks; };
    // The kind mask holds one bit per chip: 1 for DRUMS, 2 for BASS, 4 for VOX and 8 for FX. So 1
    // | 4 must light the first and third chips only.
    p->kindMask = 1 | 4;
    p->loopsOnly = true;
    p->syncFilterChips (true);
    EXPECT_TRUE (p->drumsChip.getToggleState());
    EXPECT_FALSE (p->bassChip.getToggleState());
    EXPECT_TRUE (p->voxChip.getToggleState());
    EXPECT_FALSE (p->fxChip.getToggleState());
    EXPECT_TRUE (p->loopsChip.getToggleState());
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (p->kindMask, 5);
}

TEST_F (AppBrowserFrame, ClickingChipsAndClearSetsTheFilters)
{
    auto p = make();
    // triggerClick delivers its click through the message loop, so the mask is still unchanged on
    // the next line and has to be waited for.
    p->bassChip.triggerClick();
    p->fxChip.triggerClick();
    // Waits for both clicks, as 2 | 8 is 10. The result is not checked here because the next line
    // fails with the actual mask if the wait runs out.
    qtest::pumpUntil ([&p] { return p->kindMask == 10; }, 2000);
    EXPECT_EQ (p->kindMask, 2 | 8);
    EXPECT_TRUE (p->searchList.isVisible());
    EXPECT_TRUE (p->clearButton.isVisible());
    p->clearButton.triggerClick();
    qtest::pumpUntil ([&p] { return p->kindMask == 0; }, 2000);
    EXPECT_EQ (p->kindMask, 0);
    EXPECT_TRUE (p->treeList.isVisible());
    EXPECT_FALSE (p->bassChip.getToggleState());
}

TEST_F (AppBrowserFrame, TopRowAndStatusOverWidths)
{
    // The widths step through the squeeze. At 260 the cue button gets 28 and the search box 220;
    // at 40 the box is down to 0; at 30 the button itself shrinks to 22; at 4 nothing is left.
    for (int w : { 260, 40, 30, 12, 4 })
    {
        auto p = make (w, 400);
        const int inner = juce::jmax (0, w - 8);
        const int cue = juce::jmin (inner, 28);
        EXPECT_EQ (p->cueButton.getBounds(), juce::Rectangle<int> (4 + inner - cue, 4, cue, 26)) << w;
        const int rest = inner - cue;
        EXPECT_EQ (p->searchBox.getBounds(), juce::Rectangle<int> (4, 4, rest - juce::jmin (rest, 4), 26)) << w;
        // The gap of 4 exists only while there is room for it. At width 30 the button takes all 22
        // pixels, and the empty box and the button both start at 4.
        if (rest >= 4)
            EXPECT_EQ (p->searchBox.getRight(), p->cueButton.getX() - 4) << w;

        EXPECT_TRUE (p->statusLabel.getBounds().isEmpty()) << w;
        p->statusLabel.setText ("3 results", juce::dontSendNotification);
        // The status line takes up room only while it has text, so the layout is run again after
        // setting it. The line then starts at 378 and the tree must end there.
        p->resized();
        EXPECT_EQ (p->statusLabel.getBounds(), juce::Rectangle<int> (4, 400 - 4 - 18, inner, 18)) << w;
        EXPECT_EQ (p->treeList.getBottom(), 400 - 4 - 18) << w;
    }
}

TEST_F (AppBrowserFrame, TabsShareTheRowAndShrinkToAFloor)
{
    juce::StringArray titles { "Samples", "Devices", "Plug-Ins", "Library", "Grooves" };
    float natural = 0.0f;
    std::vector<float> widths;
    for (auto& t : titles)
    {
        // A tab's natural width is its title in the tab font at full scale plus 8. The sum over
        // the five titles decides whether they have to shrink.
        widths.push_back (FileBrowserPanel::TabButton::font (1.0f, true).getStringWidthFloat (t) + 8.0f);
        natural += widths.back();
    }

    const int floorWidth = (int) std::ceil (natural * 0.7826087f);
    // The areas cover ample room, a bare fit, a slight shrink, a point just above the floor and
    // two below it. They depend on the measured text, so the cases hold for whatever font is
    // installed.
    for (int areaWidth : { 400, (int) natural + 1, (int) natural - 10, floorWidth + 2, floorWidth - 20, 60 })
    {
        auto p = make (areaWidth + 8, 400);
        const float aw = (float) areaWidth;
        // Were the natural sum 250, an area of 400 would keep scale 1 and give each tab 30 spare
        // pixels, and an area of 200 would give scale 0.8 and no spare. An area of 60 would ask
        // for 0.24 and be held at the floor.
        const float c = natural > aw ? juce::jmax (aw / natural, 0.7826087f) : 1.0f;
        const float spare = juce::jmax (aw - natural * c, 0.0f) / 5.0f;
        float x = 4.0f;

        for (int i = 0; i < 5; ++i)
        {
            auto* b = p->tabButtons[i];
            EXPECT_FLOAT_EQ (b->fontScale, c) << areaWidth;
            EXPECT_GE (b->fontScale, 0.7826087f);
            const float next = x + widths[(size_t) i] * c + spare;
            // Each edge is rounded, not each width. A tab's right edge is thus the next one's left
            // edge, with no gaps or overlaps, and rounding errors do not add up along the row.
            const int left = (int) std::nearbyint (x), right = (int) std::nearbyint (next);
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (left, 4 + 26 + 4, right - left, 24)) << areaWidth << " tab " << i;
            x = next;
        }

        // The exact comparison works because jmax returns the floor constant itself. The extra
        // pixel keeps rounding of the last edge from hiding the overrun.
        if (c == 0.7826087f && natural * c > aw + 1.0f)
            EXPECT_GT (p->tabButtons[4]->getRight(), 4 + areaWidth) << "at the floor the tabs run past the edge";
    }
}

TEST_F (AppBrowserFrame, ChipsFlowLineByLineAndChipByChip)
{
    // A chip is as wide as its text rounded up to a whole pixel, plus 1.
    auto chipW = [] (const juce::String& t)
    { return (int) std::ceil (FileBrowserPanel::WordToggle::font (true).getStringWidthFloat (t)) + 1; };
    const int kinds = chipW ("DRUMS") + chipW ("BASS") + chipW ("VOX") + chipW ("FX") + 24;
    // The search row ends at 30, the tabs run from 34 to 58, and 5 more pixels put the first chip
    // line at 63.
    const int chipsTop = 4 + 26 + 4 + 24 + 5;

    struct Case { int width; bool kindsWrap; };
    // Wide: one line. Narrow: LOOPS on its own line. Narrower than the kind group: its chips wrap.
    const int lineForKinds = kinds + 2 + 18;
    // The kind group starts 2 inside the area, and 18 on the right stay free, so it needs kinds +
    // 20. With 20 more it fits, but LOOPS could be at most 7 wide to join it; with 10 fewer the
    // group itself breaks.
    const Case cases[] = { { 400, false }, { lineForKinds + 20, false }, { lineForKinds - 10, true } };

    for (const auto& c : cases)
    {
        auto p = make (c.width + 8, 600);
        // A tempo makes the tempo chip visible, so that it takes part in the flow. No key is
        // supplied, which is why keyChip is not among the chips measured below.
        p->songTempo = [] { return 128.0; };
        p->refresh();
        const int left = 4 + 2;
        EXPECT_EQ (p->drumsChip.getPosition(), juce::Point<int> (left, chipsTop)) << c.width;
        const bool loopsOnFirstLine = p->loopsChip.getY() == chipsTop;
        EXPECT_EQ (loopsOnFirstLine, left + kinds + 13 + chipW ("LOOPS") <= 4 + c.width - 18) << c.width;

        if (c.kindsWrap)
        {
            EXPECT_GT (p->fxChip.getY(), p->drumsChip.getY()) << "the kind group wraps chip by chip";
            EXPECT_EQ (p->fxChip.getX(), left);
        }
        else
        {
            EXPECT_EQ (p->fxChip.getY(), chipsTop) << c.width;
        }

        int lastLine = 0;
        for (auto* chip : { &p->drumsChip, &p->bassChip, &p->voxChip, &p->fxChip, &p->loopsChip, &p->tempoChip })
        {
            lastLine = juce::jmax (lastLine, chip->getY());
            EXPECT_EQ (chip->getHeight(), 16);
            EXPECT_EQ (chip->getWidth(), chipW (chip->getButtonText()));
        }
        // The list starts below the lowest chip, wherever the wrapping put it: 16 for the chip's
        // height and 6 for the gap.
        EXPECT_EQ (p->treeList.getY(), lastLine + 22) << c.width;
    }
}

TEST_F (AppBrowserFrame, PluginAndLibraryAreasAndHiddenListsKeepBounds)
{
    auto p = make (260, 500);
    // These come to 63 and 496, the limits between which each tab stacks its rows, its list and
    // its empty-state block.
    const int top = 4 + 26 + 4 + 24 + 5, bottom = 500 - 4;
    const auto treeBounds = p->treeList.getBounds();

    p->showTab (2);
    ASSERT_TRUE (p->pluginsEmpty);
    EXPECT_EQ (p->pluginsEmptyArea, juce::Rectangle<int> (4, top, 252, 74));
    EXPECT_EQ (p->scanRow.getBounds(), juce::Rectangle<int> (4, top + 74, 252, 22));
    EXPECT_EQ (p->pluginsList.getBounds(), juce::Rectangle<int>::leftTopRightBottom (4, top + 74 + 22 + 4, 256, bottom));
    EXPECT_EQ (p->treeList.getBounds(), treeBounds) << "a hidden list keeps its bounds";

    // The first plug-in has to move everything without a call to resized here: the block goes, the
    // scan row drops from 137 to 474, and the list grows to fill 63 to 470.
    p->setAvailablePlugins ({ { "Reverb X", "VST3", "Acme", false } }, {});
    EXPECT_FALSE (p->pluginsEmpty);
    EXPECT_TRUE (p->pluginsEmptyArea.isEmpty());
    EXPECT_EQ (p->scanRow.getBounds(), juce::Rectangle<int> (4, bottom - 22, 252, 22));
    EXPECT_EQ (p->pluginsList.getBounds(), juce::Rectangle<int>::leftTopRightBottom (4, top, 256, bottom - 22 - 4));

    p->showTab (3);
    ASSERT_TRUE (p->libraryEmpty);
    EXPECT_EQ (p->browseRow.getBounds(), juce::Rectangle<int> (4, top, 252, 22));
    // In the library the block sits at the bottom, from 432 to 496, and the list ends where it
    // begins. Once there is an edit the list runs down to 496.
    EXPECT_EQ (p->libraryEmptyArea, juce::Rectangle<int> (4, bottom - 64, 252, 64));
    EXPECT_EQ (p->libraryList.getBounds(), juce::Rectangle<int>::leftTopRightBottom (4, top + 26, 256, bottom - 64));
    EXPECT_TRUE (p->pluginsEmptyArea.isEmpty());

    p->setLibraryEdits ({ { "1", "Main", "" } }, "1");
    EXPECT_FALSE (p->libraryEmpty);
    EXPECT_EQ (p->libraryList.getBounds(), juce::Rectangle<int>::leftTopRightBottom (4, top + 26, 256, bottom));
}

TEST_F (AppBrowserFrame, EmptyStatesAndTabAccentPaint)
{
    auto p = make (260, 500);
    // Takes a fresh snapshot of the whole panel at each call, so it sees the state of that moment.
    // An area in a single colour counts as undrawn.
    auto holdsInk = [&p] (juce::Rectangle<int> r)
    {
        return qtest::x11::holdsMoreThanOneColour (p->createComponentSnapshot (p->getLocalBounds(), false, 1.0f), r);
    };

    p->showTab (2);
    // A copy, because the panel empties its own rectangle as soon as it has plug-ins, and the same
    // spot is looked at again after that.
    const auto pluginsArea = p->pluginsEmptyArea;
    EXPECT_TRUE (holdsInk (pluginsArea)) << "the Plug-Ins block is drawn where resized placed it";
    p->setAvailablePlugins ({ { "Reverb X", "VST3", "Acme", false } }, {});
    // With plug-ins the list moves up over the old block's place, so it is hidden to keep its rows
    // from counting as ink.
    p->pluginsList.setVisible (false);
    EXPECT_FALSE (holdsInk (pluginsArea.withHeight (60))) << "no block once there are plug-ins";

    p->showTab (3);
    EXPECT_TRUE (holdsInk (p->libraryEmptyArea));

    // A selected tab shows the accent inside its bar; an unselected one does not.
    for (bool selected : { true, false })
    {
        FileBrowserPanel::TabButton tabButton ("Samples");
        tabButton.setBounds (0, 0, 60, 24);
        tabButton.setToggleState (selected, juce::dontSendNotification);
        // The image starts fully transparent, so a pixel that the button does not paint can be
        // told apart from a dark one.
        juce::Image img (juce::Image::ARGB, 60, 24, true);
        {
            juce::Graphics g (img);
            tabButton.paintEntireComponent (g, true);
        }
        EXPECT_EQ (img.getPixelAt (30, 22) == PelPalette::accent, selected) << selected;
        // A fifth of 60 is 12, so x = 5 lies left of the bar, while x = 30 above is its middle.
        EXPECT_TRUE (img.getPixelAt (5, 22).isTransparent()) << "the bar starts at a fifth of the width";
    }
}

TEST_F (AppBrowserFrame, ThemeChangeReachesTheSearchBox)
{
    const auto before = PelPalette::lcd;
    auto w = std::make_unique<DawComponent> (folderInHome ("Themed"));
    ASSERT_NE (w->browser, nullptr);
    EXPECT_EQ (w->browser->searchBox.findColour (juce::TextEditor::backgroundColourId), PelPalette::lcd);

    PelPalette::setTheme (PelPalette::crimson);
    const auto themed = PelPalette::lcd;
    // Changing the palette does not recolour the search box by itself, as the editor keeps the
    // colours it was given; refreshTheme has to hand it the new ones.
    w->refreshTheme();
    EXPECT_EQ (w->browser->searchBox.findColour (juce::TextEditor::backgroundColourId), themed);
    EXPECT_EQ (w->browser->searchBox.findColour (juce::TextEditor::textColourId), PelPalette::text);
    // The palette is shared by the whole process, so the theme is set back for the tests that run
    // later.
    PelPalette::setTheme (PelPalette::jade);
    w->refreshTheme();
    EXPECT_EQ (w->browser->searchBox.findColour (juce::TextEditor::backgroundColourId), PelPalette::lcd);
    juce::ignoreUnused (before);
}

TEST_F (AppBrowserFrame, EscapeEmptiesTheSearchAndCueOffStopsThePreview)
{
    auto p = make();
    p->searchBox.setText ("kick", false);
    p->refresh();
    ASSERT_TRUE (p->searchList.isVisible());
    // Calling an empty std::function would throw, so the handler is checked before it is called
    // directly in place of a key press.
    ASSERT_NE (p->searchBox.onEscapeKey, nullptr);
    p->searchBox.onEscapeKey();
    EXPECT_TRUE (p->searchBox.getText().isEmpty());
    EXPECT_TRUE (p->treeList.isVisible());
    EXPECT_FALSE (p->searchList.isVisible());

    auto file = home().getChildFile ("kick.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (60.0, 0.5f, 1.0, 44100.0), 44100.0, 16));
    ASSERT_TRUE (p->cueOn);
    juce::AudioDeviceManager devices;   // never opened: the preview plays without pulling audio
    p->bindPreviewTo (devices);
    p->preview (file, true, 0.0, 1.0f, -1.0);
    ASSERT_EQ (p->auditioningFile(), file);
    p->cueButton.triggerClick();
    qtest::pumpUntil ([&p] { return ! p->cueOn; }, 2000);
    EXPECT_FALSE (p->cueOn);
    EXPECT_EQ (p->auditioningFile(), juce::File()) << "switching cue off stops the preview at once";
    EXPECT_FALSE (p->treeList.cueOn);
    EXPECT_FALSE (p->libraryList.cueOn);
    EXPECT_FALSE (p->searchList.cueOn);
    // devices was declared after p and is destroyed first, so the panel has to let go of it while
    // it still exists.
    p->unbindPreview();
}
