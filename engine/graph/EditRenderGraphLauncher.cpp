// The launcher's part of the render graph: the slot clips each track plays in playback, and
// the pass that moves their launch handles through each piece before any node renders it,
// carrying out the follow actions that fall due in it first.
#include "EditRenderGraph.h"

#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/EngineConstants.h"
#include "../model/clips/Clip.h"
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
        node.arrangementSilentFrom = track->playSlotClips.get() ? 0 : std::numeric_limits<int>::max();
        return;
    }

    auto& cache = edit.engine.getAudioFileCache();
    const auto slots = track->getClipSlotList().getClipSlots();

    for (int i = 0; i < slots.size(); ++i)
        if (auto* clip = slots[i]->getClip())
        {
            LauncherSlotPlayer player;
            if (player.prepare (*clip, i, cache, options.sampleRate))
                node.slotPlayers.push_back (std::move (player));
        }

    if (! node.slotPlayers.empty())
        node.midiBuffer.reserve (constants::blockMidiMessageCapacity
                                 + (int) node.slotPlayers.size() * launcher_rules::maxSlotEventsPerPiece);
}

void EditRenderGraph::carryOutFollowAction (GraphNode& node, int playerIndex, double beat, juce::Random& random) noexcept
{
    auto& player = node.slotPlayers[(size_t) playerIndex];
    auto action = player.chooseFollowAction (random.nextDouble());
    if (! action)
        return;

    const MonotonicBeat at { BeatPosition::fromBeats (beat) };

    switch (*action)
    {
        case FollowAction::globalStop:
        case FollowAction::globalReturnToArrangement:
            for (auto& n : nodes)
                for (auto& p : n->slotPlayers)
                {
                    p.cancelFollow();
                    if (p.isPlayingOrQueued())
                        p.getHandle().stop (at);
                }
            return;

        case FollowAction::globalPlayAgain:
            player.getHandle().play (at);
            return;

        default:
            break;
    }

    // Track actions: the chosen slot launches on that beat, the track's others stop on it.
    auto target = launcherFollowTarget (*action, playerIndex, (int) node.slotPlayers.size(), random.nextDouble());
    if (! target)
        return;

    for (int i = 0; i < (int) node.slotPlayers.size(); ++i)
        if (auto& p = node.slotPlayers[(size_t) i]; i != *target && p.isPlayingOrQueued())
            p.getHandle().stop (at);

    node.slotPlayers[(size_t) *target].getHandle().play (at);
}

bool EditRenderGraph::anotherSlotPlays (const GraphNode& node, int playerIndex) noexcept
{
    for (int i = 0; i < (int) node.slotPlayers.size(); ++i)
        if (i != playerIndex && node.slotPlayers[(size_t) i].isPlayingOrQueued())
            return true;

    return false;
}

void EditRenderGraph::advanceLaunchers (const SyncRange& piece, int numSamples, juce::Random& random) noexcept
{
    const auto m0 = piece.start.monotonicBeat.v.inBeats(), m1 = piece.end.monotonicBeat.v.inBeats();

    // Follow actions that fall due in the piece, before any handle moves through it (looked
    // for only when the earliest one waiting falls in it). A clip that ended by itself follows
    // only while no other clip of its track was launched since.
    if (nextFollowDue < m1)
        for (auto& n : nodes)
            for (int i = 0; i < (int) n->slotPlayers.size(); ++i)
            {
                auto& player = n->slotPlayers[(size_t) i];
                const bool waited = player.isWaitingToFollow();
                if (auto due = player.takeFollowDue (m0, m1))
                    if (! waited || ! anotherSlotPlays (*n, i))
                        carryOutFollowAction (*n, i, *due, random);
            }

    // Every handle next, so that what starts on one track silences the arrangement of all.
    auto firstSounding = std::numeric_limits<int>::max();
    auto soundingEnd = 0;

    nextFollowDue = std::numeric_limits<double>::infinity();

    for (auto& n : nodes)
        for (auto& p : n->slotPlayers)
        {
            p.advance (piece, numSamples);
            if (auto s = p.getFirstSoundingSample())
            {
                firstSounding = std::min (firstSounding, *s);
                soundingEnd = std::max (soundingEnd, p.getSoundingEnd());
            }

            if (auto due = p.getFollowDue())
                nextFollowDue = std::min (nextFollowDue, *due);
        }

    // Silent to the piece's end while a slot clip sounds there; from the sample the last one
    // stops, the arrangement comes back.
    const auto silentTo = soundingEnd >= numSamples ? std::numeric_limits<int>::max() : soundingEnd;

    for (auto& n : nodes)
        if (n->hasSlotMode)
        {
            const bool slotMode = n->slotMode.load (std::memory_order_relaxed);
            n->arrangementSilentFrom = slotMode ? 0 : firstSounding;
            n->arrangementSilentTo = slotMode ? std::numeric_limits<int>::max() : silentTo;
        }
}

void EditRenderGraph::refreshSlotModes() noexcept
{
    for (auto& n : nodes)
        if (n->hasSlotMode && n->audioTrack != nullptr)
            n->slotMode = n->audioTrack->playSlotClips.get();
}

} // namespace tracktion::engine
