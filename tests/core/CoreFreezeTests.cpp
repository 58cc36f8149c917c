// A track's freeze on a headless session, less the render's veil and progress: what a freeze
// names and refuses, the span its render covers, and what follows a render, a cancel and an
// unfreeze, read from the replies, the edit and the rendered freeze.
#include "daw/core/FreezeOps.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/TrackOutput.h"

namespace core_freeze_tests
{
    namespace te = tracktion::engine;
    using namespace dawcore::freezeops;

    /** "Vox" holds a 2 s sine from 1 s; "Gtr" plays into "Vox"; "Empty" holds nothing. */
    class CoreFreezeOps : public qtest::SessionTest
    {
    protected:
        te::AudioTrack* vox = nullptr;
        juce::File source;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            auto* gtr = dawsession::addBlankAudioTrack (edit(), "Gtr", nullptr);
            dawsession::addBlankAudioTrack (edit(), "Empty", nullptr);
            gtr->getOutput().setOutputToTrack (vox);

            const auto sources = home().getChildFile ("Sources");
            sources.createDirectory();
            source = render_graph_test::writeSource (sources, "vox", qtest::audio::sine (440.0, 0.25f, 2.0, render_graph_test::rate, 2));
            ASSERT_NE (render_graph_test::addClip (*vox, source, 1.0, 2.0), nullptr);
        }

        /** The refusals of a freeze of the id: the target's, else the render's; empty when it may. */
        juce::String refusalOf (const juce::String& id, FreezePlan& plan, te::track_freeze::FreezeRender& render)
        {
            if (auto refusal = targetRefusal (*session, id, true, plan); refusal.isNotEmpty())
                return refusal;

            return renderRefusal (*session, plan, render);
        }
    };
}

using namespace core_freeze_tests;

TEST_F (CoreFreezeOps, AFreezeNamesAPlainTrackThatPlaysIntoNoOther)
{
    struct Case { const char* id; juce::String refusal; };
    const Case cases[] = {
        { "", "needs a track" },
        { "Nope", "no track Nope" },
        { "Gtr", juce::String::fromUTF8 ("cannot freeze Gtr: its output feeds another track \xe2\x80\x94 freeze the bus it plays into instead") },
        { "Vox", {} },
        { "Empty", {} },
    };

    for (auto& c : cases)
    {
        FreezePlan plan;
        te::track_freeze::FreezeRender render;
        EXPECT_EQ (refusalOf (c.id, plan, render), c.refusal) << c.id;
    }

    // An unfreeze asks nothing of where the track plays.
    FreezePlan plan;
    EXPECT_EQ (targetRefusal (*session, "Gtr", false, plan), "");
    EXPECT_EQ (plan.track, trackNamed ("Gtr"));
}

TEST_F (CoreFreezeOps, TheRenderCoversTheTracksOwnClipsAndRefusesMissingAudio)
{
    FreezePlan plan;
    te::track_freeze::FreezeRender render;
    ASSERT_EQ (refusalOf ("Vox", plan, render), "");
    EXPECT_NEAR (render.range.getStart().inSeconds(), 1.0, 1.0e-9) << "from the first clip, not from the edit's start";
    EXPECT_GE (render.range.getEnd().inSeconds(), 3.0 - 1.0e-9);
    EXPECT_EQ (plan.files.size(), 1);
    EXPECT_EQ (plan.files[0], source);

    FreezePlan empty;
    te::track_freeze::FreezeRender emptyRender;
    ASSERT_EQ (refusalOf ("Empty", empty, emptyRender), "");
    EXPECT_NEAR (emptyRender.range.getLength().inSeconds(), 0.1, 1.0e-9) << "a track with no clip renders a tenth of a second";

    ASSERT_TRUE (source.deleteFile());
    FreezePlan missing;
    te::track_freeze::FreezeRender missingRender;
    EXPECT_EQ (refusalOf ("Vox", missing, missingRender), "cannot freeze Vox: " + dawsession::missingAudioRefusal ({ "vox.wav" }));
}

TEST_F (CoreFreezeOps, ARenderedFreezeIsKeptACancelledOneTakenBackAndAnUnfreezeUndoesIt)
{
    FreezePlan plan;
    te::track_freeze::FreezeRender render;
    ASSERT_EQ (refusalOf ("Vox", plan, render), "");

    // Cancelled: the freeze is taken back and the host hears so.
    te::track_freeze::freezeTrack (*vox, plan.type, &render);
    auto reply = finish (*session, plan, render, true, dawsession::RenderWatch::Verdict::none);
    EXPECT_EQ (reply["error"].toString(), "the freeze of Vox was cancelled");
    EXPECT_FALSE (vox->isFrozen (plan.type));
    EXPECT_TRUE (host.saw ("freeze of Vox cancelled"));

    // Rendered: the track is frozen and plays its freeze file.
    te::track_freeze::freezeTrack (*vox, plan.type, &render);
    reply = finish (*session, plan, render, false, dawsession::RenderWatch::Verdict::none);
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE (vox->isFrozen (plan.type));
    const auto heard = render_graph_test::render (edit(), (int) (2.0 * render_graph_test::rate), 512);
    EXPECT_GT (qtest::audio::rms (heard), 0.05f) << "the frozen track is heard from its freeze file";

    // Unfrozen again.
    FreezePlan off;
    ASSERT_EQ (targetRefusal (*session, "Vox", false, off), "");
    te::track_freeze::unfreezeTrack (*vox, off.type);
    reply = finish (*session, off, render, false, dawsession::RenderWatch::Verdict::none);
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_FALSE (vox->isFrozen (off.type));
}
