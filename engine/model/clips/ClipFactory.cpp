/*
 * Makes the clip object that matches a tree's type, or hands back the existing object while its
 * tree is moving between tracks. ScopedMove notes the moving clip in a per-thread pointer, which
 * create() checks before it makes anything.
 */
#include "ClipFactory.h"
#include "ArrangerClip.h"
#include "ChordClip.h"
#include "ClipIdentifiers.h"
#include "MarkerClip.h"
#include "MidiClip.h"
#include "StepClip.h"
#include "WaveAudioClip.h"
#include "../ClipTrack.h"
#include "../Edit.h"

namespace tracktion::engine
{

namespace clip_factory_detail
{
    // Only set for the duration of one synchronous Clip::moveTo on the message thread;
    // one per thread so that edits of different engines never see each other's move.
    thread_local Clip* clipBeingMoved = nullptr;
}

ClipFactory::ScopedMove::ScopedMove (Clip& c)
    : previous (clip_factory_detail::clipBeingMoved)
{
    // The earlier value is kept and put back by the destructor, so a move nested in another does
    // not end the outer one.
    clip_factory_detail::clipBeingMoved = &c;
}

ClipFactory::ScopedMove::~ScopedMove()
{
    clip_factory_detail::clipBeingMoved = previous;
}

Clip::Ptr ClipFactory::create (const juce::ValueTree& v, ClipTrack& track)
{
    // Comparing trees tests whether they share the same data, not equal contents. A different clip
    // tree that arrives during the move, even an identical copy, still gets its own object.
    if (auto* moving = clip_factory_detail::clipBeingMoved; moving != nullptr && moving->state == v)
    {
        moving->setClipTrack (track);
        return moving;
    }

    auto type = TrackItem::xmlTypeToClipType (v.getType());

    // Leaves before the id is read or created, so a tree that is not a clip is not changed.
    if (type == TrackItem::Type::unknown)
        return {};

    // The copy refers to the same underlying tree, so a newly created id is written into the
    // track's state as well.
    auto state = v;
    auto id = EditItemID::readOrCreateNewID (track.edit, state);

    switch (type)
    {
        case TrackItem::Type::wave:     return new WaveAudioClip (state, id, track);
        case TrackItem::Type::midi:     return new MidiClip (state, id, track);
        case TrackItem::Type::step:     return new StepClip (state, id, track);
        case TrackItem::Type::chord:    return new ChordClip (state, id, track);
        case TrackItem::Type::marker:   return new MarkerClip (state, id, track);
        case TrackItem::Type::arranger: return new ArrangerClip (state, id, track);
        case TrackItem::Type::unknown:  break;
    }

    return {};
}

Clip::Ptr createClipObject (const juce::ValueTree& v, ClipTrack& track)
{
    return ClipFactory::create (v, track);
}

Clip* insertClipWithState (ClipTrack& track, const juce::ValueTree& clipState)
{
    return track.insertClipWithState (clipState);
}

void assignNewIDsToAutomationCurveModifiers (Edit& edit, juce::ValueTree& clipState)
{
    // One map serves the whole loop, so a link from one child to an item in another can follow
    // that item's new id. A map per child would lose such links.
    EditItemID::IDMap shared;

    for (auto child : clipState)
        EditItemID::remapIDs (child, nullptr, edit, &shared);
}

} // namespace tracktion::engine
