// Drags over the arrangement: files from outside and the program's own drags (browser items,
// chain devices, launcher slots). The view previews the target row and time and hands every
// drop to the window through its callbacks; it changes nothing in the edit itself.
#include "daw/timeline/ArrangeView.h"
#include "daw/look/DragImage.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"

namespace te = tracktion::engine;

namespace arrange_view_drop_detail
{
    // Turns a pointer position into a row, a time and a pixel band, and picks a callback by the
    // text at the start of the drag's description. Enter and move events fill the preview fields
    // through setDropPreview or grooveTargetRect, while exit and drop both end in resetDropState,
    // so a preview doesn't outlive its drag. A drop works out lane, time and groove clip again
    // from the release position and doesn't read the preview. Preview rows reach past the real
    // lanes: -1 is above the first one, and the lane count is the space below the last.
    const juce::String browserPrefix = "pelbrowser:", clipPrefix = "pelclip:", devicePrefix = "peldevice:";

    /** The track name and the scene text of a "pelclip:" payload (divided at its last ':';
        the whole payload is both when it holds none). */
    std::pair<juce::String, juce::String> slotPayload (const juce::String& rest)
    {
        // Dividing at the last colon keeps colons inside a track name whole: "Bass:2:5" gives
        // "Bass:2" and "5".
        const int colon = rest.lastIndexOfChar (':');
        if (colon < 0)
            return { rest, rest };
        return { rest.substring (0, colon), rest.substring (colon + 1) };
    }

    // With by = 3, a 10 by 10 rectangle at (20, 20) becomes 16 by 16 at (17, 17). The sizes stop
    // at 0, so a negative amount can't turn the rectangle inside out.
    juce::Rectangle<int> grownForRepaint (juce::Rectangle<int> r, int by)
    {
        return { r.getX() - by, r.getY() - by, std::max (0, r.getWidth() + 2 * by), std::max (0, r.getHeight() + 2 * by) };
    }

    bool fromFileTree (const juce::DragAndDropTarget::SourceDetails& d)
    {
        // The source is held weakly; if the component was deleted during the drag, get() gives
        // null and the cast fails quietly.
        return dynamic_cast<juce::FileTreeComponent*> (d.sourceComponent.get()) != nullptr;
    }
}

//==============================================================================
bool ArrangeView::looksLikeAudio (const juce::String& path)
{
    // Only the text after the last dot counts, in lower case, so "take.2.WAV" is judged as "wav".
    // A path with no dot is compared whole.
    const int dot = path.lastIndexOfChar ('.');
    const auto ext = (dot >= 0 ? path.substring (dot + 1) : path).toLowerCase();
    return ext == "wav" || ext == "aif" || ext == "aiff" || ext == "flac" || ext == "mp3" || ext == "ogg";
}

// Gives a row even where there is no lane. With 5 lanes, a pointer below the last one gives row 5,
// which dropMarkerBand then places after the ordinary lanes.
int ArrangeView::dropRowFor (int y) const
{
    const int lane = layout.laneAt (y);
    if (lane >= 0)
        return lane;
    // With no lanes at all, row 0 equals the lane count and so already means "below the last".
    if (laneTracks.isEmpty())
        return 0;
    return y < laneTop (0) ? -1 : laneTracks.size();
}

double ArrangeView::dropTimeAtX (int x) const
{
    // The first 4 px count as the very start, without snapping. The marker band begins at the same
    // inset.
    if (x < 4)
        return 0.0;

    // A view of 8 px or less has no room between its insets, so it yields time 0 instead of a
    // mapping over no width. Holding the length at 1 or more keeps a zero length out of the
    // conversion.
    const double t = getWidth() - 8 < 1 ? 0.0 : xToTime (x, std::max (viewLen, 1.0));
    return snapTime (t, std::max (viewLen, 1.0));
}

void ArrangeView::updateDropPreview (int x, int y)
{
    setDropPreview (dropRowFor (y), dropTimeAtX (x));
}

// A negative time means the drop has a row but no moment, as for devices; x then becomes -1 and
// drawDropPreview frames the row instead of drawing a time marker.
void ArrangeView::setDropPreview (int row, double time)
{
    const int x = time < 0.0 ? -1 : timeToX (time, std::max (viewLen, 1.0));

    // Compared in pixels, not seconds: a pointer move that changes neither the row nor the
    // marker's column costs no repaint.
    if (row == dropPreviewLane && x == dropPreviewX)
        return;

    // dropMarkerBand reads the preview fields, so the old band must be repainted before they are
    // overwritten and the new one afterwards. In the other order the old marker would stay on
    // screen.
    if (auto band = dropMarkerBand(); ! band.isEmpty())
        repaint (band.expanded (0, 2));

    dropPreviewLane = row;
    dropPreviewTime = time;
    dropPreviewX = x;

    if (auto band = dropMarkerBand(); ! band.isEmpty())
        repaint (band.expanded (0, 2));
}

