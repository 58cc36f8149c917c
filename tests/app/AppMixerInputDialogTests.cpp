// The window's audio input dialog: "Configure…" of a track strip's input menus opens one
// dialog on the device's channel pairs (a second pick brings it back), refuses while a take
// records, and its buttons run "audio_input.configure" with the rows then showing the
// device's new state.
#include "daw/prefs/AudioInputConfigPanel.h"
#include "tests/app/AppMixerAnswersFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/X11.h"

#include "engine/devices/DeviceManager.h"

using namespace app_mixer_answers;

namespace mixer_input_dialog_tests
{
    // The three escaped bytes are one dash in UTF-8, so the text has to be read by fromUTF8. The
    // space after them also ends the last hex escape, which would otherwise swallow a following
    // hex digit.
    const juce::String dialogTitle = juce::String::fromUTF8 ("Audio inputs \xe2\x80\x94 configure");

    int openDialogCount()
    {
        // Counts on the desktop instead of asking the window, whose single pointer could not
        // reveal a second dialog. Hidden dialogs are left out.
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* d = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (d->getName() == dialogTitle && d->isVisible())
                    ++count;
        return count;
    }
}

using namespace mixer_input_dialog_tests;

class AppMixerAnswersInputDialog : public MixerAnswersWindow
{
protected:
    void SetUp() override
    {
        MixerAnswersWindow::SetUp();
        // The device is opened after the base class has made the window, because it goes through
        // that window's engine. Four inputs give two pairs.
        openDevice (4);
    }

    void TearDown() override
    {
        // The dialog goes before the window it asks. The pointer to the window is null when a test
        // has already closed it, and deleting a null dialog does nothing.
        if (w != nullptr)
            delete w->audioInputDialog.getComponent();

        MixerAnswersWindow::TearDown();
    }

    // The ASSERT leaves this helper only, not the calling test. Tests that want another channel
    // count close the current device first.
    void openDevice (int inputs)
    {
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = inputs;
        o.numOutputChannels = 2;
        ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o), nullptr);
    }

    // Null while no dialog is open. It is looked up anew on every call, so a panel from a closed
    // dialog is never handed out.
    AudioInputConfigPanel* panel()
    {
        auto* dialog = w->audioInputDialog.getComponent();
        return dialog != nullptr ? dynamic_cast<AudioInputConfigPanel*> (dialog->getContentComponent()) : nullptr;
    }

    /** Clicks the button and waits for the panel's rows to be built again. */
    void clickAndWait (juce::Button& button)
    {
        auto* p = panel();
        ASSERT_NE (p, nullptr);
        // The rows are built again from a fresh list: count the lists asked for.
        auto lists = std::make_shared<int> (0);
        // The old function is moved into the wrapper's capture before the member is overwritten,
        // so the real list is still returned. The wrapper stays in the panel after this helper
        // returns, which is why the counter is shared and not a local variable.
        p->listChannels = [lists, list = p->listChannels] { ++*lists; return list(); };
        const auto commandsBefore = seen.size();
        // The click is posted, not run at once, so both counts are polled. The rebuild may delete
        // the button, so the reference must not be used after this.
        button.triggerClick();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return seen.size() > commandsBefore && *lists > 0; }, 5000))
            << "the click ran its command and the rows were built again";
    }

    /** The status line, once it says what is expected (or the wait runs out). */
    void expectStatus (const juce::String& expected)
    {
        // The result of the wait is ignored on purpose: on a timeout the comparison below fails
        // and prints both texts.
        qtest::pumpUntil ([&] { return w->statusText == expected; }, 5000);
        EXPECT_EQ (w->statusText, expected);
    }
};

