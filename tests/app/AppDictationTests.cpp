// Dictation into the composer through the engine interface, driven by a scripted engine:
// where the dictated words go, the phrases the engine is given, the level, the end and the
// send that cancels; and the system's engine, which on Linux says dictation is not there.

#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/agent/Dictation.h"
#include "daw/agent/panel/EngineerPanel.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"

namespace dictation_tests
{
    /** What the window gave the scripted engine, shared with the test. */
    struct Script
    {
        // The phrases are those of the latest start(); an earlier list is overwritten.
        juce::StringArray phrases;
        // The window's own callbacks. The test plays the engine by calling them, and they are
        // empty before the first start() and after a cancel().
        dictation::Events events;
        int starts = 0, stops = 0, cancels = 0;
        bool running = false;
    };

    // The engine hears nothing and calls nothing by itself. It notes what the window asked in the
    // shared script, which the test can still read when the window has let go of the engine.
    class ScriptedEngine final : public dictation::Engine
    {
    public:
        explicit ScriptedEngine (std::shared_ptr<Script> s) : script (std::move (s)) {}

        void start (const juce::StringArray& phrases, dictation::Events events) override
        {
            ++script->starts;
            script->phrases = phrases;
            script->events = std::move (events);
            script->running = true;
        }

        void stop() override
        {
            // Stopping leaves the callbacks and the running flag alone. As with a real end that
            // comes later, dictation is over for the window only when the test calls finished().
            ++script->stops;
        }

        void cancel() override
        {
            ++script->cancels;
            // The callbacks are dropped so that nothing can reach the window after a cancel, not
            // even finished(). The window has to tidy up by itself.
            script->events = {};
            script->running = false;
        }

        bool listening() const override { return script->running; }

    private:
        std::shared_ptr<Script> script;
    };
}

namespace dt = dictation_tests;

class AppDictation : public AppStandInBrainTest
{
protected:
    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        ASSERT_TRUE (script.replaceWithText ("{}"));
        scripted = std::make_shared<dt::Script>();
        // The lambda holds its own share of the script, so an engine made later still writes where
        // the test reads.
        dictation::factoryForConsole() = [s = scripted] { return std::make_unique<dt::ScriptedEngine> (s); };
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        ASSERT_NE (w->engineerPanel, nullptr);
        w->engineerPanel->setSize (418, 880);
    }

    void TearDown() override
    {
        // The window and its engine go first. The factory is shared by the whole process, so it is
        // cleared here; left in place it would hand the scripted engine to tests that run later.
        w.reset();
        dictation::factoryForConsole() = {};
        AppStandInBrainTest::TearDown();
    }

    EngineerPanel& panel() { return *w->engineerPanel; }
    juce::String composer() { return panel().editor.getText(); }

    void say (const juce::String& text, bool isFinal = false)
    {
        // Calling an empty std::function throws, so a dictation that was not started, or was
        // cancelled, shows up here as a plain failure.
        ASSERT_TRUE (scripted->events.text != nullptr);
        scripted->events.text (text, isFinal);
    }

    std::shared_ptr<dt::Script> scripted;
};

TEST_F (AppDictation, DictatedWordsJoinTheTextBeforeTheCaretAndPartialsReplaceTheirStretch)
{
    // A caret of -1 means the end of the text. The cases cover a joining space being added, a
    // space already there not being doubled, and no space put in when the words land at the very
    // start.
    struct Case { const char* before; int caret; const char* expected; };
    const Case cases[] = { { "make it", -1, "make it louder" }, { "make it ", -1, "make it louder" },
                           { "make it", 0, "loudermake it" }, { "", 0, "louder" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before);
        panel().editor.setText (c.before);
        panel().editor.setCaretPosition (c.caret < 0 ? panel().editor.getTotalNumChars() : c.caret);
        w->toggleDictation();
        ASSERT_TRUE (w->dictatingNow);

        // Partials arrive as the whole phrase so far. Appending them to "make it" would give "make
        // it lou loud louder"; replacing the stretch leaves "make it louder".
        for (const char* partial : { "lou", "loud", "louder" })
            say (partial);

        EXPECT_EQ (composer(), c.expected);
        // Empty text means an ordinary end. It has to clear dictatingNow, or the next case's
        // toggle would stop instead of start.
        scripted->events.finished ({});
        EXPECT_FALSE (w->dictatingNow);
    }

    // An empty transcript takes the stretch out; the next text puts it back.
    panel().editor.setText ("make it");
    panel().editor.setCaretPosition (7);
    w->toggleDictation();
    say ("louder");
    say ("");
    // The space that was put in to join the words goes with them, so the text is "make it" and not
    // "make it " with a blank at its end.
    EXPECT_EQ (composer(), "make it");
    say ("louder", true);
    EXPECT_EQ (composer(), "make it louder");
    // Four cases and this last dictation make five starts.
    EXPECT_EQ (scripted->starts, 5) << "one engine, started for each dictation";
}

