// The launcher's part of the render graph: the slot clips each track plays in playback, and
// the pass that moves their launch handles through each piece before any node renders it.
#include "EditRenderGraph.h"

#include "../model/AudioTrack.h"
#include "../model/EngineConstants.h"
#include "../model/clips/MidiClip.h"
#include "../model/launcher/ClipSlot.h"
#include "../model/launcher/ClipSlotList.h"

#include <limits>

namespace tracktion::engine
{

void EditRenderGraph::addSlotClips (GraphNode& node)
{
    auto* track = node.audioTrack;
    if (track == nullptr)
        return;

    node.hasSlotMode = true;
    node.slotMode = track->playSlotClips.get();

    // An offline render never plays slot clips: a track in slot mode renders silent.
    if (options.isRendering)
    {
        node.arrangementUntil = track->playSlotClips.get() ? 0 : std::numeric_limits<int>::max();
        return;
    }

    for (auto* slot : track->getClipSlotList().getClipSlots())
        if (auto* midi = dynamic_cast<MidiClip*> (slot->getClip()))
        {
            LauncherSlotPlayer player;
            if (player.prepare (*midi))
                node.slotPlayers.push_back (std::move (player));
        }

    if (! node.slotPlayers.empty())
        node.midiBuffer.reserve (constants::blockMidiMessageCapacity
                                 + (int) node.slotPlayers.size() * launcher_rules::maxSlotEventsPerPiece);
}

void EditRenderGraph::advanceLaunchers (const SyncRange& piece, int numSamples) noexcept
{
    // Every handle first, so that what starts on one track silences the arrangement of all.
    auto firstSounding = std::numeric_limits<int>::max();

    for (auto& n : nodes)
        for (auto& p : n->slotPlayers)
        {
            p.advance (piece, numSamples);
            if (auto s = p.getFirstSoundingSample())
                firstSounding = std::min (firstSounding, *s);
        }

    for (auto& n : nodes)
        if (n->hasSlotMode)
            n->arrangementUntil = n->slotMode.load (std::memory_order_relaxed) ? 0 : firstSounding;
}

void EditRenderGraph::refreshSlotModes() noexcept
{
    for (auto& n : nodes)
        if (n->hasSlotMode && n->audioTrack != nullptr)
            n->slotMode = n->audioTrack->playSlotClips.get();
}

} // namespace tracktion::engine
