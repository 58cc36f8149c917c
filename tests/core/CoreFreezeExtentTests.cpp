// What a freeze renders, on a headless session: the frozen track's own sound from its first to its last clip (and
// its tail), however far out the rest of the edit reaches; a late clip's freeze plays at its
// place; a disk without room for the render refuses it up front, and one that fills during
// it says so.
#include "tests/core/CoreRenderFixture.h"
#include "tests/support/SmallFileSystem.h"

#include "engine/graph/TrackFreeze.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"

namespace core_freeze_extent_tests
{
    namespace te = tracktion::engine;
    using core_channel::errorOf;
    using core_channel::expectOk;

    /** The seconds a WAV file lasts, or -1 when it does not read. */
    double fileSeconds (const juce::File& file)
    {
        // Each caller checks the result against a positive lower bound, so the -1 for an
        // unreadable file fails the test instead of passing as a short one.
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the true flag has the stream deleted when
        // the header does not parse, so neither path leaks it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        return reader != nullptr && reader->sampleRate > 0 ? (double) reader->lengthInSamples / reader->sampleRate : -1.0;
    }

    /** The edit rendered from a timeline second on (latency removed). */
    juce::AudioBuffer<float> renderFrom (te::Edit& edit, double startSeconds, double seconds)
    {
        // Blocks must not exceed the maxBlockSize the graph is built with, so both come from this
        // one constant.
        constexpr int blockSize = 512;
        te::EditRenderGraph::Options o;
        o.sampleRate = core_channel::rate;
        o.maxBlockSize = blockSize;
        o.isRendering = true;
        auto graph = te::EditRenderGraph::build (edit, o);
        const auto latency = graph->getLatencySamples();
        // Rounding to the nearest sample keeps a start such as 599.5 s from slipping one sample
        // early through floating point error.
        const auto start = (juce::int64) std::llround (startSeconds * core_channel::rate);
        const auto numSamples = (int) (seconds * core_channel::rate);
        // The graph's output arrives late by its latency, so that many extra samples are rendered
        // to keep the end of the requested span.
        juce::AudioBuffer<float> all (2, numSamples + latency);

        // The last block is cut to what remains: 1000 samples go through as 512 and then 488.
        for (int pos = 0; pos < numSamples + latency; pos += blockSize)
            graph->process (start + pos, std::min (blockSize, numSamples + latency - pos), all, pos);

        // Dropping the first latency samples puts the requested start second at index 0, so
        // renders made before and after a freeze line up even if their graphs differ in latency.
        juce::AudioBuffer<float> out (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, all, ch, latency, numSamples);
        return out;
    }

    /** The channel tracks on the program's engine. */
    class CoreFreezeExtent : public core_render::RenderSessionTest
    {
    };
}

using core_freeze_extent_tests::CoreFreezeExtent;

