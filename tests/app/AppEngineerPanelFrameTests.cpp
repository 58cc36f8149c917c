// The engineer panel's frame: the layout of the feed, the composer and the toolbar as a
// table of panel sizes, the editor's keys, file drops, hover, clearing the feed, the
// notice line and the status light as painted, the animation timer, and the panel in the
// built program with its start screen.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/window/DawComponent.h"
#include "tests/app/EngineerPanelProgramProject.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace engineer_frame_tests
{
    // The texts hold bytes beyond ASCII, such as the dash in the idle tooltip, and those have to
    // be read as UTF-8 explicitly.
    juce::String utf8 (const char* text)  { return juce::String::fromUTF8 (text); }

    // The tolerance is inclusive and holds for each channel alone, and alpha is ignored. With 8, a
    // red of 0xe8 matches 0xe0 but not 0xdf.
    bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // The area is first cut to the image, so a part outside counts nothing and an area wholly
    // outside gives 0.
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += closeTo (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

        return n;
    }

    // The colour expected both of the notice line and of the status light during work.
    const juce::Colour orange { 0xffe8913a };

    /** A panel of 418 × 880 on its own, with a clock the test sets. */
    class AppEngineerPanelFrame : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The clock is set for the whole process and the function refers to this fixture, so
            // TearDown has to take it back. Time stands still unless a test changes now.
            feedclock::set ([this] { return now; });
            // Giving the panel a size also lays it out for the first time.
            panel.setSize (418, 880);
        }

        void TearDown() override
        {
            panel.removeFromDesktop();
            // An empty function removes the test's clock. Left in place, it would read a member of
            // a destroyed fixture in the next test.
            feedclock::set ({});
        }

        // Calls the panel's own paint and not that of its children, so the pixels counted in the
        // tests are drawn by the panel itself. The ground is transparent.
        juce::Image paintPanel()
        {
            juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
            juce::Graphics g (image);
            panel.paint (g);
            return image;
        }

        // A plain event, one click and no drag, with the panel as both its target and its origin.
        juce::MouseEvent eventAt (juce::Point<int> at)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &panel, &panel, juce::Time(), at.toFloat(), juce::Time(), 1, false);
        }

        /** The panel on the desktop with the editor focused; its peer. */
        juce::ComponentPeer* onDesktop()
        {
            panel.addToDesktop (0);
            panel.setVisible (true);
            panel.toFront (true);
            // The window manager hands the focus over once the window is mapped: ask again until it has.
            qtest::pumpUntil ([this]
            {
                // The focus is asked for just while it is missing, so a panel that has it is not
                // disturbed.
                if (! panel.editor.hasKeyboardFocus (true))
                    panel.editor.grabKeyboardFocus();
                return panel.editor.hasKeyboardFocus (true);
            }, 5000);
            // Running out of time is not reported here: the caller has to check both the peer and
            // the focus.
            return panel.getPeer();
        }

        // The start value leaves room behind it, so times of 0 set by the tests lie well in the
        // past.
        juce::uint32 now = 200000;
        EngineerPanel panel;
    };
}

using namespace engineer_frame_tests;

