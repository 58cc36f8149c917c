// The transport bar in a session window: what each gesture of the bar, the pickers and the
// automation-arm toggle runs, the tempo gesture as one undo step, the key and metronome menus,
// the record-mode preference, and what the session timer feeds into the bar.
#include "tests/app/AppTransportWindowFixture.h"
#include "tests/support/MenuEntries.h"
#include "tests/support/FakeAudioDevice.h"

#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/RenderScope.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/tempo/TimeSigSetting.h"

namespace te = tracktion::engine;

namespace apptransportwiring_detail
{
    // The expected texts hold a dash as raw UTF-8 bytes, which juce::String's plain constructor
    // would not decode.
    juce::String wiringU8 (const char* text)   { return juce::String::fromUTF8 (text); }

    // Makes a left-button event in the component's own coordinates. The event counts as dragged
    // when the two points differ, so passing the same point twice gives a plain press or release.
    juce::MouseEvent wiringMouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, at != down);
    }
}

using namespace apptransportwiring_detail;

class AppTransportWiring : public AppTransportWindowFixture
{
protected:
    /** A second tempo from 2 s at 90 BPM; answers the first tempo's BPM. */
    void addTempoChangeAtTwoSeconds()
    {
        auto second = edit().tempoSequence.insertTempo (te::TimePosition::fromSeconds (2.0));
        ASSERT_NE (second, nullptr);
        second->setBpm (90.0);
        // With the history cleared, whatever the test undoes next is its own gesture and not this
        // insertion.
        edit().getUndoManager().clearUndoHistory();
    }

    // Reads the tempo at a given time whatever the playhead does, so a test can check both sides
    // of the change at 2 s.
    double bpmAt (double seconds) { return edit().tempoSequence.getBpmAt (te::TimePosition::fromSeconds (seconds)); }
};

//==============================================================================
TEST_F (AppTransportWiring, TheWindowTrimsTheBarToWhatItUses)
{
    w->resized();
    EXPECT_EQ (bar().getWidth(), bar().usedRight);
    EXPECT_GE (bar().centreX, 0);
    // centreX is in the bar's own coordinates: in the 1400 wide window the middle is 700, less the
    // bar's left edge.
    EXPECT_EQ (bar().centreX, w->getWidth() / 2 - bar().getX());
    EXPECT_TRUE (bar().metronomeButton.isVisible());
    EXPECT_EQ (&bar().edit, &edit());
}

TEST_F (AppTransportWiring, ATypedTempoChangesTheTempoInForceAtThePlayhead)
{
    addTempoChangeAtTwoSeconds();
    // 3 s lies after the change at 2 s, so the second tempo is the one in force and the first must
    // stay at 120.
    transport().setPosition (te::TimePosition::fromSeconds (3.0));
    bar().tempoCell.openEditor();
    // Selecting everything first makes the typed text replace the old number instead of joining
    // it.
    bar().tempoCell.editor->selectAll();
    bar().tempoCell.editor->insertTextAtCaret ("98.765");
    bar().tempoCell.commitEdit();

    // The three decimals survive, so the typed value is not rounded to the step a drag would use.
    EXPECT_NEAR (bpmAt (3.0), 98.765, 1.0e-6);
    EXPECT_NEAR (bpmAt (0.5), 120.0, 1.0e-6);
    EXPECT_FALSE (w->tempoDragOpen);
}

