// The audio-input window's panel: its rows from a channel list (pairs, split pairs, the odd
// channel without a partner), what its buttons ask the owner, the rows built again from the
// owner's list after each click, and its layout when there is no room.
#include "daw/prefs/AudioInputConfigPanel.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace audio_input_panel_tests
{
    using Chan = AudioInputConfigPanel::Chan;

    // Gives each toggle as its caption plus "+" when on or "-" when off, in the row's own order,
    // so one string shows the number, order and state of the toggles: "In 1+,In 2-" is two
    // toggles, the first on.
    juce::String captionsOf (const AudioInputConfigPanel::Row& row)
    {
        juce::StringArray captions;
        for (const auto& t : row.toggles)
            captions.add (t->getButtonText() + (t->getToggleState() ? "+" : "-"));
        return captions.joinIntoString (",");
    }

    /** Every row as "label|button(enabled)|toggles". */
    juce::String describe (const AudioInputConfigPanel& panel)
    {
        juce::StringArray rows;
        // Only a disabled pair button is marked, so "Mono(off)" is a row that cannot be paired and
        // a bare "Mono" is one that can.
        for (const auto& row : panel.getRows())
            rows.add (row->label + "|" + row->pairButton->getButtonText() + (row->pairButton->isEnabled() ? "" : "(off)")
                      + "|" + captionsOf (*row));
        return rows.joinIntoString (" ; ");
    }
}

using namespace audio_input_panel_tests;

TEST (DawAudioInputPanel, RowsFollowTheChannelList)
{
    struct Case { const char* what; std::vector<Chan> channels; const char* rows; };

    // After the name come the channel number, enabled, stereo, and whether it can pair with the
    // channel after it. In the first case In 1 can pair but is split, so both names share a row
    // with a toggle each; in the second, stereo leaves a single "On" toggle. In the last case the
    // stereo flag of a channel that cannot pair counts for nothing, and no row is expected for R.
    const Case cases[] = {
        { "two channels split", { { "In 1", 0, true, false, true }, { "In 2", 1, false, false, false } },
          "In 1  /  In 2|Mono|In 1+,In 2-" },
        { "two channels paired", { { "In 1", 0, true, true, true }, { "In 2", 1, true, false, false } },
          "In 1  /  In 2|Stereo|On+" },
        { "three channels", { { "In 1", 0, true, true, true }, { "In 2", 1, true, false, true }, { "In 3", 2, false, false, false } },
          "In 1  /  In 2|Stereo|On+ ; In 3|Mono(off)|On-" },
        { "one channel", { { "Mic", 0, true, false, false } }, "Mic|Mono(off)|On+" },
        { "a first channel that cannot pair", { { "L", 0, true, true, false }, { "R", 1, true, false, false } },
          "L|Mono(off)|On+" },
    };

    for (const auto& c : cases)
    {
        // A new panel for each case: no row is left from the case before, and the function holding
        // a reference to c is gone before c is.
        AudioInputConfigPanel panel;
        panel.listChannels = [&c] { return c.channels; };
        panel.refresh();
        EXPECT_EQ (describe (panel), c.rows) << c.what;
        EXPECT_FALSE (panel.getEmptyNote().isVisible()) << c.what;

        // The tooltip has to follow the button's enabled state, so that a disabled button tells
        // why it cannot be clicked.
        for (const auto& row : panel.getRows())
            EXPECT_EQ (row->pairButton->getTooltip(),
                       row->pairButton->isEnabled() ? "Stereo = one input carrying both channels. Mono = two separate inputs, one per channel."
                                                    : "This channel has no channel after it to pair with.") << c.what;
    }

    // No listChannels function is set here at all: refresh has to take that as an empty list and
    // show the note in place of rows.
    AudioInputConfigPanel empty;
    empty.refresh();
    EXPECT_TRUE (empty.getRows().empty());
    EXPECT_TRUE (empty.getEmptyNote().isVisible());
    EXPECT_EQ (empty.getEmptyNote().getText(),
               juce::String::fromUTF8 ("No audio inputs \xe2\x80\x94 check Preferences \xe2\x96\xb8 Audio, and that Quorvel may use the microphone."));
}