TEST_F (AppEngineerPanelFrame, LayoutTable)
{
    // A model outside the table shows its id: a caption wide enough that Model goes before Reference.
    panel.modelId = "claude-opus-5-0";
    // The button takes its caption from the model here, so this has to come before the widths are
    // measured.
    panel.refreshModelLabel();
    // The widths are measured with the panel's own function, because they depend on the font; the
    // edges below are built from them and not from fixed numbers.
    const int wAgent = EngineerPanel::captionWidth ("Agent"), wAsk = EngineerPanel::captionWidth ("Ask");
    const int wEffort = EngineerPanel::captionWidth (panel.effortButton.getButtonText());
    const int wModel = EngineerPanel::captionWidth (panel.modelButton.getButtonText());
    const int wAutoMix = EngineerPanel::captionWidth ("Auto Mix"), wReference = EngineerPanel::captionWidth ("Reference");

    // What is left for the Model button after the send button, the mode pair and Effort.
    const int beforeModel = 69 + wAgent + wAsk + wEffort + 40;
    // The narrowest panel that still shows Model, with room for Auto Mix behind it.
    const int modelEdge = beforeModel + wModel + wAutoMix + 20;
    // The narrowest panel that shows Reference beside the attach chip once Model is gone, which is
    // why Model's width is not part of it.
    const int referenceEdge = beforeModel + wAutoMix + 12 + wReference + 16;
    // Written out, the condition is that Model's caption is more than 8 px wider than Reference's:
    // 20 on one side stands against 12 + 16 on the other. Were it not so, the rows at the
    // reference edge would still have Model in view.
    ASSERT_LT (referenceEdge, modelEdge) << "the table below reads Reference where Model is already hidden";

    struct Case
    {
        // The fields up to notice are what a case sets; composerHeight, wellHeight, model and
        // reference are what it expects.
        const char* what;
        int width, height;
        juce::String text;
        bool voice, attach, blocked;
        juce::String notice;
        int composerHeight, wellHeight;
        bool model, reference;
    };

    juce::String tall;
    // Nine lines are more than the well may grow to, so its limit is what shows.
    for (int i = 0; i < 9; ++i)
        tall << "line " << i << "\n";

    // The composer is 60 px taller than its well: 30 gives 90 and 84 gives 144. In a panel 60 px
    // high it gets 60 - 8 = 52, and the well is left with 12. At the model edge Model stays and
    // Reference goes; one pixel less turns this round, since the room Model gives up is enough for
    // Reference. Without the attach chip Reference fits below its own edge too.
    const Case cases[] = {
        { "empty editor", 418, 880, {}, false, false, false, {}, 90, 30, true, true },
        { "tall text stops at 84", 418, 880, tall, false, false, false, {}, 144, 84, true, true },
        { "a low panel", 418, 60, {}, false, false, false, {}, 52, 12, true, true },
        { "model at its edge", modelEdge, 880, {}, false, true, false, {}, 90, 30, true, false },
        { "model one short", modelEdge - 1, 880, {}, false, true, false, {}, 90, 30, false, true },
        { "reference at its edge", referenceEdge, 880, {}, false, true, false, {}, 90, 30, false, true },
        { "reference one short", referenceEdge - 1, 880, {}, false, true, false, {}, 90, 30, false, false },
        { "no attach chip keeps reference", referenceEdge - 1, 880, {}, false, false, false, {}, 90, 30, false, true },
        { "with voice", 600, 880, {}, true, false, false, {}, 90, 30, true, true },
        { "blocked without a notice", 418, 880, {}, false, false, true, {}, 90, 30, true, true },
        { "blocked with a notice", 418, 880, {}, false, false, true, "no key set", 90, 30, true, true },
        { "a notice while not blocked", 418, 880, {}, false, false, false, "no key set", 90, 30, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case sets both callbacks anew, null included, so that none inherits a button from
        // the case before it.
        panel.onVoice = c.voice ? std::function<void()> ([] {}) : nullptr;
        panel.onAttach = c.attach ? std::function<void()> ([] {}) : nullptr;
        panel.onReference = [] {};
        panel.blocked = c.blocked;
        panel.notice = c.notice;
        panel.editor.setText (c.text, false);
        // setSize lays out just when the size changes, and many cases share 418 x 880. The
        // explicit calls after it make the new text, callbacks and notice count in these too.
        panel.setSize (c.width, c.height);
        panel.resized();
        panel.resized(); // the editor measures its text at the width the first pass gave it

        EXPECT_EQ (panel.feedArea.getX(), 4);
        EXPECT_EQ (panel.composerArea.getX(), 4);
        // There is no rail, since the panel has neither sessions nor a callback for a new one; the
        // feed and the composer therefore start at 4.
        EXPECT_TRUE (panel.railBounds.isEmpty());
        EXPECT_EQ (panel.composerArea.getHeight(), juce::jmin (c.composerHeight, c.height - 8));
        EXPECT_EQ (panel.editorArea.getHeight(), c.wellHeight);
        EXPECT_EQ (panel.composerArea.getBottom(), c.height - 4);

        const auto send = panel.sendButton.getBounds();
        EXPECT_EQ (send.getWidth(), 24);
        EXPECT_EQ (send.getHeight(), 18);
        EXPECT_EQ (send.getRight(), panel.toolbarRow.getRight()) << "flush with the row's right end";
        EXPECT_EQ (panel.toolbarRow.getBottom(), panel.composerArea.getBottom() - 2);
        EXPECT_EQ (panel.modelButton.isVisible(), c.model);
        EXPECT_EQ (panel.referenceButton.isVisible(), c.reference);

        EXPECT_EQ (panel.voiceButton.isVisible(), c.voice);
        // Whatever follows Auto Mix starts here: the voice button if there is one, with Reference
        // behind it, or else Reference itself.
        const auto afterAutoMix = panel.autoMixButton.getRight() + 4;
        if (! c.reference)
            ; // where a hidden button sits does not matter
        else if (c.voice)
        {
            EXPECT_EQ (panel.voiceButton.getX(), afterAutoMix);
            EXPECT_EQ (panel.referenceButton.getX(), panel.voiceButton.getRight() + 4);
        }
        else
        {
            EXPECT_EQ (panel.referenceButton.getX(), afterAutoMix) << "Reference follows Auto Mix after 4 px";
        }

        // The strip needs both the blocked state and a text; either alone leaves its area empty.
        if (c.blocked && c.notice.isNotEmpty())
        {
            EXPECT_EQ (panel.noticeArea.getHeight(), 20);
            EXPECT_GE (panel.noticeArea.getY(), panel.feedArea.getY());
            EXPECT_LE (panel.noticeArea.getBottom(), panel.feedArea.getBottom());
            // The feed sits in the viewport's inner holder, so its parent's parent is the
            // viewport, whose bounds are in the panel's coordinates. A gap of 4 px parts it from
            // the notice.
            EXPECT_EQ (panel.feed.getParentComponent()->getParentComponent()->getBounds().getBottom() + 4,
                       panel.noticeArea.getY()) << "the line sits under the feed";
        }
        else
        {
            EXPECT_TRUE (panel.noticeArea.isEmpty());
        }
    }

    // One line of text: its height and 12, at least 18 + 12.
    panel.editor.setText ("one line", false);
    panel.setSize (418, 880);
    panel.resized();
    panel.resized();
    // A text height of 15 gives 18 + 12 = 30, the well of the empty editor, and one of 22 gives
    // 34.
    EXPECT_EQ (panel.editorArea.getHeight(), juce::jmax (panel.editor.getTextHeight(), 18) + 12);

    // So narrow that the toolbar's buttons have no room left: they shrink to nothing.
    panel.editor.clear();
    panel.setSize (40, 880);
    // The widths have to end at 0 and not go below it, although the room left is negative here.
    for (auto* b : { &panel.autoMixButton, &panel.askButton, &panel.agentButton, &panel.effortButton })
        EXPECT_EQ (b->getWidth(), 0) << b->getButtonText();

    // Between the two: the buttons shrink to the room left, Agent first from the right.
    panel.setSize (69 + wAgent / 2, 880);
    // The 69 is the fixed part that also opens the sum for Model, so half of Agent's width is
    // left. Agent takes all of it, and Ask, which is served next, gets none.
    EXPECT_EQ (panel.agentButton.getWidth(), wAgent / 2);
    EXPECT_EQ (panel.askButton.getWidth(), 0);
    // Agent keeps its place next to the send button even when it has shrunk.
    EXPECT_EQ (panel.agentButton.getRight(), panel.sendButton.getX() - 6);
}

TEST_F (AppEngineerPanelFrame, TheRailTakesTheLeftEdgeOnlyWithSessionsAndItsCallback)
{
    // The row is put into the list directly, with no callback set yet, so this first layout tests
    // sessions alone.
    panel.sessionRows.push_back ({ "s1", "first" });
    panel.resized();
    EXPECT_TRUE (panel.railBounds.isEmpty()) << "no onNewSession: no rail";

    panel.onNewSession = [] {};
    struct Case { bool open; int width; };
    for (const auto& c : { Case { true, 150 }, Case { false, 22 } })
    {
        // The state is set and the layout asked for explicitly, so the check does not depend on
        // the setter doing it.
        panel.setSessionRailOpen (c.open);
        panel.resized();
        EXPECT_EQ (panel.railBounds, juce::Rectangle<int> (0, 0, c.width, 880));
        EXPECT_TRUE (panel.rail.isVisible());
        // The rail pushes both areas right by its width: they start at 154 when it is open and at
        // 26 when it is closed.
        EXPECT_EQ (panel.feedArea.getX(), c.width + 4);
        EXPECT_EQ (panel.composerArea.getX(), c.width + 4);
    }
}

TEST_F (AppEngineerPanelFrame, PasteAndDictationKeys)
{
    auto* peer = onDesktop();
    ASSERT_NE (peer, nullptr);
    // Keys go in through the peer, which hands them to the focused component, so without the focus
    // the rest would test nothing.
    ASSERT_TRUE (panel.editor.hasKeyboardFocus (true));

    int pastes = 0, stops = 0;
    bool takes = true;
    std::vector<juce::String> sent;
    // The return value decides who gets the key: true means that pictures were taken and the
    // editor must not paste, false lets the ordinary paste follow.
    panel.onPastePictures = [&] { ++pastes; return takes; };
    panel.onStopDictation = [&] { ++stops; };
    panel.onSend = [&] (const juce::String& m, bool) { sent.push_back (m); };
    // The text is there from the start, so an empty editor after the first press shows that the
    // paste was held back and not that there was nothing to paste.
    juce::SystemClipboard::copyTextToClipboard ("from the clipboard");
    const juce::KeyPress ctrlV ('v', juce::ModifierKeys::commandModifier, 'v');

    EXPECT_TRUE (peer->handleKeyPress (ctrlV));
    EXPECT_EQ (pastes, 1);
    EXPECT_TRUE (panel.editor.getText().isEmpty()) << "the pictures took the key";

    takes = false;
    peer->handleKeyPress (ctrlV);
    EXPECT_EQ (pastes, 2);
    EXPECT_EQ (panel.editor.getText(), "from the clipboard") << "an ordinary paste";

    panel.editor.clear();
    // The flag is set by hand, so no microphone is needed; the callback just counts.
    panel.dictating = true;
    peer->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
    EXPECT_EQ (stops, 1);
    EXPECT_EQ (panel.editor.getText(), "a") << "the key still types";
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (stops, 1) << "Return does not stop dictation";
    qtest::pumpUntil ([&sent] { return ! sent.empty(); }, 5000); // the editor posts its Return
    // Exactly one message has arrived, with the text typed during dictation.
    EXPECT_EQ (sent, std::vector<juce::String> { "a" }) << "Return sends";
}

TEST_F (AppEngineerPanelFrame, FileDrops)
{
    const juce::StringArray files { "/tmp/a.png", "/tmp/notes.txt", "/tmp/b.jpg" };
    std::vector<juce::StringArray> calls;
    // The filter looks at the extension alone, so the files need not exist.
    const auto pictures = [] (const juce::File& f) { return f.hasFileExtension ("png;jpg"); };
    const auto collect = [&calls] (const juce::StringArray& paths) { calls.push_back (paths); };

    struct Case { bool accepts, takes; bool interested; };
    // A drag is of interest when both callbacks are set: one says which files pass, the other
    // takes them. The case with both comes last, and the rest of the test relies on them staying
    // set.
    for (const auto& c : { Case { false, false, false }, Case { true, false, false }, Case { false, true, false },
                           Case { true, true, true } })
    {
        panel.acceptsPictureFile = c.accepts ? std::function<bool (const juce::File&)> (pictures) : nullptr;
        panel.onPictureFiles = c.takes ? std::function<void (const juce::StringArray&)> (collect) : nullptr;
        EXPECT_EQ (panel.isInterestedInFileDrag (files), c.interested) << c.accepts << c.takes;
    }

    // Both callbacks are set here, so the refusal comes from the file itself.
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ "/tmp/notes.txt" })) << "no file passes";

    panel.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (panel.dragHover);
    panel.fileDragExit (files);
    EXPECT_FALSE (panel.dragHover);

    // The hover is raised again, so that the drop has something to clear.
    panel.fileDragEnter (files, 10, 10);
    panel.filesDropped (files, 10, 10);
    EXPECT_FALSE (panel.dragHover);
    ASSERT_EQ (calls.size(), 1u);
    // The text file between the two pictures is left out, and both pictures come in a single call.
    EXPECT_EQ (calls[0], (juce::StringArray { "/tmp/a.png", "/tmp/b.jpg" })) << "the accepted files in drop order";

    panel.filesDropped ({ "/tmp/notes.txt" }, 10, 10);
    EXPECT_EQ (calls.size(), 1u) << "none passed: no call";
}

