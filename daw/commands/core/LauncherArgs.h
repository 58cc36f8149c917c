#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"
#include "daw/session/DawMidiSound.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

#include <initializer_list>
#include <utility>

/** What the Rizu Vuva's commands read and answer alike, on the session and in the window: the
    scene and the pad a command names, the clip a pad holds, and replies of a few fields. */
namespace launcherargs
{
    /** The edit and the scene argument; false with the refusal ("no edit", or the scene
        argument's). */
    inline bool sceneOf (const dawcmd::Call& call, int& scene, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = dawcmd::Call::fail ("no edit");
            return false;
        }

        return call.sceneArg (scene, refusal);
    }

    /** {"ok": true} and the fields, in order. */
    inline juce::var replyWith (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto reply = dawcmd::Call::ok();

        for (const auto& [name, value] : fields)
            reply.getDynamicObject()->setProperty (name, value);

        return reply;
    }

    /** The pad a command names: its track (null with the refusal) and its scene. */
    struct SlotTarget
    {
        tracktion::engine::AudioTrack* track = nullptr;
        int scene = -1;
        juce::var refusal;
    };

    /** The track of that name (from the session's edit) and the scene argument, checked in
        that order after the edit: "no edit", "no track <name>", or the scene's refusal. */
    inline SlotTarget slotTargetOf (const dawcmd::Call& call, const juce::String& trackName)
    {
        SlotTarget target;

        if (call.edit() == nullptr)
            target.refusal = dawcmd::Call::fail ("no edit");
        else if (target.track = call.session.tracks().trackById (trackName); target.track == nullptr)
            target.refusal = dawcmd::Call::fail ("no track " + trackName);
        else if (! call.sceneArg (target.scene, target.refusal))
            target.track = nullptr;

        return target;
    }

    /** The clip in the track's pad of that scene; null when none. */
    inline tracktion::engine::Clip* padClip (tracktion::engine::AudioTrack& track, int scene)
    {
        auto* slot = track.getClipSlotList().getSlot (scene);
        return slot != nullptr ? slot->getClip() : nullptr;
    }

    /** The scene of the pad that holds the clip of that item id; -1 when none does. */
    inline int sceneHolding (tracktion::engine::AudioTrack& track, tracktion::engine::EditItemID id)
    {
        const auto& slots = track.getClipSlotList();

        for (int i = 0; i < slots.getNumSlots(); ++i)
            if (auto* clip = padClip (track, i); clip != nullptr && clip->itemID == id)
                return i;

        return -1;
    }

    /** The reply's "silent" note, for a MIDI clip on a track that plays no MIDI. */
    inline void addSilentNote (juce::var& reply, tracktion::engine::Clip& clip, tracktion::engine::AudioTrack& track)
    {
        if (dynamic_cast<tracktion::engine::MidiClip*> (&clip) == nullptr)
            return;

        if (const auto note = dawsession::silentClipNote (track); note.isNotEmpty())
            reply.getDynamicObject()->setProperty ("silent", note);
    }

    /** Where a pad or row placed into the arrangement goes: its "start_s", else the playhead
        as the arrangement shows it; false with the refusal of a start before the timeline's. */
    inline bool arrangementStartOf (const dawcmd::Call& call, double& start, juce::var& refusal)
    {
        const bool given = call.hasArg ("start_s");
        start = given ? (double) call.args["start_s"] : call.arrangementPlayhead();

        if (given && start < 0.0)
        {
            refusal = dawcmd::Call::fail (call.key + ": start_s is before the start of the timeline");
            return false;
        }

        return true;
    }

    /** What follows a pad or row placed into the arrangement (`what`: "clip", "scene"): the
        views rebuild their clips, the host checks the takes it brought, and while the deck
        plays the user is told how to hear the arrangement. */
    inline void showPlacedInArrangement (dawcmd::Call& call, const char* what)
    {
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);
        call.host.takesPlaced();

        if (call.session.deck().playback)
            call.host.status (juce::String (what) + " placed at the playhead" + juce::String::fromUTF8 (" \xe2\x80\x94 ")
                              + juce::String::fromUTF8 ("\xe2\x87\xa4 ARRANGE (or Space) plays the arrangement"));
    }
}