TEST (DawAudioInputPanel, ClicksAskTheOwnerThenShowWhatTheOwnerNowLists)
{
    // The owner's device: In 1 + In 2 split, In 3 + In 4 paired.
    std::vector<Chan> device { { "In 1", 0, true, false, true }, { "In 2", 1, true, false, true },
                               { "In 3", 2, true, true, true }, { "In 4", 3, true, false, false } };
    juce::StringArray asked;
    // Counts how often the panel asked for the list. A rebuild asks once more, so a higher count
    // is the sign that the rows have been built again.
    int lists = 0;

    AudioInputConfigPanel panel;
    panel.listChannels = [&] { ++lists; return device; };
    // The handlers change the device and leave the panel alone, so a new caption can only come
    // from the list the panel asks for afterwards. Channel numbers serve as positions in device,
    // which holds because the four entries are numbered 0 to 3 in order.
    panel.onStereo = [&] (int channel, bool stereo)
    {
        asked.add ("stereo " + juce::String (channel) + " " + (stereo ? "true" : "false"));
        device[(size_t) channel].stereo = stereo;
    };
    panel.onEnabled = [&] (int channel, bool enabled)
    {
        asked.add ("enabled " + juce::String (channel) + " " + (enabled ? "true" : "false"));
        device[(size_t) channel].enabled = enabled;
    };
    panel.refresh();
    ASSERT_EQ (describe (panel), "In 1  /  In 2|Mono|In 1+,In 2+ ; In 3  /  In 4|Stereo|On+");

    // A toggle of -1 stands for the row's pair button; other values index the row's toggles.
    struct Step { const char* what; int row; int toggle; const char* asked; const char* rowsAfter; };

    // The steps build on each other, since all of them change the same device. The first switches
    // In 2 off; after the second the pair still reads "On+", because a stereo row shows its first
    // channel's state and In 1 is on.
    const Step steps[] = {
        { "the second channel of a split pair switches itself off", 0, 1, "enabled 1 false",
          "In 1  /  In 2|Mono|In 1+,In 2- ; In 3  /  In 4|Stereo|On+" },
        { "a split pair is paired on its first channel", 0, -1, "stereo 0 true",
          "In 1  /  In 2|Stereo|On+ ; In 3  /  In 4|Stereo|On+" },
        { "a stereo pair is split", 1, -1, "stereo 2 false",
          "In 1  /  In 2|Stereo|On+ ; In 3  /  In 4|Mono|In 3+,In 4+" },
        { "a stereo pair's toggle is its first channel's", 0, 0, "enabled 0 false",
          "In 1  /  In 2|Stereo|On- ; In 3  /  In 4|Mono|In 3+,In 4+" },
    };

    for (const auto& s : steps)
    {
        asked.clear();
        const int listsBefore = lists;
        // Looked up again for each step, because the rebuild puts new rows in place: row and
        // button must not be used after the wait below.
        auto& row = *panel.getRows()[(size_t) s.row];
        juce::Button& button = s.toggle < 0 ? static_cast<juce::Button&> (*row.pairButton) : *row.toggles[(size_t) s.toggle];
        // triggerClick only posts a message; nothing has been asked until the message loop runs.
        button.triggerClick();

        ASSERT_TRUE (qtest::pumpUntil ([&] { return lists > listsBefore; }, 5000)) << s.what;
        EXPECT_EQ (asked.joinIntoString (";"), s.asked) << s.what;
        EXPECT_EQ (describe (panel), s.rowsAfter) << s.what;
    }

    // A change the owner refuses shows the unchanged state; a click without handlers only rebuilds.
    panel.onStereo = [&] (int channel, bool) { asked.add ("refused " + juce::String (channel)); };
    int listsBefore = lists;
    panel.getRows()[1]->pairButton->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return lists > listsBefore; }, 5000));
    // The device still lists channel 2 as split from the third step, so the refused click has to
    // end with the old caption.
    EXPECT_EQ (panel.getRows()[1]->pairButton->getButtonText(), "Mono");

    panel.onEnabled = nullptr;
    listsBefore = lists;
    // The last step left channel 0 off. Whatever the click does to the button's own state, the
    // rebuilt toggle has to show the device's value again.
    panel.getRows()[0]->toggles[0]->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return lists > listsBefore; }, 5000));
    EXPECT_FALSE (panel.getRows()[0]->toggles[0]->getToggleState()) << "nothing changed the device";
}