TEST_F (AppEngineerPanelFrame, MouseExitClearsHoverAndClearFeedEndsTheLiveRun)
{
    panel.referenceHover = panel.attachHover = true;
    // This is an index: 0 stands for the first entry and -1 for none, so 0 has to be cleared like
    // any other.
    panel.hoveredClose = 0;
    // The position lies inside the panel on purpose: the exit itself clears the hover, whatever
    // the coordinates say.
    panel.mouseExit (eventAt ({ 10, 10 }));
    EXPECT_FALSE (panel.referenceHover);
    EXPECT_FALSE (panel.attachHover);
    EXPECT_EQ (panel.hoveredClose, -1);

    panel.userLine ("balance it");
    panel.beginRun ("balancing");
    panel.statusLine ("reading the mix");
    // Gives the saved head some content; with an empty one the checks after clearing would pass
    // without proving anything.
    panel.addToSavedHead (juce::var ("older"));
    panel.runCostUsd = 0.2;
    ASSERT_GE (panel.feed.liveIndex, 0);
    ASSERT_GT (panel.savedHead.getDataSize(), 0u);

    panel.clearFeed();
    EXPECT_EQ (panel.feed.liveIndex, -1);
    EXPECT_TRUE (panel.feed.blocks.empty());
    EXPECT_EQ (panel.savedHead.getDataSize(), 0u);
    EXPECT_EQ (panel.savedHeadEntries, 0);
    // The cost goes to -1 and not to 0, so that no cost known differs from a run that cost
    // nothing.
    EXPECT_EQ (panel.runCostUsd, -1.0);
    // A cleared feed must not be left marked as changed.
    EXPECT_FALSE (panel.historyDirty);

    // The start screen fills the viewport again (not the height the blocks last took): its
    // starters sit at the bottom, below the observation cards.
    panel.setObservations ({ EngineerPanel::Obs { "the vocal is buried", "lift it", "lift the vocal" } });
    // Puts the cards' appearance far into the past, so their reveal does not bear on the height.
    panel.feed.observationsShownAt = 0;
    EXPECT_EQ (panel.feed.getHeight(), panel.feed.getParentComponent()->getHeight());
}

