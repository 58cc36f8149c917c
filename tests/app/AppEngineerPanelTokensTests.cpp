// The composer's context tokens: "@" mentions typed into the editor and their completion
// popup, adding, resolving and retargeting tokens, the automatic selection token, and the
// chip row's measuring, placing, hit order, tooltips and painting.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"
#include "tests/app/EngineerPanelProgramProject.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace engineer_tokens_tests
{
    juce::String tokenUtf8 (const char* text)  { return juce::String::fromUTF8 (text); }

    /** A panel of 418 × 880 on the desktop, its editor focused, with known tracks. */
    class AppEngineerPanelTokens : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            feedclock::set ([this] { return now; });
            panel.setSize (418, 880);
            juce::Array<EngineerPanel::KnownTrack> known;
            const std::pair<const char*, juce::Colour> tracks[] {
                { "Bass", juce::Colours::red }, { "Bass 2", juce::Colours::blue }, { "Drums", juce::Colours::green },
                { "Vox", juce::Colours::transparentBlack }, { "Keys", juce::Colours::yellow }, { "Pad", juce::Colours::white },
                { "Averyveryverylongtrackname1234", juce::Colours::orange },
            };
            for (const auto& [name, colour] : tracks)
                known.add ({ name, colour });
            panel.setTracks (known);
            panel.onSend = [this] (const juce::String& m, bool) { sent.add (m); };
        }

        void TearDown() override
        {
            panel.removeFromDesktop();
            feedclock::set ({});
        }

        juce::ComponentPeer* onDesktop()
        {
            if (panel.getPeer() == nullptr)
            {
                panel.addToDesktop (0);
                panel.setVisible (true);
                panel.editor.grabKeyboardFocus();
                qtest::pumpUntil ([this] { return panel.editor.hasKeyboardFocus (true); }, 2000);
            }

            return panel.getPeer();
        }

        /** Types the text key by key into the focused editor and waits for its change message. */
        void type (const juce::String& text)
        {
            auto* peer = onDesktop();
            ASSERT_NE (peer, nullptr);
            const auto expected = panel.editor.getText().substring (0, panel.editor.getCaretPosition()) + text
                                  + panel.editor.getText().substring (panel.editor.getCaretPosition());
            changes = 0;
            panel.editor.onTextChange = [this, chained = panel.editor.onTextChange] { chained(); ++changes; };

            for (auto c : text)
                peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));

            EXPECT_EQ (panel.editor.getText(), expected);
            ASSERT_TRUE (qtest::pumpUntil ([this] { return changes > 0; }, 10000));
        }

        /** Sets the text, the caret and runs what a text change runs. */
        void setText (const juce::String& text, int caret = -1)
        {
            panel.editor.setText (text, false);
            panel.editor.setCaretPosition (caret < 0 ? text.length() : caret);
            panel.scanMentions();
            panel.updateMentionPopup();
            panel.resized();
        }

        juce::StringArray targets() const
        {
            juce::StringArray out;
            for (const auto& t : panel.getTokens())
                out.add (t.target);
            return out;
        }

        juce::StringArray offered() const
        {
            return panel.mentionPopup.isVisible() ? panel.mentionPopup.names : juce::StringArray();
        }

        juce::MouseEvent press (juce::Component& c, juce::Point<int> at)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &c, &c, juce::Time(), at.toFloat(), juce::Time(), 1, false);
        }

        juce::uint32 now = 400000;
        int changes = 0;
        EngineerPanel panel;
        juce::StringArray sent;
    };
}

using namespace engineer_tokens_tests;

TEST_F (AppEngineerPanelTokens, MentionsGiveOneTokenPerTrack)
{
    struct Case { const char* text; juce::StringArray targets; };
    const Case cases[] = {
        { "mix @bass 2 and @BASS", { "Bass 2", "Bass" } },
        { "@Bassline up", {} },
        { "@bass2", {} },
        { "@Bass, then", { "Bass" } },
        { "@vox@drums", { "Drums", "Vox" } },
        { "no mention at all", {} },
    };

    for (const auto& c : cases)
    {
        panel.editor.setText (c.text, false);
        panel.scanMentions();
        EXPECT_EQ (targets(), c.targets) << c.text;

        for (const auto& t : panel.getTokens())
        {
            EXPECT_EQ (t.kind, "track");
            EXPECT_EQ (t.label, t.target);
            EXPECT_EQ (t.hint, "also work on the track \"" + t.target + "\"");
        }

        for (int i = panel.getTokens().size(); --i >= 0;)
            panel.removeToken (i);
    }

    // Deleting the mention from the text leaves its token.
    setText ("@Drums please");
    ASSERT_EQ (targets(), juce::StringArray ({ "Drums" }));
    setText ("");
    EXPECT_EQ (targets(), juce::StringArray ({ "Drums" }));
}