// Works out the visible part of the preview row. Painting and repainting both use it, so what is
// drawn and what is invalidated stay in step. Empty means there is nothing to show: row -1, no
// lanes, or a row scrolled out of sight.
juce::Rectangle<int> ArrangeView::dropMarkerBand() const
{
    const int lanes = laneTracks.size();
    if (dropPreviewLane < 0 || lanes == 0)
        return {};

    // A lane that the layout has no height for yet counts as 120 px.
    const auto heightOf = [this] (int lane) { return lane < (int) layout.heights.size() ? layout.heights[(size_t) lane] : 120; };
    // Return lanes are the last ones in the list: with 8 lanes and 2 returns, rows 0 to 5 are
    // ordinary and rows 6 and 7 are pinned.
    const int ordinary = lanes - returnLaneCount;
    int top = 0, height = 120;

    if (dropPreviewLane < lanes)
    {
        top = laneTop (dropPreviewLane);
        height = heightOf (dropPreviewLane);
    }
    else if (ordinary > 0)
    {
        // The row below the lanes takes the place and height of one more lane after the last
        // ordinary one, not after the returns: if that lane starts at 300 and is 80 high, the band
        // runs from 380 to 460.
        top = laneTop (ordinary - 1) + heightOf (ordinary - 1);
        height = heightOf (ordinary - 1);
    }
    else
    {
        // Only return lanes exist here, so the band starts at the top of the lane area with the
        // default height.
        top = layout.lanesTop;
    }

    // Where the row shows: the pinned band for a return lane, the scrolling lanes otherwise.
    const int areaBottom = layout.lanesBottom;
    const bool pinnedRow = dropPreviewLane < lanes && dropPreviewLane >= ordinary;
    int regionTop = layout.lanesTop, regionBottom = areaBottom;

    // With returns present the lane area has two parts. A pinned row is cut to the strip at the
    // bottom and any other row ends at scrollBottom, so neither band paints over the other part.
    if (returnLaneCount > 0)
    {
        const int pinned = layout.pinnedRegionHeight();
        if (pinnedRow)
            regionTop = areaBottom - pinned;
        else
            regionBottom = layout.scrollBottom();
    }

    // A row lying wholly outside its part leaves y1 at or above y0, which gives no band.
    const int y0 = std::max (top, regionTop), y1 = std::min (top + height, regionBottom);
    if (y1 <= y0)
        return {};

    return { 4, y0, std::max (getWidth() - 8, 0), y1 - y0 };
}

// Either pointer may be null when only the rectangle is wanted. They are written on a hit alone,
// and just one of them, so a caller must set its variables to null beforehand.
juce::Rectangle<int> ArrangeView::grooveTargetAt (juce::Point<int> p, const MidiBox** midi, const ClipBox** audio) const
{
    const double length = std::max (viewLen, 1.0);
    const auto holds = [p] (juce::Rectangle<int> r)
    { return ! r.isEmpty() && p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom(); };

    // A clip's rectangle lies inside its lane's row, and both box lists run in lane order:
    // only the boxes of the rows at the pointer's height can hold it (an ordinary lane
    // scrolled under the pinned band and the pinned lane over it), first in list order.
    int rows[2] = { -1, -1 }, found = 0;
    const int lanes = std::min (laneTracks.size(), layout.numLanes());

    for (int lane = 0, top = layout.lanesTop - layout.scroll; lane < lanes && found < 2; ++lane)
    {
        if (layout.isPinned (lane))
        {
            // Pinned lanes don't follow on from the scrolling ones: the running top jumps to the
            // strip's own start. With the bottom at 600, a strip 100 high and no pinned scroll,
            // that is 500.
            if (lane == layout.firstPinned())
                top = layout.lanesBottom - layout.pinnedScroll - layout.pinnedRegionHeight();
        }

        const int h = laneH (lane);

        if (p.y >= top && p.y < top + h)
            rows[found++] = lane;

        top += h;
    }

    // Both candidate rows are searched for MIDI clips before the audio boxes are looked at, so a
    // MIDI clip wins over an audio clip at the same point.
    for (int i = 0; i < found; ++i)
    {
        // The binary search relies on the boxes being sorted by lane; in a list out of order it
        // could miss clips. The loop then stops at the first box of another lane.
        auto box = std::lower_bound (midiBoxes.begin(), midiBoxes.end(), rows[i], [] (const MidiBox& b, int l) { return b.lane < l; });

        for (; box != midiBoxes.end() && box->lane == rows[i]; ++box)
            if (auto r = midiClipRect (*box, length); holds (r))
            {
                if (midi != nullptr)
                    *midi = &*box;
                return r;
            }
    }

    for (int i = 0; i < found; ++i)
    {
        auto box = std::lower_bound (clipBoxes.begin(), clipBoxes.end(), rows[i], [] (const ClipBox* b, int l) { return b->lane < l; });

        for (; box != clipBoxes.end() && (*box)->lane == rows[i]; ++box)
            if ((*box)->clip != nullptr)
                if (auto r = midiClipRect (**box, length); holds (r))
                {
                    if (audio != nullptr)
                        *audio = *box;
                    return r;
                }
    }

    return {};
}

