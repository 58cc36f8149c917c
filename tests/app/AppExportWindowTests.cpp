// The session window's side of the export window (the folder it offers and stores is held
// headless: tests/core/CoreExportFoldersTests.cpp): opening the window once with the stored
// defaults, starting an export from the panel (and the refusals while another export or
// errand runs), the callbacks once the window is gone, revealing the file, and one export
// end to end.
#include "AppPrefsWindowFixture.h"

#include "daw/export/ExportPanel.h"
#include "daw/window/WindowTexts.h"
#include "tests/support/SoundFileTools.h"

#include <gtest/gtest.h>

namespace app_export_window_tests
{
    namespace te = tracktion::engine;
    using dawexport::ExportPanel;
    using app_prefs_window_fixture::storedPrefs;

    // The texts compared here hold an em dash as the raw bytes e2 80 94. A juce::String made
    // straight from a char pointer expects plain ASCII, so such texts have to be decoded as UTF-8
    // first or the comparison would fail.
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }
}

using namespace app_export_window_tests;

class AppExportWindow : public AppPrefsWindowTest
{
protected:
    // Opens the export window, or finds the one already open, and hands out its panel. The dialog
    // owns the panel, so the reference is good only until the dialog or the session window is
    // deleted.
    ExportPanel& openPanel()
    {
        w->showExportPanel();
        auto* panel = w->openExportPanel();
        EXPECT_NE (panel, nullptr);
        return *panel;
    }
};

TEST_F (AppExportWindow, OpensOnceWithTheStoredDefaults)
{
    // Set before the panel opens, because the panel takes its starting choices from these live
    // preferences as it is made.
    auto& live = dawprefs::live();
    live.exportFormat = "flac";
    live.exportBitDepth = 16;
    live.exportNormaliseDb = -3.0;
    live.exportStems = true;

    auto& edit = *w->getEdit();
    // Counted before the two extra tracks exist, with the names the panel leaves out skipped. If
    // the edit has one ordinary track it grows to three below, and the panel must still say one.
    const int ordinary = [&]
    {
        int n = 0;
        for (auto* t : te::getAudioTracks (edit))
            if (! t->getName().startsWith ("bus:") && ! t->getName().startsWith ("return:"))
                ++n;
        return n;
    }();
    edit.ensureNumberOfAudioTracks (te::getAudioTracks (edit).size() + 2);
    te::getAudioTracks (edit).getLast()->setName ("bus:Drums");
    te::getAudioTracks (edit)[te::getAudioTracks (edit).size() - 2]->setName ("return:Verb");

    // The window is asked for twice after this count, and the second request must find the first
    // window instead of adding another, so the total rises by exactly one.
    const auto before = juce::TopLevelWindow::getNumTopLevelWindows();
    auto& panel = openPanel();
    w->showExportPanel();
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), before + 1) << "one window";
    ASSERT_NE (w->exportDialog, nullptr);
    EXPECT_EQ (w->exportDialog->getName(), "Export");
    EXPECT_EQ (w->openExportPanel(), &panel);

    EXPECT_EQ (panel.chosenFormat(), "flac");
    // The rows hold the index of a choice, not its value: 16 bits is the first depth offered for
    // flac.
    EXPECT_EQ (panel.depthRow.selected, 0);
    EXPECT_EQ (panel.normaliseField->getText(), "-3.0");
    EXPECT_TRUE (panel.stemsToggle->getToggleState());
    EXPECT_EQ (panel.data.trackCount, ordinary);
    EXPECT_EQ (panel.data.name, "Song");
    EXPECT_EQ (panel.data.folder, w->getProjectFolder().getChildFile ("bounces").getFullPathName());
    EXPECT_FALSE (panel.data.mp3Available);
    // The loop comes from the edit, 4 s long, and with a loop there the panel has a range row;
    // without one a test could not choose a range through it.
    EXPECT_TRUE (panel.data.hasLoop);
    EXPECT_DOUBLE_EQ (panel.data.loopEnd, 4.0);
    EXPECT_DOUBLE_EQ (panel.data.sessionRate, 44100.0);
    EXPECT_NE (panel.rangeRow, nullptr);
}