TEST_F (AppEngineerPanelTokens, ThePopupOffersTracksForTheWordBeforeTheCaret)
{
    const juce::String long24 = juce::String ("Averyveryverylongtrackname1234").substring (0, 24);
    const juce::String long25 = juce::String ("Averyveryverylongtrackname1234").substring (0, 25);
    struct Case { juce::String text; juce::StringArray names; };
    const Case cases[] = {
        { "@", { "Bass", "Bass 2", "Drums", "Vox", "Keys" } },
        { "louder @ba", { "Bass", "Bass 2" } },
        { "louder @BA", { "Bass", "Bass 2" } },
        { "mail@", {} },
        { "@ba s", {} },
        { "@" + long24, { "Averyveryverylongtrackname1234" } },
        { "@" + long25, {} },
        { "@zz", {} },
    };

    for (const auto& c : cases)
    {
        setText (c.text);
        EXPECT_EQ (offered(), c.names) << c.text;
    }

    // Without known tracks nothing is offered.
    panel.setTracks (juce::Array<EngineerPanel::KnownTrack>());
    setText ("@");
    EXPECT_FALSE (panel.mentionPopup.isVisible());
}

TEST_F (AppEngineerPanelTokens, TypingAWholeNameAddsItsTokenAndReturnCompletes)
{
    // The display is shared with other tests' windows, which may take its focus: here the
    // popup must not close for that, and Return goes straight to the message box's keys.
    onDesktop();
    panel.editor.onFocusLost = {};
    const auto pressReturn = [this]
    {
        const juce::KeyPress key (juce::KeyPress::returnKey);

        if (! panel.keyPressed (key, &panel.editor))
            panel.editor.keyPressed (key);
    };

    type ("@B");
    EXPECT_EQ (offered(), juce::StringArray ({ "Bass", "Bass 2" }));
    EXPECT_TRUE (panel.getTokens().isEmpty());

    // The popup stands over the well: 20 × n + 2 high, 20 × n + 4 above it.
    const auto well = panel.editorArea;
    EXPECT_EQ (panel.mentionPopup.getBounds(),
               juce::Rectangle<int> (well.getX(), well.getY() - 44, juce::jmax (120, well.getWidth() / 2), 42));

    type ("ass");
    EXPECT_EQ (targets(), juce::StringArray ({ "Bass" })) << "the end of the text counts as a blank";
    EXPECT_EQ (offered(), juce::StringArray ({ "Bass 2" })) << "the exact name is no longer offered";

    // Return with the popup open completes the first offered name instead of sending.
    pressReturn();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! panel.mentionPopup.isVisible(); }, 10000));
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_EQ (panel.editor.getText(), "@Bass 2 ");
    EXPECT_EQ (targets(), juce::StringArray ({ "Bass", "Bass 2" }));
    EXPECT_FALSE (panel.mentionPopup.isVisible());

    // Return without the popup sends.
    pressReturn();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.isEmpty(); }, 10000));
    ASSERT_EQ (sent.size(), 1);
    EXPECT_TRUE (sent[0].endsWith ("@Bass 2")) << sent[0];
}

TEST_F (AppEngineerPanelTokens, CompletionReplacesTheQueryAndAPressAcceptsItsRow)
{
    // "hi @ba| rest": the query goes, the name and a blank come, the caret after the blank.
    setText ("hi @ba rest", 6);
    ASSERT_EQ (offered(), juce::StringArray ({ "Bass", "Bass 2" }));
    panel.acceptMention (0);
    EXPECT_EQ (panel.editor.getText(), "hi @Bass  rest");
    EXPECT_EQ (panel.editor.getCaretPosition(), 9);
    EXPECT_EQ (targets(), juce::StringArray ({ "Bass" }));

    // A press on row k accepts row k; a press below the rows nothing.
    struct Case { int row; const char* text; };
    for (const auto& c : { Case { 1, "@Bass 2 " }, Case { 2, "@Drums " }, Case { 4, "@Keys " } })
    {
        setText ("@");
        ASSERT_EQ (offered().size(), 5);
        auto& popup = panel.mentionPopup;
        popup.mouseDown (press (popup, { 30, 1 + 20 * c.row + 10 }));
        EXPECT_EQ (panel.editor.getText(), c.text) << c.row;
    }

    setText ("@ba");
    panel.mentionPopup.mouseDown (press (panel.mentionPopup, { 30, 41 }));
    EXPECT_EQ (panel.editor.getText(), "@ba") << "row 2 does not exist with two names";

    // An index outside the offer only hides the popup.
    panel.acceptMention (7);
    EXPECT_FALSE (panel.mentionPopup.isVisible());
    EXPECT_EQ (panel.editor.getText(), "@ba");
}

