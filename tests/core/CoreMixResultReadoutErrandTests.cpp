// The "readout" errand run by a headless session on its own errand thread against the
// stand-in brain: the boot_sync answer taken as a resync (a detected tempo aligns the grid as
// one undo step), the observations handed to the host, and a failed observation request said
// on the status line.
#include "tests/core/CoreMixResultFixture.h"
#include "tests/support/CoreStandInFixture.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace core_mix_result_readout_errand
{
    class CoreMixResultReadoutErrand : public qtest::WithStandInBrain<qtest::MixResultSessionTest>
    {
    protected:
        /** Starts the errand on the session's errand thread and waits for it to end. */
        void runReadout()
        {
            ASSERT_TRUE (session->startErrand ("readout"));
            ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 30000)) << host.statusText();
        }

        double firstBpm()    { return edit().tempoSequence.getTempo (0)->getBpm(); }
    };
}

using namespace core_mix_result_readout_errand;

//==============================================================================
TEST_F (CoreMixResultReadoutErrand, TheBootSyncReadoutAlignsTheDefaultGridOnce)
{
    useScript (R"({"methods": {"boot_sync": {"result": {"readout": {"tempo_bpm": 98, "tempo_confidence": 0.8}}}}})");
    openWith ({ "a" });
    runReadout();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > 0; }, 5000));

    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9);
    EXPECT_EQ (lastFeedText(), juce::String::fromUTF8 ("grid aligned to the detected tempo 98.0 BPM \xe2\x80\x94 the BPM cell overrides it"));
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "align grid to the song");
    EXPECT_FALSE (qtest::standInRequestsOf (recordFile, "boot_sync", 1).isEmpty());
}

TEST_F (CoreMixResultReadoutErrand, TheObservationsReachTheHost)
{
    useScript (R"({"methods": {"observations": {"result": {"observations": [
        {"text": "the vocal is buried", "verb": "lift", "brief": "bring the vocal up"}]}}}})");
    openWith ({ "a" });
    runReadout();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return host.observations.isArray(); }, 5000));
    ASSERT_EQ (host.observations.size(), 1);
    EXPECT_EQ (host.observations[0]["text"].toString(), "the vocal is buried");
    EXPECT_EQ (host.observations[0]["verb"].toString(), "lift");
}

TEST_F (CoreMixResultReadoutErrand, AFailedObservationRequestSaysWhy)
{
    useScript (R"({"methods": {"boot_sync": {"result": {"readout": {"silent": true}}},
                                                          "observations": {"error": "nothing measured yet"}}})");
    openWith ({ "a" });
    runReadout();
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        const juce::ScopedLock sl (host.lock);

        for (const auto& line : host.lines)
            if (line.startsWith ("observations unavailable: ") && line.contains ("nothing measured yet"))
                return true;

        return false;
    }, 5000)) << host.statusText();
}
