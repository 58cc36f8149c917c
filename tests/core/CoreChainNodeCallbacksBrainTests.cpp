// An undone chain step reaching the real stand-in brain from a headless session: a device host
// bound to "Lead Vox" (as the window's dock is) adds a compressor, the edit's undo takes it
// away again, and the chain's callback's co-edit arrives in a "coedit" request with the stem
// escaped.
#include "daw/core/ChainHooks.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/StandInCoedits.h"

namespace core_chain_node_callbacks_brain_tests
{
    namespace te = tracktion::engine;

    class CoreChainNodeCallbacksBrain : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>> {};

    /** Whether the stand-in received a "coedit" request holding the URL. */
    bool standInGotCoeditUrl (const juce::File& record, const juce::String& url)
    {
        for (const auto& urls : qtest::standInCoeditRequests (record))
            if (urls.contains (url))
                return true;

        return false;
    }
}

using namespace core_chain_node_callbacks_brain_tests;

TEST_F (CoreChainNodeCallbacksBrain, AnUndoneDeviceOfABoundHostReachesTheBrainWithItsStem)
{
    for (const auto* name : { "Vox", "Lead Vox" })
    {
        te::DeviceChainPlugin* chain = nullptr;
        ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, &chain), nullptr) << name;
        session->mixResults().chainNodes[name] = chain;
    }

    edit().getUndoManager().clearUndoHistory();
    ASSERT_TRUE (link().ensure());

    auto* leadVox = dawcore::chainhooks::wiredNode (*session, "Lead Vox");
    ASSERT_NE (leadVox, nullptr);
    session->brainLink().brainStemNames.add ("Lead Vox");   // the brain follows the stem, so its co-edits are sent

    DawMonitorHost dock;
    dock.setNode (leadVox);
    dock.stem = "Lead Vox";

    auto compressors = [this]
    {
        int n = 0;
        auto* node = dawcore::chainhooks::wiredNode (*session, "Lead Vox");

        if (node == nullptr)
            return -1;

        const auto now = node->getChainVar();

        if (auto* entries = now["entries"].getArray())
            for (const auto& e : *entries)
                n += e["type"].toString() == "comp" ? 1 : 0;

        return n;
    };

    // The view's add: the chain as set with a compressor appended, in the gesture's transaction.
    auto chain = dock.chainAsSet();
    juce::Array<juce::var> entries;

    if (auto* before = chain["entries"].getArray())
        entries = *before;

    entries.add (juce::JSON::parse (R"({"type": "comp", "ratio": 4})"));

    if (chain.getDynamicObject() == nullptr)
        chain = juce::var (new juce::DynamicObject());

    chain.getDynamicObject()->setProperty ("entries", entries);
    auto& undo = edit().getUndoManager();
    undo.beginNewTransaction ("add device");
    dock.commitChain (chain);
    ASSERT_EQ (compressors(), 1);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (compressors(), 0);

    const juce::String expected ("/api/remove_device?device_type=comp&occurrence=0&stem=Lead%20Vox");
    EXPECT_TRUE (host.coedits.contains (expected)) << host.coedits.joinIntoString ("\n");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return standInGotCoeditUrl (recordFile, expected); }, 20000))
        << "queued: " << link().queued().joinIntoString ("\n");
    dock.setNode (nullptr);
}
