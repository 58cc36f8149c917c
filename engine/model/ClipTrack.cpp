/*
 * Keeps a track's clip objects in step with the clip trees among the children of its state. Edits
 * change the trees through the undo manager; the tree callbacks at the end then call
 * rebuildClips(), which reuses the objects whose trees are still there. This happens inside the
 * addChild call, so inserting and splitting can look the new clip up by its id straight
 * afterwards. Since the list is replaced whenever a clip tree comes or goes, code that splits or
 * removes clips walks a copy of it.
 */
#include "ClipTrack.h"
#include "Edit.h"
#include "Identifiers.h"
#include "PluginCache.h"
#include "PluginIdentifiers.h"
#include "clips/ClipIdentifiers.h"

#include "clips/ClipFactory.h"
#include "clips/MidiClip.h"
#include "clips/WaveAudioClip.h"

namespace tracktion::engine
{

namespace clip_track_detail
{
    // Goes through the whole subtree depth first and also looks inside plug-in trees, so a nested
    // plug-in is listed after the one that holds it.
    static void collectPluginStates (const juce::ValueTree& v, juce::Array<juce::ValueTree>& out)
    {
        for (const auto& c : v)
        {
            if (c.hasType (IDs::PLUGIN))
                out.add (c);
            collectPluginStates (c, out);
        }
    }
}

ClipTrack::ClipTrack (Edit& e, const juce::ValueTree& v) : Track (e, v) {}

ClipTrack::~ClipTrack()
{
    // The raw pointers go before the counted list that keeps their clips alive.
    clipPointers.clear();
    clipItemIDs.clear();
    clips.clear();
}

void ClipTrack::initialise()
{
    Track::initialise();
    // The clip objects are first made here, not in the constructor, so the base track has been
    // initialised by the time they are handed this track.
    rebuildClips();
}

Clip::Ptr ClipTrack::makeClipObject (const juce::ValueTree& v)
{
    return createClipObject (v, *this);
}

// Builds a new list in the order of the trees, taking over the existing object for each tree
// already known. Pointers to clips that stay therefore remain valid across a rebuild.
void ClipTrack::rebuildClips()
{
    juce::ReferenceCountedArray<Clip> fresh;
    fresh.ensureStorageAllocated (clips.size() + 1);

    // The clips mostly keep their order (a clip added or removed shifts the rest by one),
    // so each one is looked for right after the previous match before the whole list is
    // searched: a rebuild stays linear in the number of clips.
    int next = 0;

    for (const auto& c : state)
    {
        if (! Clip::isClipState (c))
            continue;

        Clip::Ptr clip;

        for (int tried = 0, n = clips.size(); tried < n; ++tried)
        {
            // The search wraps round the old list. With A, B, C and a new X after A, A is found at
            // 0 and next becomes 1; X matches nothing and leaves next alone, so B is still found
            // at the first try.
            const int i = (next + tried) % n;

            // ValueTree's == asks whether both refer to the same underlying tree, not whether
            // their contents are equal, so two identical clips are not mixed up.
            if (clips.getUnchecked (i)->state == c)
            {
                clip = clips.getUnchecked (i);
                next = i + 1;
                break;
            }
        }

        // Only a tree without an object gets a new one. If none can be made, the tree is skipped,
        // so the list may be shorter than the number of clip trees.
        if (clip == nullptr)
            clip = makeClipObject (c);
        else
            clip->setClipTrack (*this);

        if (clip != nullptr)
            fresh.add (clip);
    }

    // After the swap fresh holds the old list, so clips whose trees have gone live on until this
    // method returns, after the raw pointers to them were dropped.
    clips.swapWith (fresh);
    clipPointers.clearQuick();
    clipItemIDs.clearQuick();
    for (auto* c : clips)
    {
        // Both side arrays are filled together: index i means the same clip in each, which
        // findClipForID() relies on.
        clipPointers.add (c);
        clipItemIDs.add (c->itemID.getRawID());
    }

    ++clipListVersion;
}

Clip* ClipTrack::findClipForID (EditItemID id) const
{
    // By the ids kept beside the clips, newest (last) first: a clip just added is found at once.
    const auto raw = id.getRawID();

    for (int i = clipItemIDs.size(); --i >= 0;)
        if (clipItemIDs.getUnchecked (i) == raw)
            return clipPointers.getUnchecked (i);

    return nullptr;
}

TimeRange ClipTrack::getTotalRange() const
{
    if (clips.isEmpty())
        return {};
    // Tree order is not time order, so the first and last entries say nothing about the extent and
    // every clip is joined in.
    auto r = clips.getFirst()->getEditTimeRange();
    for (auto* c : clips)
        r = r.getUnionWith (c->getEditTimeRange());
    return r;
}

int ClipTrack::getIndexForNewClipState() const
{
    // Clips sit after every other kind of child and before the plug-ins, outputs and
    // modifiers, so a new one goes after the last clip or before the first of those.
    // The last clip is looked for from the end: only the few children after it are passed.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (Clip::isClipState (state.getChild (i)))
            return i + 1;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        auto t = state.getChild (i).getType();
        if (t == IDs::PLUGIN || t == IDs::OUTPUTDEVICES || t == IDs::LFOS)
            return i;
    }
    // addChild() takes -1 as the end of the list.
    return -1;
}

