// Names with control characters: a track, a marker and a scene renamed to texts holding every
// C0 character, DEL and C1 characters save an edit every standard XML reader takes, an
// older file that holds such references opens and is saved well-formed, and the chat
// transcript holding them parses as JSON.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"
#include "tests/app/AppProjectFolders.h"

namespace te = tracktion::engine;

namespace name_controls_tests
{
    /** Every C0 character (U+0000 is where a string ends, so it starts at U+0001), DEL and
        the C1 characters, between letters. */
    juce::String everyControl()
    {
        juce::String s ("a");

        for (juce::juce_wchar c = 1; c < 0x20; ++c)
            s += juce::String::charToString (c);

        s += "b" + juce::String::charToString (0x7f) + "c";

        for (juce::juce_wchar c = 0x80; c <= 0x9f; ++c)
            s += juce::String::charToString (c);

        return s + "d";
    }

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

    /** Runs Python's own parser on the file: "xml" (ElementTree) or "json"; empty when it
        took the file, else what it said. */
    juce::String pythonRefuses (const juce::File& file, const juce::String& how)
    {
        const juce::String program = how == "xml" ? "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])"
                                                  : "import sys, json; json.load(open(sys.argv[1], encoding='utf-8'))";
        juce::ChildProcess python;

        if (! python.start (juce::StringArray { "/usr/bin/python3", "-c", program, file.getFullPathName() },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return "python did not start";

        const auto said = python.readAllProcessOutput();
        return python.waitForProcessToFinish (30000) && python.getExitCode() == 0 ? juce::String() : said + "(failed)";
    }
}

using namespace name_controls_tests;

class AppNameControls : public app_project_folders::EngineHomeTest {};

TEST_F (AppNameControls, RenamesHoldingEveryControlCharacterSaveAnEditEveryReaderTakes)
{
    const auto f = folder ("Names");
    auto w = std::make_unique<DawComponent> (f);
    auto* edit = w->getEdit();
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

    ASSERT_TRUE (w->saveSession()) << w->statusText;
    const auto saved = f.getChildFile ("session.tracktionedit");
    EXPECT_EQ (pythonRefuses (saved, "xml"), "");
    EXPECT_FALSE (saved.loadFileAsString().contains ("&#2;"));
}

TEST_F (AppNameControls, AnOlderFileWithControlReferencesOpensAndIsSavedWellFormed)
{
    const auto f = folder ("Older");
    const auto editFile = f.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<EDIT appVersion=\"1\">"
        "<TRACK id=\"1001\" name=\"ctl&#2;&#3;\"/>"
        "<SCENES><SCENE name=\"&#7;bell&#27;[31m\"/></SCENES>"
        "</EDIT>"));

    auto w = std::make_unique<DawComponent> (f);
    auto* edit = w->getEdit();
    ASSERT_NE (edit, nullptr);
    const auto tracks = te::getAudioTracks (*edit);
    ASSERT_EQ (tracks.size(), 1);
    EXPECT_EQ (tracks[0]->getName(), "ctl  ");
    ASSERT_GT (edit->getSceneList().getNumScenes(), 0);
    EXPECT_EQ (edit->getSceneList().getScene (0)->name.get(), " bell [31m");

    ASSERT_TRUE (w->saveSession()) << w->statusText;
    EXPECT_EQ (pythonRefuses (editFile, "xml"), "");
}

TEST_F (AppNameControls, TheChatTranscriptHoldingControlCharactersIsJson)
{
    EngineerPanel panel;
    EngineerPanel::FeedView::Block said;
    said.kind = EngineerPanel::FeedView::user;
    said.text = everyControl() + " and \a bell";
    panel.feed.blocks.push_back (std::move (said));

    juce::MemoryOutputStream written;
    panel.writeHistoryJson (written);
    const auto transcript = home().getChildFile ("s1.json");
    ASSERT_TRUE (transcript.replaceWithData (written.getData(), written.getDataSize()));
    EXPECT_FALSE (written.toString().contains ("\\a")) << "\\a is no JSON escape";
    EXPECT_EQ (pythonRefuses (transcript, "json"), "");
}