TEST_F (AppEngineerPanelFrame, NoticeAndStatusLightAsPainted)
{
    panel.blocked = true;
    panel.notice = "the engineer needs a key";
    // The fields were set directly, so the panel has to be laid out again before the notice has an
    // area.
    panel.resized();
    ASSERT_FALSE (panel.noticeArea.isEmpty());

    auto image = paintPanel();
    // Text edges blend with the ground, so the check asks for more than 10 pixels near the colour
    // and not for an exact count.
    EXPECT_GT (pixelsNear (image, panel.noticeArea, orange, 30), 10) << "the notice in orange";
    // The resting colour and the flash colour exclude each other, so each state is checked for
    // both.
    EXPECT_EQ (pixelsNear (image, panel.noticeArea, PelPalette::lcdText, 30), 0);

    panel.editor.setText ("hello", false);
    panel.send();
    // The refused send leaves the text where it was and notes the time, from which the paint works
    // out the flash.
    EXPECT_EQ (panel.noticeFlashMs, now);
    EXPECT_EQ (panel.editor.getText(), "hello") << "nothing is sent while blocked";
    // The flash lasts while less than 900 ms have passed: at 899 it still shows, and one more
    // millisecond ends it.
    now += 899;
    image = paintPanel();
    EXPECT_GT (pixelsNear (image, panel.noticeArea, PelPalette::lcdText, 30), 10) << "flashing after a blocked send";
    EXPECT_EQ (pixelsNear (image, panel.noticeArea, orange, 30), 0);
    now += 1;
    image = paintPanel();
    EXPECT_GT (pixelsNear (image, panel.noticeArea, orange, 30), 10) << "orange again after 900 ms";

    // The light: orange while working (full at the pulse's top), accent at 0.85 while idle.
    const auto centre = panel.statusLight.getCentre();
    EXPECT_EQ (panel.statusLight.getWidth(), 6);
    // The pulse lasts 1600 ms, and the multiple of it brings the clock to the start of one. A
    // quarter later, at 400, it stands at its top; three quarters later, at 1200, at its bottom.
    now = 1600 * 200 + 400;
    panel.working = true;
    image = paintPanel();
    EXPECT_TRUE (closeTo (image.getPixelAt (centre.x, centre.y), orange, 8)) << image.getPixelAt (centre.x, centre.y).toString();
    now = 1600 * 200 + 1200; // the pulse's bottom: the light at 0.45 over its halo at 0.10
    image = paintPanel();
    // Two layers lie over the ground: the halo leaves 0.9 of it and the light leaves 0.55 of that,
    // so 0.495 of the ground shows and 1 - 0.495 = 0.505 is orange.
    EXPECT_TRUE (closeTo (image.getPixelAt (centre.x, centre.y), PelPalette::bg.interpolatedWith (orange, 1.0f - 0.9f * 0.55f), 8))
        << image.getPixelAt (centre.x, centre.y).toString();
    panel.working = false;
    image = paintPanel();
    // The idle light has no pulse, so the clock can stay where it was.
    EXPECT_TRUE (closeTo (image.getPixelAt (centre.x, centre.y), PelPalette::bg.interpolatedWith (PelPalette::accent, 0.85f), 8))
        << image.getPixelAt (centre.x, centre.y).toString();

    struct Tip { bool working; const char* text; };
    for (const auto& t : { Tip { false, "Engineer\nIdle \xe2\x80\x94 ready for a question, a one-off move, or a full brief." },
                           Tip { true, "Engineer\nWorking. The feed's STOP cancels at the next safe boundary." } })
    {
        panel.working = t.working;
        // The tooltip is worked out from the position and the state at the moment of asking, so no
        // mouse has to hover.
        EXPECT_EQ (panel.tooltipAt (centre), utf8 (t.text));
    }
    EXPECT_EQ (panel.tooltipAt (panel.editorArea.getCentre()), "") << "the well has no tooltip";
}

