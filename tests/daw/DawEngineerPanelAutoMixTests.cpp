// The Auto Mix menu as the panel builds it, what each choice hands the window, and the
// Reference and Voice buttons.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/EngineerPanelTexts.h"
#include "tests/support/MenuEntries.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace engineer_automix_tests
{
    // Checks a bare EngineerPanel through its menu builder and its result handler, with no popup
    // shown. One helper flattens the built menu into plain rows, and another reads the ticked row
    // back from them, so the panel's remembered choice is seen through the menu itself. The first
    // test alternates choices with fresh reads of the menu. The other two lay the panel out at
    // given sizes, because which buttons show and which entries the menu gains depend on the
    // width.
    struct AutoMixLine
    {
        int id = 0;
        juce::String text;
        bool header = false, ticked = false, enabled = false;
    };

    std::vector<AutoMixLine> autoMixLines (const EngineerPanel& panel)
    {
        std::vector<AutoMixLine> out;
        // The iterator refers to the menu it walks, so the menu is kept in a local that outlives
        // the loop.
        const auto menu = panel.autoMixMenu();
        juce::PopupMenu::MenuItemIterator it (menu);

        while (it.next())
            out.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isSectionHeader, it.getItem().isTicked,
                             it.getItem().isEnabled });

        return out;
    }

    // Builds the menu anew and returns the first ticked id. 0 stands for no tick, which is
    // unambiguous because the choices start at 1.
    int tickedId (const EngineerPanel& panel)
    {
        for (const auto& l : autoMixLines (panel))
            if (l.ticked)
                return l.id;

        return 0;
    }
}

using namespace engineer_automix_tests;

TEST (DawEngineerPanelAutoMix, TheMenuAndItsBriefs)
{
    EngineerPanel panel;
    // This is the typographic minus of the captions. The briefs further down use the ASCII hyphen,
    // so the two texts can't be compared with each other.
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    // An id of 0 marks a section header: the loop derives the expected header flag from it and
    // compares ids on the other rows only.
    const std::vector<std::pair<int, juce::String>> expected {
        { 0, "Auto Mix " + dash + " master to" },
        { 1, "Streaming  " + minus + "14 LUFS" },
        { 2, "Podcast  " + minus + "16 LUFS" },
        { 3, "Club  " + minus + "8 LUFS" },
        { 4, "Ceiling only " + dash + " no loudness target" },
        { 0, "Intent presets" },
        { 5, "Vocal-forward" }, { 6, "Punchy drums" }, { 7, "Warm master" }, { 8, "Wide pop" }, { 9, "Club loud" },
        { 10, "Podcast clean" }, { 11, "Clean up separation artifacts (AI)" },
    };
    const auto lines = autoMixLines (panel);
    // Has to stop the test on a mismatch, since the loop indexes both lists with one counter.
    ASSERT_EQ (lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ (lines[i].text, expected[i].second) << i;
        EXPECT_EQ (lines[i].header, expected[i].first == 0) << i;
        if (! lines[i].header)
        {
            EXPECT_EQ (lines[i].id, expected[i].first);
            EXPECT_TRUE (lines[i].enabled);
        }
    }

    // Before any choice target 1 is ticked; building the menu again keeps the tick.
    EXPECT_EQ (tickedId (panel), 1);
    EXPECT_EQ (tickedId (panel), 1);

    // Without onAutoMix a choice only moves the tick.
    panel.autoMixResult (7);
    EXPECT_EQ (tickedId (panel), 7);

    juce::StringArray briefs;
    panel.onAutoMix = [&briefs] (const juce::String& b) { briefs.add (b); };
    struct Case { int result; const char* brief; int ticked; };
    // "Ceiling only" hands over one empty brief, which differs from handing over nothing.
    const Case cases[] = {
        { 4, "", 4 },
        { 2, "master to -16 LUFS", 2 },
        { 11, "clean up separation artifacts", 11 },
        { 1, "master for streaming", 1 },
        { 10, "podcast-clean, master to -16 LUFS", 10 },
    };
    for (const auto& c : cases)
    {
        briefs.clear();
        panel.autoMixResult (c.result);
        // Comparing the whole list also pins the number of calls: a choice that reported twice, or
        // not at all, would fail here.
        EXPECT_EQ (briefs, juce::StringArray ({ juce::String (c.brief) })) << c.result;
        EXPECT_EQ (tickedId (panel), c.ticked);
    }

    // A dismissed menu changes nothing.
    briefs.clear();
    panel.autoMixResult (0);
    EXPECT_TRUE (briefs.isEmpty());
    EXPECT_EQ (tickedId (panel), 10);
}

