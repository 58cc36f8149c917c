// The engineer panel's composer: what send hands on (the context prefix, the pictures),
// what it refuses, the send button's two states, the pictures a message takes, the
// placeholder and the observation cards it keeps.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"

#include <gtest/gtest.h>

namespace engineer_composer_tests
{
    // Drives the composer by filling the panel's editor and tokens and calling send() or a
    // button's handler directly, so nothing waits for a message loop. The fixture records what
    // reaches onSend; a refusal shows as that record staying empty, in some cases with a feed line
    // that says why. Time comes from a clock the fixture replaces, so timestamps can be compared
    // exactly. That clock lives outside the panel and has to be released after each test.
    juce::String composerText (const char* text)  { return juce::String::fromUTF8 (text); }

    struct Sent
    {
        juce::String message;
        bool agent = false;
        // Covers text and mode together, so one EXPECT_EQ checks everything a send hands over.
        bool operator== (const Sent& o) const { return message == o.message && agent == o.agent; }
    };

    class DawEngineerPanelComposer : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Reads the member on each call, so a test moves time by changing now instead of
            // sleeping.
            feedclock::set ([this] { return now; });
            panel.setSize (418, 880);
            panel.onSend = [this] (const juce::String& m, bool agent) { sent.push_back ({ m, agent }); };
            // TemporaryFile only picks a name. The folder has to exist before picture() can write
            // into it.
            folder.getFile().createDirectory();
        }

        // The clock's lambda captures this fixture, so it must be dropped before the fixture goes.
        void TearDown() override  { feedclock::set ({}); }

        /** A picture file of the folder (written so that it exists). */
        EngineerPanel::Picture picture (const juce::String& name)
        {
            const auto file = folder.getFile().getChildFile (name);
            // The content is plain text, not an image: the panel is told the 40 × 30 size in the
            // struct, and the file merely has to exist.
            file.replaceWithText ("png");
            return { file, { 40, 30 }, name };
        }

        // Counts by kind, so track, device and selection tokens in the same composer don't disturb
        // the number.
        int pictureTokenCount() const
        {
            int n = 0;
            for (const auto& t : panel.getTokens())
                n += t.kind == "picture" ? 1 : 0;
            return n;
        }

        juce::String lastFeedText() const
        {
            // The empty case is handled first because back() on an empty vector is undefined.
            return panel.feed.blocks.empty() ? juce::String() : panel.feed.blocks.back().text;
        }

        juce::uint32 now = 300000;
        juce::TemporaryFile folder { "pictures" };
        EngineerPanel panel;
        std::vector<Sent> sent;
    };
}

using namespace engineer_composer_tests;

TEST_F (DawEngineerPanelComposer, WhitespaceDoesNothingAndPicturesAloneSendThePrefix)
{
    // The false argument suppresses the editor's change notification, so only send() can react to
    // this text.
    panel.editor.setText ("   ", false);
    panel.send();
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (panel.editor.getText(), "   ") << "the whitespace stays";
    EXPECT_TRUE (panel.feed.blocks.empty());

    panel.editor.clear();
    ASSERT_TRUE (panel.addPicture (picture ("a.png")));
    ASSERT_TRUE (panel.addPicture (picture ("b.png")));
    panel.send();
    ASSERT_EQ (sent.size(), 1u);
    // The test has not touched agentMode, so the true here is the panel's own default.
    EXPECT_EQ (sent[0], (Sent { "", true })) << "no token has a hint: the empty string";
    ASSERT_EQ (panel.lastPictures.size(), 2u);
    EXPECT_EQ (panel.lastPictures[0].name, "a.png");
    EXPECT_EQ (panel.lastPictures[1].name, "b.png");
    EXPECT_EQ (panel.lastPictures[1].size, juce::Point<int> (40, 30));
    EXPECT_EQ (pictureTokenCount(), 0) << "pictures leave the composer with the message";

    // With a track token the prefix alone goes, and the token stays for the next message.
    panel.addToken ("track", "Bass", "Bass", juce::Colours::red, "also work on the track \"Bass\"");
    ASSERT_TRUE (panel.addPicture (picture ("c.png")));
    // The flag travels with the message as onSend's second argument, seen as false in the next
    // record.
    panel.agentMode = false;
    panel.send();
    ASSERT_EQ (sent.size(), 2u);
    // The prefix keeps its closing space even though no text follows it.
    EXPECT_EQ (sent[1], (Sent { "[Context: also work on the track \"Bass\"] ", false }));
    EXPECT_EQ (panel.getTokens().size(), 1);
}

