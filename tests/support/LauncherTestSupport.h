#pragma once

// The helpers of the Rizu Vuva's tests, the window's and the headless session's: a track's
// pad, a pad filled with a four-beat MIDI clip, an arrangement MIDI clip, the scenes' names,
// and the stored deck snapshots written and read as text.
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"

#include <gtest/gtest.h>

namespace launcher_test_support
{
    namespace te = tracktion::engine;

    /** The clip in the track's pad of that scene; null when none. */
    inline te::Clip* padOf (te::AudioTrack& track, int scene)
    {
        auto* slot = track.getClipSlotList().getSlot (scene);
        return slot != nullptr ? slot->getClip() : nullptr;
    }

    /** The track's pad of that scene holds a clip that plays. */
    inline bool padPlays (te::AudioTrack& track, int scene)
    {
        auto* clip = padOf (track, scene);
        return clip != nullptr && clip->getLaunchHandle()->getPlayingStatus() == te::LaunchHandle::PlayState::playing;
    }

    /** A four-beat MIDI clip, named, put into the track's pad of that scene. */
    inline te::Clip& fillPad (te::AudioTrack& track, int scene, const juce::String& name)
    {
        auto& edit = track.edit;
        auto clip = track.insertMIDIClip (name, edit.tempoSequence.toTime (
            te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
        EXPECT_TRUE (track.getClipSlotList().getSlot (scene)->setClip (clip.get()));
        return *padOf (track, scene);
    }

    /** An arrangement MIDI clip over [start, end) seconds. */
    inline void addArrangementMidi (te::AudioTrack& track, double start, double end, const juce::String& name)
    {
        track.insertMIDIClip (name, { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
    }

    /** The scenes' names, joined by "|". */
    inline juce::String sceneNamesOf (te::Edit& edit)
    {
        juce::StringArray names;
        for (auto* scene : edit.getSceneList().getScenes())
            names.add (scene->name.get());
        return names.joinIntoString ("|");
    }

    /** The scenes of the stored snapshot entries, per snapshot: "A:0,2 B:3". */
    inline juce::String snapshotScenesOf (te::Edit& edit)
    {
        juce::StringArray out;
        const auto list = dawsession::launcherSnapshots (edit);

        for (int i = 0; i < list.size(); ++i)
        {
            juce::StringArray entries;
            for (int e = 0; e < list[i]["on"].size(); ++e)
                entries.add (list[i]["on"][e]["scene"].toString());
            out.add (list[i]["name"].toString() + ":" + entries.joinIntoString (","));
        }

        return out.joinIntoString (" ");
    }

    /** Stores the snapshots given as JSON text, with no undo step left behind. */
    inline void storeSnapshotsIn (te::Edit& edit, const juce::String& json)
    {
        dawsession::writeLauncherSnapshots (edit, juce::JSON::parse (json));
        edit.getUndoManager().clearUndoHistory();
    }

    /** One stored snapshot entry: the track's name and the scene. */
    inline juce::String snapshotEntry (const char* trackName, int scene)
    {
        return juce::String (R"({"track":")") + trackName + R"(","track_id":"","scene":)" + juce::String (scene) + "}";
    }

    /** A list of n stored snapshots named "S0", "S1" … with nothing in them. */
    inline juce::var namedSnapshotList (int n)
    {
        juce::Array<juce::var> list;

        for (int i = 0; i < n; ++i)
        {
            auto* s = new juce::DynamicObject();
            s->setProperty ("name", "S" + juce::String (i));
            list.add (juce::var (s));
        }

        return list;
    }
}
