// The track header column's per-frame work on a column of about 400 rows (40 groups of 8
// members, 40 plain tracks and 8 returns, so 8 send knobs on every track row) over a layout
// 1000 px high: one refresh tick with phase 0 (keys, labels, route texts, hover), one value
// tick with every row metering, and one lay-out pass after a 48 px scroll, each against the
// 60 Hz frame it runs in.
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/timeline/TrackHeadColumn.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

#include <cstdio>
#include <stdexcept>

namespace track_heads_bench
{
    namespace te = tracktion::engine;

    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int groups = 40, membersPerGroup = 8, plainTracks = 40, returns = 8, callsPerRun = 20;

    struct Rig
    {
        te::Engine engine { "QuorvelTrackHeadsBench" };
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<TrackHeadColumn> column;
        juce::StringArray returnIds;
    };

    std::unique_ptr<Rig> rig;

    TrackHeadColumn::Spec addRow (const juce::String& id, bool group, int depth)
    {
        te::DeviceChainPlugin* chain = nullptr;
        auto* track = dawsession::addBlankAudioTrack (*rig->edit, id, &chain);
        TrackHeadColumn::Spec spec;
        spec.track = track;
        spec.chain = chain;
        spec.id = id;
        spec.name = group ? id.fromFirstOccurrenceOf ("bus:", false, false) : id.fromFirstOccurrenceOf (":", false, false);
        spec.name = spec.name.isEmpty() ? id : spec.name;
        spec.isGroup = group;
        spec.depth = depth;
        return spec;
    }

    void setUp()
    {
        rig = std::make_unique<Rig>();
        dawsession::registerNativeNodes (rig->engine);
        rig->edit = te::createEmptyEdit (rig->engine, juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                           .getChildFile ("track-heads-bench.tracktionedit"));

        while (! te::getAudioTracks (*rig->edit).isEmpty())
            rig->edit->deleteTrack (te::getAudioTracks (*rig->edit).getFirst());

        juce::Array<TrackHeadColumn::Spec> specs;

        for (int g = 0; g < groups; ++g)
        {
            specs.add (addRow ("bus:G" + juce::String (g), true, 0));

            for (int m = 0; m < membersPerGroup; ++m)
                specs.add (addRow ("G" + juce::String (g) + " M" + juce::String (m), false, 1));
        }

        for (int t = 0; t < plainTracks; ++t)
            specs.add (addRow ("Track " + juce::String (t), false, 0));

        for (int r = 0; r < returns; ++r)
        {
            auto spec = addRow ("return:R" + juce::String (r), false, 0);
            spec.letter = juce::String::charToString ((juce::juce_wchar) ('A' + r));
            specs.add (spec);
            rig->returnIds.add ("R" + juce::String (r));
        }

        auto& layout = rig->layout;
        layout.lanesTop = 40;
        layout.lanesBottom = 1000;
        layout.heights.assign ((size_t) specs.size(), 120);
        layout.pinnedCount = returns;

        for (int i = specs.size() - returns; i < specs.size(); ++i)
            layout.heights[(size_t) i] = 44;

        rig->column = std::make_unique<TrackHeadColumn> (specs, layout);
        auto& column = *rig->column;
        column.isPlaying = [] { return true; };
        column.isArmed = [] (const juce::String&) { return false; };
        column.isFrozen = [] (const juce::String&) { return false; };
        column.outputLabelOf = [] (const juce::String&) { return juce::String ("Master"); };
        column.autoTargetLabelOf = [] (const juce::String&) { return juce::String ("Volume"); };
        column.sendLevelOf = [] (const juce::String&, const juce::String&) { return -12.0f; };
        column.setSize (200, 1120);
        column.setSendTargets (rig->returnIds, { "A", "B", "C", "D", "E", "F", "G", "H" });

        if (column.rows.size() != groups * (membersPerGroup + 1) + plainTracks + returns || column.rows[1]->sends.size() != returns)
            throw std::runtime_error ("the column does not hold every row and knob");
    }

    /** Makes the next tick one of the given phase (0 = keys and labels). */
    void tickTo (int phase)
    {
        rig->column->tick = (phase + 5) % 6;
    }

    /** A comparison of `callsPerRun` runs of the work against as many 60 Hz frames. */
    benchcmp::Comparison againstFrames (const char* name, std::function<void()> work, const char* what)
    {
        benchcmp::Comparison c { name, setUp,
                                 [work]
                                 {
                                     for (int i = 0; i < callsPerRun; ++i)
                                         work();
                                 },
                                 [] {}, 5, [] { rig.reset(); } };
        c.peerReportedMs = [] { return frameMs * callsPerRun; };
        c.budgetOnly = std::string ("the budget is the 60 Hz frame ") + what + " runs in (goal: each well below 0.1 of it)";
        return c;
    }

    const bool phaseTick = benchcmp::add (againstFrames ("track_heads_refresh_phase0_400_rows_vs_frame", []
    {
        tickTo (0);
        rig->column->fastRefresh = 0;
        rig->column->timerCallback();
    }, "the refresh tick"));

    const bool valueTick = benchcmp::add (againstFrames ("track_heads_value_tick_metering_400_rows_vs_frame", []
    {
        tickTo (1);
        rig->column->fastRefresh = 1;
        rig->column->timerCallback();
    }, "the value tick"));

    const bool scrollLayout = benchcmp::add (againstFrames ("track_heads_relayout_after_48px_scroll_400_rows_vs_frame", []
    {
        auto& layout = rig->layout;
        layout.scroll = (layout.scroll + 48) % 4000;
        layout.clampScroll();
        rig->column->relayout();
    }, "the lay-out pass"));
    //==============================================================================
    // One paint of the column (with its children) into an image 260 x 1000 px, meters moving.
    void setUpPaint (bool folded)
    {
        setUp();
        auto& layout = rig->layout;
        layout.lanesBottom = 880;
        layout.masterHeight = 72;

        if (folded)
            for (size_t i = 0; i + returns < layout.heights.size(); ++i)
                layout.heights[i] = 24;

        rig->column->setSize (260, 1000);
        rig->column->relayout();
    }

    int paintFrame = 0;

    void paintOnce()
    {
        auto& column = *rig->column;
        ++paintFrame;

        for (int i = 0; i < column.rows.size(); ++i)
        {
            auto& row = *column.rows[i];
            row.peakL = row.rmsL = -40.0f + (float) ((i * 7 + paintFrame * 3) % 40);
            row.peakR = row.rmsR = row.peakL - 3.0f;
            row.heldPeak = row.peakL + 2.0f;
        }

        juce::Image image (juce::Image::ARGB, 260, 1000, false);
        juce::Graphics g (image);
        column.paintEntireComponent (g, true);
    }

    benchcmp::Comparison paintAgainstFrames (const char* name, bool folded)
    {
        auto c = againstFrames (name, [] { paintOnce(); }, "one paint of the column");
        c.setUp = [folded] { setUpPaint (folded); };
        c.budgetOnly = "the budget is the 60 Hz frame one paint of the column runs in (goal: well below 0.25 of it)";
        return c;
    }

    const bool paintLanes = benchcmp::add (paintAgainstFrames ("track_heads_paint_400_rows_120px_lanes_vs_frame", false));
    const bool paintFolded = benchcmp::add (paintAgainstFrames ("track_heads_paint_400_rows_folded_lanes_vs_frame", true));
}