TEST_F (AppTransportWiring, ADragIsOneUndoStepOnTheTempoWhereItBegan)
{
    addTempoChangeAtTwoSeconds();
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    auto& cell = bar().tempoCell;
    const juce::Point<float> down (10.0f, 10.0f);

    cell.mouseDown (wiringMouseAt (cell, down, down));
    // The first move, 8 px up, opens the gesture and fixes its place at 0.5 s before the playhead
    // is moved away.
    cell.mouseDrag (wiringMouseAt (cell, { 10.0f, 2.0f }, down));

    // The playhead moves on during the drag; the tempo changed stays the one of 0.5 s.
    transport().setPosition (te::TimePosition::fromSeconds (3.0));

    // The pointer goes on to y = -6, -14, -22 and -30, so the last move is 40 px above the press.
    for (int i = 2; i <= 5; ++i)
        cell.mouseDrag (wiringMouseAt (cell, { 10.0f, 10.0f - 8.0f * (float) i }, down));

    EXPECT_TRUE (w->tempoDragOpen);
    EXPECT_NEAR (w->tempoDragAtS, 0.5, 1.0e-9);
    cell.mouseUp (wiringMouseAt (cell, { 10.0f, -30.0f }, down));

    EXPECT_FALSE (w->tempoDragOpen);
    // 40 px up adds 10 BPM, a quarter BPM for each pixel: 120 becomes 130. The tempo at 3 s, where
    // the playhead now is, stays at 90.
    EXPECT_NEAR (bpmAt (0.5), 130.0, 1.0e-6);
    EXPECT_NEAR (bpmAt (3.0), 90.0, 1.0e-6);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set tempo");
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_NEAR (bpmAt (0.5), 120.0, 1.0e-6);
    // Five moves and a release left a single step. Had any move opened its own, something would
    // remain to undo here.
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (AppTransportWiring, WhilePlayingTheDragAppliesAtMostEvery120Ms)
{
    transport().play (false);

    // The 120 ms limit is tested during playback, so without a running transport there is nothing
    // to check.
    if (! transport().isPlaying())
        GTEST_SKIP() << "no playback context here";

    // Live steps in quick succession: only the first is applied until 120 ms have passed.
    w->transportTempoLive (121.0);
    EXPECT_NEAR (bpmAt (0.0), 121.0, 1.0e-6);
    // The time of the step just applied, from which the next 120 ms are counted.
    const auto stamp = w->tempoDragStampMs;
    w->transportTempoLive (122.0);

    // A slow machine may have passed the limit already, and then 122 is rightly applied. The clock
    // is read after the call, so less than 120 here proves the call came within the limit.
    if (juce::Time::getMillisecondCounter() - stamp < 120)
        EXPECT_NEAR (bpmAt (0.0), 121.0, 1.0e-6);

    // Waiting 125 ms from now clears the limit whichever of the two steps was applied last.
    const auto soon = juce::Time::getMillisecondCounter() + 125;
    qtest::pumpUntil ([soon] { return juce::Time::getMillisecondCounter() >= soon; }, 2000);
    w->transportTempoLive (123.0);
    EXPECT_NEAR (bpmAt (0.0), 123.0, 1.0e-6);

    // The commit delivers the final value in the same step.
    w->transportTempoCommit (124.0);
    transport().stop (false, false);
    // The commit follows 123 at once and still takes effect, so the final value is not held back
    // by the limit.
    EXPECT_NEAR (bpmAt (0.0), 124.0, 1.0e-6);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set tempo");
}

TEST_F (AppTransportWiring, AGestureCutShortByANewBarLeavesTheNextItsOwnStep)
{
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    // A live step with no commit leaves the gesture open, as when the cell goes away under the
    // pointer.
    w->transportTempoLive (125.0);
    ASSERT_TRUE (w->tempoDragOpen);

    // The bar is rebuilt mid-gesture (another edit opened): the old cell never commits.
    w->rebuildTransport();
    // If the flag stayed set, the next drag would carry on the old gesture, with its place at 0.5
    // s and its undo step.
    EXPECT_FALSE (w->tempoDragOpen);

    addTempoChangeAtTwoSeconds();
    transport().setPosition (te::TimePosition::fromSeconds (3.0));
    auto& cell = bar().tempoCell;
    // The new cell is given the tempo at 3 s by hand, because a drag counts from the number the
    // cell shows: 90 plus 10 for 40 px gives 100.
    cell.bpm = 90.0;
    const juce::Point<float> down (10.0f, 10.0f);
    cell.mouseDown (wiringMouseAt (cell, down, down));
    cell.mouseDrag (wiringMouseAt (cell, { 10.0f, -30.0f }, down));
    cell.mouseUp (wiringMouseAt (cell, { 10.0f, -30.0f }, down));

    EXPECT_NEAR (bpmAt (3.0), 100.0, 1.0e-6);      // the tempo at the new playhead
    EXPECT_NEAR (bpmAt (0.5), 125.0, 1.0e-6);      // the old gesture's change stays
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set tempo");
    // The helper cleared the history after the first gesture, so this undo concerns the second one
    // and brings 100 back to 90.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_NEAR (bpmAt (3.0), 90.0, 1.0e-6);
}

//==============================================================================
TEST_F (AppTransportWiring, AKeyChoiceSetsTheProjectKeyAndTheTransposeChoiceMovesTheSong)
{
    // No measured key: the project key.
    w->readoutKeyText = {};
    // Choices below transposeItemBase set the project key. The minor keys go up by semitones from
    // 13 for C minor, so 22, nine steps on, is A minor.
    w->transportKeyPick (22);        // A minor
    EXPECT_EQ (w->statusText, "project key: A minor");
    EXPECT_EQ (w->projectKeyText(), "A min");
    // The cell shows the project key while there is no measured one, and its tooltip says which of
    // the two it is.
    w->refreshKeyCell();
    EXPECT_EQ (bar().keyCell.text, "A min");
    EXPECT_EQ (bar().keyCell.getTooltip(), wiringU8 ("Project key \xe2\x80\x94 click to set the key signature"));

    // A measured key, and a key chosen: the song's key is set, nothing is transposed.
    w->readoutKeyText = "G maj";
    // Emptied first, so that finding it empty afterwards shows this choice asked for no
    // transposition.
    w->transposeTonic = {};
    w->transportKeyPick (13);        // C minor
    EXPECT_EQ (w->statusText, "project key: C minor");
    EXPECT_EQ (w->projectKeyText(), "C min");
    EXPECT_TRUE (w->transposeTonic.isEmpty());
    // A transposition runs as an errand on this thread, so an idle thread confirms that none was
    // started.
    EXPECT_FALSE (w->runThread.isThreadRunning());

    // Transposing with no key heard says so and moves nothing.
    w->readoutKeyText = {};
    // The base offset turns the same key numbers into transpose choices, which need a measured key
    // to start from.
    w->transportKeyPick (KeyCell::transposeItemBase + 1);
    EXPECT_EQ (w->statusText, wiringU8 ("the song's key has not been heard yet \xe2\x80\x94 nothing to transpose from"));
    EXPECT_TRUE (w->transposeTonic.isEmpty());

    // The transpose choice on a measured key: the song keeps its mode and moves to the chosen
    // key's relative.
    struct Case { const char* song; int item; const char* tonic; };
    // Item 22 is A minor, whose relative major is C, so a song in C major gets C. Item 1 is C
    // major, whose relative minor is A, so a song in A minor gets A. The dorian song with item 5
    // is expected to get E.
    const Case cases[] { { "C maj", 22, "C" }, { "A min", 1, "A" }, { "E dor", 5, "E" } };
    // The mid-pass checks sit behind conditions that timing decides. Counting them lets the test
    // fail if none of the three cases got there.
    int midPassSeen = 0;

    for (const auto& c : cases)
    {
        // The previous errand has to end first, or this choice would be turned away as mid-pass.
        qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000);
        w->readoutKeyText = c.song;
        w->transposeTonic = {};
        w->transportKeyPick (KeyCell::transposeItemBase + c.item);
        // The tonic and the errand's name are set within the call itself, so they are checked
        // without running the message loop.
        EXPECT_EQ (w->transposeTonic, c.tonic) << c.song;
        EXPECT_EQ (w->currentErrand, "transpose") << c.song;

        // While that errand runs, a further choice only says so.
        if (w->runThread.isThreadRunning())
        {
            w->transposeTonic = {};
            w->transportKeyPick (KeyCell::transposeItemBase + 3);

            // The errand may end between the first check and the choice. If it still runs now, it
            // was running during the choice, and the refusal can be expected.
            if (w->runThread.isThreadRunning())
            {
                EXPECT_EQ (w->statusText, wiringU8 ("the engineer is mid-pass \xe2\x80\x94 try the key change when it finishes"));
                EXPECT_TRUE (w->transposeTonic.isEmpty());
                ++midPassSeen;
            }
        }
    }

    // The errand reaches out to the brain, which takes far longer than the next choice.
    EXPECT_GE (midPassSeen, 1);

    // The last errand is given time to finish before TearDown destroys the window.
    qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000);
}