TEST (DawEngineerPanelAutoMix, TheActionButtons)
{
    EngineerPanel panel;
    panel.setSize (418, 880);
    int references = 0, voices = 0;
    panel.onReference = [&references] { ++references; };
    panel.onVoice = [&voices] { ++voices; };
    // The callbacks were set after setSize(), so the layout runs once more with them in place.
    panel.resized();

    EXPECT_EQ (panel.autoMixButton.getTooltip(), juce::String::fromUTF8 ("Auto Mix \xe2\x80\x94 bootstrap chain + master to a loudness target"));
    EXPECT_EQ (panel.referenceButton.getTooltip(), "Reference track: load one + match its tone and loudness");
    EXPECT_EQ (panel.voiceButton.getTooltip(), engineertexts::voiceTooltip());
    EXPECT_TRUE (panel.voiceButton.isVisible());

    // triggerClick() posts the click as a message, so the counters move only once the message loop
    // is pumped.
    panel.referenceButton.triggerClick();
    panel.voiceButton.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return references == 1 && voices == 1; }, 10000));
}

TEST (DawEngineerPanelAutoMix, TooNarrowForItsErrandButtonsThePanelOffersThemInTheAutoMixMenu)
{
    EngineerPanel panel;
    int references = 0, voices = 0;
    panel.onReference = [&references] { ++references; };
    panel.onVoice = [&voices] { ++voices; };
    panel.onAttach = [] {};

    const auto offered = [&panel]
    {
        juce::StringArray texts;

        for (const auto& entry : appmenu::entriesOf (panel.autoMixMenu()))
            texts.add (entry.text);

        return texts;
    };

    // Runs from wide to narrow and leaves the panel at 260, the width the checks after the loop
    // rely on.
    for (const int width : { 418, 340, 300, 260 })
    {
        SCOPED_TRACE (width);
        panel.setSize (width, 880);
        panel.resized();

        // Auto Mix keeps its whole caption; the others show whole or are in its menu.
        EXPECT_TRUE (panel.autoMixButton.isVisible());
        EXPECT_GE (panel.autoMixButton.getWidth(), 40);
        const auto menu = offered();

        for (auto* button : { &panel.voiceButton, &panel.referenceButton })
        {
            // A visible button with a cut caption does not count as whole: a caption 40 px wide
            // needs a button of at least 48.
            const bool whole = button->isVisible() && button->getWidth() >= EngineerPanel::captionWidth (button->getButtonText()) + 8;
            const bool inMenu = menu.contains (button == &panel.voiceButton ? juce::String ("Voice")
                                                                            : juce::String::fromUTF8 ("Reference\xe2\x80\xa6"));
            // For two bools this is an exclusive or, so a button offered in both places fails just
            // like one offered in neither.
            EXPECT_NE (whole, inMenu) << button->getButtonText();
        }
    }

    // At the narrowest, both come from the menu, and choosing them does what their buttons do.
    ASSERT_TRUE (offered().contains ("Voice"));
    ASSERT_TRUE (offered().contains (juce::String::fromUTF8 ("Reference\xe2\x80\xa6")));
    // These results run the callbacks directly, so no message loop is needed before counting.
    panel.autoMixResult (101);
    panel.autoMixResult (102);
    EXPECT_EQ (voices, 1);
    EXPECT_EQ (references, 1);
}
