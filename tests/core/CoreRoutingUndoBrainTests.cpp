// Routing edits and their undo on a headless session with the shipped brain planning them: a
// bus the undo took away stays away after the brain's next routing answer, which holds the
// whole plan, and the brain was told of each step.
#include "tests/support/CoreBrainFixture.h"

#include "engine/model/TrackOutput.h"

#include <functional>

namespace core_routing_undo_brain
{
    namespace te = tracktion::engine;

    /** "A", "B" and "C", each with its device chain, and the stand-in brain up. */
    class CoreRoutingUndoBrain : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();

            if (HasFatalFailure())
                return;

            qtest::onlyChainedTracks (*session, { "A", "B", "C" });

            edit().getUndoManager().clearUndoHistory();
            ASSERT_TRUE (session->brain().ensure());
        }

        /** No errand runs and no co-edit waits or travels. */
        bool idle()
        {
            return ! session->errands().isRunning() && session->brain().queued().isEmpty() && ! session->brain().flushInFlight.load();
        }

        te::AudioTrack* named (const char* name) { return session->tracks().trackByExactName (name); }
        juce::var& brainRouting() { return session->mixResults().brainRouting; }
    };
}

using namespace core_routing_undo_brain;

TEST_F (CoreRoutingUndoBrain, ABusThatUndoTookAwayStaysAwayAfterTheBrainsNextAnswer)
{
    auto step = [&] (const char* key, const char* args, std::function<bool()> done)
    {
        ASSERT_TRUE ((bool) run (key, args)["ok"]) << key;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && done(); }, 60000)) << key << "; status: " << host.statusText();
    };
    auto has = [this] (const char* name) { return [this, name] { return named (name) != nullptr; }; };
    auto lacks = [this] (const char* name) { return [this, name] { return named (name) == nullptr; }; };

    step ("return.add", R"({"kind": "reverb"})", has ("return:reverb"));
    step ("group.create", R"({"stems": ["A", "B"]})", has ("bus:Bus"));
    step ("bus.remove", R"({"id": "Bus"})", lacks ("bus:Bus"));
    step ("edit.undo", "{}", has ("bus:Bus"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && brainRouting()["buses"].hasProperty ("Bus"); }, 10000))
        << "the brain was told of the bus the undo brought back";
    step ("edit.undo", "{}", lacks ("bus:Bus"));
    EXPECT_TRUE (qtest::pumpUntil ([&] { return idle() && ! brainRouting()["buses"].hasProperty ("Bus"); }, 10000));

    // A later routing answer holds the whole plan: the session realises it.
    step ("return.rename", R"({"id": "reverb", "new_name": "Hall"})", has ("return:Hall"));
    EXPECT_EQ (named ("bus:Bus"), nullptr) << "the answer brought the bus back";
    EXPECT_FALSE (brainRouting()["buses"].hasProperty ("Bus"));
    const auto plan = session->brain().client().request ("boot_sync", juce::var (new juce::DynamicObject()), 30000);
    ASSERT_TRUE (plan["buses"].isObject());
    EXPECT_FALSE (plan["buses"].hasProperty ("Bus"));

    for (auto* track : te::getAudioTracks (edit()))
    {
        EXPECT_FALSE (track->getName().startsWith ("bus:")) << track->getName();
        EXPECT_EQ (track->getOutput().getDestinationTrack(), nullptr) << track->getName() << " plays into a track";
    }
}