Clip* ClipTrack::insertClipWithState (juce::ValueTree clipState)
{
    if (! Clip::isClipState (clipState))
        return nullptr;

    auto limits = edit.engine.getEngineBehaviour().getEditLimits();
    // Refusals come before the tree is given an id or taken from its parent, so a refused tree is
    // left as it was.
    if (clips.size() >= limits.maxClipsInTrack)
        return nullptr;

    // The id has to be unique in the whole edit. A tree still sitting in another track finds its
    // own clip there and so gets a new id too.
    auto id = EditItemID::fromID (clipState);
    if (id.isInvalid() || edit.findClipForID (id) != nullptr)
    {
        id = edit.createNewItemID();
        id.writeID (clipState, nullptr);
    }

    // A tree can have only one parent. Taking it out through the undo manager lets an undo put it
    // back where it was.
    if (auto oldParent = clipState.getParent(); oldParent.isValid())
        oldParent.removeChild (clipState, &edit.getUndoManager());

    // The index is worked out after the removal above, which shifts the children when the old
    // parent is this same track.
    state.addChild (clipState, getIndexForNewClipState(), &edit.getUndoManager());
    return findClipForID (id);
}

Clip* ClipTrack::insertClipWithState (const juce::ValueTree& clipState, const juce::String& name, TrackItem::Type type,
                                      ClipPosition position, DeleteExistingClips deleteExisting)
{
    // Has to come before the insertion, or the new clip would be cut away with the others.
    if (deleteExisting == DeleteExistingClips::yes)
        deleteRegion (position.time);

    // A valid tree is used as it is and shares its data with the caller's, so the properties below
    // appear there too; the type then plays no part.
    auto v = clipState.isValid() ? clipState : juce::ValueTree (TrackItem::clipTypeToXMLType (type));
    if (! v.isValid() || v.getType() == juce::Identifier())
        return nullptr;

    if (name.isNotEmpty())
        v.setProperty (IDs::name, name, nullptr);
    // Written without undo, because undoing the insertion takes the tree away as a whole.
    v.setProperty (IDs::start, position.getStart().inSeconds(), nullptr);
    v.setProperty (IDs::length, position.getLength().inSeconds(), nullptr);
    v.setProperty (IDs::offset, position.getOffset().inSeconds(), nullptr);
    return insertClipWithState (v);
}

Clip* ClipTrack::insertNewClip (TrackItem::Type type, const juce::String& name, TimeRange range, SelectionManager* sm)
{
    return insertNewClip (type, name, ClipPosition { range, {} }, sm);
}

Clip* ClipTrack::insertNewClip (TrackItem::Type type, const juce::String& name, ClipPosition position, SelectionManager*)
{
    auto xmlType = TrackItem::clipTypeToXMLType (type);
    if (! xmlType.isValid())
        return nullptr;
    return insertClipWithState (juce::ValueTree (xmlType), name, type, position, DeleteExistingClips::no);
}

juce::ReferenceCountedObjectPtr<WaveAudioClip> ClipTrack::insertWaveClip (const juce::String& name, const juce::File& sourceFile,
                                                                          ClipPosition position, DeleteExistingClips deleteExisting)
{
    juce::ValueTree v (TrackItem::clipTypeToXMLType (TrackItem::Type::wave));
    // Set before the insertion, since the clip object is made while the tree is being added.
    v.setProperty (IDs::source, sourceFile.getFullPathName(), nullptr);
    return dynamic_cast<WaveAudioClip*> (insertClipWithState (v, name, TrackItem::Type::wave, position, deleteExisting));
}

juce::ReferenceCountedObjectPtr<MidiClip> ClipTrack::insertMIDIClip (const juce::String& name, TimeRange range, SelectionManager* sm)
{
    return dynamic_cast<MidiClip*> (insertNewClip (TrackItem::Type::midi, name, range, sm));
}