TEST_F (AppEngineerPanelTokens, AddingResolvingAndRetargeting)
{
    panel.addToken ("track", "Vox", "Vox", juce::Colours::red, "also work on the track \"Vox\"");
    panel.addToken ("track", "Vox", "other", juce::Colours::blue, "other");
    ASSERT_EQ (panel.getTokens().size(), 1) << "same kind and target: nothing added";
    EXPECT_EQ (panel.getTokens()[0].label, "Vox");
    panel.addToken ("device", "Vox:eq", tokenUtf8 ("eq \xc2\xb7 Vox"), {}, "focus on the eq device on \"Vox\"");
    panel.addToken ("device", "Vox2:eq", tokenUtf8 ("eq \xc2\xb7 Vox2"), {}, "");

    panel.retargetTokens ("Vox", "Lead");
    EXPECT_EQ (targets(), juce::StringArray ({ "Lead", "Lead:eq", "Vox2:eq" }));

    // The resolver: a gone device drops with its status line, a new label updates the token.
    std::map<juce::String, EngineerPanel::TokenResolution> answers;
    answers["Lead"] = { true, "Lead", "also work on the track \"Lead\"", juce::Colours::green };
    answers["Lead:eq"] = { true, "", "", {} };
    answers["Vox2:eq"] = { false, "", "", {} };
    panel.resolveToken = [&answers] (const juce::String&, const juce::String& target) { return answers[target]; };
    panel.refreshTokens();
    EXPECT_EQ (targets(), juce::StringArray ({ "Lead", "Lead:eq" }));
    EXPECT_EQ (panel.getTokens()[0].label, "Lead");
    EXPECT_EQ (panel.getTokens()[0].colour, juce::Colours::green);
    ASSERT_FALSE (panel.feed.blocks.empty());
    EXPECT_EQ (panel.feed.blocks.back().text,
               tokenUtf8 ("the attached device eq \xc2\xb7 Vox2 is gone \xe2\x80\x94 token removed"));
    EXPECT_EQ (panel.feed.blocks.back().kind, (int) EngineerPanel::FeedView::status);
    EXPECT_FALSE (EngineerPanel::isErrorStatus (panel.feed.blocks.back().text));

    // The chip of the gone token went with it.
    for (const auto& t : panel.getTokens())
        EXPECT_FALSE (t.chipBounds.isEmpty()) << t.target;

    // send refreshes the tokens before it sends: a track gone meanwhile leaves no hint.
    answers["Lead"] = { false, "", "", {} };
    panel.editor.setText ("louder", false);
    panel.send();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0], "[Context: focus on the eq device on \"Vox\"] louder");
    EXPECT_EQ (targets(), juce::StringArray ({ "Lead:eq" }));
}