TEST_F (AppMixerAnswersInputDialog, ConfigureOpensOneDialogAndAPickAgainBringsItBack)
{
    auto& kick = strip ("Kick");
    ASSERT_NE (kick.onConfigureInputs, nullptr) << "a track strip's input menus end with Configure";
    EXPECT_NE (strip ("Bass").onConfigureInputs, nullptr);
    EXPECT_EQ (strip ("bus:Drums").onConfigureInputs, nullptr);
    EXPECT_EQ (strip ("master").onConfigureInputs, nullptr);

    kick.onConfigureInputs();
    auto* dialog = w->audioInputDialog.getComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), dialogTitle);
    EXPECT_FALSE (dialog->isCurrentlyModal()) << "the mixer stays usable beside it";
    EXPECT_TRUE (dialog->isResizable());
    ASSERT_NE (panel(), nullptr);
    EXPECT_EQ (panel()->getRows().size(), 2u) << "one row per pair of the four inputs";
    EXPECT_EQ (openDialogCount(), 1);

    // A different strip asks this time, which shows that the dialog belongs to the window and not
    // to the strip that opened it.
    strip ("Snare").onConfigureInputs();
    EXPECT_EQ (w->audioInputDialog.getComponent(), dialog) << "the open one comes to the front";
    EXPECT_EQ (openDialogCount(), 1);

    // Escape closes it; it deletes itself.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The dialog is deleted some time after the key press, so the window's pointer is polled; from
    // here on the local raw pointer must not be used.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->audioInputDialog == nullptr; }, 5000));

    // While a take records nothing opens, with the inputs already open as well.
    w->takeFlag = true;
    kick.onConfigureInputs();
    EXPECT_EQ (w->audioInputDialog.getComponent(), nullptr);
    EXPECT_EQ (openDialogCount(), 0);
    expectStatus ("stop recording first - this would throw away the take in progress");
    w->takeFlag = false;
}

TEST_F (AppMixerAnswersInputDialog, WithoutInputsNothingOpensAndTheStatusSaysWhy)
{
    // The device that replaces it is open and has two outputs but no inputs, so the refusal comes
    // from the missing inputs and not from a missing device.
    w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
    openDevice (0);
    strip ("Kick").onConfigureInputs();
    EXPECT_EQ (w->audioInputDialog.getComponent(), nullptr);
    expectStatus ("no audio input (grant mic permission)");
}

TEST_F (AppMixerAnswersInputDialog, TheButtonsConfigureTheDeviceAndTheRowsShowItsNewState)
{
    // The device starts with its first two channels paired and every channel on.
    for (int channel = 0; channel < 4; ++channel)
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("audio_input.configure"),
                                              juce::JSON::parse ("{\"channel\": " + juce::String (channel) + ", \"enabled\": true}"))["ok"]);
    // Pairing names the first channel of the pair, so channel 0 stands for 0 and 1. The setup runs
    // the same command the buttons do and checks each answer.
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("audio_input.configure"),
                                          juce::JSON::parse (R"({"channel": 0, "stereo": true})"))["ok"]);

    strip ("Kick").onConfigureInputs();
    ASSERT_NE (panel(), nullptr);
    // A reference to the panel's own list: after a rebuild rows[0] is the new row, whereas a row
    // or button kept from before would be gone.
    auto& rows = panel()->getRows();
    ASSERT_EQ (rows.size(), 2u);
    ASSERT_TRUE (rows[0]->stereo);

    EXPECT_EQ (rows[0]->pairButton->getButtonText(), "Stereo");
    ASSERT_EQ (rows[0]->toggles.size(), 1u);
    EXPECT_EQ (rows[0]->toggles[0]->getButtonText(), "On");
    // Drops the five setup commands, so that the next call returns what the click ran and nothing
    // else.
    takeCommands();

    clickAndWait (*rows[0]->pairButton);
    EXPECT_EQ (takeCommands().joinIntoString (";"), R"(audio_input.configure {"channel": 0, "stereo": false})");
    EXPECT_FALSE (rows[0]->stereo) << "the device split the pair";
    EXPECT_EQ (rows[0]->pairButton->getButtonText(), "Mono");
    ASSERT_EQ (rows[0]->toggles.size(), 2u) << "one toggle per channel";

    // In a split pair the toggles carry the device's channel names, since a plain "On" would not
    // tell the two apart.
    const auto names = w->getEngine().getDeviceManager().deviceManager.getCurrentAudioDevice()->getInputChannelNames();
    EXPECT_EQ (rows[0]->toggles[0]->getButtonText(), names[0]);
    EXPECT_EQ (rows[0]->toggles[1]->getButtonText(), names[1]);
    ASSERT_TRUE (rows[0]->toggles[1]->getToggleState());

    // The second toggle of the first row is channel 2 * 0 + 1 = 1, the number expected in the
    // command.
    clickAndWait (*rows[0]->toggles[1]);
    EXPECT_EQ (takeCommands().joinIntoString (";"), R"(audio_input.configure {"channel": 1, "enabled": false})");
    EXPECT_FALSE (rows[0]->toggles[1]->getToggleState()) << "the device switched the channel off";
    EXPECT_TRUE (rows[0]->toggles[0]->getToggleState());
}