TEST_F (DawEngineerPanelComposer, ThePrefixJoinsTheHintsInTokenOrder)
{
    panel.addToken ("track", "Bass", "Bass", {}, "also work on the track \"Bass\"");
    // A token with an empty hint adds neither text nor a separator: three tokens give two hints
    // and a single "; ".
    panel.addToken ("selection", "sel", "1:00", {}, "");
    panel.addToken ("device", "Bass:eq", composerText ("eq \xc2\xb7 Bass"), {}, "focus on the eq device on \"Bass\"");
    EXPECT_EQ (panel.contextPrefix(), "[Context: also work on the track \"Bass\"; focus on the eq device on \"Bass\"] ");

    panel.editor.setText ("  warmer  ", false);
    panel.send();
    ASSERT_EQ (sent.size(), 1u);
    // The prefix can be asked for again after the send because these tokens stay in the composer.
    // The typed text is trimmed first, from "  warmer  " to "warmer".
    EXPECT_EQ (sent[0].message, panel.contextPrefix() + "warmer");
    EXPECT_EQ (panel.lastInput, "warmer");
    EXPECT_TRUE (panel.editor.getText().isEmpty());
    ASSERT_FALSE (panel.feed.blocks.empty());
    EXPECT_EQ ((int) panel.feed.blocks.back().kind, (int) EngineerPanel::FeedView::user);
    EXPECT_EQ (lastFeedText(), "warmer") << "the user line shows the text without the prefix";
}

TEST_F (DawEngineerPanelComposer, TheSendButtonsTwoStates)
{
    struct Case { bool working; const char* text; const char* caption; const char* tip; const char* title; };
    // Stop is offered only while a run works and the trimmed text is empty: two spaces still show
    // the square, one letter brings the arrow back.
    const Case cases[] = {
        { false, "", "\xe2\x86\x91", "Send (Return)", "Send" },
        { false, "louder", "\xe2\x86\x91", "Send (Return)", "Send" },
        { true, "", "\xe2\x96\xa0", "Stop the run (at the next pass boundary)", "Stop the run" },
        { true, "  ", "\xe2\x96\xa0", "Stop the run (at the next pass boundary)", "Stop the run" },
        { true, "l", "\xe2\x86\x91", "Send to the engineer while it works (Return)", "Send" },
    };

    for (const auto& c : cases)
    {
        panel.working = c.working;
        panel.editor.setText (c.text, false);
        // The text was set without a change notification, so the button has to be refreshed by
        // hand.
        panel.refreshSendButton();
        EXPECT_EQ (panel.sendButton.getButtonText(), composerText (c.caption)) << c.working << " '" << c.text << "'";
        EXPECT_EQ (panel.sendButton.getTooltip(), c.tip) << c.working << " '" << c.text << "'";
        EXPECT_EQ (panel.sendButton.getTitle(), c.title);
        // The expected colour follows the expected caption: orange for the square, the accent for
        // the arrow.
        EXPECT_EQ (panel.sendButton.findColour (juce::TextButton::textColourOffId),
                   composerText (c.caption) == composerText ("\xe2\x96\xa0") ? juce::Colour (0xffe8913a) : PelPalette::accent);
    }

    // A click on the stop button cancels; a click with text during a run sends mid-run.
    int cancels = 0;
    panel.onCancelRun = [&cancels] { ++cancels; };
    // Gives the feed its live row, whose index is needed for the mid-run check below.
    panel.beginRun ("mixing");
    panel.working = true;
    panel.editor.clear();
    panel.refreshSendButton();
    // Calls the handler directly, so its effect is there on the next line.
    panel.sendButton.onClick();
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (sent.empty());

    panel.editor.setText ("and the snare", true);
    panel.refreshSendButton();
    ASSERT_EQ (panel.sendButton.getButtonText(), composerText ("\xe2\x86\x91"));
    panel.sendButton.onClick();
    EXPECT_EQ (cancels, 1);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].message, "and the snare");
    // The index is read after the send, when the new line already sits just ahead of the live row.
    const auto& line = panel.feed.blocks[(size_t) panel.feed.liveIndex - 1];
    EXPECT_TRUE (line.midRun) << "a mid-run line before the live row";
    // No refresh is called here: sending empties the editor and updates the button itself, and the
    // run still works.
    EXPECT_EQ (panel.sendButton.getButtonText(), composerText ("\xe2\x96\xa0")) << "the editor is empty again";
}

