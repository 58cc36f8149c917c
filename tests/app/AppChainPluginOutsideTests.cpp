// The device chain in a project the built program opens and saves, run from outside:
// HOME and the QUORVEL_* paths in a temporary folder, a virtual display of the test's own.
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/X11.h"

#include <csignal>

namespace
{
    /** The PLUGIN elements of a type directly under an element. */
    juce::Array<juce::XmlElement*> chainPluginsUnder (juce::XmlElement& parent)
    {
        juce::Array<juce::XmlElement*> found;
        for (auto* p : parent.getChildWithTagNameIterator ("PLUGIN"))
            if (p->getStringAttribute ("type") == "pelvaronChain")
                found.add (p);
        return found;
    }
}

class AppChainPluginOutside : public qtest::DisplayHomeTest
{
protected:
    void start (qtest::ChildRun& app, const juce::File& folder)
    {
        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();
        ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
        ASSERT_NE (qtest::x11::waitForWindow (folder.getFileName(), 30000), 0) << app.outputSoFar();
    }
};

TEST_F (AppChainPluginOutside, SavedProjectCarriesAChainOnEveryAudioTrackAndTheMaster)
{
    auto f = folderInHome ("Song");
    {
        qtest::ChildRun app;
        start (app, f);
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        EXPECT_EQ (app.wait (20000).exitCode, 0);
    }

    auto editFile = f.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (f.getChildFile ("library.tracktion").existsAsFile()) << "the empty folder became a project";

    // Two files copied in; with no session file the project is built from them again.
    editFile.deleteFile();
    for (auto* name : { "drums.wav", "bass.wav" })
        ASSERT_TRUE (qtest::audio::write (f.getChildFile (name), qtest::audio::sine (220.0, 0.3f, 0.5, 44100.0), 44100.0, 16));

    ASSERT_TRUE (qtest::x11::internWindowManagerAtoms (display->getName()));
    {
        qtest::ChildRun app;
        start (app, f);
        auto window = qtest::x11::waitForWindow (f.getFileName(), 30000);
        ASSERT_NE (window, 0) << app.outputSoFar();
        ASSERT_TRUE (qtest::x11::requestClose (window, display->getName()));
        // A project built from the files may still hold unsaved changes: save them.
        if (qtest::x11::waitForWindow ("Unsaved changes", 10000) != 0)
            qtest::x11::key ("Return");   // Save
        auto ended = app.wait (20000);
        EXPECT_EQ (ended.exitCode, 0) << ended.out << ended.err;
    }

    auto saved = juce::parseXML (editFile);
    ASSERT_NE (saved, nullptr);

    int audioTracks = 0;
    for (auto* track : saved->getChildWithTagNameIterator ("TRACK"))
    {
        ++audioTracks;
        EXPECT_EQ (chainPluginsUnder (*track).size(), 1) << track->getStringAttribute ("name");
    }
    EXPECT_EQ (audioTracks, 2) << "one track per file";

    auto* master = saved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (chainPluginsUnder (*master).size(), 1);
}
