// The invisible zones a screen reader finds over the clips the arrangement paints: one per
// visible clip (audio clips first, at most 256), titled with the clip, its track, its bars
// and its groove. Pressing a zone selects its clip and does nothing else.
#include "daw/timeline/ArrangeView.h"

#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/TrackItem.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace arrange_spoken_detail
{
    constexpr int maxZones = 256;
}

//==============================================================================
juce::String ArrangeView::spokenClipTitle (const te::Clip& clip, int lane, const juce::String& kind) const
{
    // The clip's own name when it has one; clipTitle would answer the track's name for
    // an unnamed clip, and the track is named after it anyway.
    const auto name = clip.getName();
    const bool ownName = name.isNotEmpty() && name != te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::midi)
                         && name != te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::step);
    auto title = ownName ? name : kind + " clip";

    if (lane >= 0 && lane < laneTracks.size() && laneTracks[lane] != nullptr)
        title << ", " << laneTracks[lane]->getName();

    // The end bar is the bar of the clip's last moment, so a clip filling bars 3 and 4
    // ends in bar 4, not where bar 5 begins.
    const auto pos = clip.getPosition();
    const double start = pos.getStart().inSeconds(), end = std::max (start, pos.getEnd().inSeconds() - 1.0e-6);
    const int first = barAtTime (start), last = barAtTime (end);
    title << (first == last ? ", bar " + juce::String (first) : ", bars " + juce::String (first) + " to " + juce::String (last));

    if (const auto groove = dawsession::clipGrooveName (clip); groove.isNotEmpty())
        title << ", groove " << groove;

    return title;
}

void ArrangeView::selectClipFromZone (te::EditItemID id)
{
    int lane = -1;
    te::Clip* clip = nullptr;

    for (auto* box : clipBoxes)
    {
        if (box->clip != nullptr && box->clip->itemID == id)
        {
            selectClipBox (box);
            lane = box->lane;
            clip = box->clip;
            break;
        }
    }

    if (lane < 0)
    {
        for (const auto* boxes : { &midiBoxes, &stepBoxes })
            for (const auto& box : *boxes)
                if (lane < 0 && box.clip != nullptr && box.clip->itemID == id)
                {
                    lane = box.lane;
                    clip = box.clip;
                }

        if (lane < 0)
            return;

        selectNoteClip (clip);
    }

    if (onClipSelected != nullptr)
        onClipSelected();

    if (lane < laneNames.size())
    {
        if (onTrackClicked != nullptr)
            onTrackClicked (laneNames[lane], juce::ModifierKeys());
        else if (onTrackSelected != nullptr)
            onTrackSelected (laneNames[lane]);
    }

    repaint();
}

void ArrangeView::syncSpokenZones()
{
    using namespace arrange_spoken_detail;

    if (! dawui::spokenZonesWanted())
    {
        spokenZones.sync (*this, {});
        return;
    }

    if (gestureUnderway())
        return;

    const juce::Rectangle<int> region (4, layout.lanesTop, std::max (0, getWidth() - 8),
                                       std::max (0, layout.lanesBottom - layout.lanesTop - layout.pinnedRegionHeight()));
    const double length = std::max (viewLen, 1.0);
    const int lanes = laneTracks.size();
    std::vector<dawui::SpokenZone> zones;

    const auto add = [&] (te::Clip* clip, int lane, const juce::String& kind)
    {
        if (clip == nullptr || lane < 0 || lane >= lanes || (int) zones.size() >= maxZones)
            return;

        const auto pos = clip->getPosition();
        const int x0 = timeToX (pos.getStart().inSeconds(), length);
        const int width = std::max (timeToX (pos.getEnd().inSeconds(), length) - x0, 3);
        const int top = laneTop (lane), h = laneH (lane);
        const int left = std::max (region.getX(), x0), right = std::min (region.getRight(), x0 + width);
        const int zoneTop = std::max (region.getY(), top + 2), bottom = std::min (region.getBottom(), top + h - 1);

        if (right - left < 2 || bottom - zoneTop < 4)
            return;

        zones.push_back ({ { left, zoneTop, right - left, bottom - zoneTop }, spokenClipTitle (*clip, lane, kind),
                           kind + " clip. Press to select it.",
                           [weak = juce::Component::SafePointer<ArrangeView> (this), id = clip->itemID]
                           {
                               if (weak != nullptr)
                                   weak->selectClipFromZone (id);
                           } });
    };

    for (auto* box : clipBoxes)
        add (box->clip, box->lane, "Audio");

    for (const auto& box : midiBoxes)
        add (box.clip, box.lane, "MIDI");

    for (const auto& box : stepBoxes)
        add (box.clip, box.lane, "Step");

    spokenZones.sync (*this, zones);
}