TEST_F (AppExportWindow, RefusedWhileAnExportRendersAndNothingIsStored)
{
    auto& panel = openPanel();
    // Deleted once the panel is open, so that a file found afterwards can only have been written
    // by the export button.
    dawprefs::defaultPrefsFile().deleteFile();
    // Raising the flag by hand stands for a render in progress without starting one. It is lowered
    // right after the click, so that nothing later in the test sees an export that does not exist.
    w->exportRunning = true;
    panel.rightAction();
    w->exportRunning = false;

    EXPECT_EQ (panel.stage, ExportPanel::failed);
    EXPECT_EQ (panel.message, u8 ("an export is still rendering \xe2\x80\x94 try again in a moment"));
    EXPECT_EQ (panel.resultFile, juce::File());
    EXPECT_FALSE (dawprefs::defaultPrefsFile().exists()) << "nothing stored";
    EXPECT_FALSE (w->runThread.isThreadRunning());
}

// Differs from the refusal above in its order: the choices are stored before the errand is found
// to be running, so the preferences change although no export starts.
TEST_F (AppExportWindow, RefusedWhileAnErrandRunsWithItsWords)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"run": {"no_end": true}}})"));
    // The setter puts the earlier value back when the test leaves its scope, so the tests that
    // follow in the same process keep theirs.
    const juce::ScopedValueSetter<int> shortWindDown (BrainClient::cancelWindDownMs, 500);
    auto& panel = openPanel();
    ASSERT_TRUE (w->startAction ("run"));

    // Index 1 is aiff, which the stored preference below confirms.
    panel.formatRow.selected = 1;
    panel.applyConstraints();
    panel.rightAction();
    EXPECT_EQ (panel.stage, ExportPanel::failed);
    EXPECT_EQ (panel.message, DawComponent::errandWords ("run") + u8 (" \xe2\x80\x94 try again in a moment"));
    EXPECT_FALSE (panel.isTimerRunning());
    EXPECT_EQ (storedPrefs()["exportFormat"].toString(), "aiff") << "the defaults were already written";
    finishErrand();
}

