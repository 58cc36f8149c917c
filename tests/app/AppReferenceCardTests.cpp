// The reference-track card: its brief, states and bars, the "Reference track" window, the
// match that becomes an agent run, and listening to the reference in place of the mix
// through reference.listen.

#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "daw/agent/ReferenceDoors.h"
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/Alerts.h"
#include "daw/content/FileBrowserPanel.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace reference_card_tests
{
    // The texts passed here hold multi-byte characters such as the ellipsis, and juce::String's
    // plain char constructor expects ASCII, so they are decoded as UTF-8.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // JSON::parse gives a void var when the text does not parse, so a slip in a literal shows up
    // as a card that never matches.
    juce::var match (const juce::String& json) { return juce::JSON::parse (json); }

    /** A mono WAV of that many seconds. */
    juce::File writeWav (const juce::File& file, double seconds)
    {
        file.getParentDirectory().createDirectory();
        // The sample count is the duration times the rate: 10 s gives 441000 samples and 2 s gives
        // 88200. The tests that check a start position rely on this length.
        juce::AudioBuffer<float> buffer (1, (int) (seconds * 44100.0));
        // A new AudioBuffer's contents are undefined until written, so it is cleared to get
        // silence.
        buffer.clear();
        juce::WavAudioFormat wav;
        // The writer takes over the output stream and completes the WAV header when it is
        // destroyed. That happens as this function returns, so the caller gets a finished file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }
}

namespace rct = reference_card_tests;

// These tests build a ReferenceCard by itself, with no session window. The temporary home matters
// because the brief shortens paths under it to "~/".
class AppReferenceCard : public qtest::TempHomeTest {};

// Each case feeds one analysis result to a new card and compares the whole brief, so wording,
// rounding and the order of the bands are all fixed here.
TEST_F (AppReferenceCard, TheBriefNamesTheLargestBandsAndTheLoudness)
{
    // No file is written at this path: setMatch works from the JSON, and the path is there to show
    // the home folder shortened to "~".
    const auto ref = home().getChildFile ("Music/ref.wav").getFullPathName();

    struct Case { juce::String json; const char* brief; };
    // A band enters the brief by the size of its difference, whatever its sign. In the first case
    // +4 and -2 are named and -0.5 is left out; in the second even 0.9 is too small. The third has
    // four large bands and keeps 5, -4 and 3, dropping 2. It also has no lufs_i, so the loudness
    // sentence goes. The last has no name, so the path stands in, unshortened because it lies
    // outside home.
    const Case cases[] = {
        { R"({"ok": true, "name": "ref", "path": ")" + ref + R"(", "lufs_i": -9.5,
              "bands": [{"band": "sub", "delta_db": 4}, {"band": "mid", "delta_db": -0.5}, {"band": "high_mid", "delta_db": -2}]})",
          "Match the reference '~/Music/ref.wav'. Target loudness -9.5 LUFS integrated. Shape the tonal balance toward it: "
          "more sub (+4.0 dB), less high mid (-2.0 dB)." },
        { R"({"ok": true, "name": "ref", "path": ")" + ref + R"(", "lufs_i": -14,
              "bands": [{"band": "air", "delta_db": 0.9}, {"band": "bass", "delta_db": -0.2}]})",
          "Match the reference '~/Music/ref.wav'. Target loudness -14.0 LUFS integrated. The tonal balance already matches; "
          "focus on loudness." },
        { R"({"ok": true, "name": "Ref Song", "bands": [{"band": "a", "delta_db": 5}, {"band": "b", "delta_db": -4},
              {"band": "c", "delta_db": 3}, {"band": "d", "delta_db": 2}]})",
          "Match the reference 'Ref Song'. Shape the tonal balance toward it: more a (+5.0 dB), less b (-4.0 dB), more c (+3.0 dB)." },
        { R"({"ok": true, "path": "/srv/refs/x.wav"})",
          "Match the reference '/srv/refs/x.wav'. The tonal balance already matches; focus on loudness." },
    };

    for (const auto& c : cases)
    {
        // A new card for each case, so the change count starts at zero and no state carries over
        // from the previous result.
        ReferenceCard card;
        int changed = 0;
        // Hooked up before setMatch, which is the call that fires it.
        card.onChanged = [&] { ++changed; };
        card.setMatch (rct::match (c.json));
        EXPECT_TRUE (card.matched);
        EXPECT_EQ (card.brief, c.brief);
        // One result gives exactly one notification, although it changes the name, the brief and
        // the buttons together.
        EXPECT_EQ (changed, 1);
        EXPECT_TRUE (card.matchButton.isVisible() && card.matchButton.isEnabled());
        EXPECT_TRUE (card.listenButton.isVisible());
    }
}