TEST_F (AppEngineerPanelFrame, TheTimerStopsWhenNothingAnimates)
{
    panel.startAnimation();
    ASSERT_TRUE (panel.animationRunning());
    // The callback is called by hand, so each step is one tick and the test waits for no real
    // timer.
    panel.timerCallback();
    EXPECT_FALSE (panel.animationRunning()) << "nothing live, animating, streaming or playing";

    panel.working = true;
    // The tick before stopped the timer, and setting the flag alone does not start it again.
    panel.startAnimation();
    panel.timerCallback();
    EXPECT_TRUE (panel.animationRunning()) << "a working turn keeps it";
    panel.working = false;
    panel.timerCallback();
    EXPECT_FALSE (panel.animationRunning());

    panel.beginRun ("mixing");
    ASSERT_TRUE (panel.animationRunning());
    panel.timerCallback();
    EXPECT_TRUE (panel.animationRunning()) << "a live run keeps it";
    panel.endRun ({}, {}, {}, {}, {}, false, {});
    // The end of the run may leave lines that are still being revealed, and these would keep the
    // timer going. Moving the clock by 100 s puts them behind.
    now += 100000; // every reveal is over
    panel.timerCallback();
    EXPECT_FALSE (panel.animationRunning());

    // A playing sound keeps it until the sound ends.
    bool playing = true;
    // The callback reads the local variable by reference, so the test can end the sound later
    // without setting the callback again.
    panel.isSoundPlaying = [&playing] (const juce::String&) { return playing; };
    EngineerPanel::FeedView::Block tool;
    tool.kind = EngineerPanel::FeedView::tool;
    tool.soundFiles = { "/tmp/x.wav" };
    panel.feed.add (std::move (tool));
    // The block was moved into the feed, so it is changed there. With its reveal in the past, just
    // the sound is left to keep the timer running.
    panel.feed.blocks.back().revealAt = 0;
    panel.soundPlaying = true;
    panel.startAnimation();
    panel.timerCallback();
    EXPECT_TRUE (panel.animationRunning());
    EXPECT_TRUE (panel.soundPlaying);
    playing = false;
    // The tick asks whether the sound still plays, finds that it does not, clears the flag and
    // stops the timer.
    panel.timerCallback();
    EXPECT_FALSE (panel.soundPlaying);
    EXPECT_FALSE (panel.animationRunning());
}

