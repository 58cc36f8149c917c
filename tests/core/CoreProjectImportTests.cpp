// Importing a DAWproject file on a session with no window: a real file becomes a project
// beside it, which the host is asked to open and which opens as a session with what the file
// holds, and the refusals of a path, a file or a folder that cannot be imported leave nothing
// behind.
#include "tests/support/DawprojectFiles.h"
#include "tests/support/DawprojectForm.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_project_import_tests
{
    /** A host that keeps the projects it was asked to open ("folder|note"). */
    struct OpeningHost : qtest::KeepingHost
    {
        // One entry for each request, in call order. A request with an empty note still ends in
        // the bar, so "/x/Song|" means the host was asked to open the folder and had nothing to
        // say.
        juce::StringArray opened;

        // Answers true without opening anything. The fixture's session goes on running commands,
        // and a test that wants the new project opens it itself.
        bool openProject (const juce::File& folder, const juce::String& note) override
        {
            opened.add (folder.getFullPathName() + "|" + note);
            return true;
        }
    };

    // Builds the command's arguments through JUCE's JSON writer, so a path holding quotes or
    // backslashes is escaped and the command reads back the same path.
    juce::String pathArgs (const juce::File& file, const juce::File& into = {})
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("path", file.getFullPathName());

        // A default File stands for no destination. The key is then left out altogether, because
        // an empty "into" would be a different request from none.
        if (into != juce::File())
            o->setProperty ("into", into.getFullPathName());

        // The var takes a counted reference to the raw object, which is freed once the text is
        // made.
        return juce::JSON::toString (juce::var (o));
    }

    using dawproject_form_tests::replyStrings;
}

using namespace core_project_import_tests;

// Puts a host that records openings in place of the base fixture's own, so the tests can compare
// what a command replies with what the host was told.
class CoreProjectImport : public qtest::SessionTest
{
protected:
    OpeningHost opening;

    dawcore::SessionHost& hostForSession() override { return opening; }

    // Gives an empty string when nothing was said yet, so a comparison fails and shows that
    // instead of looking for a line before the first.
    juce::String lastLine() const
    {
        return opening.lines.isEmpty() ? juce::String() : opening.lines[opening.lines.size() - 1];
    }
};