TEST_F (AppTransportWiring, ARenderHoldRefusesTheKeyAndTheNewEdit)
{
    const auto editsBefore = w->editPickerIds.size();
    auto* editBefore = w->getEdit();
    {
        // The hold lasts as long as this object, so both refusals are checked inside the block.
        // The third argument is the wording that the refusal repeats.
        DawComponent::FreezeRenderScope scope (*w, "Audio 1", "a track freeze", "Freezing ");
        w->readoutKeyText = {};
        // The same choice sets A minor when nothing is rendering, so the hold is what makes the
        // difference.
        w->transportKeyPick (22);
        const auto refusal = wiringU8 ("a track freeze is rendering \xe2\x80\x94 try again when it has finished (a few seconds)");
        EXPECT_TRUE (qtest::pumpUntil ([this, &refusal] { return w->statusText == refusal; }, 10000)) << w->statusText;
        EXPECT_TRUE (w->projectKeyText().isEmpty());

        // Cleared so that the wait below cannot be met by the first refusal, whose text is the
        // same.
        w->statusText = {};
        // 9999 is the picker's entry for a new edit. The synchronous notification runs the
        // window's handler inside this call.
        w->editPicker.setSelectedId (9999, juce::sendNotificationSync);
        EXPECT_TRUE (qtest::pumpUntil ([this, &refusal] { return w->statusText == refusal; }, 10000)) << w->statusText;
        EXPECT_EQ (w->getEdit(), editBefore);
    }

    EXPECT_EQ (w->editPickerIds.size(), editsBefore);
    // The picker must not stay on the entry for a new edit when none was made.
    EXPECT_NE (w->editPicker.getSelectedId(), 9999);
}

