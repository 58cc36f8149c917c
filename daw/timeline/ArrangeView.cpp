// The arrangement view's frame: construction, the 60 Hz resync, the bands above and below
// the lanes, the view window's length and zoom bounds, the state setters and the small
// queries other areas ask.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/AudioFormats.h"

namespace te = tracktion::engine;

/** Marks the edit's length stale on any change that can move a clip's end. */
double ArrangeView::editLengthSeconds() const
{
    return editLengthWatch->length();
}

bool ArrangeView::laneBoxRange (int lane, int& first, int& end) const
{
    first = end = 0;

    if (laneBoxStart.size() != (size_t) laneTracks.size() + 1 || laneBoxStart.back() != clipBoxes.size())
        return false;

    if (lane >= 0 && lane < laneTracks.size())
    {
        first = laneBoxStart[(size_t) lane];
        end = laneBoxStart[(size_t) lane + 1];
    }

    return true;
}

const ArrangeView::BoxPlace* ArrangeView::lanePlaces (int lane) const
{
    int first = 0, end = 0;

    if (! laneBoxRange (lane, first, end) || editLengthWatch == nullptr)
        return nullptr;

    boxPlaces.resize ((size_t) clipBoxes.size());
    placesRead.resize ((size_t) laneTracks.size(), 0);
    const auto version = editLengthWatch->placesVersion;

    if (placesRead[(size_t) lane] != version)
    {
        for (int i = first; i < end; ++i)
        {
            auto& place = boxPlaces[(size_t) i];
            const auto* clip = clipBoxes.getUnchecked (i)->clip.get();
            place = {};

            if (clip != nullptr)
            {
                const auto pos = clip->getPosition();
                place = { pos.getStart().inSeconds(), pos.getEnd().inSeconds(), clip->isShowingTakes() };
            }
        }

        placesRead[(size_t) lane] = version;
    }

    return boxPlaces.data() + first;
}

ArrangeView::ClipBox::ClipBox() = default;
ArrangeView::ClipBox::~ClipBox() = default;

ArrangeView::ArrangeView (te::Edit& e, juce::StringArray names, LaneLayout& layout, dawcore::ArrangeModes* sharedModes,
                          dawcore::ArrangeSelection* sharedSelection)
    : edit (e), layout (layout), arrangeSelection (sharedSelection != nullptr ? *sharedSelection : ownSelection),
      modes (sharedModes != nullptr ? *sharedModes : ownModes)
{
    laneNames = std::move (names);
    tracktion::engine::registerAudioFormats (formatManager);
    editLengthWatch = std::make_unique<EditLengthWatch> (edit);
    paintKeep = std::make_unique<PaintKeep>();
    rebuildClips();
    pace.runFast();
}

ArrangeView::~ArrangeView()
{
    stopTimer();

    if (scrubbing && ! editReleased)
        edit.getTransport().setUserDragging (false);

    // The thumbnails hold the edit; they go before it.
    clipBoxes.clear();
}

//==============================================================================
void ArrangeView::resized()
{
    const auto lanes = laneArea();
    layout.lanesTop = lanes.getY();
    layout.fit (masterTop());
    layout.clampScroll();

    if (isMouseOverOrDragging())
        refreshHoverAt (getMouseXYRelative());
}

bool ArrangeView::gestureUnderway() const
{
    return pressMode != Mode::none || pressedBox != nullptr || noteMoveClip != nullptr || noteTrimClip != nullptr
        || takePickClip != nullptr || compBoundaryClip != nullptr || sectionMoveClip != nullptr
        || sectionResizeClip != nullptr || pendingSelectionMove || marqueeActive || scrubbing || autoEditActive
        || loopGesture != 0 || overviewDragMode != 0 || tempoDragIndex >= 0 || launcherHit >= 0
        || markerDragId.isValid();
}

//==============================================================================
double ArrangeView::zMin (double viewLen)
{
    const double l = std::max (viewLen, 1.0);
    return juce::jlimit (0.003, 1.0, l / std::max (1.5 * l, 300.0));
}

double ArrangeView::zMax (double viewLen)
{
    const double l = std::max (viewLen, 1.0);
    return std::max (4.0 * l, 400.0);
}

void ArrangeView::ensureViewLen (double length, bool shrink)
{
    const double wanted = std::max (length, 1.0);

    if (! viewLenSet)
    {
        // The first look: the whole edit with a little room, else sixteen bars (at least 8 s).
        viewLenSet = true;
        viewLen = wanted;
        const double editLength = editLengthSeconds();
        double span = editLength * 1.05;

        if (editLength <= 0.5)
        {
            auto& tempo = edit.tempoSequence;
            const double first = tempo.toBeats (te::TimePosition()).inBeats();
            const double beats = 16.0 * std::max (1, tempo.getTimeSigAt (te::TimePosition()).getNumerator());
            span = std::max (tempo.toTime (te::BeatPosition::fromBeats (first + beats)).inSeconds(), 8.0);
        }

        zoom = clampZoom (viewLen / std::max (span, 1e-6));
        return;
    }

    if (wanted > viewLen)
    {
        // The visible span stays what it was: the zoom follows the new length.
        zoom = clampZoom (zoom * wanted / viewLen);
        viewLen = wanted;
    }
    else if (shrink && wanted < viewLen - 0.000001)
    {
        zoom = juce::jlimit (0.0001, zMax (wanted), zoom * wanted / viewLen);
        viewLen = wanted;
        viewStart = clampViewStart (viewStart);
    }
}

double ArrangeView::clampZoom (double z) const
{
    return juce::jlimit (zMin (viewLen), zMax (viewLen), z);
}

double ArrangeView::clampViewStart (double start) const
{
    const double l = std::max (viewLen, 1.0);
    const double visible = l / std::max (zoom, 0.0001);
    const double extent = std::max ({ 1.5 * l + 8.0, visible, scrollExtent });
    return juce::jlimit (0.0, std::max (0.0, extent - visible), start);
}

void ArrangeView::tempoRescaledFrom (double anchor, double oldBpm, double newBpm)
{
    if (oldBpm <= 1.0 || newBpm <= 1.0 || std::abs (newBpm - oldBpm) < 0.000000001)
        return;

    const double ratio = newBpm / oldBpm;

    // The same music stays in view: the times before the anchor keep theirs.
    if (anchor <= 0.000001)
    {
        zoom = clampZoom (zoom * ratio);
        viewStart = clampViewStart (viewStart / ratio);
    }
    else if (anchor <= viewStart)
    {
        zoom = clampZoom (zoom * ratio);
        viewStart = clampViewStart (anchor + (viewStart - anchor) / ratio);
    }

    repaint();
}

void ArrangeView::releaseEdit()
{
    if (scrubbing)
    {
        edit.getTransport().setUserDragging (false);
        scrubbing = false;
    }

    editReleased = true;

    // The thumbnails hold the edit's files; they go now (and what was drawn from them).
    for (auto* box : clipBoxes)
    {
        box->thumbnail.reset();
        box->reader.reset();
    }

    if (paintKeep != nullptr)
        ++paintKeep->thumbnailChanges;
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
    playheadX = -1;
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
        dropSelectedBox();

    repaint();
}

//==============================================================================
te::AudioClipBase* ArrangeView::warpClip (const juce::String& trackText, int index) const
{
    return dynamic_cast<te::AudioClipBase*> (clipAt (trackText, index));
}

juce::String ArrangeView::editKey() const
{
    return dawcore::ClipClipboard::editKeyOf (edit);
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
    if (onStatus != nullptr)
        onStatus (text);
}