TEST_F (AppEngineerPanelTokens, TheSelectionTokenFollowsTheSelection)
{
    const auto label = tokenUtf8 ("\xe2\xa7\x89 1:15\xe2\x80\x93" "2:10 \xc2\xb7 Bass");
    panel.setSelectionMirror (true, 75.4, 130.0, "Bass", juce::Colours::red);
    ASSERT_EQ (panel.getTokens().size(), 1);
    EXPECT_EQ (panel.getTokens()[0].target, "sel:auto");
    EXPECT_EQ (panel.getTokens()[0].label, label);
    EXPECT_EQ (panel.getTokens()[0].hint, "restrict the edit to the time range 75.4-130.0 s on the track \"Bass\"");

    // Without a track the label ends at the times and the hint at " s".
    panel.setSelectionMirror (true, 75.4, 130.0, "", {});
    ASSERT_EQ (panel.getTokens().size(), 1);
    EXPECT_EQ (panel.getTokens()[0].label, tokenUtf8 ("\xe2\xa7\x89 1:15\xe2\x80\x93" "2:10"));
    EXPECT_EQ (panel.getTokens()[0].hint, "restrict the edit to the time range 75.4-130.0 s");

    // Removed by its close box, it stays away for the same selection; a move of 0.05 s brings it back.
    panel.resized();
    const auto close = panel.getTokens()[0].closeBounds;
    panel.mouseDown (press (panel, close.getCentre()));
    ASSERT_TRUE (panel.getTokens().isEmpty());
    EXPECT_TRUE (panel.selectionDismissed);
    EXPECT_DOUBLE_EQ (panel.dismissedStart, 75.4);
    EXPECT_DOUBLE_EQ (panel.dismissedEnd, 130.0);

    struct Case { double start, end; bool back; };
    const Case cases[] = { { 75.4, 130.0, false }, { 75.44, 129.96, false }, { 75.46, 130.0, true } };

    for (const auto& c : cases)
    {
        panel.setSelectionMirror (true, c.start, c.end, "", {});
        EXPECT_EQ (panel.getTokens().size(), c.back ? 1 : 0) << c.start << " " << c.end;
    }

    // Dismissed again (75.5-130.0 read back from the hint): the end moving brings it back.
    panel.removeToken (0);
    panel.setSelectionMirror (true, 75.5, 130.0, "", {});
    EXPECT_TRUE (panel.getTokens().isEmpty());
    panel.setSelectionMirror (true, 75.5, 130.06, "", {});
    EXPECT_EQ (panel.getTokens().size(), 1) << "the end moved by more than 0.05 s";

    // An attached "sel" token replaces it while it exists.
    panel.addToken ("selection", "sel", "1:00", {}, "");
    panel.setSelectionMirror (true, 75.5, 130.06, "", {});
    EXPECT_EQ (targets(), juce::StringArray ({ "sel" }));
    panel.removeToken (0);
    panel.setSelectionMirror (true, 75.5, 130.06, "", {});
    EXPECT_EQ (targets(), juce::StringArray ({ "sel:auto" }));

    // The selection ends: the token goes. Without a selection and tokens nothing happens.
    panel.setSelectionMirror (false, 0.0, 0.0, "", {});
    EXPECT_TRUE (panel.getTokens().isEmpty());
    panel.setSelectionMirror (false, 0.0, 0.0, "", {});
    EXPECT_TRUE (panel.getTokens().isEmpty());
}

