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

    /** True when a key of the list appears in any object of the value, at any depth. */
    bool outsideHoldsAnyKey (const juce::var& v, const juce::StringArray& keys)
    {
        if (auto* list = v.getArray())
            return std::any_of (list->begin(), list->end(), [&] (const juce::var& item) { return outsideHoldsAnyKey (item, keys); });

        if (auto* object = v.getDynamicObject())
            for (auto& property : object->getProperties())
                if (keys.contains (property.name.toString()) || outsideHoldsAnyKey (property.value, keys))
                    return true;

        return false;
    }
}

class AppChainPluginOutside : public qtest::DisplayHomeTest
{
protected:
    /** Opens the folder, with addTrack adds an empty track by its shortcut (a change of the
        user's), closes the window and answers Save when the close asks. */
    void openAndCloseSaving (const juce::File& folder, bool expectAsked, bool addTrack = false)
    {
        qtest::ChildRun app;
        startWithoutBrain (app, folder);
        auto window = qtest::x11::waitForWindow (folder.getFileName());
        ASSERT_NE (window, 0) << app.outputSoFar();

        if (addTrack)
            qtest::x11::keyInWindow (window, "ctrl+t");

        ASSERT_TRUE (qtest::x11::requestClose (window, display->getName()));
        const bool asked = qtest::x11::waitForWindow ("Unsaved changes", 10000) != 0;
        if (asked)
            qtest::x11::key ("Return");   // Save
        auto ended = app.wait (20000);
        EXPECT_EQ (ended.exitCode, 0) << ended.out << ended.err;
        if (expectAsked)
            EXPECT_TRUE (asked) << "the close offers to save the opening's change";
    }
};

TEST_F (AppChainPluginOutside, SavedProjectCarriesAChainOnEveryAudioTrackAndTheMaster)
{
    auto f = folderInHome ("Song");
    {
        qtest::ChildRun app;
        startWithoutBrain (app, f);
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
    // A project built from the files may still hold unsaved changes: they are saved.
    openAndCloseSaving (f, false);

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

    // The master chain stored with audition flags on an entry and inside a send's return;
    // the metronome left out, so that the opening puts it back. Healing is no change of the
    // user's: the track added before the close is what makes the program save.
    auto* masterChain = chainPluginsUnder (*master).getFirst();
    masterChain->setAttribute ("pelChain", R"({"entries": [{"type": "gain", "gain_db": -1.5}, {"type": "eq", "listen": true}, )"
                                           R"({"type": "send_return", "return_entries": [{"type": "comp", "ratio": 2, "listen_mid": true}]}]})");
    for (auto* p : master->getChildWithTagNameIterator ("PLUGIN"))
        if (p->getStringAttribute ("type") == "pelvaronClick")
        {
            master->removeChildElement (p, true);
            break;
        }
    ASSERT_TRUE (saved->writeTo (editFile));

    openAndCloseSaving (f, true, true);

    auto resaved = juce::parseXML (editFile);
    ASSERT_NE (resaved, nullptr);
    auto* resavedMaster = resaved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (resavedMaster, nullptr);
    ASSERT_EQ (chainPluginsUnder (*resavedMaster).size(), 1);
    bool metronomeBack = false;
    for (auto* p : resavedMaster->getChildWithTagNameIterator ("PLUGIN"))
        metronomeBack = metronomeBack || p->getStringAttribute ("type") == "pelvaronClick";
    EXPECT_TRUE (metronomeBack) << "the program saved the opened edit";
    int resavedTracks = 0;
    for (auto* track : resaved->getChildWithTagNameIterator ("TRACK"))
        resavedTracks += track != nullptr ? 1 : 0;
    EXPECT_EQ (resavedTracks, 3) << "the added track was saved";

    const auto text = chainPluginsUnder (*resavedMaster).getFirst()->getStringAttribute ("pelChain");
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line: " << text;
    const auto stored = juce::JSON::parse (text);
    ASSERT_TRUE (stored.isObject()) << text;
    EXPECT_FALSE (outsideHoldsAnyKey (stored, { "listen", "listen_mid" })) << text;
    EXPECT_EQ ((int) stored["eq_law"], 2) << text;
    ASSERT_EQ (stored["entries"].size(), 3) << text;
    EXPECT_EQ (stored["entries"][2]["return_entries"][0]["type"].toString(), "comp") << text;
    EXPECT_DOUBLE_EQ ((double) stored["entries"][0]["gain_db"], -1.5) << text;
}
