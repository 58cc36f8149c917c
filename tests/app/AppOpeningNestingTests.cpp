// An edit file nested far past any real edit: opening its folder sets the file aside and
// rebuilds the tracks from the folder's audio, and the next opening loads what was saved.
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/app/AppProjectFolders.h"
#include "tests/support/AudioGen.h"

namespace te = tracktion::engine;

class AppOpeningNesting : public app_project_folders::EngineHomeTest
{
};

TEST_F (AppOpeningNesting, AnEditNestedSixtyThousandDeepIsSetAsideAndTheRebuiltProjectOpensAgain)
{
    auto f = folder ("Deep");
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("bass.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));

    // About 900 KB: read with JUCE's recursive reader, it overflows the stack.
    const auto deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"Quorvel\">"
                      + juce::String::repeatedString ("<FOLDERTRACK>", 60000)
                      + juce::String::repeatedString ("</FOLDERTRACK>", 60000) + "</EDIT>\n";
    auto editFile = f.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.replaceWithText (deep));
    const auto written = editFile.loadFileAsString();

    {
        auto w = std::make_unique<DawComponent> (f);
        ASSERT_NE (w->getEdit(), nullptr);
        auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (kept[0].loadFileAsString(), written) << "the damaged file is kept as it was";
        EXPECT_EQ (w->trackNames, juce::StringArray ("bass"));
        EXPECT_TRUE (w->statusText.contains ("kept a copy as " + kept[0].getFileName())) << w->statusText;
        EXPECT_TRUE (w->saveSession()) << w->statusText;
    }

    // The next opening (as at the next start) reads the rebuilt project.
    auto again = std::make_unique<DawComponent> (f);
    ASSERT_NE (again->getEdit(), nullptr);
    juce::StringArray names;
    for (auto* t : te::getAudioTracks (*again->getEdit()))
        names.add (t->getName());
    EXPECT_EQ (names, juce::StringArray ("bass"));
    EXPECT_EQ (f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit").size(), 1);
    EXPECT_FALSE (again->statusText.contains ("couldn't be read")) << again->statusText;
}