TEST_F (AppEngineerPanelFrame, GlassPaneAndThePalette)
{
    // The composer's pane: a faint rim and a lit top edge, no body.
    struct Case { juce::Rectangle<float> r; bool drawn; };
    // A pane without width or without height has to draw nothing at all, not even a rim.
    for (const auto& c : { Case { { 0, 0, 60, 30 }, true }, Case { { 0, 0, 0, 30 }, false }, Case { { 0, 0, 60, 0 }, false } })
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        {
            // The inner block ends the drawing context before the pixels are read.
            juce::Graphics g (image);
            hw::glassPane (g, c.r, 3.0f);
        }
        int touched = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x)
                touched += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        EXPECT_EQ (touched > 0, c.drawn) << c.r.toString();
        // The middle stays clear in all three cases, so what lies behind the pane is not tinted.
        EXPECT_EQ (image.getPixelAt (30, 15).getAlpha(), 0) << "no body";

        if (c.drawn)
        {
            const auto top = image.getPixelAt (30, 0);
            EXPECT_GT (top.getAlpha(), 10) << "the lit top edge";
            EXPECT_LT (top.getAlpha(), 60);
            EXPECT_GT (image.getPixelAt (0, 15).getAlpha(), 0) << "the rim";
            // The rim at the left is fainter than the lit edge at the top, though both are there.
            EXPECT_LT (image.getPixelAt (0, 15).getAlpha(), top.getAlpha());
        }
    }

    // A theme change: the chosen mode reads in the display text, the other faint.
    const auto keptLcd = PelPalette::lcdText;
    // The palette is shared by the whole process. The old colour is put back at the end, and as
    // the checks in between do not leave the test, that line is reached even when one of them
    // fails.
    PelPalette::lcdText = juce::Colours::red;
    // The buttons hold copies of their colours, so a new palette shows once these are applied
    // again.
    panel.applyColours();
    EXPECT_EQ (panel.agentButton.findColour (juce::TextButton::textColourOffId), juce::Colours::red);
    EXPECT_EQ (panel.askButton.findColour (juce::TextButton::textColourOffId), PelPalette::textFaint);
    EXPECT_EQ (panel.modelButton.findColour (juce::TextButton::textColourOffId), juce::Colours::red);

    std::vector<bool> modes;
    panel.onModeChanged = [&modes] (bool agent) { modes.push_back (agent); };
    // Calls the click handler itself, so neither a window nor a mouse is needed.
    panel.askButton.onClick();
    EXPECT_FALSE (panel.agentMode);
    // The click moves the display colour to Ask at once; the test does not apply the colours
    // again.
    EXPECT_EQ (panel.askButton.findColour (juce::TextButton::textColourOffId), juce::Colours::red);
    panel.askButton.onClick();
    EXPECT_EQ (modes, (std::vector<bool> { false, false })) << "each click tells the window, changed or not";
    PelPalette::lcdText = keptLcd;
    panel.applyColours();
}