TEST_F (DawEngineerPanelComposer, WhatAMessagesPicturesRefuse)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (panel.addPicture (picture ("p" + juce::String (i) + ".png")));

    const auto blocks = panel.feed.blocks.size();
    // Both refusals are tried with five pictures already attached. Their silence shows that the
    // duplicate and the missing file are caught before the limit, which would have added a line.
    EXPECT_FALSE (panel.addPicture (picture ("p0.png"))) << "the same file twice";
    EXPECT_FALSE (panel.addPicture ({ folder.getFile().getChildFile ("missing.png"), {}, "missing.png" }));
    EXPECT_EQ (panel.feed.blocks.size(), blocks) << "neither says anything";

    // This file is new and exists, so the limit is the one reason left to refuse it.
    EXPECT_FALSE (panel.addPicture (picture ("sixth.png")));
    EXPECT_EQ (lastFeedText(), composerText ("a message takes at most 5 pictures \xe2\x80\x94 sixth.png was not attached"));
    EXPECT_EQ (pictureTokenCount(), 5);

    // Pictures wait for a new turn; the composer keeps its text and tokens.
    bool idle = false;
    // Without isIdle the panel counts as idle, which is how the pictures of the earlier tests
    // could be sent.
    panel.isIdle = [&idle] { return idle; };
    panel.editor.setText ("look at these", false);
    panel.send();
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (lastFeedText(), composerText ("pictures go with a new turn \xe2\x80\x94 send this once the engineer has finished"));
    EXPECT_EQ (panel.editor.getText(), "look at these");
    EXPECT_EQ (pictureTokenCount(), 5);

    // While blocked nothing goes and the notice flashes.
    idle = true;
    // The panel is idle again here, so the blocked flag alone holds the message back.
    panel.blocked = true;
    panel.notice = "no key";
    panel.resized();
    panel.send();
    EXPECT_TRUE (sent.empty());
    // The refused send stamps the notice with the current clock value, 300000 in this test.
    EXPECT_EQ (panel.noticeFlashMs, now);
    EXPECT_EQ (pictureTokenCount(), 5);

    panel.blocked = false;
    // Text and pictures survived both refusals, so one send now delivers them all.
    panel.send();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (panel.lastPictures.size(), 5u);
}

TEST_F (DawEngineerPanelComposer, SendingPassesOverOpenQuestions)
{
    panel.question ("t1", "Which vocal?", { "lead", "double" });
    panel.question ("t1", "Keep the reverb?", { "yes", "no" });
    // answered holds -1 while a question is open, -2 once it was passed over, and otherwise the
    // index of the chosen option. Here 1 means "no", and send() must leave it alone.
    panel.feed.blocks.back().answered = 1;
    // Cleared after the setup, so the check at the end can pass only through what send() does.
    panel.historyDirty = false;

    panel.editor.setText ("never mind", false);
    panel.send();
    int open = 0, passed = 0, answered = 0;
    for (const auto& b : panel.feed.blocks)
        if (b.kind == EngineerPanel::FeedView::question)
        {
            // Each comparison adds 0 or 1; the three sums together show that one question changed
            // and the answered one did not.
            open += b.answered == -1;
            passed += b.answered == -2;
            answered += b.answered == 1;
        }
    EXPECT_EQ (open, 0);
    EXPECT_EQ (passed, 1);
    EXPECT_EQ (answered, 1);
    EXPECT_TRUE (panel.historyDirty);
}

TEST_F (DawEngineerPanelComposer, PlaceholderAndObservationCards)
{
    EXPECT_EQ (panel.editor.getTextToShowWhenEmpty(), composerText ("Ask the engineer anything\xe2\x80\xa6"));
    // The track name picks the placeholder, and an empty name brings the general one back.
    panel.setContext ("Bass", juce::Colours::red, "");
    EXPECT_EQ (panel.editor.getTextToShowWhenEmpty(), composerText ("Ask about Bass\xe2\x80\xa6"));
    EXPECT_EQ (panel.contextTrack, "Bass");
    panel.setContext ("", {}, "ref");
    EXPECT_EQ (panel.editor.getTextToShowWhenEmpty(), composerText ("Ask the engineer anything\xe2\x80\xa6"));
    EXPECT_EQ (panel.referenceName, "ref");

    juce::Array<EngineerPanel::Obs> cards;
    cards.add ({ "the vocal is buried", "lift it", "lift the vocal 2 dB" });
    panel.setObservations (cards);
    const auto shownAt = panel.feed.observationsShownAt;
    EXPECT_EQ (shownAt, now);
    EXPECT_TRUE (panel.animationRunning());

    // Moves the clock so that a restart of the typing would show as 305000 instead of 300000.
    now += 5000;
    // getReference() is needed to change the card in place, since indexing a juce::Array returns a
    // copy.
    cards.getReference (0).prompt = "lift the vocal 3 dB";
    cards.getReference (0).action = "raise it";
    panel.setObservations (cards);
    EXPECT_EQ (panel.feed.observations[0].prompt, "lift the vocal 2 dB") << "the same texts keep the old cards";
    EXPECT_EQ (panel.feed.observationsShownAt, shownAt) << "and their typing";

    // Cards are told apart by their text. Changing it takes over the whole new card, including the
    // 3 dB prompt that was ignored before, and starts the typing anew.
    cards.getReference (0).text = "the vocal is loud";
    panel.setObservations (cards);
    EXPECT_EQ (panel.feed.observations[0].prompt, "lift the vocal 3 dB");
    EXPECT_EQ (panel.feed.observationsShownAt, now);
}