// One card is taken through its states in turn: empty, matched, loading, failed. The order
// matters, because the last checks are about what a failed load keeps from the earlier match.
TEST_F (AppReferenceCard, LoadingFailingAndTheBarsColours)
{
    ReferenceCard card;
    // The size has to be set before painting, since the pixel positions below are worked out for
    // 360 by 280.
    card.setSize (360, 280);
    int listens = 0;
    card.onListen = [&] { ++listens; };
    EXPECT_FALSE (card.matchButton.isVisible());
    EXPECT_FALSE (card.listenButton.isVisible());

    // One band for each colour: 0.5 dB is green, 2 dB amber and -4 dB red. The negative one also
    // tests the direction of a cut.
    card.setMatch (rct::match (R"({"ok": true, "name": "Ref", "path": "/tmp/r.wav", "lufs_delta_db": 2,
                                   "bands": [{"band": "sub", "delta_db": 0.5}, {"band": "mid", "delta_db": 2}, {"band": "air", "delta_db": -4}]})"));
    // triggerClick posts the click as a message and returns at once, so the callback runs when the
    // message loop is pumped.
    card.listenButton.triggerClick();
    qtest::pumpUntil ([&] { return listens > 0; }, 5000);
    EXPECT_EQ (listens, 1);

    // The bars: green, amber and red by the size of the difference.
    juce::Image image (juce::Image::ARGB, 360, 280, true);
    {
        juce::Graphics g (image);
        card.paintEntireComponent (g, false);
    }
    // Inner 12..348 wide, rows to 68 (title, buttons, name); half = 84, centre line at 156.
    const int centre = 156;
    // The 336 inner pixels are split among three bands, 112 each, so the column middles are at x =
    // 68, 180 and 292. The probes move further from the centre line, 3, 10 and 20 pixels, as the
    // differences grow, because a small bar is a short one.
    EXPECT_EQ (image.getPixelAt (12 + 56, centre - 3), juce::Colour (0xFF7BE0A0));
    EXPECT_EQ (image.getPixelAt (12 + 112 + 56, centre - 10), juce::Colour (0xFFE8913A));
    EXPECT_EQ (image.getPixelAt (12 + 224 + 56, centre + 20), juce::Colour (0xFFE05C5C)) << "a cut hangs below the line";
    // The same column above the line must not be red, which rules out a bar drawn in both
    // directions.
    EXPECT_NE (image.getPixelAt (12 + 224 + 56, centre - 20), juce::Colour (0xFFE05C5C));
    qtest::x11::saveScreenshotImage (image, "reference-card.png");

    // Loading replaces the name, empties the bands and hides Match, so an old brief cannot be sent
    // while a new analysis runs.
    card.setLoading();
    EXPECT_EQ (card.name, rct::utf8 ("analyzing\xe2\x80\xa6"));
    EXPECT_TRUE (card.bands.empty());
    EXPECT_FALSE (card.matchButton.isVisible());

    // A failed result shows a fixed name; the error text "unreadable" does not become the card's
    // name.
    card.setMatch (rct::match (R"({"ok": false, "error": "unreadable"})"));
    EXPECT_EQ (card.name, "load failed");
    EXPECT_FALSE (card.matched);
    EXPECT_TRUE (card.listenButton.isVisible()) << "Listen stays from the earlier result";
    card.listenButton.triggerClick();
    qtest::pumpFor (50);   // kept short: the click after a failed load is to do nothing
    EXPECT_EQ (listens, 1) << "but does nothing";
}

