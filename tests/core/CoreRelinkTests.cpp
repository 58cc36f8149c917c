// Relinking missing media on a session with no window: the offer's text, the project folder
// preferred over the chosen one, a folder past the entry limit given up, the walk of a folder,
// sampler sounds and devices relinked, and the host told of a track that now plays from
// outside the project.
#include "daw/core/ProjectOps.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawRelink.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/RelinkFiles.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/QueuedRegistrations.h"

namespace core_relink_tests
{
    namespace te = tracktion::engine;

    // The UTF-8 bytes of the single character "…". They are written as escapes and decoded with
    // fromUTF8, so the expected text does not depend on how a compiler reads the source file.
    const juce::String relinkEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    using qtest::relinkfiles::placeFile;

    // The base supplies the session, its edit, the home folder and a host that keeps what it is
    // told. The helpers bind these to the shared relink support, so a test names only a lane, a
    // file name and a chosen folder.
    class CoreRelink : public qtest::SessionTestWith<qtest::KeepingHost>
    {
    protected:
        te::AudioTrack& lane (int index) { return qtest::relinkfiles::lane (edit(), index); }

        /** A clip on the lane playing a file that is then removed: the edit misses it. */
        te::WaveAudioClip* missingClip (int laneIndex, const juce::String& name, double start = 0.0)
        {
            // The vanished files belonged to "Elsewhere", which no test passes as the chosen
            // folder. A relink can therefore succeed only by finding a file of the same name in
            // another place.
            return qtest::relinkfiles::missingClip (lane (laneIndex), home().getChildFile ("Elsewhere"), name, start);
        }

        int relinkMissing (const juce::File& chosen, int* ambiguous)
        {
            // The result counts the references that were repaired, not the distinct files. The
            // names that could not be decided come back through the pointer.
            return dawcore::projectops::relinkMissing (*session, chosen, ambiguous);
        }

        juce::StringArray missingNames() const { return dawcore::projectops::missingMediaNames (*session); }
    };
}

using namespace core_relink_tests;

TEST_F (CoreRelink, TheOfferListsAtMostSixNames)
{
    // One name checks the singular wording and two the plural. Seven passes the limit: "miss
    // 1.wav" to "miss 6.wav" are listed and the seventh becomes a line holding only the ellipsis.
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
}

TEST_F (CoreRelink, TwoClipsOfOneFileCountTwoAndTheHostHearsTheOutsideStem)
{
    // Both clips refer to the same file name, so a single match on disk has to repair both and the
    // count is 2, not 1.
    auto* first = missingClip (0, "loop.wav", 0.0);
    auto* second = missingClip (0, "loop.wav", 1.0);
    // The lane's name is part of the expected registration, "Loop " followed by the path, so it
    // has to be set before the relink.
    lane (0).setName ("Loop");
    const auto chosen = folderInHome ("Library");
    // The match lies one level below the chosen folder, so it is found only if the search goes
    // into subfolders.
    ASSERT_TRUE (chosen.getChildFile ("deep").createDirectory().wasOk());
    const auto target = render_graph_test::writeSource (chosen.getChildFile ("deep"), "loop", render_graph_test::dc (0.25f, 4800));

    int ambiguous = 0;
    EXPECT_EQ (relinkMissing (chosen, &ambiguous), 2);
    EXPECT_EQ (ambiguous, 0);
    EXPECT_EQ (first->getOriginalFile(), target);
    EXPECT_EQ (second->getOriginalFile(), target);
    EXPECT_TRUE (missingNames().isEmpty());

    // The lane now plays audio from outside the project: its stem is registered once, from
    // the file the stem is to be taken from.
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Loop " + target.getFullPathName()));
    // Only the fact of a rebuild is required. The exact number is left open, so a relink may
    // rebuild once for both clips or once for each.
    EXPECT_GE (host.trackRebuilds, 1);

    // Nothing missing: nothing relinked, no step.
    const int steps = edit().getUndoManager().getUndoDescriptions().size();
    // A second run over the same folder has nothing to repair. Comparing the number of undo
    // descriptions shows that it leaves no empty step for the user to undo.
    EXPECT_EQ (relinkMissing (chosen, &ambiguous), 0);
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().size(), steps);
}

TEST_F (CoreRelink, AChosenFolderPastTheEntryLimitIsNotUsedAtAll)
{
    missingClip (0, "kick.wav");
    const auto chosen = folderInHome ("Huge");
    // The wanted file is present in the folder, so the failed relink below comes from the entry
    // limit and not from a missing match.
    placeFile (chosen, "kick.wav");

    // With kick.wav this makes one file more than the limit. Dividing by 1000 spreads them out: 1
    // to 999 go to "part 0", 1000 to 1999 to "part 1", so no folder holds more than 1000.
    for (int i = 1; i <= dawsession::relinkEntryLimit; ++i)
        ASSERT_TRUE (chosen.getChildFile ("part " + juce::String (i / 1000)).getChildFile (juce::String (i) + ".raw").create().wasOk());

    const auto index = dawsession::indexForRelink (chosen);
    EXPECT_TRUE (index.truncated);
    // Past the limit the index is empty, not partly filled. A partial one could show a name as
    // unique while its twin lay beyond the cut.
    EXPECT_TRUE (index.files.empty());

    int ambiguous = 0;
    EXPECT_EQ (relinkMissing (chosen, &ambiguous), 0);
    EXPECT_EQ (ambiguous, 1) << "every name counts as ambiguous: the message asks for a smaller folder";
    EXPECT_EQ (missingNames(), juce::StringArray ("kick.wav"));

    // One file fewer and the folder is used.
    chosen.getChildFile ("part 0").getChildFile ("1.raw").deleteFile();
    // Now the files number exactly the limit, which is still accepted. The "part" folders are
    // there as well, so they do not count towards it.
    EXPECT_FALSE (dawsession::indexForRelink (chosen).truncated);
    EXPECT_EQ (relinkMissing (chosen, &ambiguous), 1);
}