TEST (DawAudioInputPanel, TheLayoutStacksRowsUnderTheHeaderAndShrinksToNothing)
{
    std::vector<Chan> device { { "In 1", 0, true, false, true }, { "In 2", 1, true, false, true }, { "In 3", 2, true, false, false } };
    AudioInputConfigPanel panel;
    panel.listChannels = [&] { return device; };
    panel.refresh();
    // The coordinates below hold for this default size only, so it is checked before them.
    ASSERT_EQ (panel.getWidth(), 420);
    ASSERT_EQ (panel.getHeight(), 300);

    // Content 14..406; intro 36 + 6, header 16: rows from y = 14 + 58 = 72, 30 high.
    const auto& first = *panel.getRows()[0];
    const auto& second = *panel.getRows()[1];
    EXPECT_EQ (first.strip, juce::Rectangle<int> (14, 72, 392, 30));
    // Rows follow each other without a gap: 72 + 30 = 102.
    EXPECT_EQ (second.strip, juce::Rectangle<int> (14, 102, 392, 30));
    // Inner 16..404 x 75..99: the pair button takes the right 72, 8 stay empty, then the
    // toggles right to left, each min(half of 308, 86) with 4 to their left.
    EXPECT_EQ (first.pairButton->getBounds(), juce::Rectangle<int> (332, 75, 72, 24));
    EXPECT_EQ (first.toggles[1]->getBounds(), juce::Rectangle<int> (238, 75, 86, 24));
    EXPECT_EQ (first.toggles[0]->getBounds(), juce::Rectangle<int> (148, 75, 86, 24));
    // The label gets what the toggles leave: the first one starts at 148, less the gap of 4 is
    // 144, so 16..144 is 128 wide. The second row has one toggle, at 238, so its label reaches 234
    // and is 218 wide.
    EXPECT_EQ (first.labelArea, juce::Rectangle<int> (16, 75, 128, 24));
    EXPECT_EQ (second.labelArea, juce::Rectangle<int> (16, 105, 218, 24));

    // The rows are drawn with their captions over the dark background.
    juce::Image image (juce::Image::ARGB, 420, 300, true);
    {
        // The Graphics object ends with this block, so that drawing is finished before the pixels
        // are read.
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), juce::Colour (0xff141618).getARGB()) << "the background";
    // One bright pixel inside the first label area, 16..144 x 75..99, is enough: the exact shapes
    // depend on the font.
    bool captionInk = false;
    for (int x = 16; x < 144 && ! captionInk; ++x)
        for (int y = 75; y < 99 && ! captionInk; ++y)
            captionInk = image.getPixelAt (x, y).getBrightness() > 0.5f;
    EXPECT_TRUE (captionInk) << "the first row's caption is drawn";

    // The margins take 14 on each side, so a width of 27 would leave -1 for the content.
    panel.setSize (27, 300);
    for (const auto& row : panel.getRows())
    {
        // Compared with 0 exactly, because isEmpty is also true for a negative width.
        EXPECT_TRUE (row->strip.getWidth() == 0) << "a panel narrower than 28 has no content width";
        EXPECT_TRUE (row->labelArea.isEmpty());
        EXPECT_TRUE (row->pairButton->getBounds().isEmpty());
        for (const auto& t : row->toggles)
            EXPECT_TRUE (t->getBounds().isEmpty());
    }
}

TEST (DawAudioInputPanel, TheRowsAreBuiltAgainOnlyOnceTheClickHasReturned)
{
    std::vector<Chan> device { { "In 1", 0, true, false, true }, { "In 2", 1, true, false, false } };
    int lists = 0;
    bool rowAliveDuringChange = false;

    AudioInputConfigPanel panel;
    panel.listChannels = [&] { ++lists; return device; };
    panel.refresh();
    // Kept as an address to compare with, to tell whether the row is still the same object while
    // the handler runs.
    const auto* firstRow = panel.getRows()[0].get();
    panel.onStereo = [&] (int channel, bool stereo)
    {
        rowAliveDuringChange = panel.getRows().size() == 1 && panel.getRows()[0].get() == firstRow;
        device[(size_t) channel].stereo = stereo;
    };

    // The handler runs to its end with its row in place; the rows come back afterwards.
    const int before = lists;
    // Called directly and not through triggerClick, so it has run to its end when the next line
    // checks what happened inside the click.
    panel.getRows()[0]->pairButton->onClick();
    EXPECT_TRUE (rowAliveDuringChange);
    EXPECT_EQ (lists, before) << "not rebuilt inside the click";
    EXPECT_EQ (panel.getRows()[0]->pairButton->getButtonText(), "Mono");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return lists > before; }, 5000));
    EXPECT_EQ (panel.getRows()[0]->pairButton->getButtonText(), "Stereo");

    // A rebuild posted by a panel that is gone does nothing.
    {
        AudioInputConfigPanel gone;
        gone.listChannels = [&] { ++lists; return device; };
        gone.refresh();
        // Leaves a rebuild waiting in the message queue while the panel is destroyed at the end of
        // this block.
        gone.getRows()[0]->toggles[0]->onClick();
    }
    const int afterGone = lists;
    bool flushed = false;
    // Posted after the panel's own message, so once this one has run, that one has been delivered
    // too and an unchanged count means it did nothing.
    juce::MessageManager::callAsync ([&] { flushed = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return flushed; }, 5000));
    EXPECT_EQ (lists, afterGone);
}