TEST_F (AppExportWindow, AShortErrandOfTheWindowsOwnIsWaitedForAndTheExportThenRuns)
{
    // The brain holds a look into another project until the test lets it go.
    const auto release = home().getChildFile ("release-peek");
    // The errand ends only when the release file appears, so the test decides how long the export
    // has to wait and does not depend on timing.
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"project_peek": {"hold_until_file": ")"
                                         + release.getFullPathName() + R"("}}})"));
    const auto folder = home().getChildFile ("Deliveries");
    ASSERT_TRUE (folder.createDirectory());

    // The cancelled pass goes first and leaves the panel on its settings stage, from which the
    // second pass can start an export in the same window.
    for (const bool cancelled : { true, false })
    {
        SCOPED_TRACE (cancelled ? "cancelled while it waits" : "waited for");
        // The first pass leaves the release file behind. Without this the second errand would end
        // at once and there would be nothing to wait for.
        release.deleteFile();
        auto& panel = openPanel();
        panel.data.folder = folder.getFullPathName();
        panel.nameEditor.setText (cancelled ? "Cancelled" : "Waited");
        w->peekDir = home().getChildFile ("elsewhere").getFullPathName();
        ASSERT_TRUE (w->startAction ("project_peek"));

        // A "run" errand refuses the export, but this one is waited for: the panel shows the
        // rendering stage at once, while the errand still holds the run thread.
        panel.rightAction();
        EXPECT_EQ (panel.stage, ExportPanel::rendering) << panel.message;
        EXPECT_EQ (panel.leftButton.getButtonText(), "Cancel export");
        qtest::pumpFor (300);   // kept short: the export is to go on waiting for the held errand
        EXPECT_TRUE (w->runThread.isThreadRunning()) << "the errand still runs";
        EXPECT_EQ (panel.stage, ExportPanel::rendering) << "the export still waits: " << panel.message;

        if (cancelled)
        {
            // While rendering, the left button cancels. The panel has to return to its settings
            // while the errand is still held, which shows that cancelling does not wait for the
            // errand.
            panel.leftAction();
            ASSERT_TRUE (qtest::pumpUntil ([&] { return panel.stage != ExportPanel::rendering; }, 10000));
            EXPECT_EQ (panel.stage, ExportPanel::settings);
        }

        ASSERT_TRUE (release.create());
        // Both conditions are needed. In the cancelled pass the stage has already changed, so the
        // wait is for the thread; in the other pass the errand ends first and the wait is for the
        // render.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && panel.stage != ExportPanel::rendering; },
                                       120000));
        const auto file = folder.getChildFile (cancelled ? "Cancelled.wav" : "Waited.wav");

        if (cancelled)
        {
            qtest::pumpFor (300);   // kept short: after the errand ends a cancelled export is to start no render
            EXPECT_EQ (panel.stage, ExportPanel::settings);
            EXPECT_FALSE (file.exists()) << "a cancelled export renders nothing";
        }
        else
        {
            EXPECT_EQ (panel.stage, ExportPanel::done) << panel.message;
            EXPECT_EQ (panel.resultFile, file);
            EXPECT_TRUE (file.existsAsFile());
        }
    }
}

TEST_F (AppExportWindow, TheRunsRefusalReachesThePanel)
{
    auto& panel = openPanel();
    ASSERT_NE (panel.rangeRow, nullptr);
    panel.rangeRow->selected = 1;
    // The loop is removed after the panel has offered it and it has been chosen. The panel
    // therefore starts the export as usual, and the refusal comes from the run and arrives later,
    // through the pump.
    w->getEdit()->getTransport().setLoopRange ({});
    panel.rightAction();
    EXPECT_EQ (panel.stage, ExportPanel::rendering);

    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel.stage != ExportPanel::rendering; }, 60000));
    EXPECT_EQ (panel.stage, ExportPanel::failed);
    EXPECT_EQ (panel.message, "can't export the loop: no loop range is set");
    EXPECT_EQ (panel.resultFile, juce::File());
    EXPECT_FALSE (panel.isTimerRunning());
    EXPECT_EQ (panel.leftButton.getButtonText(), "Back");
}

TEST_F (AppExportWindow, TheCallbacksOnceTheWindowIsGone)
{
    auto& panel = openPanel();
    // A pointer of the test's own, because the window's exportDialog member goes with the window.
    // It turns null when the dialog is deleted, which is what the check after the reset reads.
    juce::Component::SafePointer<juce::DialogWindow> dialog (w->exportDialog.getComponent());
    w->exportProgress = 0.4f;
    EXPECT_FLOAT_EQ (panel.callbacks.progress(), 0.4f);
    w->exportCancel = false;
    panel.callbacks.cancel();
    EXPECT_TRUE (w->exportCancel.load());

    // Reveal: only a file that exists, through the window's reveal.
    juce::Array<juce::File> revealed;
    // The seam receives the file in place of the desktop's file manager, so the test can list what
    // would have been revealed.
    w->revealSeam = [&revealed] (const juce::File& f) { revealed.add (f); };
    const auto written = home().getChildFile ("written.wav");
    ASSERT_TRUE (written.replaceWithText ("x"));
    panel.stage = ExportPanel::done;
    panel.resultFile = written;
    panel.applyStage();
    EXPECT_EQ (panel.leftButton.getButtonText(), windowtexts::revealInFileManager());
    panel.leftAction();
    // The second press names a file that does not exist and must add nothing, so the list still
    // holds just the first one.
    panel.resultFile = home().getChildFile ("deleted.wav");
    panel.leftAction();
    EXPECT_EQ (revealed, juce::Array<juce::File> ({ written }));

    // The callbacks outlive the window (the window closes its export window as it goes).
    const auto callbacks = panel.callbacks;
    // From here the panel reference is dead and only the copied callbacks may be used. Progress
    // answers 0 instead of the 0.4 set earlier, and the others must return without touching the
    // deleted window.
    w.reset();
    EXPECT_EQ (dialog, nullptr);
    EXPECT_FLOAT_EQ (callbacks.progress(), 0.0f);
    callbacks.cancel();
    callbacks.chooseFolder();
    callbacks.start ({});
    callbacks.close();
}