TEST_F (AppDictation, TheEngineIsGivenTheBuiltInPhrasesThenTheTrackNamesOnce)
{
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (3);
    auto tracks = tracktion::engine::getAudioTracks (edit);
    ASSERT_GE (tracks.size(), 3);
    // "kick" is also a built-in phrase and "Vox" comes twice, so one list tries both ways a name
    // could be repeated.
    const char* names[] = { "kick", "Vox", "Vox" };
    for (int i = 0; i < 3; ++i)
        tracks[i]->setName (names[i]);
    // The edit may have come with more than three tracks. Naming the rest "Vox" as well keeps the
    // expected count the same however many there are.
    for (int i = 3; i < tracks.size(); ++i)
        tracks[i]->setName ("Vox");

    w->toggleDictation();
    const auto& phrases = scripted->phrases;
    // The built-in phrases fill places 0 to 39 and "Vox" takes place 40, which makes 41. The track
    // called "kick" adds nothing, as index 35 below lies among the built-in ones.
    ASSERT_EQ (phrases.size(), 41) << phrases.joinIntoString ("|");
    EXPECT_EQ (phrases[0], "de-esser");
    EXPECT_EQ (phrases[39], "sub");
    EXPECT_EQ (phrases[40], "Vox");
    EXPECT_EQ (phrases.indexOf ("kick"), 35);
}

TEST_F (AppDictation, TheButtonLevelEndAndTakeGuard)
{
    // The button's two states.
    panel().setDictating (true);
    EXPECT_EQ (panel().voiceButton.getButtonText(), "Listening");
    EXPECT_EQ (panel().voiceButton.getTitle(), "Stop dictating");
    panel().setDictating (false);
    EXPECT_EQ (panel().voiceButton.getButtonText(), "Voice");
    EXPECT_EQ (panel().voiceButton.getTitle(), "Dictate");
    EXPECT_EQ (panel().dictationLevel, 0.0f);

    // While a take records nothing starts.
    w->takeFlag = true;
    w->toggleDictation();
    EXPECT_EQ (scripted->starts, 0);
    EXPECT_FALSE (w->dictatingNow);
    // back() on an empty list is undefined, so the feed is checked before its last line is read.
    ASSERT_FALSE (panel().feed.blocks.empty());
    EXPECT_EQ (panel().feed.blocks.back().text, "dictation waits for the take to end");
    w->takeFlag = false;

    // The level repaints only for a change of 0.01 or more.
    w->toggleDictation();
    ASSERT_EQ (scripted->starts, 1);
    // Only the difference matters, because starting the dictation may already have repainted the
    // level.
    const int before = panel().dictationLevelRepaints;
    scripted->events.level (0.5f);
    scripted->events.level (0.505f);
    scripted->events.level (0.509f);
    // 0.5 repaints; 0.505 and 0.509 lie 0.005 and 0.009 away from it and don't. The step to 0.52
    // is over 0.01 and repaints once more.
    EXPECT_EQ (panel().dictationLevelRepaints, before + 1);
    scripted->events.level (0.52f);
    EXPECT_EQ (panel().dictationLevelRepaints, before + 2);

    // Voice again stops; the engine's end with a message shows it.
    w->toggleDictation();
    // The second toggle only asks the engine to stop. The window stays in dictation until
    // finished() comes, and its message is what lands in the feed.
    EXPECT_EQ (scripted->stops, 1);
    scripted->events.finished ("Dictation stopped: the microphone went away");
    EXPECT_FALSE (w->dictatingNow);
    EXPECT_EQ (panel().voiceButton.getButtonText(), "Voice");
    EXPECT_EQ (panel().feed.blocks.back().text, "Dictation stopped: the microphone went away");
}

TEST_F (AppDictation, ReturnWhileDictatingSendsAndCancelsWithoutAnEnd)
{
    w->toggleDictation();
    say ("make it louder");
    ASSERT_TRUE (w->dictatingNow);
    const auto returnKey = juce::KeyPress (juce::KeyPress::returnKey);
    panel().keyPressed (returnKey, &panel().editor);
    panel().send();

    // Return and send() are both tried, yet the engine is cancelled once: the dictation is already
    // over for the second of them.
    EXPECT_EQ (scripted->cancels, 1);
    EXPECT_EQ (scripted->stops, 0);
    EXPECT_FALSE (w->dictatingNow);
    EXPECT_EQ (panel().voiceButton.getButtonText(), "Voice");
    EXPECT_EQ (scripted->events.finished, nullptr) << "the cancelled engine calls nothing";
    // Sending may have started a run on a background thread. It is waited for so that the window
    // isn't torn down in the middle of it.
    qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000);
}

TEST_F (AppDictation, WithoutAScriptedEngineLinuxSaysDictationIsNotAvailable)
{
    // The window already exists when the factory is cleared, so this relies on the engine being
    // made when dictation first starts and not together with the window.
    dictation::factoryForConsole() = {};
    auto& devices = w->getEngine().getDeviceManager().deviceManager;
    // A copy of the setup, taken before the click, so that an input opened and left open by the
    // attempt would show as a difference in its channels.
    const auto setupBefore = devices.getAudioDeviceSetup();

    panel().voiceButton.triggerClick();
    // triggerClick() acts on a later message, so the feed is empty at first. Both conditions are
    // needed: the message has arrived and the window has left dictation again.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! panel().feed.blocks.empty() && ! w->dictatingNow; }, 5000));
    EXPECT_EQ (panel().feed.blocks.back().text, dictation::notAvailableText());
    EXPECT_EQ (panel().voiceButton.getButtonText(), "Voice");
    EXPECT_EQ (devices.getAudioDeviceSetup().inputChannels, setupBefore.inputChannels) << "no input was opened";
    EXPECT_FALSE (w->dictationEngine->listening());
}