TEST_F (AppTransportWiring, TheSignatureMenuChangesTheSignatureAtThePlayhead)
{
    transport().setPosition (te::TimePosition::fromSeconds (3.0));
    // Hands the cell a menu result directly, without opening the menu.
    bar().sigCell.takeResult (6);       // 7/8
    EXPECT_EQ (edit().tempoSequence.getTimeSigAt (te::TimePosition::fromSeconds (3.0)).getStringTimeSig(), "7/8");
    // The cell's text is checked after a tick of the bar, which brings it the signature now at the
    // playhead.
    bar().tick();
    EXPECT_EQ (bar().sigCell.text, "7/8");
}

TEST_F (AppTransportWiring, TheMetronomeMenuListsAndSetsItsChoices)
{
    auto items = appmenu::entriesOf (w->metronomeMenu());
    // Rows with id 0 are headings and the separator. The choosable ids are grouped by hundreds:
    // 100 count-in, 200 sound, 300 rhythm, 400 the recording switch.
    const std::vector<std::pair<int, const char*>> expected {
        { 0, "Count-In" }, { 100, "None" }, { 101, "1 Bar" }, { 102, "2 Bars" },
        { 0, "Sound" }, { 200, "Classic" }, { 201, "Click" }, { 202, "Wood" },
        { 0, "Rhythm" }, { 300, "Auto" }, { 301, "1 Bar" }, { 302, "1/2" }, { 303, "1/2T" }, { 304, "1/4" }, { 305, "1/4T" },
        { 306, "1/8" }, { 307, "1/8T" }, { 308, "1/16" }, { 309, "1/16T" },
        { 0, "" }, { 400, "Enable Only While Recording" },
    };
    // The loop and the fixed row numbers below rely on this length, so a mismatch ends the test
    // here.
    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first) << i;
        EXPECT_EQ (items[i].text, expected[i].second) << i;
    }

    EXPECT_TRUE (items[19].separator);
    EXPECT_TRUE (items[5].ticked);      // Classic
    EXPECT_TRUE (items[9].ticked);      // Auto

    // tickedIndex is the row in the list above, not the id: id 307, "1/8T", is row 16.
    struct Choice { int id; size_t tickedIndex; };
    const Choice choices[] { { 102, 3 }, { 202, 7 }, { 307, 16 }, { 400, 20 } };

    for (const auto& c : choices)
    {
        w->takeMetronomeChoice (c.id);
        // The entries are a snapshot, so the menu is built again after each choice to see its new
        // tick.
        items = appmenu::entriesOf (w->metronomeMenu());
        EXPECT_TRUE (items[c.tickedIndex].ticked) << c.id;
    }

    EXPECT_EQ (edit().getCountInMode(), te::Edit::CountIn::twoBar);
    EXPECT_TRUE (edit().clickTrackRecordingOnly.get());
    // Choosing "2 Bars" must also take the tick away from "None", as the count-in choices exclude
    // each other.
    EXPECT_FALSE (items[1].ticked);
}

