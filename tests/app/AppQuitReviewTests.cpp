// The review before a quit or an update: the export question, recordings stopped before
// the first question, one question per unsaved project with nothing saved or dropped until
// all are answered, failed saves (a deferred one included) and the declines an update
// after its download honours. The questions are answered by the alert responder.
#include "daw/app/PelvaronDawApplication.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/Alerts.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <deque>

namespace app_quit_review_tests
{
    namespace te = tracktion::engine;

    const juce::String couldNotSave = "could not be written, so nothing was closed. Free up disk space or check that the "
                                      "project folder still exists and can be written to, then try again.";

    juce::String question (const juce::String& project, const juce::String& label, int position = 0, int count = 1)
    {
        auto text = "Save changes to \"" + project + "\" before " + label + "?";

        if (count >= 2)
            text << "\n\nProject " << position << " of the " << count << " with unsaved changes. Nothing is saved or "
                    "dropped until you have answered for each; Cancel leaves them all as they are.";

        return text;
    }

    class AppQuitReview : public qtest::TempHomeTest
    {
    protected:
        struct Asked
        {
            dawalerts::Shown shown;
            std::function<void (int)> answer;
        };

        std::vector<Asked> asked;
        /** Answers given at once, in order; once empty, a question waits. */
        std::deque<int> script;
        int actions = 0;
        std::unique_ptr<qtest::ScopedEnv> noAutoBrain;
        std::unique_ptr<PelvaronDawApplication> app;
        /** Only brings up the main window; not one of the application's projects. */
        std::unique_ptr<DawComponent> stage;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");

            dawalerts::setResponder ([this] (const dawalerts::Shown& shown, std::function<void (int)> answer)
            {
                asked.push_back ({ shown, answer });

                if (! script.empty() && answer != nullptr)
                {
                    const auto a = script.front();
                    script.pop_front();
                    answer (a);
                }
            });

            app = std::make_unique<PelvaronDawApplication>();
            stage = std::make_unique<DawComponent> (folderInHome ("Stage"));
            app->showWindow (stage.get());
        }

        void TearDown() override
        {
            for (auto& w : app->getWindows())
            {
                w->exportRunning = false;
                if (w->getEdit() != nullptr)
                    w->getEdit()->getTransport().stop (true, false);
            }

            app.reset();
            stage.reset();
            dawalerts::setResponder ({});
            noAutoBrain.reset();
            TempHomeTest::TearDown();
        }

        /** Opens each project in the application (in this order) with one unsaved change. */
        std::vector<DawComponent*> openUnsaved (const juce::StringArray& names)
        {
            std::vector<DawComponent*> opened;

            for (const auto& name : names)
            {
                app->switchProject (folderInHome (name));
                auto* w = app->getWindows().back().get();
                EXPECT_EQ (w->getProjectFolder().getFileName(), name);
                EXPECT_TRUE (qtest::pumpUntil ([w] { return w->armed; }, 5000)) << name;
                opened.push_back (w);
            }

            for (auto* w : opened)
                change (*w);

            return opened;
        }

        static void change (DawComponent& w)
        {
            auto& state = w.getEdit()->state;
            state.setProperty ("quorvelTestTouch", (int) state.getProperty ("quorvelTestTouch", 0) + 1, nullptr);
            ASSERT_TRUE (w.getEdit()->hasChangedSinceSaved());
        }

        static bool unsaved (DawComponent& w)   { return w.getEdit()->hasChangedSinceSaved(); }

        /** The project's edit file holds the test's change. */
        bool changeOnDisk (const juce::String& project)
        {
            return folderInHome (project).getChildFile ("session.tracktionedit").loadFileAsString().contains ("quorvelTestTouch");
        }

        std::function<void()> countAction()     { return [this] { ++actions; }; }

        juce::StringArray titles() const
        {
            juce::StringArray t;
            for (auto& a : asked)
                t.add (a.shown.title);
            return t;
        }

        /** Makes saving the project fail: its folder moves away and a file takes its place. */
        void breakFolder (DawComponent& w)
        {
            const auto folder = w.getProjectFolder();
            ASSERT_TRUE (folder.moveFileTo (folder.getSiblingFile (folder.getFileName() + " moved")));
            ASSERT_TRUE (folder.replaceWithText ("not a folder"));
        }
    };
}

