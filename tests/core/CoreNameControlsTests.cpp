// Names with control characters, on a session with no window: a track, a marker and a scene
// renamed to texts holding every C0 character, DEL and C1 characters save an edit every
// standard XML reader takes, and an older file that holds such references opens and is saved
// well-formed.
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"

#include "tests/support/ControlTexts.h"
#include "tests/support/CoreSessionFixture.h"

namespace te = tracktion::engine;

namespace core_name_controls_detail
{
    using qtest::controls::everyControl;
    using qtest::controls::pythonRefuses;

    /** What a name becomes: each control character a space. */
    juce::String asSpaces (const juce::String& text)
    {
        juce::String out;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            out += (c < 0x20 || (c >= 0x7f && c <= 0x9f)) ? juce::String (" ") : juce::String::charToString (c);
        }
        return out;
    }

    /** Sessions opened on folders of the test's own. */
    class CoreNameControls : public qtest::SessionTest
    {
    protected:
        std::unique_ptr<dawcore::Session> openSession (const juce::File& f)
        {
            return dawcore::Session::open (*engine, f, host);
        }
    };
}

using namespace core_name_controls_detail;

//==============================================================================
TEST_F (CoreNameControls, RenamesHoldingEveryControlCharacterSaveAnEditEveryReaderTakes)
{
    const auto f = folderInHome ("Names");
    auto w = openSession (f);
    auto* edit = w->edit();
    ASSERT_NE (edit, nullptr);
    edit->ensureNumberOfAudioTracks (1);
    const auto odd = everyControl();

    auto* track = te::getAudioTracks (*edit)[0];
    track->setName ("t" + odd.substring (0, 20));
    auto& markers = edit->getMarkerManager();
    auto marker = markers.createMarker (1, te::TimePosition::fromSeconds (1.0), te::TimeDuration::fromSeconds (0.001),
                                        markers.getNewMarkerMode(), nullptr);
    ASSERT_NE (marker, nullptr);
    marker->setName ("m" + odd);
    auto* scene = edit->getSceneList().insertScene (0);
    ASSERT_NE (scene, nullptr);
    scene->name = "s" + odd;

    EXPECT_EQ (track->getName(), asSpaces ("t" + odd.substring (0, 20)));
    EXPECT_EQ (marker->getName(), asSpaces ("m" + odd));
    EXPECT_EQ (scene->name.get(), asSpaces ("s" + odd));

    ASSERT_TRUE (w->save()) << host.statusText();
    const auto saved = f.getChildFile ("session.tracktionedit");
    EXPECT_EQ (pythonRefuses (saved, "xml"), "");
    EXPECT_FALSE (saved.loadFileAsString().contains ("&#2;"));
}

TEST_F (CoreNameControls, AnOlderFileWithControlReferencesOpensAndIsSavedWellFormed)
{
    const auto f = folderInHome ("Older");
    const auto editFile = f.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<EDIT appVersion=\"1\">"
        "<TRACK id=\"1001\" name=\"ctl&#2;&#3;\"/>"
        "<SCENES><SCENE name=\"&#7;bell&#27;[31m\"/></SCENES>"
        "</EDIT>"));

    auto w = openSession (f);
    auto* edit = w->edit();
    ASSERT_NE (edit, nullptr);
    const auto tracks = te::getAudioTracks (*edit);
    ASSERT_EQ (tracks.size(), 1);
    EXPECT_EQ (tracks[0]->getName(), "ctl  ");
    ASSERT_GT (edit->getSceneList().getNumScenes(), 0);
    EXPECT_EQ (edit->getSceneList().getScene (0)->name.get(), " bell [31m");

    ASSERT_TRUE (w->save()) << host.statusText();
    EXPECT_EQ (pythonRefuses (editFile, "xml"), "");
}
