// The arrangement view's frame: construction, the 60 Hz resync, the bands above and below
// the lanes, the view window's length and zoom bounds, the state setters and the small
// queries other areas ask.
#include "daw/timeline/ArrangeView.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/PatternGenerator.h"

namespace te = tracktion::engine;

ArrangeView::ClipBox::ClipBox() = default;
ArrangeView::ClipBox::~ClipBox() = default;

ArrangeView::ArrangeView (te::Edit& e, juce::StringArray names, LaneLayout& layout)
    : edit (e), laneLayout (layout)
{
    laneNames = std::move (names);
    rebuildClips();
    startTimerHz (60);
}

ArrangeView::~ArrangeView()
{
    stopTimer();

    // The thumbnails hold the edit; they go before it.
    clipBoxes.clear();
}

void ArrangeView::timerCallback()
{
    resyncIfEditChanged();
    watchProxyRenders();
}

void ArrangeView::watchProxyRenders()
{
    if (proxyWatchCount <= 0 || gestureUnderway())
        return;

    --proxyWatchCount;

    for (auto* box : clipBoxes)
    {
        if (box->clip != nullptr && box->clip->getAudioFile().getFile() != box->sourceFile)
        {
            rebuildClips();
            proxyWatchCount = 0;
            return;
        }
    }
}

//==============================================================================
void ArrangeView::paint (juce::Graphics&)
{
    resyncIfEditChanged();
}

void ArrangeView::resized()
{
    const auto lanes = laneArea();
    laneLayout.lanesTop = lanes.getY();
    laneLayout.fit (lanes.getBottom());
    laneLayout.clampScroll();
}

void ArrangeView::mouseMove (const juce::MouseEvent&)  { resyncIfEditChanged(); }
void ArrangeView::mouseExit (const juce::MouseEvent&)  { resyncIfEditChanged(); }
void ArrangeView::mouseDown (const juce::MouseEvent&)  { resyncIfEditChanged(); }

void ArrangeView::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
    dragBox = nullptr;
    midiMoveClip = nullptr;
    midiEditClip = nullptr;
    rangePress = marqueeActive = false;
    scrubbing = loopBraceDrag = overviewDrag = false;
    autoGesture = false;
    compSwipeRow = compBoundary = -1;
    sectionDrag = tempoPointDrag = launcherHoverLane = markerDrag = -1;
}

bool ArrangeView::gestureUnderway() const
{
    return dragMode != 0 || dragBox != nullptr || midiMoveClip != nullptr || midiEditClip != nullptr || rangePress
        || marqueeActive || scrubbing || loopBraceDrag || overviewDrag || autoGesture
        || compSwipeRow >= 0 || compBoundary >= 0 || sectionDrag >= 0 || tempoPointDrag >= 0
        || launcherHoverLane >= 0 || markerDrag >= 0;
}

//==============================================================================
double ArrangeView::zMin (double viewLength)
{
    const double l = std::max (viewLength, 1.0);
    return juce::jlimit (0.003, 1.0, l / std::max (1.5 * l, 300.0));
}

double ArrangeView::zMax (double viewLength)
{
    const double l = std::max (viewLength, 1.0);
    return std::max (4.0 * l, 400.0);
}

void ArrangeView::ensureViewLen (double length, bool shrink)
{
    const double wanted = std::max (length, 1.0);

    if (! viewLengthSet)
    {
        viewLengthSet = true;
        viewLength = wanted;
        zoom = juce::jlimit (zMin (viewLength), zMax (viewLength), 1.0);
        return;
    }

    if (wanted > viewLength || (shrink && wanted < viewLength))
    {
        // The visible span stays what it was: the zoom follows the new length.
        const double span = viewLength / std::max (zoom, 0.0001);
        viewLength = wanted;
        zoom = juce::jlimit (zMin (viewLength), zMax (viewLength), viewLength / std::max (span, 1e-6));

        if (shrink)
        {
            const double visible = viewLength / std::max (zoom, 0.0001);
            const double extent = std::max ({ scrollExtentS, 1.5 * viewLength + 8.0, visible });
            scrollS = juce::jlimit (0.0, std::max (0.0, extent - visible), scrollS);
        }
    }
}

int ArrangeView::sectionH() const
{
    int h = 0;

    if (auto* arranger = edit.getArrangerTrack(); arranger != nullptr && arranger->getNumClips() > 0)
        h += sectionsH;

    if (auto* chords = edit.getChordTrack())
    {
        for (auto* clip : chords->getClips())
        {
            if (auto* chord = dynamic_cast<te::ChordClip*> (clip))
            {
                if (! chord->getPatternGenerator()->getChordProgression().empty())
                {
                    h += chordsH;
                    break;
                }
            }
        }
    }

    return h;
}

juce::Rectangle<int> ArrangeView::laneArea() const
{
    const auto b = getLocalBounds();
    const int above = rulerH + sectionH() + (tempoLaneShown ? tempoLaneH : 0);
    const int height = std::max (0, std::max (0, std::max (0, b.getHeight() - 2 * margin) - above)
                                        - (bottomRulerShown ? bottomRulerH : 0));

    return { b.getX() + margin, b.getY() + margin + above, std::max (0, b.getWidth() - 2 * margin), height };
}

//==============================================================================
void ArrangeView::setFrozenPlayhead (std::optional<double> seconds)
{
    if (frozenPlayhead == seconds)
        return;

    frozenPlayhead = seconds;
    cachedPlayheadPx = -1;
    repaint();
}

void ArrangeView::clearAutoHover()
{
    if (autoHoverLabel.isEmpty())
        return;

    const int width = std::max (0, autoHoverLabel.length() * 7 + 24);
    const juce::Rectangle<int> where (autoHoverPos.x + 4, autoHoverPos.y - 26, width, 28);
    autoHoverLabel.clear();
    autoHoverPos = {};
    repaint (where);
}

void ArrangeView::setSelectedTrack (const juce::String& name)
{
    setSelectedTracks (juce::StringArray (name), name);
}

void ArrangeView::setSelectedTracks (const juce::StringArray& names, const juce::String& focused)
{
    if (selectedTracks != names)
        lastDuplicated.clear();

    selectedTracks = names;
    selectedLane = laneNames.indexOf (focused);

    if (selectedLane < 0)
        selectedBox = nullptr;

    repaint();
}

//==============================================================================
te::AudioClipBase* ArrangeView::warpClip (const juce::String& trackText, int index) const
{
    return dynamic_cast<te::AudioClipBase*> (clipAt (trackText, index));
}

juce::String ArrangeView::editKey() const
{
    return edit.getProjectItemID().toString() + "@" + juce::String::toHexString ((juce::pointer_sized_int) &edit);
}

juce::StringArray ArrangeView::allClipIds() const
{
    juce::StringArray ids;

    for (auto* track : laneTracks)
        if (track != nullptr)
            for (auto* clip : track->getClips())
                ids.add (clip->itemID.toString());

    return ids;
}

bool ArrangeView::hasClipWithId (const juce::String& id) const
{
    if (id.isEmpty())
        return false;

    for (auto* track : laneTracks)
        if (track != nullptr)
            for (auto* clip : track->getClips())
                if (clip->itemID.toString() == id)
                    return true;

    return false;
}

void ArrangeView::say (const juce::String& text) const
{
    if (onSay != nullptr)
        onSay (text);
}