// Sets each preview field to its "nothing" value. The whole view is repainted, so the old band and
// outline needn't be worked out first.
void ArrangeView::resetDropState()
{
    dragHover = false;
    dropPreviewLane = -1;
    dropPreviewTime = -1.0;
    dropPreviewX = -1;
    grooveTargetRect = {};
    dropHint.clear();
    repaint();
}

//==============================================================================
bool ArrangeView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One audio file is enough to accept the drag; filesDropped skips the others.
    for (auto& f : files)
        if (looksLikeAudio (f))
            return true;
    return false;
}

void ArrangeView::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    dragHover = true;
    fileDragMove (files, x, y);
    repaint();
}

void ArrangeView::fileDragMove (const juce::StringArray&, int x, int y)
{
    updateDropPreview (x, y);
}

void ArrangeView::fileDragExit (const juce::StringArray&)
{
    resetDropState();
}

void ArrangeView::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Uses laneAt and not dropRowFor, because the window wants a track name: a release outside the
    // lanes gives an empty one.
    const int lane = layout.laneAt (y);
    const auto track = lane >= 0 && lane < laneTracks.size() ? trackAtLane (lane) : juce::String();
    const double time = dropTimeAtX (x);
    bool first = true;

    for (auto& f : files)
    {
        // Skipped files leave first untouched. Dropping notes.txt, a.wav and b.wav on "Bass" sends
        // a.wav to "Bass" and b.wav with an empty name, both at the same time.
        if (! looksLikeAudio (f) || ! onAudioFileDropped)
            continue;

        // Every file after the first lands on a new track of its own.
        onAudioFileDropped (juce::File (f), first ? track : juce::String(), time);
        first = false;
    }

    resetDropState();
}

//==============================================================================
bool ArrangeView::isInterestedInDragSource (const SourceDetails& d)
{
    using namespace arrange_view_drop_detail;
    const auto text = d.description.toString();
    return fromFileTree (d) || text.startsWith (browserPrefix) || text.startsWith (clipPrefix) || text.startsWith (devicePrefix);
}

void ArrangeView::itemDragEnter (const SourceDetails& d)
{
    dragHover = true;
    itemDragMove (d);
    repaint();
}

void ArrangeView::itemDragMove (const SourceDetails& d)
{
    using namespace arrange_view_drop_detail;
    const auto text = d.description.toString();
    const auto p = d.localPosition;

    if (fromFileTree (d) || text.startsWith ("pelbrowser:file:"))
    {
        updateDropPreview (p.x, p.y);
    }
    else if (text.startsWith (clipPrefix))
    {
        // A slot is previewed on the lane of its own track, whatever row the pointer is over; only
        // the x position counts. The first lane with that name wins, and with no match the preview
        // stays as it was.
        const auto name = slotPayload (text.fromFirstOccurrenceOf (clipPrefix, false, false)).first;
        for (int lane = 0; lane < laneTracks.size(); ++lane)
            if (laneTracks[lane] != nullptr && laneTracks[lane]->getName() == name)
            {
                setDropPreview (lane, dropTimeAtX (p.x));
                break;
            }
    }
    else if (text.startsWith ("pelbrowser:device:") || text.startsWith ("pelbrowser:plugin:")
             || text.startsWith (devicePrefix) || text.startsWith ("pelbrowser:instrument:"))
    {
        setDropPreview (dropRowFor (p.y), -1.0);

        // An instrument says what it would do before it is let go.
        if (text.startsWith ("pelbrowser:instrument:") && instrumentDropHint != nullptr)
        {
            const int lane = layout.laneAt (p.y);
            const auto track = lane >= 0 && lane < laneTracks.size() ? trackAtLane (lane) : juce::String();
            const auto hint = instrumentDropHint (text.fromFirstOccurrenceOf ("pelbrowser:instrument:", false, false), track);

            // The hint is asked for on each move, but the repaint and the status line follow only
            // when its text changes. An empty hint removes the label without a status message.
            if (hint != dropHint)
            {
                dropHint = hint;
                repaint();

                if (hint.isNotEmpty() && onStatus != nullptr)
                    onStatus (hint);
            }
        }
    }
    else if (text.startsWith ("pelbrowser:xtrack:"))
    {
        // The pointer's row is ignored: an imported track is previewed below the ordinary lanes.
        setDropPreview (laneTracks.size(), -1.0);
    }
    else if (text.startsWith ("pelbrowser:groove:"))
    {
        const auto found = grooveTargetAt (p, nullptr, nullptr);
        if (found != grooveTargetRect)
        {
            repaint (grownForRepaint (grooveTargetRect, 3));
            grooveTargetRect = found;
            repaint (grownForRepaint (grooveTargetRect, 3));
        }
    }
}

