/*
 * Moves the launcher panel's keyboard selection, launches the selected pad, and decides on each
 * timer tick whether the panel needs painting. The tick hashes the pointer, the tracks' slots and
 * their clips' launch states, and asks for a repaint when the hash differs from the last one or
 * while something is animating. Building the hash also reseats the selection, which asks for its
 * own repaint when the reseat returns true. The tooltip and the hash read the pointer through one
 * accessor, so an override steers both.
 */
#include "daw/launcher/LauncherPanel.h"

#include "daw/agent/AgentGlow.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace launcher_panel_keys
{
    /** One step of the signature's hash (64-bit FNV-1a over whole values). */
    inline void mix (juce::uint64& h, juce::uint64 value)
    {
        h ^= value;
        h *= 1099511628211ull;
    }
}

//==============================================================================
void LauncherPanel::clearKeySelection()
{
    keySelection.clear();
    repaintPanel();
}

void LauncherPanel::setKeySelection (const juce::String& channel, int slot)
{
    keySelection.select (edit, channel, slot);
}

void LauncherPanel::selectSlot (const juce::String& channel, int slot)
{
    setKeySelection (channel, slot);
    repaintPanel();
}

bool LauncherPanel::reseatKeySelection()
{
    if (! keySelection.reseat (edit))
        return false;

    repaintPanel();
    return true;
}

//==============================================================================
bool LauncherPanel::moveKeySelection (int channelStep, int slotStep)
{
    if (! keySelection.step (edit, gridTracks(), channelStep, slotStep))
        return false;

    if (onSelectTrack)
        onSelectTrack (keySelChannel);

    revealKeySelection();
    return true;
}

void LauncherPanel::revealKeySelection()
{
    if (const auto row = chanRowRect (keySelChannel); ! row.isEmpty())
    {
        // Scrolls by just the overhang: a row starting 10 pixels above the channel area changes
        // vScroll by -10, and one ending 10 pixels below it by +10.
        if (row.getY() < channelsTop())
            vScroll += row.getY() - channelsTop();
        else if (row.getBottom() > loopsBottom())
            vScroll += row.getBottom() - loopsBottom();

        clampVScroll();
    }

    repaintPanel();
}

juce::var LauncherPanel::launchKeySelection (bool* wasSounding)
{
    // The reseat runs first and its result is dropped, since what matters is whether a pad is
    // selected after it.
    if (reseatKeySelection(); ! keySelection.hasPad())
        return {};

    return keySelection.launch (edit, [this] (const juce::String& key, const juce::var& args) { return invoke (dawcmd::idForKey (key), args); },
                                wasSounding);
}