TEST_F (AppTransportWiring, ANewEditIsMadeOpenedAndShown)
{
    // Kept for comparing addresses. It is not dereferenced later, since that edit may have been
    // closed.
    auto* before = w->getEdit();
    const auto listed = w->editPickerIds.size();
    w->editPicker.setSelectedId (9999, juce::sendNotificationSync);
    // The edit is replaced after the handler returns, and the bar is rebuilt for it. The wait ends
    // when both agree, so the checks below do not meet a half-finished switch.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->getEdit() != nullptr && w->getEdit() != before && w->transportBar != nullptr
                                                && &bar().edit == w->getEdit(); }, 5000));

    ASSERT_NE (w->getEdit(), nullptr);
    EXPECT_NE (w->getEdit(), before);
    EXPECT_EQ (w->editPickerIds.size(), listed + 1);
    // Picker ids count from 1 in the order of editPickerIds, so a valid choice lies between 1 and
    // its size.
    EXPECT_GE (w->editPicker.getSelectedId(), 1);
    EXPECT_LE (w->editPicker.getSelectedId(), w->editPickerIds.size());
    // The bar was rebuilt on the edit now open.
    ASSERT_NE (w->transportBar, nullptr);
    EXPECT_EQ (&bar().edit, w->getEdit());

    // Choosing the first edit again opens it.
    auto* made = w->getEdit();
    // Id 1 is the first edit listed, so this goes through the same switch in the other direction.
    w->editPicker.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->getEdit() != nullptr && w->getEdit() != made && w->transportBar != nullptr
                                                && &bar().edit == w->getEdit(); }, 5000));
    EXPECT_EQ (w->editPicker.getSelectedId(), 1);
    EXPECT_EQ (&bar().edit, w->getEdit());
}

TEST_F (AppTransportWiring, TheProjectPickerCallsTheWindowsCallbacks)
{
    int opened = 0;
    juce::StringArray switched;
    w->onOpenFolderChooser = [&opened] { ++opened; };
    w->onOpenProject = [&switched] (const juce::String& path) { switched.add (path); };
    w->refreshProjectPicker ({ "Song", "Other" }, { "/tmp/a/Song", "/tmp/a/Other" }, 0);

    // 9998 is the entry that asks for the folder chooser. It must not reach onOpenProject, which
    // the single path checked at the end confirms.
    w->projectPicker.setSelectedId (9998, juce::sendNotificationSync);
    EXPECT_EQ (opened, 1);
    // Ids count from 1 here too, so 2 is the second path, "/tmp/a/Other".
    w->projectPicker.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (switched, juce::StringArray ({ "/tmp/a/Other" }));
}