//==============================================================================
class AppReferenceWindow : public AppStandInBrainTest
{
protected:
    // The base SetUp comes first because the script file belongs to that fixture. An empty script
    // is the default, and tests that need scripted answers replace it before calling open().
    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        ASSERT_TRUE (script.replaceWithText ("{}"));
    }

    // Builds the session window and stops its session timer, so the timer's periodic work does not
    // run in between the steps of a test.
    void open()
    {
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        ASSERT_NE (w->referenceCard, nullptr);
        ASSERT_NE (w->engineerPanel, nullptr);
    }

    /** A matched card on a file of that length inside the project. */
    juce::File matched (const juce::String& extra, double seconds = 10.0)
    {
        // The WAV really exists, unlike the paths in the card tests, because listening checks for
        // the file and needs its length.
        const auto ref = rct::writeWav (w->getProjectFolder().getChildFile ("audio/ref.wav"), seconds);
        // The extra text is pasted straight after the path, so it must be empty or start with a
        // comma, as in , "lufs_delta_db": 2.
        w->referenceCard->setMatch (rct::match (R"({"ok": true, "name": "ref", "path": ")" + ref.getFullPathName() + "\"" + extra + "}"));
        return ref;
    }

    // Goes through the command catalogue, so the checks made on every command apply too. "on" true
    // or false sets the state, and leaving it out switches to the other one.
    juce::var listen (const juce::String& args)
    {
        return w->invokeCommand (dawcmd::idForKey ("reference.listen"), rct::match (args));
    }
};

// The window is opened twice and then closed. The card belongs to the session window, and the
// reference window just shows it.
TEST_F (AppReferenceWindow, TheWindowShowsTheCardAndClosingItKeepsTheCard)
{
    open();
    dawagent::openReferenceWindow (*w);
    ASSERT_NE (w->referenceWindow, nullptr);
    EXPECT_EQ (w->referenceWindow->getName(), "Reference track");
    EXPECT_EQ (w->referenceWindow->getContentComponent(), w->referenceCard.get());
    EXPECT_EQ (w->referenceWindow->getWidth(), 360);
    EXPECT_EQ (w->referenceWindow->getHeight(), 280);
    EXPECT_TRUE (w->referenceWindow->isVisible());
    const auto flags = w->referenceWindow->getDesktopWindowStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowHasCloseButton, 0) << "a close button only";
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_TRUE (w->referenceWindow->isUsingNativeTitleBar());

    // Kept to compare identity: a second open must give back the same window object, not a new one
    // with the same look.
    auto* first = w->referenceWindow.get();
    dawagent::openReferenceWindow (*w);
    EXPECT_EQ (w->referenceWindow.get(), first) << "an open window comes to the front";

    w->referenceWindow->closeButtonPressed();
    // The close does not have to take effect inside the button call, so the messages are pumped
    // until the window pointer is null.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->referenceWindow == nullptr; }, 5000));
    ASSERT_NE (w->referenceCard, nullptr);
    // No parent means the card was taken out of the window before that was destroyed, and can be
    // placed in the next one.
    EXPECT_EQ (w->referenceCard->getParentComponent(), nullptr);
}

TEST_F (AppReferenceWindow, MatchBecomesAnAgentRunOrSaysWhyNot)
{
    // The scripted run waits for this file, so the run stays live for as long as the test needs
    // and ends when the file is created.
    const auto go = home().getChildFile ("go");
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"run": {"steps": [{"wait_file": ")" + go.getFullPathName() + R"("}]}}})"));
    open();
    matched (R"(, "bands": [{"band": "sub", "delta_db": 4}])");
    auto& panel = *w->engineerPanel;

    w->referenceCard->matchButton.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel.isLive(); }, 5000));
    // The agent receives the full brief, while the feed shows the short line "match reference" in
    // its place.
    EXPECT_EQ (w->turnMessage, w->referenceCard->brief);
    EXPECT_EQ (panel.runText, rct::utf8 ("working\xe2\x80\xa6"));
    bool userLine = false;
    for (const auto& b : panel.feed.blocks)
        userLine = userLine || (b.kind == EngineerPanel::FeedView::user && b.text == "match reference");
    EXPECT_TRUE (userLine);
    ASSERT_TRUE (w->runThread.isThreadRunning());

    // Again while the run runs.
    const auto blocksBefore = panel.feed.blocks.size();
    // Called directly with the brief, so the refusal of a second run is tested without depending
    // on the button's state.
    w->matchReference (w->referenceCard->brief);
    EXPECT_TRUE (qtest::feedTexts (panel).contains (rct::utf8 ("the engineer is still working \xe2\x80\x94 wait for it, or stop it, "
                                                               "then match again")))
        << qtest::feedTexts (panel).joinIntoString ("|");
    // The one added block is the refusal itself.
    EXPECT_EQ (panel.feed.blocks.size(), blocksBefore + 1) << "no second user line";
    EXPECT_TRUE (panel.isLive()) << "the running turn goes on";
    go.create();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    // The finished turn's end is posted: the refusal below is to meet a panel that is no longer live.
    qtest::pumpUntil ([&] { return ! panel.isLive(); }, 10000);

    // A refused run (here while a freeze renders: the render marks the session, as the
    // window's render scope does) ends the turn with its error.
    w->getSession().renderLabel() = "a track freeze";
    // The command is asked first to learn the refusal's exact words, so the last check can require
    // the feed to carry the same text.
    const auto refusal = w->invokeCommand (dawcmd::idForKey ("agent.run"), rct::match ("{}"))["error"].toString();
    ASSERT_TRUE (refusal.contains ("is rendering")) << refusal;
    w->matchReference (w->referenceCard->brief);
    // The label is cleared before the checks, so the session is no longer marked as rendering for
    // whatever follows.
    w->getSession().renderLabel() = nullptr;
    EXPECT_FALSE (panel.isLive());
    EXPECT_EQ (panel.feed.blocks.back().text, refusal);
}