//==============================================================================
juce::int64 LauncherPanel::stateSignature()
{
    using launcher_panel_keys::mix;
    juce::uint64 h = 1469598103934665603ull;
    const auto tracks = gridTracks();

    // With no tracks the clock joins the hash in 140 ms steps (139 gives 0, 140 gives 1), so the
    // signature keeps changing and the empty panel keeps repainting.
    if (tracks.isEmpty())
        mix (h, (juce::uint64) (nowMs() / 140));

    if (foldedGroups)
        for (const auto& group : foldedGroups())
            mix (h, (juce::uint64) group.hashCode64());

    // The display is asked where the pointer is only while it may be over the panel: over
    // it, or dragging something from elsewhere.
    const bool pointerNear = pointerOverride.has_value() || isMouseOver (true)
                             || juce::Desktop::getInstance().getMainMouseSource().isDragging();
    // (-1, -1) lies outside the local bounds, so a distant pointer adds no coordinates below and
    // its movement causes no repaint.
    const auto at = pointerNear ? pointer() : juce::Point<int> (-1, -1);
    mix (h, (juce::uint64) (juce::int64) masterKeyAt (at));

    if (getLocalBounds().contains (at))
    {
        mix (h, (juce::uint64) (juce::int64) at.x);
        mix (h, (juce::uint64) (juce::int64) at.y);
    }

    mix (h, isCapturing && isCapturing() ? 1u : 0u);
    // The selection itself is not hashed: a reseat that returns true has already asked for the
    // repaint.
    reseatKeySelection();
    int inSlotMode = 0;

    // Each track's clips are gathered first, with a request to fetch each clip's memory, and
    // hashed after: the clips lie all over the heap, and a walk that waits for each one in
    // turn spends the tick on memory rather than on the hash. The list lives for this call.
    std::vector<te::Clip*> clips;

    for (auto* track : te::getAudioTracks (edit))
    {
        inSlotMode += track->playSlotClips.get() ? 1 : 0;
        const auto& list = track->getClipSlotList();
        const int numSlots = list.getNumSlots();
        mix (h, (juce::uint64) numSlots);
        // The vector is reused from track to track, and the loop below overwrites every entry, so
        // no pointer from the previous track survives.
        clips.resize ((size_t) numSlots);

        for (int i = 0; i < numSlots; ++i)
        {
            auto* slot = list.getSlot (i);
            auto* clip = slot != nullptr ? slot->getClip() : nullptr;
            clips[(size_t) i] = clip;

            if (clip != nullptr)
                __builtin_prefetch (clip);
        }

        for (auto* clip : clips)
        {
            // An empty slot still mixes a 0, so a clip moving from one slot to the next changes
            // the signature even though its own values stay the same.
            mix (h, clip != nullptr ? 1u : 0u);

            if (clip == nullptr)
                continue;

            mix (h, clip->itemID.getRawID());
            mix (h, clip->isLooping() ? 1u : 0u);

            if (clip->hasActiveLaunchHandle())
                if (auto handle = clip->getLaunchHandle())
                {
                    const auto queued = handle->getQueuedStatus();
                    mix (h, handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing ? 2u : 3u);
                    // The offset of 5 keeps a queued status whose value is 0 apart from the 4 that
                    // means nothing is queued.
                    mix (h, queued.has_value() ? (juce::uint64) *queued + 5u : 4u);
                }
        }
    }

    mix (h, (juce::uint64) inSlotMode);
    return (juce::int64) (h & 0x7fffffffffffffffull);
}

void LauncherPanel::timerCallback()
{
    const ScopedFrameCache cached (*this);
    // Counting from 0, the test sees 0 to 9, so the spoken zones are synced on every tenth tick.
    if (spokenTick++ >= 9)
    {
        spokenTick = 0;
        syncSpokenZones();
    }

    bool animating = edit.getTransport().isPlaying() || edit.getTransport().isRecording();

    if (! animating)
        animating = agentglow::anyActiveWithPrefix ({});

    // Taken even while animating, so that lastSignature is current when the animation ends and the
    // selection is still reseated on each tick.
    const auto signature = stateSignature();

    const bool moved = animating || signature != lastSignature;

    if (moved)
        repaintPanel();

    lastSignature = signature;
    pace.tickFound (! moved);
}

juce::String LauncherPanel::getTooltip()
{
    const auto at = pointer();

    // The master keys are tested before the pads, so a pointer on one of these four never reaches
    // the pad hit test.
    switch (masterKeyAt (at))
    {
        case 0: return "PLAY ALL";
        case 1: return "STOP ALL";
        case 2: return "SNAPSHOT";
        case 3: return (isCapturing && isCapturing()) ? juce::String::fromUTF8 ("CAPTURING \xc2\xb7 PRESS TO PRINT")
                                                      : juce::String ("CAPTURE TO ARRANGEMENT");
        default: break;
    }

    const auto hit = hitTest (at);

    if (hit.kind != HitKind::pad || hit.channel.isEmpty())
        return {};

    auto* clip = slotClipAt (trackByName (hit.channel), hit.index);

    if (clip == nullptr)
        return hit.channel + "\nEmpty - drop a loop here, or click to load one";

    return hit.channel + "\n" + clip->getName();
}

//==============================================================================
void LauncherPanel::repaintPanel()
{
    ++repaintsAsked;
    repaint();
}

juce::Point<int> LauncherPanel::pointer() const
{
    return pointerOverride.has_value() ? *pointerOverride : getMouseXYRelative();
}

juce::uint32 LauncherPanel::nowMs() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}
