// Relinking missing media: the offer's alert and the folder chooser answered through the
// alert seam, the project folder preferred over the chosen one, names found twice never
// guessed, a folder past the entry limit given up, and the relink as one undo step.
#include "daw/app/PelvaronDawApplication.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/look/Alerts.h"
#include "daw/session/DawRelink.h"
#include "daw/window/DawComponent.h"

#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <deque>
#include <variant>

namespace
{
    namespace te = tracktion::engine;

    const juce::String relinkEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    /** A file of the name in the folder (folders made as needed). */
    juce::File relinkPlaceFile (const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("not audio"));
        return file;
    }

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

        te::AudioTrack& lane (int index)
        {
            edit().ensureNumberOfAudioTracks (index + 1);
            return *te::getAudioTracks (edit())[index];
        }

        /** A clip on the lane playing a file that is then removed: the edit misses it. */
        te::WaveAudioClip* missingClip (int laneIndex, const juce::String& name, double start = 0.0)
        {
            const auto gone = home().getChildFile ("Elsewhere");
            gone.createDirectory();
            auto file = render_graph_test::writeSource (gone, name.upToLastOccurrenceOf (".wav", false, false),
                                                        render_graph_test::dc (0.25f, 4800));
            auto* clip = render_graph_test::addClip (lane (laneIndex), file, start, 0.1);
            file.deleteFile();
            return clip;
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
TEST_F (AppRelink, TheOfferListsAtMostSixNamesAndAsksForAFolder)
{
    struct Case { int names; juce::String expected; };
    const Case cases[] = {
        { 1, "1 file referenced by this project can't be found:\n\nmiss 1.wav\n\nLocate a folder to search for them (matched by name)." },
        { 2, "2 files referenced by this project can't be found:\n\nmiss 1.wav\nmiss 2.wav\n\nLocate a folder to search for them (matched by name)." },
        { 7, "7 files referenced by this project can't be found:\n\nmiss 1.wav\nmiss 2.wav\nmiss 3.wav\nmiss 4.wav\nmiss 5.wav\nmiss 6.wav\n"
             + relinkEllipsis + "\n\nLocate a folder to search for them (matched by name)." },
    };

    for (const auto& c : cases)
    {
        juce::StringArray names;

        for (int i = 1; i <= c.names; ++i)
            names.add ("miss " + juce::String (i) + ".wav");

        EXPECT_EQ (dawsession::relinkOfferText (names), c.expected) << c.names;
    }

    // Nothing missing: no alert.
    app->offerRelinkIfNeeded();
    EXPECT_TRUE (shown.empty());

    // One missing name, through the application's offer; "Ignore" ends it.
    missingClip (0, "kick.wav");
    answers.push_back (0);
    app->offerRelinkIfNeeded();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Missing audio files");
    EXPECT_EQ (shown[0].text, cases[0].expected.replace ("miss 1.wav", "kick.wav"));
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
    const auto inProject = relinkPlaceFile (projectFolder(), "kick.wav");
    relinkPlaceFile (chosen, "kick.wav");
    relinkPlaceFile (chosen, "A/snare.wav");
    relinkPlaceFile (chosen, "B/snare.wav");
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
    relinkPlaceFile (chosen, "A/snare.wav");
    relinkPlaceFile (chosen, "B/deeper/snare.wav");
    relinkPlaceFile (chosen, "B/Snare.WAV");   // letter case tells names apart in the index

    answers = { 1, chosen };
    app->offerRelinkIfNeeded();
    ASSERT_EQ (titles().size(), 3);
    EXPECT_EQ (shown[2].text, "0 files relinked, 1 still missing. 1 name matches more than one file in that folder - "
                              "pick the folder that holds just this project's audio.");
    EXPECT_EQ (shown[2].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray ("snare.wav"));
}

TEST_F (AppRelink, TwoClipsOfOneFileCountTwoAndTheBrainLearnsTheOutsideStem)
{
    auto* first = missingClip (0, "loop.wav", 0.0);
    auto* second = missingClip (0, "loop.wav", 1.0);
    lane (0).setName ("Loop");
    const auto chosen = folderInHome ("Library");
    ASSERT_TRUE (chosen.getChildFile ("deep").createDirectory().wasOk());
    const auto target = render_graph_test::writeSource (chosen.getChildFile ("deep"), "loop", render_graph_test::dc (0.25f, 4800));

    int ambiguous = 0;
    EXPECT_EQ (w->relinkMissing (chosen, &ambiguous), 2);
    EXPECT_EQ (ambiguous, 0);
    EXPECT_EQ (first->getOriginalFile(), target);
    EXPECT_EQ (second->getOriginalFile(), target);
    EXPECT_TRUE (w->missingMediaNames().isEmpty());

    // The lane now plays audio from outside the project: the brain is asked to take its stem
    // from there, once.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000));
    int imports = 0;

    for (const auto& line : qtest::standInReceived (record))
        if (line["method"].toString() == "import")
        {
            EXPECT_EQ (line["params"]["path"].toString(), target.getFullPathName());
            EXPECT_EQ (line["params"]["stem_id"].toString(), "Loop");
            ++imports;
        }

    EXPECT_EQ (imports, 1);

    // Nothing missing: nothing relinked, no step.
    const int steps = edit().getUndoManager().getUndoDescriptions().size();
    EXPECT_EQ (w->relinkMissing (chosen, &ambiguous), 0);
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().size(), steps);
}