// Covers the two replies without a reference, a table of levels and start points, the return to
// the mix, and the refusals.
TEST_F (AppReferenceWindow, ListeningPlaysTheReferenceLevelMatchedFromThePlayhead)
{
    open();
    auto& browser = *w->browser;
    auto& transport = w->getEdit()->getTransport();

    // Turning on without a reference is an error, but turning off when nothing plays succeeds and
    // reports that nothing changed.
    EXPECT_EQ (juce::JSON::toString (listen (R"({"on": true})"), true),
               R"({"ok": false, "error": "no reference is loaded - agent.reference loads one"})");
    EXPECT_EQ (juce::JSON::toString (listen (R"({"on": false})"), true), R"({"ok": true, "listening": false, "changed": false})");

    struct Case { const char* extra; double playhead; double gain; double from; bool note; };
    // The gain is the loudness difference with its sign turned, held between -24 and +12 dB: 30
    // gives -24, -20 gives 12 and 3.5 gives -3.5. Without a difference the gain is 0 and the reply
    // carries a note. The file lasts 10 s, so a playhead at 12 s starts from 0.
    const Case cases[] = {
        { R"(, "lufs_delta_db": 30)", 4.0, -24.0, 4.0, false },
        { R"(, "lufs_delta_db": -20)", 12.0, 12.0, 0.0, false },   // past the end: from the start
        { R"(, "lufs_delta_db": 3.5)", 2.5, -3.5, 2.5, false },
        { "", 1.0, 0.0, 1.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra);
        const auto ref = matched (c.extra);
        // Set before listening begins, because the start point is taken from the playhead at that
        // moment.
        transport.setPosition (tracktion::engine::TimePosition::fromSeconds (c.playhead));
        // Cleared on each pass, or the flag left by the previous case would satisfy the check.
        w->vcaChainsChanged = false;
        const auto reply = listen (R"({"on": true})");
        EXPECT_TRUE (w->vcaChainsChanged) << "a change sets the chains-changed flag";
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        EXPECT_TRUE ((bool) reply["listening"]);
        EXPECT_TRUE ((bool) reply["changed"]);
        EXPECT_DOUBLE_EQ ((double) reply["gain_db"], c.gain);
        EXPECT_NEAR ((double) reply["from_s"], c.from, 1.0e-6);
        EXPECT_EQ (reply.hasProperty ("note"), c.note);
        EXPECT_EQ (browser.auditioningFile(), ref);
        // The browser holds a linear factor: -24 dB is about 0.063 and +12 dB about 3.98. The
        // start is held as a fraction of the file, so 4 s of 10 s is 0.4.
        EXPECT_NEAR (browser.previewGain, std::pow (10.0, c.gain / 20.0), 1.0e-5);
        EXPECT_NEAR (browser.previewStartFraction, c.from / 10.0, 1.0e-6);
        EXPECT_TRUE (w->referenceCard->listenButton.getToggleState());

        // On again does not restart it.
        browser.previewStartFraction = 0.777;
        // No case starts at 0.777, so the value surviving shows that the preview was not started
        // again.
        EXPECT_FALSE ((bool) listen (R"({"on": true})")["changed"]);
        EXPECT_EQ (browser.previewStartFraction, 0.777);

        // Off (the switch) stops it; the transport was stopped, so it stays stopped.
        const auto off = listen ("{}");
        EXPECT_FALSE ((bool) off["listening"]);
        EXPECT_TRUE ((bool) off["changed"]);
        EXPECT_EQ (browser.auditioningFile(), juce::File());
        EXPECT_FALSE (transport.isPlaying());
        EXPECT_FALSE (w->referenceCard->listenButton.getToggleState());
    }

    // Begun while the mix played: the mix stops, and off puts the playhead back and plays
    // (the window's transport plays here without an audio device).
    matched (R"(, "lufs_delta_db": 1)");
    transport.setPosition (tracktion::engine::TimePosition::fromSeconds (3.0));
    transport.play (false);

    // These checks need a mix that is really playing, so they run just when the transport has
    // started.
    if (transport.isPlaying())
    {
        ASSERT_TRUE ((bool) listen (R"({"on": true})")["listening"]);
        EXPECT_FALSE (transport.isPlaying());
        // Moved away from 3 s so that a return to 3 can be told from a playhead that was simply
        // left alone.
        transport.setPosition (tracktion::engine::TimePosition::fromSeconds (7.0));
        EXPECT_FALSE ((bool) listen (R"({"on": false})")["listening"]);
        EXPECT_TRUE (transport.isPlaying());
        // The transport is already running again when the position is read, hence the wide
        // tolerance.
        EXPECT_NEAR (transport.getPosition().inSeconds(), 3.0, 0.25);
        transport.stop (false, false);
    }

    // While a take records, and with the file gone.
    // (The command frame refuses it first, as it does every command that moves the playhead.)
    w->takeFlag = true;
    const auto recording = listen (R"({"on": true})");
    EXPECT_FALSE ((bool) recording["ok"]);
    EXPECT_FALSE (w->referenceListening);
    // Cleared before the next case, where the refusal must come from the missing file and not from
    // the take.
    w->takeFlag = false;
    const auto ref = matched ("");
    // Deleted after the card has matched, so the card still holds the path and the file's absence
    // is found when listening is asked for.
    ref.deleteFile();
    EXPECT_EQ (listen (R"({"on": true})")["error"].toString(),
               "the reference's file is gone: ~/" + ref.getRelativePathFrom (home()));
}

