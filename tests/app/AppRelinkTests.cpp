// Relinking missing media through the application's offer: the alert and the folder chooser
// answered through the alert seam, the project folder preferred over the chosen one, names
// found twice never guessed, and the relink as one undo step. The relink on a session alone
// is the core's tests (tests/core/CoreRelinkTests.cpp; the stem it registers with the brain:
// CoreBrainRegisterTests.cpp).
#include "daw/app/PelvaronDawApplication.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/look/Alerts.h"
#include "daw/session/DawRelink.h"
#include "daw/window/DawComponent.h"


#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/RelinkFiles.h"
#include "tests/support/MessageLoop.h"

#include <deque>
#include <variant>

namespace
{
    namespace te = tracktion::engine;

    const juce::String relinkEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    using qtest::relinkfiles::placeFile;

    class AppRelink : public AppStandInBrainTest
    {
    protected:
        std::unique_ptr<PelvaronDawApplication> app;
        std::vector<dawalerts::Shown> shown;
        /** How the next alerts and choosers are answered: a button's result, or a folder to pick. */
        std::deque<std::variant<int, juce::File>> answers;

        void SetUp() override
        {
            AppStandInBrainTest::SetUp();
            ASSERT_TRUE (script.replaceWithText ("{}"));
            dawalerts::setResponder ([this] (const dawalerts::Shown& s, std::function<void (int)> answer)
            {
                shown.push_back (s);

                if (answers.empty())
                    return;

                auto next = answers.front();
                answers.pop_front();

                if (auto* folder = std::get_if<juce::File> (&next); folder != nullptr && s.chooser)
                    s.pick (*folder);
                else if (answer != nullptr)
                    answer (std::holds_alternative<int> (next) ? std::get<int> (next) : 0);
            });

            w = std::make_unique<DawComponent> (folderInHome ("Projects/Song"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));
            app = std::make_unique<PelvaronDawApplication>();
            app->showWindow (w.get());
        }

        void TearDown() override
        {
            dawalerts::setResponder ({});

            if (w != nullptr)
                qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000);

            app.reset();
            w.reset();
            AppStandInBrainTest::TearDown();
        }

        te::Edit& edit() { return *w->getEdit(); }

        te::AudioTrack& lane (int index) { return qtest::relinkfiles::lane (edit(), index); }

        /** A clip on the lane playing a file that is then removed: the edit misses it. */
        te::WaveAudioClip* missingClip (int laneIndex, const juce::String& name, double start = 0.0)
        {
            return qtest::relinkfiles::missingClip (lane (laneIndex), home().getChildFile ("Elsewhere"), name, start);
        }

        juce::StringArray titles() const
        {
            juce::StringArray t;

            for (auto& s : shown)
                t.add (s.title);

            return t;
        }

        juce::File projectFolder() const { return w->getProjectFolder(); }
    };
}

//==============================================================================
TEST_F (AppRelink, TheOfferAsksForAFolderAndTheChooserStartsBesideTheProject)
{
    // Nothing missing: no alert.
    app->offerRelinkIfNeeded();
    EXPECT_TRUE (shown.empty());

    // One missing name, through the application's offer; "Ignore" ends it.
    missingClip (0, "kick.wav");
    answers.push_back (0);
    app->offerRelinkIfNeeded();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Missing audio files");
    EXPECT_EQ (shown[0].text, dawsession::relinkOfferText (juce::StringArray ("kick.wav")));
    EXPECT_EQ (shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    ASSERT_EQ (shown[0].buttons.size(), 2u);
    EXPECT_EQ (shown[0].buttons[0].text, "Locate Folder" + relinkEllipsis);
    EXPECT_EQ (shown[0].buttons[0].result, 1);
    EXPECT_EQ (shown[0].buttons[0].key, dawalerts::Key::returnKey);
    EXPECT_EQ (shown[0].buttons[1].text, "Ignore");
    EXPECT_EQ (shown[0].buttons[1].result, 0);
    EXPECT_EQ (shown[0].buttons[1].key, dawalerts::Key::escapeKey);

    // The window's relink callback makes the same offer; a cancelled chooser does nothing.
    shown.clear();
    answers = { 1, 0 };
    w->onOfferRelink = [this] { app->offerRelinkIfNeeded(); };
    w->onOfferRelink();
    ASSERT_EQ (titles(), juce::StringArray ({ "Missing audio files", "Search folder for missing audio" }));
    EXPECT_TRUE (shown[1].chooser);
    EXPECT_EQ (shown[1].start, projectFolder().getParentDirectory()) << "the chooser starts beside the project";
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray ("kick.wav"));
}

TEST_F (AppRelink, TheProjectFolderWinsAndANameFoundTwiceIsNeverGuessed)
{
    auto* kick = missingClip (0, "kick.wav");
    auto* snare = missingClip (1, "snare.wav");
    const auto chosen = folderInHome ("Library");
    const auto inProject = placeFile (projectFolder(), "kick.wav");
    placeFile (chosen, "kick.wav");
    placeFile (chosen, "A/snare.wav");
    placeFile (chosen, "B/snare.wav");
    const int stepsBefore = edit().getUndoManager().getUndoDescriptions().size();

    answers = { 1, chosen };
    app->offerRelinkIfNeeded();
    ASSERT_EQ (titles(), juce::StringArray ({ "Missing audio files", "Search folder for missing audio", "Relink" }));
    EXPECT_EQ (shown[2].text, "1 file relinked, 1 still missing. 1 name matches more than one file in that folder - "
                              "pick the folder that holds just this project's audio.");
    EXPECT_EQ (shown[2].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (kick->getOriginalFile(), inProject);
    EXPECT_FALSE (snare->getOriginalFile().existsAsFile());
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray ("snare.wav"));

    // One step of the edit, and the undo takes it back.
    auto& undo = edit().getUndoManager();
    EXPECT_EQ (undo.getUndoDescriptions().size(), stepsBefore + 1);
    EXPECT_EQ (undo.getUndoDescription(), "relink missing media");
    edit().undo();
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray ({ "kick.wav", "snare.wav" }));
}

TEST_F (AppRelink, ANameFoundTwiceUnderTheChosenFolderStaysMissing)
{
    missingClip (0, "snare.wav");
    const auto chosen = folderInHome ("Library");
    placeFile (chosen, "A/snare.wav");
    placeFile (chosen, "B/deeper/snare.wav");
    placeFile (chosen, "B/Snare.WAV");   // letter case tells names apart in the index

    answers = { 1, chosen };
    app->offerRelinkIfNeeded();
    ASSERT_EQ (titles().size(), 3);
    EXPECT_EQ (shown[2].text, "0 files relinked, 1 still missing. 1 name matches more than one file in that folder - "
                              "pick the folder that holds just this project's audio.");
    EXPECT_EQ (shown[2].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray ("snare.wav"));
}
