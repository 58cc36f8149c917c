// What the brain answers to a batch of co-edits, taken by a headless session as the session
// window takes it: the new trigger times of the ducks the batch asked about are held on their
// chains; a link that came back reads the brain's state afresh after the co-edits it missed.
#include "daw/core/brain/CoeditQueue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include <thread>

namespace core_coedit_answers
{
    namespace te = tracktion::engine;

    class CoreCoeditAnswers : public qtest::WithStandInBrain<qtest::SessionTest> {};
}

using namespace core_coedit_answers;

TEST_F (CoreCoeditAnswers, TheDuckHitsTheBrainAnswersAreHeldOnTheirChains)
{
    useScript (R"({"methods":{"coedit":{"result":{"ok":true,
        "duck_hits":{"Vox":{"key":"Kick","hits_s":[0.5,1.0],"hits_q":[1,2]}}}}}})");

    // "Vox" ducks under "Kick"'s hits, which it holds until Kick changes.
    qtest::onlyChainedTracks (*session, { "Kick", "Vox" });
    ASSERT_FALSE (HasFailure());
    auto& nodes = dawcore::mixapply::chainNodes (*session);
    auto& vox = *nodes["Vox"];
    vox.setChainStep (juce::JSON::parse (R"({"entries": [{"type": "duck", "trigger": "track", "key_stem_id": "Kick"}]})"));
    ASSERT_EQ (vox.trackDuckTrigger(), "Kick");
    vox.setDuckHits ("Kick", juce::JSON::parse ("[0.25]"), juce::JSON::parse ("[1]"));
    ASSERT_TRUE (vox.holdsDuckHits());
    ASSERT_TRUE (session->brain().ensure());

    // Kick changed: Vox's hits are stale, and the next batch asks the brain for new ones.
    const juce::String kickChanged ("/api/set_stem?stem=Kick&gain_db=-3");
    dawcore::coedits::noteDuckTriggerMoved (*session, kickChanged);
    ASSERT_FALSE (vox.holdsDuckHits());
    session->brain().enqueue (kickChanged);

    std::thread flusher ([this] { session->brain().flush (20000); });
    const bool held = qtest::pumpUntil ([&vox] { return vox.holdsDuckHits(); }, 20000);
    flusher.join();

    ASSERT_TRUE (held) << "the brain's answer: " << recordFile.loadFileAsString();
    EXPECT_EQ (vox.duckHitsKey(), "Kick");
    EXPECT_FALSE (nodes["Kick"]->holdsDuckHits());
    const auto sent = requestsOf ("coedit");
    ASSERT_FALSE (sent.isEmpty());
    const auto asked = juce::JSON::toString (sent.getLast(), true);
    EXPECT_TRUE (asked.contains ("duck_hits_for") && asked.contains ("Vox")) << asked;
}

TEST_F (CoreCoeditAnswers, ALinkThatCameBackReadsTheBrainsStateAfreshAfterItsCoedits)
{
    ASSERT_TRUE (session->brain().ensure());
    EXPECT_TRUE (requestsOf ("boot_sync", 0).isEmpty()) << "a first connection reads nothing back";

    session->brain().enqueue ("/api/set_stem?stem=Bass&gain_db=-3");
    session->brain().client().stop();   // the connection breaks
    ASSERT_TRUE (session->brain().ensure());

    // The co-edits the old connection missed go first, then the brain's whole state is asked
    // for, as the session window reads its chains again after a reconnection.
    const auto lines = qtest::standInReceived (recordFile);
    int coedit = -1, bootSync = -1;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto method = lines[i]["method"].toString();
        coedit = method == "coedit" && coedit < 0 ? i : coedit;
        bootSync = method == "boot_sync" && bootSync < 0 ? i : bootSync;
    }

    ASSERT_GE (coedit, 0) << recordFile.loadFileAsString();
    ASSERT_GE (bootSync, 0) << recordFile.loadFileAsString();
    EXPECT_LT (coedit, bootSync);
}
