// Opening a project whose edit file holds what hung or broke the XML reader the program
// used before: an instruction followed by text opens the project (its tracks and clips
// there), the edit crafted to overflow the reader's stack is refused, and neither hangs.
#include "tests/support/ProjectFolders.h"
#include "daw/session/DawOpening.h"
#include "engine/io/XmlWriter.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;

namespace opening_outside_xml_tests
{
    std::string repeatedText (const std::string& piece, int times)
    {
        std::string s;
        for (int i = 0; i < times; ++i)
            s += piece;
        return s;
    }
}

class DawOpeningOutsideXml : public qtest::projectfolders::EngineHomeTest
{
};

TEST_F (DawOpeningOutsideXml, AnEditHoldingAnInstructionOpensAndTheBypassEditIsRefused)
{
    using namespace opening_outside_xml_tests;

    // A project saved by the program, then given an instruction followed by text inside its
    // edit and inside a track.
    const auto project = folder ("Song");
    const auto editFile = project.getChildFile ("session.tracktionedit");
    const te::ProjectItemID id (1, 7);
    {
        te::Edit::Options options { *engine, te::Edit::createEmptyEditState (id), id };
        auto edit = te::Edit::createEdit (std::move (options));
        edit->ensureNumberOfAudioTracks (2);
        te::getAudioTracks (*edit)[1]->setName ("Second");
        ASSERT_TRUE (te::xml::writeTo (edit->state, editFile));
    }

    auto text = editFile.loadFileAsString();
    const auto rootEnd = text.indexOf (text.indexOf ("<EDIT"), ">") + 1;
    ASSERT_GT (rootEnd, 0);
    text = text.substring (0, rootEnd) + "<?b?>c" + text.substring (rootEnd);
    const auto trackEnd = text.indexOf (text.indexOf ("name=\"Second\""), ">");
    ASSERT_GT (trackEnd, 0);
    ASSERT_NE (text[trackEnd - 1], '/') << "the track holds its plug-ins";
    text = text.substring (0, trackEnd + 1) + "<?pi data?>more text" + text.substring (trackEnd + 1);
    ASSERT_TRUE (editFile.replaceWithText (text));

    EXPECT_EQ (dawsession::editFileDamage (editFile), juce::String());
    auto edit = dawsession::loadEditForProject (*engine, editFile, project, nullptr);
    ASSERT_NE (edit, nullptr);
    EXPECT_EQ (edit->getProjectItemID(), id);
    const auto tracks = te::getAudioTracks (*edit);
    ASSERT_EQ (tracks.size(), 2);
    EXPECT_EQ (tracks[1]->getName(), "Second");
    edit.reset();

    // The 90 KB edit of the five ways past the old nesting guard.
    const auto bypassed = folder ("Bypassed");
    std::string bypass = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"Quorvel\" projectID=\"1/1\">\n";
    bypass += repeatedText ("<TRACK <!-- /> -->", 1250) + repeatedText ("<TRACK <?x />?>", 1250) + "&e<!--;"
              + repeatedText ("<TRACK>", 1250) + "-->" + repeatedText ("<TRACK a=\"1\"\" b=\">", 1250) + "<!x>"
              + repeatedText ("<TRACK>", 1250) + repeatedText ("\xbcTRACK>", 1250) + "\n</EDIT>\n";
    const auto bypassFile = bypassed.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (bypassFile.replaceWithData (bypass.data(), bypass.size()));
    EXPECT_GT (bypassFile.getSize(), 85000);

    EXPECT_EQ (dawsession::loadEditForProject (*engine, bypassFile, bypassed, nullptr), nullptr);
}
