// What the assistant's clip commands light in the arrangement: the clip a command named and
// the clips it made, scoped to the window; a command that makes more than 32 clips lights
// none of them, and a refused one lights nothing.
#include "tests/app/AppClipFixture.h"

#include "daw/agent/AgentGlow.h"

namespace
{
    class AppClipGlow : public AppClipFixture
    {
    protected:
        /** The call as the brain's command entry makes it: what the view held before, the
            command, then the glow of what it touched. */
        juce::var asTheBrain (const char* key, const juce::String& json)
        {
            const auto args = juce::JSON::parse (json);
            const auto before = w->glowBefore (key, args);
            auto reply = run (key, json);
            w->glowForAgentCommand (key, args, reply, before);
            return reply;
        }

        static float level (const te::Clip* clip)
        {
            return agentglow::Registry::global().level ("clip:" + clip->itemID.toString());
        }
    };
}

TEST_F (AppClipGlow, ASplitLightsBothPiecesAndThirtyThreeNewClipsLightNone)
{
    agentglow::Registry::global().setCurrentScope (w.get());
    setBpm (120.0);
    auto* left = addWave (0, 2.0, 6.0);

    // A refusal touches nothing.
    EXPECT_FALSE ((bool) asTheBrain ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":9})")["ok"]);
    EXPECT_EQ (level (left), 0.0f);

    EXPECT_TRUE ((bool) asTheBrain ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":3})")["ok"]);
    ASSERT_EQ (track (0).getClips().size(), 2);
    EXPECT_GT (level (track (0).getClips()[0]), 0.0f);
    EXPECT_GT (level (track (0).getClips()[1]), 0.0f) << "the new piece";

    // 33 clips on a track; duplicating it makes 33 new ones at once: none of them lights.
    for (int i = 0; i < 31; ++i)
        addWave (0, 10.0 + i, 10.5 + i);
    ASSERT_EQ (track (0).getClips().size(), 33);
    const int tracksBefore = te::getAudioTracks (edit()).size();
    EXPECT_TRUE ((bool) asTheBrain ("track.duplicate", R"({"track":"Audio 1"})")["ok"]);
    ASSERT_EQ (te::getAudioTracks (edit()).size(), tracksBefore + 1);

    int lit = 0, made = 0;
    for (auto* t : te::getAudioTracks (edit()))
        if (t != &track (0))
            for (auto* clip : t->getClips())
            {
                ++made;
                lit += level (clip) > 0.0f ? 1 : 0;
            }

    EXPECT_EQ (made, 33);
    EXPECT_EQ (lit, 0);
}