TEST_F (CoreRelink, TheWalkFollowsLinksOnceAndTellsNamesByExactText)
{
    const auto root = folderInHome ("Walk");
    // one.wav and One.wav differ only in case. They sit in separate folders so that both can exist
    // on a file system that ignores case, and the index must still keep them as two names.
    const auto a = placeFile (root, "A/one.wav");
    placeFile (root, "B/One.wav");
    placeFile (root, "B/.hidden.wav");
    // B/loop points back to the root. A walk that entered it again each time would not end, or
    // would count one.wav more than once.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("B/loop"), true)) << "a link back up the tree";
    ASSERT_TRUE (a.createSymbolicLink (root.getChildFile ("linked.wav"), true));
    // The static form takes the target as text, so the link can point at a file that does not
    // exist. Such a link must not appear in the index.
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("broken.wav"),
                                                 root.getChildFile ("nowhere.wav").getFullPathName(), true));

    const auto index = dawsession::indexForRelink (root);
    EXPECT_FALSE (index.truncated);
    juce::StringArray names;

    for (auto& [name, files] : index.files)
        names.add (name + "=" + juce::String ((int) files.size()));

    // The order is by character code: the dot, then capitals, then small letters. linked.wav is
    // listed under its own name while one.wav stays at 1, and broken.wav is absent.
    EXPECT_EQ (names, juce::StringArray ({ ".hidden.wav=1", "One.wav=1", "linked.wav=1", "one.wav=1" }));
    EXPECT_TRUE (dawsession::indexForRelink (root.getChildFile ("A/one.wav")).files.empty()) << "a file is no folder";

    // Table of targets: the project folder first, then its index, then the chosen index.
    const auto project = folderInHome ("P");
    // direct.wav is also placed in the chosen folder "C" below, so the expected result shows that
    // the project's copy wins.
    const auto direct = placeFile (project, "direct.wav");
    const auto nested = placeFile (project, "sub/nested.wav");
    // Two files of this name in the project leave its index undecided. The search then moves on to
    // the chosen folder, whose single copy settles it with nothing counted as ambiguous.
    placeFile (project, "x/twice.wav");
    placeFile (project, "y/twice.wav");
    const auto chosenTwice = placeFile (folderInHome ("C"), "twice.wav");
    placeFile (folderInHome ("C"), "direct.wav");
    const auto projectIndex = dawsession::indexForRelink (project);
    const auto chosenIndex = dawsession::indexForRelink (folderInHome ("C"));

    struct Case { const char* name; juce::File expected; int ambiguous; };
    // A name found nowhere gives an empty file and is not ambiguous. "../P/direct.wav" would lead
    // to an existing file if joined to the project folder, yet it gives nothing either.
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

TEST_F (CoreRelink, SamplerSoundsAndSamplerDevicesAreRelinkedToo)
{
    const auto gone = folderInHome ("Gone");
    const auto chosen = folderInHome ("Found");
    // Writes the same sound into whichever folder is given, creating that folder first. It is used
    // once for the files that vanish and again for their replacements.
    auto write = [] (const juce::File& folder, const char* name)
    {
        folder.createDirectory();
        return render_graph_test::writeSource (folder, name, render_graph_test::dc (0.25f, 4800));
    };

    auto keyzone = lane (0).pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::SamplerPlugin::xmlTypeName, {}), 0);
    auto* sampler = dynamic_cast<te::SamplerPlugin*> (keyzone.get());
    ASSERT_NE (sampler, nullptr);
    // addSound answers with an error text, so an empty string means that the sound was added.
    ASSERT_TRUE (sampler->addSound (write (gone, "bell").getFullPathName(), "bell", 0.0, 0.0, 0.0f).isEmpty());

    auto device = lane (1).pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {}), 0);
    auto* simpler = dynamic_cast<te::SimplerPlugin*> (device.get());
    ASSERT_NE (simpler, nullptr);
    ASSERT_EQ (simpler->relinkSample (write (gone, "pluck")), "");

    // The folder goes only after both plugins refer to its files, which leaves one dangling
    // reference in each of them.
    gone.deleteRecursively();
    ASSERT_EQ (missingNames(), juce::StringArray ({ "bell.wav", "pluck.wav" }));
    const auto bell = write (chosen, "bell");
    const auto pluck = write (chosen.getChildFile ("more"), "pluck");

    int ambiguous = 0;
    // One sampler sound and one device sample make 2, although neither lane holds a clip.
    EXPECT_EQ (relinkMissing (chosen, &ambiguous), 2);
    EXPECT_EQ (sampler->getSoundFile (0), bell);
    // This device keeps its file as a path in its state, so the state is read directly. The
    // sampler above is asked for the file of its first sound.
    EXPECT_EQ (juce::File (simpler->state["source"].toString()), pluck);
    EXPECT_TRUE (missingNames().isEmpty());
}