Clip* ClipTrack::splitClip (Clip& clip, TimePosition time)
{
    // A time on either edge is refused, as one of the two pieces would be empty.
    auto range = clip.getEditTimeRange();
    if (! containsClip (&clip) || time <= range.getStart() || time >= range.getEnd())
        return nullptr;

    auto copy = clip.state.createCopy();
    // The copy carries the original's ids, so they are replaced before it joins the track;
    // otherwise the lookup by id below could not tell the two clips apart.
    EditItemID::remapIDs (copy, nullptr, edit);

    // The copy goes right after the original, so the pieces stay next to each other in
    // the track's order.
    auto index = state.indexOf (clip.state) + 1;
    state.addChild (copy, index, &edit.getUndoManager());
    auto* right = findClipForID (EditItemID::fromID (copy));
    if (right == nullptr)
        return nullptr;

    // Until here both pieces cover the full range. A clip from 2 to 10 split at 6 now ends at 6,
    // and its copy starts there.
    clip.setEnd (time, true);
    right->setStart (time, true, false);
    return right;
}

void ClipTrack::deleteRegionOfClip (Clip::Ptr clip, TimeRange range, SelectionManager*)
{
    if (clip == nullptr || ! containsClip (clip.get()))
        return;

    auto pos = clip->getEditTimeRange();
    if (! pos.overlaps (range))
        return;

    // Full cover is tested first, because such a range would also pass the next test and push the
    // start past the clip's end. For a clip from 4 to 10, the range 2 to 6 moves the start to 6, 8
    // to 12 moves the end to 8, and 6 to 8 splits it into 4 to 6 and 8 to 10.
    if (range.contains (pos))
    {
        clip->removeFromParent();
    }
    else if (range.getStart() <= pos.getStart())
    {
        clip->setStart (range.getEnd(), true, false);
    }
    else if (range.getEnd() >= pos.getEnd())
    {
        clip->setEnd (range.getStart(), true);
    }
    else if (auto* right = splitClip (*clip, range.getEnd()))
    {
        // The right piece already starts at the end of the range, so only the left one still has
        // to be trimmed.
        juce::ignoreUnused (right);
        clip->setEnd (range.getStart(), true);
    }
}

void ClipTrack::deleteRegion (TimeRange range, SelectionManager* sm)
{
    // Collected first, since splitting or removing a clip rebuilds the list being walked. The
    // counted array also keeps removed clips alive meanwhile.
    juce::ReferenceCountedArray<Clip> affected;
    for (auto* c : clips)
        if (c->getEditTimeRange().overlaps (range))
            affected.add (c);

    for (auto* c : affected)
        deleteRegionOfClip (c, range, sm);
}

void ClipTrack::insertSpaceIntoTrack (TimePosition time, TimeDuration amount)
{
    Track::insertSpaceIntoTrack (time, amount);

    // Each split adds a clip tree, which rebuilds the clip list: the clips are walked in a
    // copy of the list taken before, never in the list itself.
    const juce::ReferenceCountedArray<Clip> before (clips);
    juce::ReferenceCountedArray<Clip> toMove;
    for (auto* c : before)
        if (c->getStart() >= time)
            toMove.add (c);

    // A clip running across the time is split there so only its later part moves.
    for (auto* c : before)
        if (c->getStart() < time && c->getEnd() > time)
            if (auto* right = splitClip (*c, time))
                toMove.add (right);

    // Moves happen after all the splits. Inserting 2 at time 4 turns a clip from 2 to 6 into one
    // from 2 to 4 and one from 6 to 8.
    for (auto* c : toMove)
        c->setStart (c->getStart() + amount, false, true);
}

Plugin::Array ClipTrack::getAllPlugins() const
{
    auto result = Track::getAllPlugins();
    for (auto* c : clips)
    {
        juce::Array<juce::ValueTree> states;
        clip_track_detail::collectPluginStates (c->state, states);
        for (auto& s : states)
            if (auto p = edit.getPluginCache().getPluginFor (s))
                result.add (p);
    }
    return result;
}

void ClipTrack::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Callbacks also arrive for changes deeper in the tree, such as inside a clip, and those leave
    // the list alone.
    if (parent == state && Clip::isClipState (child))
        rebuildClips();
}

void ClipTrack::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == state && Clip::isClipState (child))
        rebuildClips();
}

void ClipTrack::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // The callback does not say which kind of child moved, so reordering other children rebuilds
    // the list as well.
    if (parent == state)
        rebuildClips();
}

} // namespace tracktion::engine
