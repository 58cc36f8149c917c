#pragma once

#include "ClipTrack.h"

namespace tracktion::engine
{

/** The edit's marker lane ("MARKERTRACK"): its clips are the markers. */
class MarkerTrack : public ClipTrack
{
public:
    MarkerTrack (Edit& e, const juce::ValueTree& v) : ClipTrack (e, v) {}
    bool isMarkerTrack() const override     { return true; }
    juce::String getName() const override   { auto n = Track::getName(); return n.isNotEmpty() ? n : TRANS("Marker"); }
};

/** The edit's chord lane ("CHORDTRACK"): chord clips naming the harmony. */
class ChordTrack : public ClipTrack
{
public:
    ChordTrack (Edit& e, const juce::ValueTree& v) : ClipTrack (e, v) {}
    bool isChordTrack() const override      { return true; }
    juce::String getName() const override   { auto n = Track::getName(); return n.isNotEmpty() ? n : TRANS("Chords"); }
};

/** The edit's arranger lane ("ARRANGERTRACK"): section clips over the song. */
class ArrangerTrack : public ClipTrack
{
public:
    ArrangerTrack (Edit& e, const juce::ValueTree& v) : ClipTrack (e, v) {}
    bool isArrangerTrack() const override   { return true; }
    juce::String getName() const override   { auto n = Track::getName(); return n.isNotEmpty() ? n : TRANS("Arranger"); }
};

/** A lane that only shows a parameter's automation ("AUTOMATIONTRACK"). */
class AutomationTrack : public Track
{
public:
    AutomationTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}
    bool isAutomationTrack() const override { return true; }
};

} // namespace tracktion::engine