using namespace app_quit_review_tests;

TEST_F (AppQuitReview, OneUnsavedProjectIsAskedWithoutAPositionAndSavedOnSave)
{
    auto ws = openUnsaved ({ "P" });
    script = { 1 };

    app->confirmSaveThen ("quitting", countAction(), false);

    ASSERT_EQ (asked.size(), 1u);
    const auto& shown = asked[0].shown;
    EXPECT_EQ (shown.title, "Unsaved changes");
    EXPECT_EQ (shown.text, question ("P", "quitting"));
    EXPECT_EQ (shown.icon, juce::MessageBoxIconType::QuestionIcon);
    ASSERT_EQ (shown.buttons.size(), 3u);

    struct Button { const char* text; int result; dawalerts::Key key; };
    const Button expected[] = { { "Save", 1, dawalerts::Key::returnKey }, { "Don't Save", 2, dawalerts::Key::none },
                                { "Cancel", 0, dawalerts::Key::escapeKey } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (shown.buttons[i].text, expected[i].text);
        EXPECT_EQ (shown.buttons[i].result, expected[i].result);
        EXPECT_EQ (shown.buttons[i].key, expected[i].key);
    }

    EXPECT_EQ (actions, 1);
    EXPECT_FALSE (unsaved (*ws[0]));
    EXPECT_TRUE (changeOnDisk ("P"));

    // Nothing left unsaved: the action runs at once, without a question.
    app->confirmSaveThen ("quitting", countAction(), false);
    EXPECT_EQ (asked.size(), 1u);
    EXPECT_EQ (actions, 2);
}

TEST_F (AppQuitReview, ThreeProjectsAnsweredSaveDontSaveCancelLeaveEverythingAsItWas)
{
    auto ws = openUnsaved ({ "A", "B", "C" });
    script = { 1, 2, 0 };

    app->systemRequestedQuit();

    ASSERT_EQ (asked.size(), 3u);
    EXPECT_EQ (asked[0].shown.text, question ("A", "quitting", 1, 3));
    EXPECT_EQ (asked[1].shown.text, question ("B", "quitting", 2, 3));
    EXPECT_EQ (asked[2].shown.text, question ("C", "quitting", 3, 3));

    for (auto* w : ws)
    {
        EXPECT_TRUE (unsaved (*w)) << w->getProjectFolder().getFileName();
        EXPECT_FALSE (w->getSession().declinedSave().declined) << w->getProjectFolder().getFileName();
    }

    for (auto* project : { "A", "B", "C" })
        EXPECT_FALSE (changeOnDisk (project)) << project;

    // The review is over: the next request asks again from the first project.
    script = { 0 };
    app->confirmSaveThen ("quitting", countAction(), false);
    EXPECT_EQ (asked.size(), 4u);
    EXPECT_EQ (actions, 0);
}

TEST_F (AppQuitReview, ASaveThatFailsNamesItsProjectKeepsTheOthersSavedAndMarksNothing)
{
    auto ws = openUnsaved ({ "A", "B", "C" });
    breakFolder (*ws[1]);
    script = { 1, 1, 2, 0 };

    app->confirmSaveThen ("quitting", countAction(), false);

    ASSERT_EQ (titles(), juce::StringArray ({ "Unsaved changes", "Unsaved changes", "Unsaved changes", "Could not save" }));
    const auto& failure = asked[3].shown;
    EXPECT_EQ (failure.text, "\"B\" " + couldNotSave);
    EXPECT_EQ (failure.icon, juce::MessageBoxIconType::WarningIcon);
    ASSERT_EQ (failure.buttons.size(), 1u);
    EXPECT_EQ (failure.buttons[0].text, "OK");

    EXPECT_EQ (actions, 0);
    EXPECT_FALSE (unsaved (*ws[0])) << "the first save stays";
    EXPECT_TRUE (unsaved (*ws[1]));
    EXPECT_TRUE (unsaved (*ws[2]));

    for (auto* w : ws)
        EXPECT_FALSE (w->getSession().declinedSave().declined) << w->getProjectFolder().getFileName();
}