TEST_F (AppEngineerPanelTokens, TheChipRowMeasuresPlacesAndHits)
{
    panel.resized();
    EXPECT_EQ (panel.layoutTokens (300), 20) << "no chip: one row";
    EXPECT_TRUE (panel.attachChip.isEmpty()) << "no onAttach: no attach chip";

    int references = 0, attaches = 0;
    panel.onReference = [&references] { ++references; };
    panel.onAttach = [&attaches] { ++attaches; };
    panel.setContext ("Bass", juce::Colours::red, "Song");
    panel.addToken ("track", "Drums", "Drums", juce::Colours::green, "also work on the track \"Drums\"");
    panel.addToken ("device", "Bass:eq", tokenUtf8 ("eq \xc2\xb7 Bass"), {}, "focus on the eq device on \"Bass\"");
    ASSERT_FALSE (panel.attachChip.isEmpty());

    // The chips in placing order, on one row from the area's left, 6 px apart, 17 high.
    const auto area = panel.tokensArea;
    std::vector<juce::Rectangle<int>> placed { panel.contextChip, panel.referenceChip };
    for (const auto& t : panel.getTokens())
        placed.push_back (t.chipBounds.getUnion (t.closeBounds));
    placed.push_back (panel.attachChip);
    ASSERT_EQ (placed.size(), (size_t) panel.tokenWidths.size());
    int x = area.getX();
    for (size_t i = 0; i < placed.size(); ++i)
    {
        EXPECT_EQ (placed[i], juce::Rectangle<int> (x, area.getY(), panel.tokenWidths[(int) i], 17)) << i;
        x += panel.tokenWidths[(int) i] + 6;
    }

    for (const auto& t : panel.getTokens())
    {
        EXPECT_EQ (t.closeBounds.getWidth(), 14);
        EXPECT_EQ (t.closeBounds.getX(), t.chipBounds.getRight());
    }

    // Tooltips, one table.
    const auto& drums = panel.getTokens()[0];
    const auto& eq = panel.getTokens()[1];
    struct Tip { juce::Point<int> at; juce::String text; };
    const Tip tips[] = {
        { drums.closeBounds.getCentre(), "Remove this context token\nThe message stops carrying Drums." },
        { drums.chipBounds.getCentre(), tokenUtf8 ("Context riding with your message\nDrums \xe2\x80\x94 the engineer reads the request as being about this track.") },
        { eq.chipBounds.getCentre(), tokenUtf8 ("Context riding with your message\neq \xc2\xb7 Bass.") },
        { panel.referenceChip.getCentre(), "Reference\nSong rides with your message. Click to open the Reference card." },
        { panel.contextChip.getCentre(), tokenUtf8 ("Selected track\nBass rides with your message \xe2\x80\x94 \"this\" means this track.") },
        { panel.attachChip.getCentre(), "+ attach\nAdd context to the message: a Track, a Device on the selected track, the Selection, or the Reference." },
    };
    for (const auto& t : tips)
        EXPECT_EQ (panel.tooltipAt (t.at), t.text) << t.at.toString();

    // Presses: reference, attach, and a close box removes its token.
    panel.mouseDown (press (panel, panel.referenceChip.getCentre()));
    panel.mouseDown (press (panel, panel.attachChip.getCentre()));
    EXPECT_EQ (references, 1);
    EXPECT_EQ (attaches, 1);
    panel.mouseDown (press (panel, eq.closeBounds.getCentre()));
    EXPECT_EQ (targets(), juce::StringArray ({ "Drums" }));

    // More chips than two rows hold: the row stays 40 high, the rest goes below it over the well.
    for (int i = 0; i < 12; ++i)
        panel.addToken ("track", "Track " + juce::String (i), "Track " + juce::String (i), {}, "");
    EXPECT_EQ (panel.layoutTokens (panel.tokensArea.getWidth()), 40);
    EXPECT_EQ (panel.tokensArea.getHeight(), 36);
    EXPECT_EQ (panel.tokensArea.getBottom(), panel.editorArea.getY() - 4);
    const auto lowest = panel.attachChip;
    EXPECT_GE (lowest.getY(), panel.tokensArea.getY() + 40) << "a third row below the area";
    EXPECT_TRUE (lowest.intersects (panel.editorArea));

    // Close boxes are hit before their chips, at the edge between them.
    const auto& last = panel.getTokens().getReference (panel.getTokens().size() - 1);
    panel.updateComposerHover ({ last.closeBounds.getX(), last.closeBounds.getCentreY() });
    EXPECT_EQ (panel.hoveredClose, panel.getTokens().size() - 1);

    // Painted: the third row's chips are drawn over the well (accent outline pixels there).
    juce::Image image (juce::Image::ARGB, 418, 880, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    const auto chip = last.chipBounds;
    const auto edge = image.getPixelAt (chip.getX() + 3, chip.getY());
    const auto inside = image.getPixelAt (chip.getX() + 3, chip.getCentreY());
    EXPECT_GT (edge.getGreen() + edge.getBlue(), inside.getGreen() + inside.getBlue()) << "the accent outline";
}

// ---- the built program

namespace engineer_tokens_tests
{
    class AppEngineerPanelTokensOutside : public qtest::DisplayHomeTest
    {
    };
}

TEST_F (AppEngineerPanelTokensOutside, TypingAMentionShowsThePopupOverTheWell)
{
    const auto folder = folderInHome ("Mention Tracks");

    engineer_program_project::writeSineTracks (folder, folderInHome ("audio"), { { "Kick", 60.0 }, { "Bass", 110.0 }, { "Bells", 880.0 } });

    if (HasFatalFailure())
        return;

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The composer's well lies near the bottom of the panel at the window's left edge, right
    // of the 150 pixels of the open session rail: wait until its placeholder is drawn, then
    // click into it and type "@B".
    const auto bounds = qtest::x11::windowBounds (window);
    const juce::Rectangle<int> well (bounds.getX() + 170, bounds.getY() + 765, 200, 30);
    const juce::Rectangle<int> above (bounds.getX() + 170, bounds.getY() + 700, 160, 64);
    juce::Image before;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        before = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return before.isValid() && qtest::x11::holdsMoreThanOneColour (before, well.translated (-bounds.getX(), -bounds.getY()));
    }, 20000)) << app.outputSoFar();

    qtest::x11::click (well.getX() + 40, well.getCentreY());
    qtest::x11::key ("at");
    qtest::x11::key ("B");

    // The popup of the two B tracks stands over the well, where nothing was drawn before.
    const auto local = above.translated (-bounds.getX(), -bounds.getY());
    juce::Image picture;
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        if (! picture.isValid())
            return false;

        int changed = 0;
        for (int y = local.getY(); y < local.getBottom(); ++y)
            for (int x = local.getX(); x < local.getRight(); ++x)
                changed += picture.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;

        return changed > local.getWidth() * 20;
    }, 20000);
    qtest::x11::saveScreenshot (display->getName(), "engineer-panel-2-mention.png");
    EXPECT_TRUE (shown) << app.outputSoFar();
}
