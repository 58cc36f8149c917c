#pragma once

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AutomatableParameter.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class Plugin;
}

/** Automation carried through time-region edits, in both stores: the engine's curves on the
    automatable parameters of plug-ins (addressed by owner, device and parameter id so that a
    paste finds them again) and the lanes of every device-chain plug-in (addressed by channel
    key). Every change goes through the edit's undo manager inside the caller's step. Message
    thread only. */
namespace dawsession
{
    using CurvePoint = tracktion::engine::DeviceChainPlugin::Point;

    /** One automatable engine parameter and its address. */
    struct CurveOwner
    {
        /** The audio track's name, "master", or "rack:" and the rack type's name. */
        juce::String owner;
        /** Type name, ":", plug-in name, "#" and occurrence; "macro" for a rack macro. */
        juce::String device;
        juce::String paramID;
        tracktion::engine::AutomatableParameter::Ptr param;
        /** The parameter belongs to a plug-in in an audio track's own list. */
        bool onTrack = false;
    };

    /** What one curve receives when a region is repeated right after itself. */
    struct CurveRepeat
    {
        tracktion::engine::AutomatableParameter::Ptr param;
        std::vector<CurvePoint> points;
        juce::String owner;
        bool onTrack = false;
    };

    /** The copied lanes of one chain node. */
    struct LaneClip
    {
        juce::String channel;
        std::vector<tracktion::engine::DeviceChainPlugin::LaneSlice> slices;
    };

    /** The copied region of one engine curve (times relative to the region start). */
    struct CurveClip
    {
        juce::String owner, device, paramID;
        std::vector<CurvePoint> points;
        float valueAtStart = 0.0f, valueAtEnd = 0.0f;
    };

    /** A curve clip matched to a parameter of the current edit. */
    struct CurvePaste
    {
        tracktion::engine::AutomatableParameter::Ptr param;
        CurveClip clip;
        bool hadPoints = false;
        float valueAtPaste = 0.0f;
    };

    //==============================================================================
    // Engine curves
    /** Every automatable engine parameter: audio tracks' plug-ins, the master's, then every
        rack type's plug-ins and macros. The device-chain plug-in is never listed. */
    std::vector<CurveOwner> everyEngineCurveParam (tracktion::engine::Edit&, bool onlyWithPoints);
    /** Replaces the bent segment around a time by straight pieces with a point at it. */
    bool straightenEngineCurveAt (tracktion::engine::AutomatableParameter&, double time, juce::UndoManager*);
    void straightenEngineCurvesAt (tracktion::engine::Edit&, std::initializer_list<double> times,
                                   const juce::StringArray* owners);
    std::vector<CurveRepeat> collectCurveRepeats (tracktion::engine::Edit&, double start, double end);

    //==============================================================================
    // Insert, delete and duplicate
    void insertSpaceIntoEveryLane (tracktion::engine::Edit&, double at, double length);
    void shiftCurvesTheEngineLeaves (tracktion::engine::Edit&, double at, double by);
    void removeRegionFromCurvesTheEngineLeaves (tracktion::engine::Edit&, double start, double end);
    juce::Array<tracktion::engine::Plugin*> pluginsTheEnginesDeleteReaches (tracktion::engine::Edit&);
    void duplicateRegionInEveryLane (tracktion::engine::Edit&, double start, double end, const std::vector<CurveRepeat>&);
    void duplicateRegionInLanesOf (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, double start, double end);

    //==============================================================================
    // Chain nodes and markers
    std::vector<tracktion::engine::DeviceChainPlugin*> everyChainNode (tracktion::engine::Edit&);
    tracktion::engine::DeviceChainPlugin* chainNodeOfChannel (tracktion::engine::Edit&, const juce::String& key);
    void makeMarkersPoints (tracktion::engine::Edit&);

    //==============================================================================
    // Copy and paste
    std::vector<LaneClip> copyRegionOfEveryLane (tracktion::engine::Edit&, double start, double end);
    std::vector<CurveClip> copyRegionOfEveryCurve (tracktion::engine::Edit&, double start, double end);
    std::vector<CurvePaste> prepareCurvePaste (tracktion::engine::Edit&, const std::vector<CurveClip>&, double at);
    void pasteRegionIntoEveryLane (tracktion::engine::Edit&, const std::vector<LaneClip>&, double at, double length);
    void applyCurvePaste (tracktion::engine::Edit&, const std::vector<CurvePaste>&, double at, double length);
}