TEST_F (AppQuitReview, TwoFailedSavesAreNamedTogether)
{
    auto ws = openUnsaved ({ "A", "B" });
    breakFolder (*ws[0]);
    breakFolder (*ws[1]);
    script = { 1, 1, 0 };

    app->confirmSaveThen ("installing the update", countAction(), false);

    ASSERT_EQ (asked.size(), 3u);
    EXPECT_EQ (asked[0].shown.text, question ("A", "installing the update", 1, 2));
    EXPECT_EQ (asked[2].shown.title, "Could not save");
    EXPECT_EQ (asked[2].shown.text, "\"A\", \"B\" " + couldNotSave);
    EXPECT_EQ (actions, 0);
}

TEST_F (AppQuitReview, ASaveDeferredByARunningExportStopsTheQuit)
{
    auto ws = openUnsaved ({ "A", "B" });

    // An export that did not stop in time: it still renders and holds the edit, so the save
    // is only owed to its end.
    ws[1]->exportRunning = true;
    script = { 1, 1, 0 };

    app->confirmSaveThen ("quitting", countAction(), false);

    ASSERT_EQ (titles(), juce::StringArray ({ "Unsaved changes", "Unsaved changes", "Could not save" }));
    EXPECT_EQ (asked[2].shown.text, "\"B\" " + couldNotSave);
    EXPECT_EQ (actions, 0) << "the action does not run";
    EXPECT_FALSE (unsaved (*ws[0]));
    EXPECT_TRUE (unsaved (*ws[1]));
    EXPECT_TRUE (ws[1]->saveAfterExport) << "the save stays owed to the export's end";
    EXPECT_TRUE (changeOnDisk ("A"));
    EXPECT_FALSE (changeOnDisk ("B"));
}

TEST_F (AppQuitReview, AQuitDuringAnExportAsksFirstAndKeepExportingDropsIt)
{
    auto ws = openUnsaved ({ "A" });
    ws[0]->exportRunning = true;
    script = { 0 };

    app->systemRequestedQuit();

    ASSERT_EQ (asked.size(), 1u);
    const auto& shown = asked[0].shown;
    EXPECT_EQ (shown.title, "Export in progress");
    EXPECT_EQ (shown.text, "An export is still rendering. Quit anyway and cancel it?");
    EXPECT_EQ (shown.icon, juce::MessageBoxIconType::QuestionIcon);
    ASSERT_EQ (shown.buttons.size(), 2u);
    EXPECT_EQ (shown.buttons[0].text, "Keep Exporting");
    EXPECT_EQ (shown.buttons[0].result, 0);
    EXPECT_EQ (shown.buttons[0].key, dawalerts::Key::escapeKey);
    EXPECT_EQ (shown.buttons[1].text, "Quit Anyway");
    EXPECT_EQ (shown.buttons[1].result, 1);
    EXPECT_EQ (shown.buttons[1].key, dawalerts::Key::returnKey);
    EXPECT_FALSE (ws[0]->exportCancel.load()) << "the export goes on";

    // "Quit Anyway" goes on to the review; here the deferred save stops the quit.
    script = { 1, 1, 0 };
    app->systemRequestedQuit();
    ASSERT_EQ (titles(), juce::StringArray ({ "Export in progress", "Export in progress", "Unsaved changes", "Could not save" }));
    EXPECT_EQ (asked[2].shown.text, question ("A", "quitting"));
    EXPECT_EQ (asked[3].shown.text, "\"A\" " + couldNotSave);
}

TEST_F (AppQuitReview, AQuitRequestedWhileTheReviewShowsIsIgnored)
{
    auto ws = openUnsaved ({ "A", "B" });

    app->systemRequestedQuit();
    ASSERT_EQ (asked.size(), 1u) << "the first question waits for its answer";

    app->systemRequestedQuit();
    app->confirmSaveThen ("installing the update", countAction(), false);
    EXPECT_EQ (asked.size(), 1u) << "no second review while one shows";
    EXPECT_EQ (actions, 0);

    asked[0].answer (0);
    EXPECT_TRUE (unsaved (*ws[0]));

    // Once it is over, a request is heard again.
    script = { 0 };
    app->confirmSaveThen ("installing the update", countAction(), false);
    EXPECT_EQ (asked.size(), 2u);
}