TEST_F (AppRelink, AChosenFolderPastTheEntryLimitIsNotUsedAtAll)
{
    missingClip (0, "kick.wav");
    const auto chosen = folderInHome ("Huge");
    relinkPlaceFile (chosen, "kick.wav");

    for (int i = 1; i <= dawsession::relinkEntryLimit; ++i)
        ASSERT_TRUE (chosen.getChildFile ("part " + juce::String (i / 1000)).getChildFile (juce::String (i) + ".raw").create().wasOk());

    const auto index = dawsession::indexForRelink (chosen);
    EXPECT_TRUE (index.truncated);
    EXPECT_TRUE (index.files.empty());

    int ambiguous = 0;
    EXPECT_EQ (w->relinkMissing (chosen, &ambiguous), 0);
    EXPECT_EQ (ambiguous, 1) << "every name counts as ambiguous: the message asks for a smaller folder";
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray ("kick.wav"));

    // One file fewer and the folder is used.
    chosen.getChildFile ("part 0").getChildFile ("1.raw").deleteFile();
    EXPECT_FALSE (dawsession::indexForRelink (chosen).truncated);
    EXPECT_EQ (w->relinkMissing (chosen, &ambiguous), 1);
}

TEST_F (AppRelink, TheWalkFollowsLinksOnceAndTellsNamesByExactText)
{
    const auto root = folderInHome ("Walk");
    const auto a = relinkPlaceFile (root, "A/one.wav");
    relinkPlaceFile (root, "B/One.wav");
    relinkPlaceFile (root, "B/.hidden.wav");
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("B/loop"), true)) << "a link back up the tree";
    ASSERT_TRUE (a.createSymbolicLink (root.getChildFile ("linked.wav"), true));
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("broken.wav"),
                                                 root.getChildFile ("nowhere.wav").getFullPathName(), true));

    const auto index = dawsession::indexForRelink (root);
    EXPECT_FALSE (index.truncated);
    juce::StringArray names;

    for (auto& [name, files] : index.files)
        names.add (name + "=" + juce::String ((int) files.size()));

    EXPECT_EQ (names, juce::StringArray ({ ".hidden.wav=1", "One.wav=1", "linked.wav=1", "one.wav=1" }));
    EXPECT_TRUE (dawsession::indexForRelink (root.getChildFile ("A/one.wav")).files.empty()) << "a file is no folder";

    // Table of targets: the project folder first, then its index, then the chosen index.
    const auto project = folderInHome ("P");
    const auto direct = relinkPlaceFile (project, "direct.wav");
    const auto nested = relinkPlaceFile (project, "sub/nested.wav");
    relinkPlaceFile (project, "x/twice.wav");
    relinkPlaceFile (project, "y/twice.wav");
    const auto chosenTwice = relinkPlaceFile (folderInHome ("C"), "twice.wav");
    relinkPlaceFile (folderInHome ("C"), "direct.wav");
    const auto projectIndex = dawsession::indexForRelink (project);
    const auto chosenIndex = dawsession::indexForRelink (folderInHome ("C"));

    struct Case { const char* name; juce::File expected; int ambiguous; };
    const Case cases[] = {
        { "direct.wav", direct, 0 },
        { "nested.wav", nested, 0 },
        { "twice.wav", chosenTwice, 0 },
        { "none.wav", {}, 0 },
        { "../P/direct.wav", {}, 0 },
    };

    for (const auto& c : cases)
    {
        int ambiguous = 0;
        EXPECT_EQ (dawsession::relinkTarget (c.name, chosenIndex, projectIndex, project, &ambiguous), c.expected) << c.name;
        EXPECT_EQ (ambiguous, c.ambiguous) << c.name;
    }
}

TEST_F (AppRelink, SamplerSoundsAndSamplerDevicesAreRelinkedToo)
{
    const auto gone = folderInHome ("Gone");
    const auto chosen = folderInHome ("Found");
    auto write = [] (const juce::File& folder, const char* name)
    {
        folder.createDirectory();
        return render_graph_test::writeSource (folder, name, render_graph_test::dc (0.25f, 4800));
    };

    auto keyzone = lane (0).pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::SamplerPlugin::xmlTypeName, {}), 0);
    auto* sampler = dynamic_cast<te::SamplerPlugin*> (keyzone.get());
    ASSERT_NE (sampler, nullptr);
    ASSERT_TRUE (sampler->addSound (write (gone, "bell").getFullPathName(), "bell", 0.0, 0.0, 0.0f).isEmpty());

    auto device = lane (1).pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {}), 0);
    auto* simpler = dynamic_cast<te::SimplerPlugin*> (device.get());
    ASSERT_NE (simpler, nullptr);
    ASSERT_EQ (simpler->relinkSample (write (gone, "pluck")), "");

    gone.deleteRecursively();
    ASSERT_EQ (w->missingMediaNames(), juce::StringArray ({ "bell.wav", "pluck.wav" }));
    const auto bell = write (chosen, "bell");
    const auto pluck = write (chosen.getChildFile ("more"), "pluck");

    int ambiguous = 0;
    EXPECT_EQ (w->relinkMissing (chosen, &ambiguous), 2);
    EXPECT_EQ (sampler->getSoundFile (0), bell);
    EXPECT_EQ (juce::File (simpler->state["source"].toString()), pluck);
    EXPECT_TRUE (w->missingMediaNames().isEmpty());
}