//==============================================================================
TEST_F (AppTransportWiring, TheArmToggleArmsAllOrNoneAndItsMenuKeepsThePreference)
{
    auto& track = *te::getAudioTracks (edit())[0];
    ASSERT_FALSE (w->automationArmed());
    // triggerClick posts the click instead of running it, so each toggle is followed by a wait.
    w->automationArmToggle.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->automationArmed(); }, 5000));
    w->automationArmToggle.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! w->automationArmed(); }, 5000));
    EXPECT_EQ (track.getAutomationMode(), te::AutomationMode::read);

    // Set in the live preferences directly, to see that the menu takes its tick from there.
    dawprefs::live().automationRecordMode = "latch";
    const auto items = appmenu::entriesOf (w->recordModeMenu());
    ASSERT_EQ (items.size(), 4u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Automation record");
    EXPECT_EQ (items[1].text, "Touch  (write while held, glide back)");
    EXPECT_EQ (items[2].text, "Latch  (write from the first touch until stop)");
    EXPECT_EQ (items[3].text, "Write  (lay the fader from play start)");
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[1].ticked || items[3].ticked);

    // Write with no armed track: only the preference, saved to prefs.json.
    w->takeRecordModeChoice (3);
    EXPECT_FALSE (w->automationArmed());
    EXPECT_EQ (dawprefs::live().automationRecordMode, "write");
    // Reads the file back, as the live value alone would not show that the choice was saved.
    const auto saved = juce::JSON::parse (dawprefs::defaultPrefsFile());
    EXPECT_EQ (saved["automationRecordMode"].toString(), "write");
    EXPECT_TRUE (appmenu::entriesOf (w->recordModeMenu())[3].ticked);

    // With an armed track the tracks switch at once.
    w->automationArmToggle.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->automationArmed(); }, 5000));
    w->takeRecordModeChoice (1);
    EXPECT_EQ (dawprefs::live().automationRecordMode, "touch");
    // Checked without a wait: the track's mode changes within the call, and not at the next
    // arming.
    EXPECT_EQ (track.getAutomationMode(), te::AutomationMode::touch);
}

TEST_F (AppTransportWiring, TheSessionTimerFeedsTheCellsAndTheLamp)
{
    run ("tempo.set", argsOf ({ { "bpm", 97.5 } }));
    // The timer's step is called by hand, so the test does not depend on when the timer fires.
    w->tickTempoFollow();
    EXPECT_NEAR (bar().tempoCell.bpm, 97.5, 1.0e-9);

    // A cell being dragged is left alone.
    auto& cell = bar().tempoCell;
    const juce::Point<float> down (10.0f, 10.0f);
    // A press without movement is enough to make the cell count as held.
    cell.mouseDown (wiringMouseAt (cell, down, down));
    run ("tempo.set", argsOf ({ { "bpm", 101.0 } }));
    w->tickTempoFollow();
    EXPECT_NEAR (cell.bpm, 97.5, 1.0e-9);
    // Released where it was pressed, the cell sets no tempo of its own, and the next tick brings
    // it the 101 it had missed.
    cell.mouseUp (wiringMouseAt (cell, down, down));
    w->tickTempoFollow();
    EXPECT_NEAR (cell.bpm, 101.0, 1.0e-9);

    // The key cell follows the measured key.
    w->readoutKeyText = "D min";
    w->refreshKeyCell();
    EXPECT_EQ (bar().keyCell.text, "D min");
    EXPECT_EQ (bar().keyCell.getTooltip(), wiringU8 ("Song key \xe2\x80\x94 click to transpose the whole song to a target key"));

    // The lamp lights while a hand move overrides a lane; its click re-enables them.
    te::DeviceChainPlugin* chain = nullptr;

    // Takes the first tracked plugin that exists. Which one does not matter, since an override on
    // one chain is enough to light the lamp.
    for (auto& [id, node] : w->trackedNodes)
        if (node != nullptr && chain == nullptr)
            chain = node;

    ASSERT_NE (chain, nullptr);
    EXPECT_FALSE (bar().autoLamp.lit);
    // Stands in for a hand move on the gain. The lamp does not change until its own tick looks at
    // the chains.
    chain->setTargetOverridden ("gain.gain_db", true);
    ASSERT_FALSE (chain->overriddenTargets().isEmpty());
    w->tickAutomationLamp();
    EXPECT_TRUE (bar().autoLamp.lit);
    EXPECT_EQ (bar().autoLamp.getTooltip(), wiringU8 ("Automation overridden \xe2\x80\x94 click to re-enable every lane"));

    const juce::Point<float> at (5.0f, 5.0f);
    bar().autoLamp.mouseDown (wiringMouseAt (bar().autoLamp, at, at));
    EXPECT_EQ (w->statusText, "automation re-enabled");
    // The click clears the override itself, while the lamp goes dark at the next tick.
    EXPECT_TRUE (chain->overriddenTargets().isEmpty());
    w->tickAutomationLamp();
    EXPECT_FALSE (bar().autoLamp.lit);
}

