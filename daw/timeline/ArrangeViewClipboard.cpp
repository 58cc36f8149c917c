// The arrangement's side of the clip clipboard (daw/core/ClipClipboard.h): copying the
// selected clips or the clip a command names, cutting the selection, and pasting onto the
// lanes this view shows.
#include "daw/timeline/ArrangeView.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/SelectionEdits.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

// The reference is to the live entry list of the shared clipboard, not a copy, so clearing or
// adding through it changes what the next paste reads.
std::vector<ArrangeView::ClipboardEntry>& ArrangeView::sharedClipClipboard()
{
    return dawcore::ClipClipboard::shared().entries;
}

bool ArrangeView::copyClipAt (const juce::String& trackText, int index)
{
    // The clip a command names, found as the commands find it (a cut deletes the same one).
    auto* clip = dawcore::ClipOps (edit).clip (trackText, index);

    if (clip == nullptr)
        return false;

    dawcore::ClipClipboard::shared().copyClip (*clip, laneIndexOf (trackText), trackText, editKey());
    return true;
}

void ArrangeView::copySelectedClip()
{
    auto& clipboard = sharedClipClipboard();
    // Emptied before anything is looked up, so a copy with nothing selected leaves an empty
    // clipboard, which cutSelectedClip reads as nothing to cut.
    clipboard.clear();
    const auto key = editKey();
    auto nameOf = [this] (int lane) { return lane >= 0 && lane < laneNames.size() ? laneNames[lane] : juce::String(); };

    // With two or more tracks selected the group copy takes over, even when a single clip box is
    // selected as well. The false asks for a plain copy; cutSelectedClip passes true and a way to
    // open a step.
    if (selectedTracks.size() >= 2)
    {
        dawcore::selectionedits::copyOver (edit, laneTracks, laneNames, selectedGroupLanes(), false, {});
        return;
    }

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        clipboard.push_back (dawcore::ClipClipboard::entryOf (*selectedBox->clip, selectedBox->lane, nameOf (selectedBox->lane), key));
        return;
    }

    // The note clip counts only when no clip box is selected, and a negative lane means it has no
    // lane to be copied from.
    if (const int lane = laneOfMidiOrStep (selectedNoteClip); lane >= 0)
        clipboard.push_back (dawcore::ClipClipboard::entryOf (*selectedNoteClip, lane, nameOf (lane), key));
}

int ArrangeView::cutSelectedClip()
{
    const bool clipSelected = (selectedBox != nullptr && selectedBox->clip != nullptr) || laneOfMidiOrStep (selectedNoteClip) >= 0;

    // Turned down before the clipboard is touched, so what was copied earlier can still be pasted.
    if (selectedTracks.size() >= 2 && ! clipSelected)
    {
        say (dawcore::selectionedits::cutNeedsClip());
        return 0;
    }

    if (selectedTracks.size() >= 2)
    {
        const int count = dawcore::selectionedits::copyOver (edit, laneTracks, laneNames, selectedGroupLanes(), true,
                                                             [this] { openStep ("cut clips"); });

        if (count == 0)
            return 0;

        selectClipBox (nullptr);
        rebuildClips();
        return count;
    }

    // Fewer than two tracks are selected from here on, so this copies one clip at most and the
    // count is 0 or 1.
    copySelectedClip();
    const int count = (int) sharedClipClipboard().size();

    if (count == 0)
        return 0;

    // Opened after the count check, so an empty cut opens no step, and before the removal, so the
    // removal falls inside it.
    openStep ("cut clips");

    // The same precedence as in copySelectedClip, box first and note clip second, so the clip
    // removed is the one just copied.
    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        selectedBox->clip->removeFromParent();
        dropSelectedBox();
    }
    else if (selectedNoteClip != nullptr)
    {
        selectedNoteClip->removeFromParent();
        selectNoteClip (nullptr);
    }

    rebuildClips();
    return count;
}

int ArrangeView::clipboardTrackCount()
{
    return dawcore::ClipClipboard::shared().trackCount();
}

juce::StringArray ArrangeView::pasteClipsAt (double seconds, bool preferFocusedLane, te::AudioTrack* target)
{
    auto& clipboard = dawcore::ClipClipboard::shared();

    if (clipboard.empty() || laneTracks.isEmpty())
        return {};

    openStep ("paste clips");
    dawcore::ClipClipboard::Lanes lanes;
    lanes.tracks = laneTracks;
    lanes.groupHeads = laneIsGroupHead;
    lanes.returnCount = returnLaneCount;
    lanes.selected = selectedLane;

    // Stays null unless the paste fills it in. The reselect has to follow rebuildClips, because
    // the selection refers to the view's boxes and those are made anew there.
    te::Clip* last = nullptr;
    const auto names = clipboard.paste (edit, seconds, target, lanes, preferFocusedLane,
                                        [this] (const juce::String& name) { return commandTrack (name); },
                                        [this] (const juce::String& text) { say (text); }, &last);
    rebuildClips();
    reselect (last);
    return names;
}

void ArrangeView::materializeForeignSource (te::Clip& clip, const juce::String& sourcePath)
{
    dawcore::ClipClipboard::materializeForeignSource (edit, clip, sourcePath, [this] (const juce::String& text) { say (text); });
}