// ---- in the session window

namespace engineer_frame_tests
{
    class AppEngineerPanelFrameWindow : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            // Both variables have to be set before the window is built, so that it finds no brain
            // and starts none by itself.
            noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            // Without the session timer nothing changes the window between the checks but the test
            // and what was already posted.
            w->stopSessionTimer();
            // The window finishes its load in steps posted to the message loop, so the loop has to
            // run before a test may look at it.
            ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
        }

        void TearDown() override
        {
            // The window goes before the base class takes down the home folder in which its
            // session lies.
            w.reset();
            TempHomeTest::TearDown();
        }

        std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
        std::unique_ptr<DawComponent> w;
    };
}

TEST_F (AppEngineerPanelFrameWindow, TheWindowSetsWhatItCanAnswerAndTheRestStaysHidden)
{
    ASSERT_NE (w->engineerPanel, nullptr);
    auto& panel = *w->engineerPanel;
    // Calling an empty function would throw, so each callback is checked before it is used.
    ASSERT_TRUE (panel.isIdle != nullptr);
    EXPECT_TRUE (panel.isIdle()) << "no turn runs and the errand thread is idle";
    ASSERT_TRUE (panel.chatsFolder != nullptr);
    EXPECT_EQ (panel.chatsFolder(), w->getBrainFolder().getChildFile ("chats"));
    EXPECT_TRUE (panel.onCancelRun != nullptr);
    EXPECT_TRUE (panel.onSkip == nullptr) << "skip does nothing";

    // Voice, the attach chip, Reference and the rail have their window sides; a narrow
    // panel leaves Reference out for the attach chip.
    w->setSize (1480, 880);
    // The panel gets its size directly, in place of the one the window gave it, so the test can
    // look at both a wide and a narrow one.
    panel.setSize (640, 800);
    EXPECT_TRUE (panel.voiceButton.isVisible());
    EXPECT_TRUE (panel.referenceButton.isVisible());
    EXPECT_FALSE (panel.attachChip.isEmpty());
    panel.setSize (360, 800);
    EXPECT_FALSE (panel.railBounds.isEmpty());
    EXPECT_FALSE (panel.feedArea.isEmpty());
    // The bottom margin of 4 px also holds in the window: 800 - 4 = 796.
    EXPECT_EQ (panel.composerArea.getBottom(), 796);

    // A theme change reaches the panel's colours.
    const auto kept = PelPalette::text;
    PelPalette::text = juce::Colours::yellow;
    // The window has to pass the change on, since the editor keeps its own copy of the colour.
    w->refreshTheme();
    EXPECT_EQ (panel.editor.findColour (juce::TextEditor::textColourId), juce::Colours::yellow);
    // The shared palette gets its old value back, and the second refresh brings the window in line
    // with it.
    PelPalette::text = kept;
    w->refreshTheme();
}

