// An undone chain step reaching the real stand-in brain: the dock's host adds a compressor to
// "Lead Vox", the edit's undo takes it away again, and the node callback's co-edit arrives in
// a "coedit" request with the stem escaped.
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace
{
    class AppChainNodeCallbacksBrain : public AppStandInBrainTest {};

    /** Whether the stand-in received a "coedit" request holding the URL. */
    bool standInGotCoedit (const juce::File& record, const juce::String& url)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "coedit")
                if (auto* urls = line["params"]["urls"].getArray())
                    for (const auto& u : *urls)
                        if (u.toString() == url)
                            return true;

        return false;
    }
}

TEST_F (AppChainNodeCallbacksBrain, AnUndoneDeviceOfTheDockReachesTheBrainWithItsStem)
{
    ASSERT_TRUE (script.replaceWithText ("{}"));
    w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox", "Lead Vox" });
    ASSERT_TRUE (w->ensureBrain());

    auto* leadVox = w->nodeForTrack ("Lead Vox");
    ASSERT_NE (leadVox, nullptr);
    w->dockHost.setNode (leadVox);
    w->dockHost.stem = "Lead Vox";
    w->brainStemNames.add ("Lead Vox");   // the brain follows the stem, so its co-edits are sent

    auto compressors = [this]
    {
        int n = 0;
        const auto now = w->nodeForTrack ("Lead Vox")->getChainVar();

        if (auto* entries = now["entries"].getArray())
            for (const auto& e : *entries)
                n += e["type"].toString() == "comp" ? 1 : 0;

        return n;
    };

    // The view's add: the chain as set with a compressor appended, in the gesture's transaction.
    auto chain = w->dockHost.chainAsSet();
    juce::Array<juce::var> entries;

    if (auto* before = chain["entries"].getArray())
        entries = *before;

    entries.add (juce::JSON::parse (R"({"type": "comp", "ratio": 4})"));

    if (chain.getDynamicObject() == nullptr)
        chain = juce::var (new juce::DynamicObject());

    chain.getDynamicObject()->setProperty ("entries", entries);
    auto& undo = w->getEdit()->getUndoManager();
    undo.beginNewTransaction ("add device");
    w->dockHost.commitChain (chain);
    ASSERT_EQ (compressors(), 1);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (compressors(), 0);

    const juce::String expected ("/api/remove_device?device_type=comp&occurrence=0&stem=Lead%20Vox");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return standInGotCoedit (record, expected); }, 20000))
        << "queued: " << w->queuedCoedits().joinIntoString ("\n");
    w->dockHost.setNode (nullptr);
}