TEST_F (CoreProjectImport, ImportingARealFileMakesAProjectBesideIt)
{
    using app_dawproject_files::copyOfRealFile;
    // The import writes its folder next to the file it reads, so the test works on a copy in its
    // own home.
    const auto file = copyOfRealFile ("note-regions.dawproject", home());
    const auto project = home().getChildFile ("note-regions");

    const auto reply = ok ("project.import_dawproject", pathArgs (file));
    EXPECT_EQ (reply["project"].toString(), project.getFullPathName());
    // The return is listed with a "return:" prefix and counts as a track: three instruments and
    // one return make the 4 in the status line.
    EXPECT_EQ (replyStrings (reply["tracks"]), juce::StringArray ({ "Inst 1", "Inst 2", "Inst 3", "return:FX 1" }));
    EXPECT_EQ (lastLine(), juce::String::fromUTF8 ("Imported note-regions.dawproject \xe2\x80\x94 4 tracks"));
    EXPECT_TRUE (project.getChildFile ("session.tracktionedit").existsAsFile());

    // The host opens the new project, with nothing to say there.
    EXPECT_EQ (opening.opened, juce::StringArray (project.getFullPathName() + "|"));

    // Again without "into": a second folder; into the first one: refused, nothing made.
    const auto second = ok ("project.import_dawproject", pathArgs (file));
    // The name "note-regions" is taken by the first import, so the next free name gets a number.
    EXPECT_EQ (second["project"].toString(), home().getChildFile ("note-regions 2").getFullPathName());

    // Counts files and folders at every depth, so anything a refused import adds inside the
    // existing project shows as a difference.
    const auto before = project.findChildFiles (juce::File::findFilesAndDirectories, true).size();
    EXPECT_EQ (refused ("project.import_dawproject", pathArgs (file, project)),
               juce::String::fromUTF8 ("note-regions is already a Quorvel project \xe2\x80\x94 import into a new folder"));
    EXPECT_EQ (project.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
    // One opening for each of the two imports that worked; the refused one must not reach the
    // host.
    EXPECT_EQ (opening.opened.size(), 2);

    const auto eq = copyOfRealFile ("eq.dawproject", home());
    const auto eqReply = ok ("project.import_dawproject", pathArgs (eq));
    EXPECT_EQ (replyStrings (eqReply["tracks"]), juce::StringArray ({ "Inst 1", "return:EQ+" }));
}

TEST_F (CoreProjectImport, ImportRefusals)
{
    EXPECT_EQ (refused ("project.import_dawproject", "{}"), "project.import_dawproject needs a path to a .dawproject file");

    const auto missing = home().getChildFile ("gone.dawproject");
    EXPECT_EQ (refused ("project.import_dawproject", pathArgs (missing)), "no such file: " + missing.getFullPathName());

    const auto junk = home().getChildFile ("junk.dawproject");
    // The file exists and has the right extension, so the refusal has to come from reading its
    // contents.
    ASSERT_TRUE (junk.replaceWithText ("junk"));
    EXPECT_EQ (refused ("project.import_dawproject", pathArgs (junk)),
               juce::String::fromUTF8 ("couldn't read junk.dawproject \xe2\x80\x94 is it a .dawproject? It is not a zip archive."));
    // The folder is named after the file and must not stay behind when reading fails, or a later
    // try would find the name taken.
    EXPECT_FALSE (home().getChildFile ("junk").exists());

    const auto aFile = home().getChildFile ("plain.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    // The same unreadable file is used again, yet the answer is about the destination: the folder
    // is checked before the archive is read.
    EXPECT_EQ (refused ("project.import_dawproject", pathArgs (junk, aFile)), "plain.txt is a file, not a folder");
    EXPECT_TRUE (opening.opened.isEmpty());
}

TEST_F (CoreProjectImport, NotesInTheLanesOfAClipArrive)
{
    using namespace dawproject_form_tests;

    // The clip starts at beat 4 (2 s); its lanes hold its notes and a volume ramp from its
    // beat 1 (2.5 s) to its beat 3 (3.5 s).
    const auto xml = formProject (formTrack ("t1", "Keys", "<Volume unit=\"decibel\" value=\"0\" id=\"v1\"/>", "notes"),
        "<Clips track=\"t1\" id=\"k1\"><Clip time=\"4\" duration=\"4\" playStart=\"0\" name=\"Chords\">"
          "<Lanes id=\"in\"><Notes id=\"n1\">"
            "<Note time=\"0\" duration=\"1\" channel=\"0\" key=\"60\" vel=\"0.8\"/>"
            "<Note time=\"2\" duration=\"0.5\" channel=\"0\" key=\"64\" vel=\"0.8\"/>"
          "</Notes><Points unit=\"decibel\" id=\"a1\"><Target parameter=\"v1\"/>"
            "<RealPoint time=\"1\" value=\"-12\" interpolation=\"linear\"/><RealPoint time=\"3\" value=\"0\" interpolation=\"linear\"/>"
          "</Points></Lanes></Clip></Clips>");
    // Checks the hand-written XML first, so a failure further down points at the import and not at
    // a malformed test file.
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Lanes.dawproject"), xml);

    // The project the host was asked to open, opened as a session of its own.
    const auto project = ok ("project.import_dawproject", pathArgs (file))["project"].toString();
    ASSERT_EQ (opening.opened, juce::StringArray (project + "|"));
    // Declared before the session that reports to it, so it is destroyed after that session.
    qtest::KeepingHost openedHost;
    auto opened = dawcore::Session::open (*engine, juce::File (project), openedHost);
    ASSERT_NE (opened, nullptr);
    ASSERT_NE (opened->edit(), nullptr);

    auto* track = formTrackNamed (*opened->edit(), "Keys");
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (track->getClips().size(), 1);
    auto* midi = dynamic_cast<te::MidiClip*> (track->getClips()[0]);
    ASSERT_NE (midi, nullptr);
    // Beat 4 falls at 2 s, so a beat lasts 0.5 s here.
    EXPECT_NEAR (midi->getPosition().getStart().inSeconds(), 2.0, 1.0e-6);

    const auto& notes = midi->getSequence().getNotes();
    ASSERT_EQ (notes.size(), 2);
    // Note starts are counted from the clip's start: the second note stays at beat 2 and does not
    // become beat 6 of the song.
    const std::pair<int, double> expected[] = { { 60, 0.0 }, { 64, 2.0 } };
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (notes[i]->getNoteNumber(), expected[i].first);
        EXPECT_NEAR (notes[i]->getStartBeat().inBeats(), expected[i].second, 1.0e-6);
    }

    auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    // The volume ramp leaves the clip and becomes automation on the track's device chain, with
    // times in seconds of the song. Its points at clip beats 1 and 3 are song beats 5 and 7, so
    // 2.5 s and 3.5 s.
    const auto lane = chain->lanePoints ("gain.gain_db");
    ASSERT_EQ (lane.size(), 2u);
    EXPECT_NEAR (lane[0].time, 2.5, 1.0e-6);
    EXPECT_NEAR (lane[0].value, -12.0, 1.0e-4);
    EXPECT_NEAR (lane[1].time, 3.5, 1.0e-6);
}

TEST_F (CoreProjectImport, ImportSaysWhatItLeftBehindHereAndInTheNewProject)
{
    using namespace dawproject_form_tests;
    // The track has one plug-in and no clips, so the plug-in is all there is to leave behind.
    const auto xml = formProject (formTrack ("t1", "Bass", "<Devices><Vst3Plugin deviceName=\"Nowhere Verb\" deviceRole=\"audioFX\" "
                                                           "id=\"vs1\"/></Devices>"), {});
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Behind.dawproject"), xml);

    const auto reply = ok ("project.import_dawproject", pathArgs (file));
    EXPECT_EQ (replyStrings (reply["left_behind"]), juce::StringArray ({ "Nowhere Verb (VST3) on Bass" }));
    const auto status = juce::String::fromUTF8 ("Imported Behind.dawproject \xe2\x80\x94 1 track \xe2\x80\x94 left behind: "
                                                "Nowhere Verb (VST3) on Bass");
    // The track still arrives and is counted; what was lost follows it in the same line.
    EXPECT_EQ (lastLine(), status);

    // The switch carries the line to the new project.
    EXPECT_EQ (opening.opened, juce::StringArray (home().getChildFile ("Behind").getFullPathName() + "|" + status));
}
