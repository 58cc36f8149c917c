// Solo on a return or a group bus, by command on a headless session on the program's engine
// hooks and heard in the render:
// a soloed return plays its sends' sources through itself only (their own dry sound is
// silent), a soloed bus plays its members, and every other track is silent.
#include "tests/core/CoreRoutingFixture.h"

#include "daw/session/DawEngineBehaviour.h"

#include "engine/model/PropertyStorage.h"
#include "engine/model/UIBehaviour.h"

namespace core_routing_solo
{
    using namespace core_routing;

    class CoreRoutingSolo : public RoutingSessionTest
    {
    protected:
        /** The program's engine hooks: a soloed return keeps the sends into it playing. */
        std::unique_ptr<te::Engine> makeEngine() override
        {
            return std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelTests"),
                                                 std::make_unique<te::UIBehaviour>(),
                                                 std::make_unique<dawsession::DawEngineBehaviour>());
        }

        float peakOfRender() { return qtest::audio::peak (render_graph_test::render (edit(), 4800)); }

        void solo (const juce::String& track, bool on)
        {
            const auto reply = run ("track.solo", R"({"track": ")" + track + R"(", "on": )" + (on ? "true" : "false") + "}");
            ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        }
    };
}

using namespace core_routing_solo;

TEST_F (CoreRoutingSolo, ASoloedReturnPlaysItsSendsSourcesThroughItselfOnly)
{
    realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})");
    render_graph_test::makeUnity (track ("return:A")->getVolumePlugin());
    const float send = render_graph_test::gainOfDb (-6.0);
    const float everything = peakOfRender();
    EXPECT_NEAR (everything, 0.5f + 0.25f + 0.125f + 0.125f * send, 0.01f) << "the three tracks and the return all play";

    solo ("return:A", true);
    EXPECT_NEAR (peakOfRender(), 0.125f * send, 0.005f)
        << "only the return plays: Vox through its send, without its dry sound and without Kick and Snare";

    solo ("return:A", false);
    EXPECT_NEAR (peakOfRender(), everything, 0.005f) << "unsoloed, the whole mix plays again";
}

TEST_F (CoreRoutingSolo, ASoloedBusPlaysItsMembersAndNothingElse)
{
    realize (R"({"buses":{"Drums":["Kick"]}})");
    render_graph_test::makeUnity (track ("bus:Drums")->getVolumePlugin());

    solo ("bus:Drums", true);
    EXPECT_NEAR (peakOfRender(), 0.5f, 0.005f) << "the bus plays Kick; Snare and Vox are silent";

    solo ("bus:Drums", false);
    EXPECT_NEAR (peakOfRender(), 0.875f, 0.005f);
}