TEST_F (AppExportWindow, OneExportEndToEnd)
{
    if (! qtest::tools::hasSox())
        GTEST_SKIP() << "sox is not installed";

    const auto folder = home().getChildFile ("Deliveries");
    ASSERT_TRUE (folder.createDirectory());
    juce::String chooserTitle;
    // Answers the folder chooser at once with the prepared folder. The title is kept so that the
    // test can tell which question was asked.
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)>)
    {
        chooserTitle = shown.title;
        if (shown.chooser)
            shown.pick (folder);
    });

    auto& panel = openPanel();
    // A picked folder is stored straight away, before any export is started.
    panel.pathLabel.onClick();
    EXPECT_EQ (chooserTitle, "Choose the export folder");
    EXPECT_EQ (panel.data.folder, folder.getFullPathName());
    EXPECT_EQ (panel.pathLabel.text, folder.getFullPathName());
    EXPECT_EQ (storedPrefs()["exportFolder"].toString(), folder.getFullPathName());

    panel.nameEditor.setText ("Mix A");
    // Index 2 is flac and depth 0 is 16 bits; range 1 below is the loop. The finished file is
    // checked against all three: type flac, 16 bits and 4 s long.
    panel.formatRow.selected = 2;
    panel.depthRow.selected = 0;
    panel.applyConstraints();
    panel.rangeRow->selected = 1;
    panel.rightAction();

    EXPECT_EQ (panel.stage, ExportPanel::rendering);
    EXPECT_TRUE (panel.isTimerRunning());
    // Integer division gives 66 ms, so the panel polls the progress about 15 times a second, and
    // only while it renders.
    EXPECT_EQ (panel.getTimerInterval(), 1000 / 15);
    EXPECT_EQ (panel.leftButton.getButtonText(), "Cancel export");

    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel.stage != ExportPanel::rendering; }, 120000));
    EXPECT_EQ (panel.stage, ExportPanel::done) << panel.message;
    EXPECT_FALSE (panel.isTimerRunning());
    const auto file = folder.getChildFile ("Mix A.flac");
    EXPECT_EQ (panel.resultFile, file);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (qtest::tools::soxi ("-b", file), "16");
    EXPECT_EQ (qtest::tools::soxi ("-t", file), "flac");
    EXPECT_NEAR (qtest::tools::soxi ("-D", file).getDoubleValue(), 4.0, 0.05) << "the loop range";

    const auto stored = storedPrefs();
    EXPECT_EQ (stored["exportFormat"].toString(), "flac");
    EXPECT_EQ ((int) stored["exportBitDepth"], 16);
    EXPECT_EQ (stored["exportFolder"].toString(), folder.getFullPathName());

    // The next opening starts with the whole song again, and with the stored choices.
    delete w->exportDialog.getComponent();
    // With the old dialog deleted, this builds a new panel from the stored preferences. Had it
    // stayed open, the same panel would have come back with the loop still chosen.
    auto& again = openPanel();
    EXPECT_EQ (again.rangeRow->selected, 0);
    EXPECT_EQ (again.chosenFormat(), "flac");
    EXPECT_EQ (again.data.folder, folder.getFullPathName());
}