TEST_F (CoreFreezeExtent, AFreezeRendersTheTracksOwnSpanHoweverFarTheEditReaches)
{
    using namespace core_freeze_extent_tests;
    const auto farSource = source (folderInHome ("Sources"), "far",
                                                         qtest::audio::sine (220.0, 0.25f, 1.0, core_channel::rate, 2));

    struct Case { const char* name; double at; bool marker; };
    const Case cases[] { { "a clip at 20 000 s", 20000.0, false }, { "a clip at 65 536 s", 65536.0, false },
                         { "a marker at 20 000 s", 20000.0, true }, { "a marker at 65 536 s", 65536.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        te::Clip* far = nullptr;
        te::MarkerClip::Ptr marker;

        // Just one of marker and far is set in each pass, and the cleanup at the end of the loop
        // relies on the other staying null.
        if (c.marker)
            marker = edit().getMarkerManager().createMarker (-1, te::TimePosition::fromSeconds (c.at), te::TimeDuration::fromSeconds (1.0), nullptr);
        else
            far = clip (*kick, farSource, c.at);

        // Without this the length checks below could pass on an edit that never reached far, and
        // so prove nothing.
        ASSERT_GE (edit().getLength().inSeconds(), c.at);
        const auto before = render();

        expectOk (run ("track.freeze", R"({"track": "Vox"})"));
        const auto seconds = fileSeconds (te::track_freeze::getFreezeFile (*vox));
        EXPECT_GE (seconds, core_channel::clipSeconds - 0.01);
        // A render running to the edit's end would last at least 20 000 s, far above this bound.
        EXPECT_LE (seconds, core_channel::clipSeconds + te::track_freeze::freezeTailCapSeconds) << "never the edit's end";
        EXPECT_LT (largestDifference (before, render()), 1.0e-6f) << "the freeze plays what the track played";

        // The program goes on answering.
        expectOk (run ("track.freeze", R"({"track": "Vox", "on": false})"));
        expectOk (run ("track.set_gain", R"({"track": "Vox", "gain_db": 0})"));

        // Whatever reached far must go before the next case. A clip left at 65 536 s would satisfy
        // the length assertion for the marker at 20 000 s, even if that marker did not lengthen
        // the edit.
        if (far != nullptr)
            far->removeFromParent();
        if (marker != nullptr)
            marker->removeFromParent();
    }
}

TEST_F (CoreFreezeExtent, ALateClipsFreezeHoldsOnlyItsSpanAndPlaysAtItsPlace)
{
    using namespace core_freeze_extent_tests;
    constexpr double late = 600.0;
    // The last argument keeps the clip's length while it moves, so the expected span is still
    // clipSeconds.
    vox->getClips().getFirst()->setStart (te::TimePosition::fromSeconds (late), false, true);

    // The window opens at 599.5 s and closes half a second after the clip, so a freeze placed
    // slightly early or late shows up as a difference.
    const auto before = renderFrom (edit(), late - 0.5, core_channel::clipSeconds + 1.0);
    // The first two seconds would reveal a freeze played from the timeline's start instead of from
    // the clip's.
    const auto earlyBefore = renderFrom (edit(), 0.0, 2.0);
    // Two silent renders would also match, so the clip must be heard before the comparison means
    // anything.
    ASSERT_GT (qtest::audio::rms (before), 0.05f);

    expectOk (run ("track.freeze", R"({"track": "Vox"})"));
    const auto seconds = fileSeconds (te::track_freeze::getFreezeFile (*vox));
    EXPECT_GE (seconds, core_channel::clipSeconds - 0.01);
    // A file that began at the timeline's zero would hold 600 s of silence first and break this
    // bound.
    EXPECT_LE (seconds, core_channel::clipSeconds + te::track_freeze::freezeTailCapSeconds) << "no silence before the clip";

    const auto after = renderFrom (edit(), late - 0.5, core_channel::clipSeconds + 1.0);
    EXPECT_LT (largestDifference (before, after), 1.0e-6f) << "the freeze sounds where the clip sounded";
    EXPECT_LT (largestDifference (earlyBefore, renderFrom (edit(), 0.0, 2.0)), 1.0e-6f) << "and nothing more sounds before it";
}

TEST_F (CoreFreezeExtent, AFreezeWithoutRoomIsRefusedUpFrontAndOneThatFillsTheDiskSaysSo)
{
    using namespace core_freeze_extent_tests;

    // 1 << 20 is 1 048 576 bytes, the 1 MB the refusal is expected to quote.
    dawsession::g_freeBytesQuery = [] (const juce::File&) { return (juce::int64) 1 << 20; };
    const auto refusal = errorOf (run ("track.freeze", R"({"track": "Vox"})"));
    EXPECT_TRUE (refusal.startsWith ("could not freeze Vox: the disk is full: this render needs about ")) << refusal;
    EXPECT_TRUE (refusal.contains ("1 MB are free")) << refusal;
    EXPECT_FALSE (vox->isFrozen (te::FreezeType::anyFreeze));

    // A real disk that fills during the render: the check before it is told there is room.
    qtest::SmallFileSystem disk (edit().getTempDirectory (true), "1m");
    // Stopping here matters: with no small disk mounted, the render would have nothing to fill.
    ASSERT_TRUE (disk.mounted) << "the test needs the right to mount a tmpfs";
    int asked = 0;
    // The replacement query captures nothing, so it reaches the local counter through a static
    // pointer.
    static int* askedCount = nullptr;
    askedCount = &asked;
    dawsession::g_freeBytesQuery = [] (const juce::File& folder)
    {
        // The first call claims 1 << 40 bytes, enough to get past the check made up front; later
        // calls report the folder's real free space, so a full disk can be recognised as such.
        return ++*askedCount == 1 ? (juce::int64) 1 << 40 : folder.getBytesFreeOnVolume();
    };

    const auto filled = errorOf (run ("track.freeze", R"({"track": "Vox"})"));
    EXPECT_TRUE (filled.startsWith ("could not freeze Vox: the disk is full: it filled up during the render")) << filled;
    EXPECT_FALSE (vox->isFrozen (te::FreezeType::anyFreeze));
    // A failed render must leave neither a frozen track nor a partial file that could later be
    // taken for a finished freeze.
    EXPECT_FALSE (te::track_freeze::getFreezeFile (*vox).existsAsFile());
    askedCount = nullptr;
}