TEST_F (AppReferenceWindow, AnAnalysedReferenceInsideTheProjectIsSavedRelative)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"reference": {"result": {"ok": true, "name": "ref", "lufs_i": -10,
        "lufs_delta_db": 2, "bands": [{"band": "sub", "delta_db": 3}]}}}})"));
    open();
    const auto ref = rct::writeWav (w->getProjectFolder().getChildFile ("audio/ref.wav"), 2.0);
    // The object is reference-counted, and the var made from it in the call below takes charge of
    // its lifetime.
    auto* args = new juce::DynamicObject();
    args->setProperty ("path", ref.getFullPathName());
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("agent.reference"), juce::var (args))["ok"]);
    EXPECT_NE (w->referenceWindow, nullptr) << "the window shows the card while it loads";
    // Both conditions are awaited: the save below must come after the result has reached the card.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning() && w->referenceCard->matched; }, 60000));

    ASSERT_TRUE (w->saveSession());
    const auto text = w->getProjectFolder().getChildFile ("session.tracktionedit").loadFileAsString();
    // The path is stored relative to the project folder with the folder's own name left out.
    EXPECT_TRUE (text.contains ("pelvaronReferencePath=\"audio/ref.wav\"")) << text.substring (0, 400);
}

TEST_F (AppReferenceWindow, AReferenceChosenByTheUserLoadsAsTheSessionsReference)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"reference": {"result": {"ok": true, "name": "ref", "lufs_delta_db": 2}}}})"));
    open();
    const auto ref = rct::writeWav (w->getProjectFolder().getChildFile ("audio/ref.wav"), 2.0);
    juce::String title;
    // The responder holds references to this test's local variables, so it is removed below once
    // the pick has loaded.
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)>)
    {
        title = shown.title;
        if (shown.chooser)
            shown.pick (ref);
    });

    // The user's own door: no path, the chooser asks, and the pick loads as the session's.
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("agent.reference"), rct::match ("{}"))["ok"]);
    // Waits on the session's own record of the reference; the card is compared with it afterwards.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->getSession().loadedReference().matched; }, 60000));
    dawalerts::setResponder ({});
    EXPECT_EQ (title, "Choose a reference track");
    EXPECT_NE (w->referenceWindow, nullptr) << "the window shows the card while it loads";
    EXPECT_EQ (w->referenceCard->path, ref.getFullPathName()) << "the card shows the session's reference";
    EXPECT_TRUE ((bool) listen (R"({"on": true})")["listening"]);
    EXPECT_EQ (w->browser->auditioningFile(), ref);
    listen (R"({"on": false})");
}