TEST_F (AppMixerAnswersInputDialog, TheLastOfAnOddChannelCountHasNoPartner)
{
    w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
    openDevice (3);
    strip ("Kick").onConfigureInputs();
    ASSERT_NE (panel(), nullptr);
    const auto& rows = panel()->getRows();
    // Three inputs make the rows 0 with 1 and 2 alone, so the odd channel still gets a row, with
    // one toggle and a pair button that cannot be pressed.
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_TRUE (rows[0]->pairButton->isEnabled());
    EXPECT_FALSE (rows[1]->pairButton->isEnabled());
    EXPECT_EQ (rows[1]->pairButton->getTooltip(), "This channel has no channel after it to pair with.");
    ASSERT_EQ (rows[1]->toggles.size(), 1u);
    EXPECT_EQ (rows[1]->toggles[0]->getButtonText(), "On");
}

TEST_F (AppMixerAnswersInputDialog, TheDialogClosesWithItsWindow)
{
    strip ("Kick").onConfigureInputs();
    // This pointer turns null when the dialog is deleted, so it can still be tested after the
    // window has gone.
    juce::Component::SafePointer<juce::DialogWindow> dialog (w->audioInputDialog.getComponent());
    ASSERT_NE (dialog, nullptr);

    w.reset();
    EXPECT_EQ (dialog, nullptr) << "no dialog is left asking a closed window";
    EXPECT_EQ (openDialogCount(), 0);
}

TEST_F (AppMixerAnswersInputDialog, ScreenshotOfTheDialog)
{
    strip ("Kick").onConfigureInputs();
    auto* dialog = w->audioInputDialog.getComponent();
    ASSERT_NE (dialog, nullptr);
    auto* p = panel();
    ASSERT_NE (p, nullptr);
    // Split the second pair so that both row shapes show.
    if (p->getRows()[1]->stereo)
        clickAndWait (*p->getRows()[1]->pairButton);

    qtest::pumpFor (100);   // lets the rebuilt rows' posted repaints run; the picture is painted at once below
    // The panel is painted into an image directly, so the picture does not depend on what covers
    // the dialog on screen.
    const auto picture = p->createComponentSnapshot (p->getLocalBounds());
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (picture, "mixer-audio-input-dialog.png"));

    // Every third pixel both ways is compared with this one, and the search stops at the first
    // that differs. A picture of one flat colour leaves varied false and fails.
    const auto first = picture.getPixelAt (1, 1);
    bool varied = false;
    for (int y = 0; y < picture.getHeight() && ! varied; y += 3)
        for (int x = 0; x < picture.getWidth() && ! varied; x += 3)
            varied = picture.getPixelAt (x, y) != first;
    EXPECT_TRUE (varied);
}