void ArrangeView::itemDragExit (const SourceDetails&)
{
    resetDropState();
}

void ArrangeView::itemDropped (const SourceDetails& d)
{
    dragimage::endDroppedPictures();
    using namespace arrange_view_drop_detail;
    const auto p = d.localPosition;
    const int lane = layout.laneAt (p.y);
    const auto track = lane >= 0 && lane < laneTracks.size() ? trackAtLane (lane) : juce::String();
    const auto text = d.description.toString();
    // Drag details carry no modifier keys, so Alt is read from the keyboard at the moment of
    // release.
    const bool alt = juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
    const auto rest = [&text] (const juce::String& prefix) { return text.fromFirstOccurrenceOf (prefix, false, false); };

    // A file tree drag is known by its component and not by its text, so it is tested first. Only
    // the first selected file is taken, and a folder fails existsAsFile.
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (d.sourceComponent.get()))
    {
        const auto file = tree->getSelectedFile (0);
        if (file.existsAsFile() && onAudioFileDropped)
            onAudioFileDropped (file, track, dropTimeAtX (p.x));
    }
    else if (text.startsWith ("pelbrowser:file:"))
    {
        const juce::File file (rest ("pelbrowser:file:"));
        if (onAudioFileDropped && juce::File::isAbsolutePath (rest ("pelbrowser:file:")) && file.existsAsFile())
            onAudioFileDropped (file, track, dropTimeAtX (p.x));
    }
    else if (text.startsWith ("pelbrowser:xtrack:"))
    {
        if (onTrackImportDropped)
        {
            const auto payload = rest ("pelbrowser:xtrack:");
            // A newline divides the payload: "/sets/A", newline, "Drums" gives the folder
            // "/sets/A" and the text "Drums". Without one, the whole payload is the folder and the
            // second argument is empty.
            const bool split = payload.containsChar ('\n');
            const auto folder = split ? payload.upToFirstOccurrenceOf ("\n", false, false) : payload;
            if (juce::File::isAbsolutePath (folder))
                onTrackImportDropped (juce::File (folder), split ? payload.fromFirstOccurrenceOf ("\n", false, false) : juce::String());
        }
    }
    else if (text.startsWith ("pelbrowser:device:"))
    {
        if (onDeviceDropped)
            onDeviceDropped (rest ("pelbrowser:device:"), track);
    }
    else if (text.startsWith ("pelbrowser:plugin:"))
    {
        if (onPluginDropped)
            onPluginDropped (rest ("pelbrowser:plugin:"), track);
    }
    else if (text.startsWith ("pelbrowser:instrument:"))
    {
        if (onInstrumentDropped)
            onInstrumentDropped (rest ("pelbrowser:instrument:"), track);
    }
    else if (text.startsWith ("pelbrowser:groove:"))
    {
        const MidiBox* midi = nullptr;
        const ClipBox* audio = nullptr;
        grooveTargetAt (p, &midi, &audio);
        const int targetLane = midi != nullptr ? midi->lane : audio != nullptr ? audio->lane : -1;
        const te::Clip* target = midi != nullptr ? midi->clip : audio != nullptr ? static_cast<const te::Clip*> (audio->clip) : nullptr;

        if (target == nullptr)
        {
            if (onStatus)
                onStatus ("drop a groove onto a clip");
        }
        else if (onGrooveDropped && targetLane >= 0 && targetLane < laneTracks.size() && laneTracks[targetLane] != nullptr)
        {
            // The callback takes a track name and an index, so the clip is looked up in the
            // track's current list. If it is no longer there, nothing is called.
            const auto clips = laneTracks[targetLane]->getClips();
            for (int i = 0; i < clips.size(); ++i)
                if (clips[i] == target)
                {
                    onGrooveDropped (rest ("pelbrowser:groove:"), trackAtLane (targetLane), i);
                    break;
                }
        }
    }
    else if (text.startsWith (devicePrefix))
    {
        // Passes the whole text with its prefix still on, unlike the browser items above, which
        // are passed without theirs.
        if (onChainDeviceDropped)
            onChainDeviceDropped (text, track, alt);
    }
    else if (text.startsWith (clipPrefix))
    {
        const auto [name, sceneText] = slotPayload (rest (clipPrefix));
        if (onSlotDroppedOnArrangement && name.isNotEmpty())
            onSlotDroppedOnArrangement (name, sceneText.getIntValue(), dropTimeAtX (p.x), alt);
    }

    resetDropState();
}
