#pragma once

#include "engine/model/Plugin.h"

#include <atomic>
#include <functional>
#include <vector>
#include <memory>

namespace tracktion::engine
{
    /** The device-chain plug-in: one sits first on every audio track and on the master and
        carries the track's built-in device chain. Its stored state (chain, lanes,
        modulators) lives in its tree and survives load and save untouched; the chain
        engine that runs it comes with the device-chain issue, until then audio passes
        through. */
    class MonitorChainPlugin : public Plugin
    {
    public:
        explicit MonitorChainPlugin (PluginCreationInfo);
        ~MonitorChainPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronChain";

        juce::String getName() const override                   { return "Pelvaron Chain"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return getName(); }
        juce::String getShortName (int) override                { return getName(); }

        /** The gain the aux sends after this plug-in apply on top of their own: the inverse
            of the chain's stem gain, updated every block. Shared so that a send can hold it
            past the plug-in's lifetime. */
        std::shared_ptr<std::atomic<float>> sendGainTrim = std::make_shared<std::atomic<float>> (1.0f);

        /** The automatable parameter bound to a live target of the chain ("eq.low_gain"),
            made when it does not exist yet; null for a text that names no live target. */
        AutomatableParameter::Ptr scalarParamFor (const juce::String& target);

        //==============================================================================
        // The stored chain description (entries, rides ...). Until the chain engine
        // arrives the plug-in only keeps what was set and answers from it.

        /** Keeps a deep copy of the chain description. */
        void setChain (const juce::var& chain);
        /** The stored chain description; void before the first setChain. */
        juce::var getChainVar() const                           { return chainVar; }

        /** The "gain_db" of the first "gain" entry, 0 when there is none. */
        float getStemGainDb() const;
        /** The number of entries whose type is neither empty nor "gain". */
        int getChainEntryCount() const;
        /** One object per entry other than "gain", in chain order: its type, occurrence,
            enabled state and levels (-120 dB while nothing is metered). */
        juce::var getDeviceLevelsVar() const;
        /** The track delay in milliseconds ("trackDelayMs"), 0 when absent. */
        double getTrackDelayMs() const;

        //==============================================================================
        // Automation lanes: one list of points per live target, kept in the plug-in's
        // state ("qorAutoLanes", JSON) and guarded by the lane lock while they change.

        /** One lane point: time in seconds, value, and the bend of the segment it starts. */
        struct Point
        {
            double time = 0.0;
            float value = 0.0f;
            float curve = 0.0f;
        };

        struct Lane
        {
            juce::String target;
            std::vector<Point> points;
        };

        /** One lane's share of a copied time region: points relative to the region start. */
        struct LaneSlice
        {
            juce::String target;
            std::vector<Point> points;
            float valueAtStart = 0.0f, valueAtEnd = 0.0f;
        };

        /** The lanes as the state holds them. */
        std::vector<Lane> getLanes() const;
        /** Replaces the lanes and commits them (undoable through the edit). */
        void setLanes (std::vector<Lane>);
        /** Writes the lanes into the state, through the edit's undo manager when asked. */
        void commitLanesToState (bool undoable);

        /** The slices of [start, end) of every lane that has points there. */
        std::vector<LaneSlice> copyRegionOfAutoLanes (double start, double end);
        /** Opens `length` of space at `at` in every lane, then writes the slices into it. */
        void openAndPasteAutoLanes (const std::vector<LaneSlice>&, double at, double length);
        /** Repeats [start, end) of every lane right after end, moving later points on. */
        void duplicateRegionInAutoLanes (double start, double end);
        /** Cuts [start, end) out of every lane and closes the gap. */
        void removeRegionFromAutoLanes (double start, double end);
        /** Moves every lane point at or after `at` (1 ns tolerance) later by `length`;
            true when a point moved (the lanes are then committed). */
        bool insertSpaceIntoAutoLanes (double at, double length);

        /** The value a list of points plays at a time (the first point's value before it,
            the last one's after it). */
        static float laneValueAt (const std::vector<Point>&, double time, float fallback);

        /** The points that replace a bent segment [t0, t1] from its start up to the cut
            time t: the straight pieces of [t0, t], the point at t, the straight pieces of
            [t, t1], each with curve 0. `valueAt` gives the segment's value at a time. */
        static std::vector<Point> straightenedSegment (const std::function<float (double)>& valueAt,
                                                        double t0, double t, double t1, float tolerance);
        /** The midpoints that follow a bent interval [a, b] within the tolerance, by
            recursive halving (at most five levels, never below 2 ms). */
        static void straightPieces (const std::function<float (double)>& valueAt, double a, double b,
                                    float tolerance, int depth, std::vector<Point>& out);

        /** The points a region [start, end) writes when it is repeated right after itself:
            its closing value held up to the copy, the opening value, the region's points
            moved by its length and the closing value at the copy's end. Empty when the
            region holds no point. */
        static std::vector<Point> repeatOfRegion (const std::vector<Point>& points, double start, double end,
                                                  float valueAtStart, float valueAtEnd);
        /** The points a copied region (times relative to its start) writes when pasted at
            `at` into `length` of opened space: the old value held up to 1 ms before the
            paste (when the target had points and nothing is there), the opening value, the
            region's points, the closing value, and the old value again at the end when
            nothing is there. */
        static std::vector<Point> pasteOfRegion (const std::vector<Point>& region, float valueAtStart, float valueAtEnd,
                                                 double at, double length, bool hadPoints, float valueAtPaste,
                                                 bool freeBefore, bool freeAtEnd);

        /** The spin lock that guards the lane list while it changes. */
        juce::SpinLock laneLock;

    private:
        std::vector<Lane> lanes;
        void loadLanesFromState();

    private:
        juce::var chainVar;
        juce::Array<juce::var> chainEntries() const;

        JUCE_DECLARE_NON_COPYABLE (MonitorChainPlugin)
    };
}