// ---- the built program

namespace engineer_frame_tests
{
    // Adds nothing to its base, which supplies the display and the home folder; it gives the test
    // of the running program a group of its own.
    class AppEngineerPanelFrameOutside : public qtest::DisplayHomeTest
    {
    };
}

TEST_F (AppEngineerPanelFrameOutside, TheProgramShowsTheStartScreen)
{
    // The folder's name is also what the window is searched by, so it has to be one that no other
    // window bears.
    const auto folder = folderInHome ("Three Tracks");

    engineer_program_project::writeSineTracks (folder, folderInHome ("audio"), { { "Kick", 60.0 }, { "Bass", 110.0 }, { "Lead", 440.0 } });

    // A fatal assertion inside the helper ends just the helper, so the test has to stop by itself
    // rather than start the program on an incomplete project.
    if (HasFatalFailure())
        return;

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    // The program's own output goes into the message, as a program that ended early leaves no
    // window to look at.
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The panel stands at the window's left edge; its start screen begins with the row of
    // known tracks near the top. Wait until that row is drawn.
    const auto bounds = qtest::x11::windowBounds (window);
    const juce::Rectangle<int> trackRow (bounds.getX() + 10, bounds.getY() + 80, 320, 40);
    juce::Image picture;
    // The program runs in its own process, so the test sleeps between looks and runs no message
    // loop here.
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "engineer-panel-1-empty.png");

        // A failed screenshot counts as not drawn yet, and the next pass tries again.
        if (! picture.isValid())
            return false;

        // The top left pixel stands for the ground, so the test needs no fixed colour of the
        // theme.
        const auto first = picture.getPixelAt (trackRow.getX(), trackRow.getY());
        // The row counts as drawn once more than 40 of its 320 * 40 = 12800 pixels differ from the
        // ground, that is, once fewer than 12760 are near it. A flat area has all 12800 and keeps
        // the test waiting.
        return pixelsNear (picture, trackRow, first, 40) < trackRow.getWidth() * trackRow.getHeight() - 40;
    }, 20000);
    EXPECT_TRUE (shown) << app.outputSoFar();
}