TEST_F (AppTransportWiring, TheBarsButtonsRunTheTransportCommands)
{
    // The arrangement's own tick acts on a reveal it is asked for (and clears it) only while no
    // gesture is under way: one held here keeps the request readable.
    ASSERT_NE (w->arrangeView, nullptr);
    w->arrangeView->pendingSelectionMove = true;
    transport().setPosition (te::TimePosition::fromSeconds (1.5));
    bar().returnButton.triggerClick();
    // The click is posted, so the position is waited for. Comparing with exactly 0.0 works because
    // the playhead is placed there, not played there.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return transport().getPosition().inSeconds() == 0.0; }, 5000));
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 0.0);
    EXPECT_TRUE (w->arrangeView->revealPlayheadPending);
    // Ends the pretended gesture, so the arrangement's tick can act on the reveal again.
    w->arrangeView->pendingSelectionMove = false;

    // Compared with its earlier value, so the test does not depend on whether the click starts on
    // or off.
    const bool clickBefore = edit().clickTrackEnabled.get();
    bar().metronomeButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return edit().clickTrackEnabled.get() != clickBefore; }, 5000));
    EXPECT_NE (edit().clickTrackEnabled.get(), clickBefore);

    // Play needs an audio output to play to.
    auto& devices = w->getEngine().getDeviceManager().deviceManager;
    ASSERT_NE (qtest::openFakeAudioDevice (devices), nullptr);
    bar().playButton.triggerClick();
    // Where no playback context can be made the click plays nothing (skipped below).
    const bool played = qtest::pumpUntil ([&] { return transport().isPlaying(); }, 5000);
    bar().stopButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! transport().isPlaying(); }, 5000));
    EXPECT_FALSE (transport().isPlaying());
    // GTEST_SKIP returns from the test, so the device is closed before it.
    devices.closeAudioDevice();

    if (! played)
        GTEST_SKIP() << "no playback context here";
}

TEST_F (AppTransportWiring, TheWindowsHoldShowsTheRecordingRefusals)
{
    // The window's hold: a take in progress (stood in for here) refuses the loop and the
    // return to start, and the refusal shows in the status line at once.
    ASSERT_TRUE (bar().hold.report != nullptr);
    // Replaces just the question of whether a take is running. The refusals and their report
    // remain the window's own.
    bar().hold.isRecording = [] (te::Edit&) { return true; };
    transport().setPosition (te::TimePosition::fromSeconds (1.0));

    bar().loopButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText.startsWith (wiringU8 ("recording \xe2\x80\x94 stop to change the loop")); }, 5000));
    EXPECT_FALSE (transport().looping.get());
    // A click flips a toggle button by itself, so after a refusal the button has to be back in
    // step with the transport.
    EXPECT_FALSE (bar().loopButton.getToggleState());
    EXPECT_EQ (w->statusText, wiringU8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)"));

    bar().returnButton.triggerClick();
    // The loop's refusal is still in the status line, so the wait looks for words found only in
    // the new one.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText.contains ("stop to move the playhead"); }, 5000));
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 1.0);
    EXPECT_EQ (w->statusText, wiringU8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));

    // The window's own predicate asks the edit's transport.
    EXPECT_FALSE (w->takeHoldForViews().holds (edit(), true));
}