TEST_F (AppQuitReview, AnUpdateAfterItsDownloadHonoursADeclineUntilTheProjectChanges)
{
    auto ws = openUnsaved ({ "P", "Q" });

    // "Don't Save" for P, "Save" for Q.
    script = { 2, 1 };
    app->confirmSaveThen ("installing the update", countAction(), false);
    ASSERT_EQ (asked.size(), 2u);
    EXPECT_EQ (actions, 1);
    EXPECT_TRUE (ws[0]->getSession().declinedSave().declined);
    EXPECT_TRUE (ws[0]->declineStillCurrent());
    EXPECT_FALSE (ws[1]->getSession().declinedSave().declined);
    EXPECT_TRUE (unsaved (*ws[0]));

    struct Case { const char* what; bool honour; bool touch; bool asks; };
    const Case cases[] = {
        { "the download's install honours the untouched decline", true, false, false },
        { "a request that does not honour declines asks again", false, false, true },
        { "one more edit makes the decline stale", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = asked.size();
        const auto actionsBefore = actions;

        if (c.touch)
            change (*ws[0]);

        script = { 0 };
        app->confirmSaveThen ("installing the update", countAction(), c.honour);

        EXPECT_EQ (asked.size(), before + (c.asks ? 1 : 0));
        EXPECT_EQ (actions, actionsBefore + (c.asks ? 0 : 1));

        if (c.asks)
            EXPECT_EQ (asked.back().shown.text, question ("P", "installing the update"));
        script.clear();
    }

    // A save clears the decline.
    ASSERT_TRUE (ws[0]->saveSession());
    EXPECT_FALSE (ws[0]->getSession().declinedSave().declined);
}

TEST_F (AppQuitReview, ARecordingIsStoppedWithItsTakeBeforeTheFirstQuestionEvenWhenCancelled)
{
    auto ws = openUnsaved ({ "Band" });
    auto& w = *ws[0];
    auto& edit = *w.getEdit();

    qtest::FakeAudioDeviceOptions o;
    o.sampleRate = 48000.0;
    o.blockSize = 480;
    o.numInputChannels = 2;
    auto* fake = qtest::openFakeAudioDevice (w.getEngine().getDeviceManager().deviceManager, o);
    ASSERT_NE (fake, nullptr);
    qtest::pumpFor (20);   // lets the opened device's posted change messages run; nothing is asserted on them

    auto* vox = dawsession::addBlankAudioTrack (edit, "Vox", nullptr);
    ASSERT_NE (vox, nullptr);
    edit.getTransport().ensureContextAllocated (true);
    w.inputsOpened = true;

    ASSERT_TRUE ((bool) w.invokeCommand (dawcmd::idForKey ("record.arm"), juce::JSON::parse (R"({"track":"Vox"})"))["armed"]);
    ASSERT_TRUE ((bool) w.invokeCommand (dawcmd::idForKey ("transport.record"), juce::JSON::parse ("{}"))["recording"]);

    auto& in = fake->getInputBuffer();
    for (int c = 0; c < in.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (in.getWritePointer (c), 0.25f, in.getNumSamples());
    fake->processSamples (48000);
    ASSERT_TRUE (edit.getTransport().isRecording());
    ASSERT_EQ (vox->getClips().size(), 0);

    bool recordingAtQuestion = true;
    int clipsAtQuestion = -1;
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)> answer)
    {
        asked.push_back ({ shown, answer });
        recordingAtQuestion = edit.getTransport().isRecording();
        clipsAtQuestion = vox->getClips().size();
        answer (0);
    });

    app->systemRequestedQuit();

    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].shown.title, "Unsaved changes");
    EXPECT_FALSE (recordingAtQuestion) << "stopped before the question";
    EXPECT_EQ (clipsAtQuestion, 1) << "its take already in the edit";

    // Cancelled: the take stays, and nothing was saved.
    EXPECT_FALSE (edit.getTransport().isRecording());
    ASSERT_EQ (vox->getClips().size(), 1);
    EXPECT_NE (dynamic_cast<te::WaveAudioClip*> (vox->getClips()[0]), nullptr);
    EXPECT_TRUE (unsaved (w));
}
