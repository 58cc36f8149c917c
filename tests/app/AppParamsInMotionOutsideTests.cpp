// An old project opened and saved by the built program, run from outside: its chain is
// stored in today's form.
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/X11.h"

#include <csignal>

namespace params_motion_outside
{
    // Looks only at direct children and returns null if there is no chain. The element still
    // belongs to the parent's document, so that document must outlive the pointer.
    juce::XmlElement* firstChainUnder (juce::XmlElement& parent)
    {
        for (auto* p : parent.getChildWithTagNameIterator ("PLUGIN"))
            if (p->getStringAttribute ("type") == "pelvaronChain")
                return p;

        return nullptr;
    }
}

class AppParamsInMotionOutside : public qtest::DisplayHomeTest
{
};

TEST_F (AppParamsInMotionOutside, AnOldClipIsSavedInTodaysFormWithItsUtility)
{
    using namespace params_motion_outside;
    // The first run, ended before any edit, leaves a session file that the test can then rewrite
    // in the old form.
    auto f = folderInHome ("Old");
    {
        qtest::ChildRun app;
        startWithoutBrain (app, f);
        // A SIGTERM sent before the program handles it would simply kill it, with no orderly end,
        // so the test first waits until the signal is caught.
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        EXPECT_EQ (app.wait (20000).exitCode, 0);
    }

    auto editFile = f.getChildFile ("session.tracktionedit");
    auto saved = juce::parseXML (editFile);
    ASSERT_NE (saved, nullptr);
    auto* master = saved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (master, nullptr);
    auto* chain = firstChainUnder (*master);
    ASSERT_NE (chain, nullptr);

    // The chain as an earlier version stored it, and the metronome left out.
    chain->setAttribute ("pelChain", R"({"entries": [{"type": "clip", "threshold_db": -6, "output_db": -4}]})");
    for (auto* p : master->getChildWithTagNameIterator ("PLUGIN"))
        if (p->getStringAttribute ("type") == "pelvaronClick")
        {
            // The second argument deletes the element, so the loop must stop here: its iterator
            // would step on from freed memory.
            master->removeChildElement (p, true);
            break;
        }
    ASSERT_TRUE (saved->writeTo (editFile));

    ASSERT_TRUE (qtest::x11::internWindowManagerAtoms (display->getName()));
    {
        qtest::ChildRun app;
        startWithoutBrain (app, f);
        auto window = qtest::x11::waitForWindow (f.getFileName());
        ASSERT_NE (window, 0) << app.outputSoFar();
        // Opening and healing leave the song unchanged; a new track gives the close a change to save.
        qtest::x11::keyInWindow (window, "ctrl+t");
        ASSERT_TRUE (qtest::x11::requestClose (window, display->getName()));
        if (qtest::x11::waitForWindow ("Unsaved changes", 10000) != 0)
            qtest::x11::key ("Return");   // Save
        // The exit code is read after the save, so the file parsed below is the finished one.
        auto ended = app.wait (20000);
        EXPECT_EQ (ended.exitCode, 0) << ended.out << ended.err;
    }

    auto resaved = juce::parseXML (editFile);
    ASSERT_NE (resaved, nullptr);
    auto* resavedMaster = resaved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (resavedMaster, nullptr);
    auto* resavedChain = firstChainUnder (*resavedMaster);
    ASSERT_NE (resavedChain, nullptr);
    const auto text = resavedChain->getStringAttribute ("pelChain");
    const auto stored = juce::JSON::parse (text);
    ASSERT_TRUE (stored.isObject()) << text;
    EXPECT_EQ ((int) stored["eq_law"], 2) << text;
    const auto entries = stored["entries"];
    ASSERT_GE (entries.size(), 2) << text;

    // Stays -1 if no clip entry is found, which the check after the loop catches before it is used
    // as an index.
    int clip = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]["type"].toString() == "clip")
            clip = i;

    ASSERT_GE (clip, 0) << text;
    // The old entry held an output of -4 dB. The clip now has a gain of 0 and no threshold, and
    // the -4 must appear as the gain of the utility right after it.
    EXPECT_EQ ((double) entries[clip]["gain_db"], 0.0) << text;
    EXPECT_FALSE (entries[clip].hasProperty ("threshold_db")) << text;
    // Makes sure an entry follows the clip before it is read.
    ASSERT_LT (clip + 1, entries.size()) << text;
    EXPECT_EQ (entries[clip + 1]["type"].toString(), "utility") << text;
    EXPECT_EQ ((double) entries[clip + 1]["gain_db"], -4.0) << text;
}
