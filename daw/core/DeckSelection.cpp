// The launcher deck's pad selection: selecting, following its clip, and launching it.
#include "daw/core/DeckSelection.h"

#include "daw/session/DawLauncherModel.h"
#include "daw/snapshot/ArrangeRows.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

namespace te = tracktion::engine;

namespace deck_selection_detail
{
    // Compares names exactly, case included. Of two tracks with the same name, the first in the
    // edit's order is found.
    te::AudioTrack* trackNamed (te::Edit& edit, const juce::String& name)
    {
        for (auto* track : te::getAudioTracks (edit))
            if (track->getName() == name)
                return track;

        return nullptr;
    }

    // Takes a null track and a negative slot, so the result of trackNamed can be passed in
    // unchecked. A pad without a clip gives null as well.
    te::Clip* padClip (te::AudioTrack* track, int slot)
    {
        if (track == nullptr || slot < 0)
            return nullptr;

        auto* s = track->getClipSlotList().getSlot (slot);
        return s != nullptr ? s->getClip() : nullptr;
    }
}

namespace dawcore
{
void DeckSelection::clear()
{
    channel.clear();
    slot = -1;
    clip = {};
}

// The channel and the pad are stored as given, even when no such track or clip exists. An empty
// pad leaves the clip ID invalid, which later tells reseat that there is nothing to follow.
void DeckSelection::select (te::Edit& edit, const juce::String& name, int pad)
{
    channel = name;
    slot = pad;
    auto* held = pad >= 0 ? deck_selection_detail::padClip (deck_selection_detail::trackNamed (edit, name), pad) : nullptr;
    clip = held != nullptr ? held->itemID : te::EditItemID();
}

bool DeckSelection::leaveFor (const juce::String& focus)
{
    // A channel selected without a pad stays selected when the focus moves elsewhere.
    if (! hasPad() || channel == focus)
        return false;

    clear();
    return true;
}

bool DeckSelection::reseat (te::Edit& edit)
{
    using namespace deck_selection_detail;

    // An empty pad has no clip to follow, so its slot stays as it was selected.
    if (channel.isEmpty() || clip.isInvalid())
        return false;

    const int before = slot;
    int now = -1;

    if (auto* track = trackNamed (edit, channel))
        for (int i = 0; i < track->getClipSlotList().getNumSlots() && now < 0; ++i)
            if (auto* held = padClip (track, i); held != nullptr && held->itemID == clip)
                now = i;

    // With the clip moved from pad 2 to pad 5, slot becomes 5 and the answer is true. When the
    // track or the clip is gone, slot becomes -1 and the clip is dropped, but the channel stays
    // selected.
    slot = now;

    if (now < 0)
        clip = {};

    return slot != before;
}

juce::Array<te::AudioTrack*> DeckSelection::channelsOf (te::Edit& edit)
{
    juce::Array<te::AudioTrack*> out;

    for (const auto& row : dawsession::arrangeRows (edit, {}))
    {
        if (row.track == nullptr || row.isBusHeader)
            continue;

        const auto name = row.track->getName();

        if (! name.startsWith ("bus:") && ! name.startsWith ("return:") && name != "sink:null")
            out.add (row.track);
    }

    return out;
}

juce::Array<int> DeckSelection::filledPads (te::AudioTrack& track)
{
    // Holds slot indices, which may have gaps: clips in pads 0, 3 and 4 give {0, 3, 4}. A sideways
    // step moves by position in this list and so skips the empty pads.
    juce::Array<int> out;
    const auto& list = track.getClipSlotList();

    for (int i = 0; i < list.getNumSlots(); ++i)
        if (auto* s = list.getSlot (i); s != nullptr && s->getClip() != nullptr)
            out.add (i);

    return out;
}

bool DeckSelection::step (te::Edit& edit, const juce::Array<te::AudioTrack*>& channels, int channelStep, int slotStep)
{
    if (channel.isEmpty() || channels.isEmpty())
        return false;

    // The clip may have moved since the last key, so the step starts from the pad that holds it
    // now.
    reseat (edit);

    int position = -1;

    for (int i = 0; i < channels.size() && position < 0; ++i)
        if (channels[i]->getName() == channel)
            position = i;

    // The row is clamped, not wrapped: up from the first row stays there. A channel that is not in
    // the list goes to the first row whatever channelStep is.
    auto* track = position >= 0 ? channels[juce::jlimit (0, channels.size() - 1, position + channelStep)] : channels.getFirst();
    channel = track->getName();
    const auto filled = filledPads (*track);

    if (filled.isEmpty())
    {
        slot = -1;
        clip = {};
        return true;
    }

    // After a channel without clips slot is -1, so the walk picks up again from the new channel's
    // active pad.
    const int reference = slot >= 0 ? slot : dawsession::activeAltSlot (*track);
    const int p = filled.indexOf (reference);
    // With pads {0, 3, 4} filled and 3 as the reference, p is 1 and a step right selects pad 4;
    // another one stays there. A reference that is not filled counts as position 0.
    slot = filled[juce::jlimit (0, filled.size() - 1, p < 0 ? slotStep : p + slotStep)];
    auto* held = deck_selection_detail::padClip (track, slot);
    clip = held != nullptr ? held->itemID : te::EditItemID();
    return true;
}

juce::var DeckSelection::toVar() const
{
    if (channel.isEmpty())
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty ("track", channel);

    if (slot >= 0)
        o->setProperty ("scene", slot);

    return juce::var (o);
}

juce::var DeckSelection::launch (te::Edit& edit, const Runner& run, bool* wasSounding)
{
    // Must come before the hasPad test: a selected clip that has left the channel turns slot into
    // -1, and then nothing is launched.
    reseat (edit);

    if (! hasPad() || run == nullptr)
        return {};

    auto* track = deck_selection_detail::trackNamed (edit, channel);
    // Another pad of the channel counts too, so launching while one sounds stops the channel
    // instead of switching to the selected pad.
    const bool sounding = track != nullptr && dawsession::playingSlotIndex (*track) >= 0;

    if (wasSounding != nullptr)
        *wasSounding = sounding;

    auto* o = new juce::DynamicObject();
    o->setProperty ("track", channel);

    if (sounding)
        return run ("track.stop_clips", juce::var (o));

    // Set before the launch command runs, so the command finds the selected pad as the channel's
    // deck alternative.
    if (track != nullptr)
        dawsession::setDeckAlt (*track, slot);

    o->setProperty ("scene", slot);
    return run ("slot.launch", juce::var (o));
}
}
