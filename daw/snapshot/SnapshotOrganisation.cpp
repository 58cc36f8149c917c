/*
 * Builds juce::var records of what an edit and its project hold beyond single tracks: buses, VCA
 * folders, harmony, markers, sections, launcher scenes, stored deck snapshots, library items and
 * edits. The functions in editsnapshot do the formatting. Some write onto an object the caller
 * passes in and leave a list out when it would be empty, while others return a var even when there
 * is nothing in it. The functions in dawsession gather from the engine's tracks, clips and pitch
 * sequence, and the formatting side calls them. No results are kept between calls, so each call
 * reads the edit again.
 */
#include "daw/snapshot/SnapshotOrganisation.h"

#include "daw/session/DawLauncherSnapshots.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/ArrangerClip.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/plugins/VCAPlugin.h"

#include <utility>
#include <vector>

namespace editsnapshot
{
    namespace te = tracktion::engine;

    namespace snapshot_organisation_detail
    {
        // Limits the rows libraryVar lists, but not the count it reports. A project with 450 items
        // gives an "item_count" of 450 and at most 300 rows, so a reader can tell that the list
        // was cut.
        static constexpr int maxLibraryItems = 300;

        /** Each audio track with the track it sends to (or none), found once for every group. */
        using Destinations = std::vector<std::pair<te::AudioTrack*, te::AudioTrack*>>;

        // Describes one bus. Members come from the prepared destinations list instead of from the
        // tracks, so that list has to cover every audio track before this is called. A null
        // liveChains leaves out the device keys.
        static juce::var groupVar (const Destinations& destinations, te::AudioTrack& bus, const LiveChainMap* liveChains)
        {
            auto name = bus.getName();
            // The object is reference counted and has no owner until the return wraps it in a var.
            // A temporary var made around it before then would delete it when that var went away.
            auto* out = new juce::DynamicObject();
            // Keeps what follows the prefix, so "bus:Drums" gives the id "Drums". The two flags
            // leave the prefix itself out and make the search case-sensitive; JUCE returns an
            // empty string when the prefix does not occur.
            out->setProperty ("id", name.fromFirstOccurrenceOf ("bus:", false, false));
            out->setProperty ("name", name);

            juce::Array<juce::var> members;

            // The bus is kept from being listed as its own member. Another bus that sends here
            // does count as a member, since the list holds buses as well as ordinary audio tracks.
            for (auto [track, destination] : destinations)
                if (track != &bus && destination == &bus)
                    members.add (track->getName());

            out->setProperty ("members", members);

            if (liveChains != nullptr)
            {
                // Live chains are looked up by the full track name, prefix included, and not by
                // the shortened id.
                auto found = liveChains->find (name);

                if (found != liveChains->end() && found->second != nullptr)
                {
                    // Without a live chain both device keys are absent, which a reader can tell
                    // apart from a chain that reports zero devices.
                    out->setProperty ("device_count", found->second->getChainEntryCount());
                    out->setProperty ("devices", found->second->getDeviceLevelsVar());
                }
            }

            auto* destination = bus.getOutput().getDestinationTrack();
            // A bus that feeds another bus names it in the same form as "id", so a reader can
            // match the two groups. Whatever isBusTrack does not accept reads as "master".
            out->setProperty ("output", dawsession::isBusTrack (destination)
                                            ? destination->getName().fromFirstOccurrenceOf ("bus:", false, false)
                                            : juce::String ("master"));
            return juce::var (out);
        }

        static juce::var libraryItemVar (te::ProjectItem& item)
        {
            auto* out = new juce::DynamicObject();
            out->setProperty ("id", item.getID().toString());
            out->setProperty ("name", item.getName());
            out->setProperty ("type", item.getType());
            out->setProperty ("category", dawsession::libraryCategoryWord (item.getCategory()));
            out->setProperty ("length_s", item.getLength());
            // The path is written without testing here whether the file exists.
            out->setProperty ("path", item.getSourceFile().getFullPathName());
            return juce::var (out);
        }
    }

    // Formats what vcaFolders, chordProgression and keyChanges gather. The three parts do not
    // depend on each other. A missing "key_changes" can also mean that the edit is in plain C
    // major.
    void harmonyAndVcasInto (juce::DynamicObject& snapshot, te::Edit& edit)
    {
        juce::Array<juce::var> vcas;

        for (auto* folder : dawsession::vcaFolders (edit))
        {
            auto* vca = folder->getVCAPlugin();
            auto* out = new juce::DynamicObject();
            out->setProperty ("name", folder->getName());
            // vcaFolders lists only folders that have a VCA plug-in, so the 0.0 is a fallback that
            // keeps the null pointer from being read. The gain is rounded to one decimal.
            out->setProperty ("gain_db", vca != nullptr ? roundAway ((double) vca->getVolumeDb(), 1) : 0.0);
            out->setProperty ("members", juce::var (dawsession::vcaMembers (*folder)));
            vcas.add (juce::var (out));
        }

        if (! vcas.isEmpty())
            snapshot.setProperty ("vcas", vcas);

        juce::Array<juce::var> chords;

        for (auto& chord : dawsession::chordProgression (edit))
        {
            auto* out = new juce::DynamicObject();
            out->setProperty ("chord", chord.chord);
            out->setProperty ("start_beat", chord.startBeat);
            out->setProperty ("beats", chord.lengthBeats);
            chords.add (juce::var (out));
        }

        if (! chords.isEmpty())
            snapshot.setProperty ("chord_progression", chords);

        auto& pitches = edit.pitchSequence;
        // Stays null for an empty pitch sequence; the test that follows checks this before it
        // reads the entry.
        auto* first = pitches.getNumPitches() > 0 ? pitches.getPitch (0) : nullptr;
        // The engine keeps the tonic as a pitch class, so C (MIDI note 60) reads as 0.
        auto plainCMajor = pitches.getNumPitches() == 1 && first != nullptr && first->getStartBeat().inBeats() <= 0.0
                            && first->getPitch() == 60 % 12 && first->getScale() == te::Scale::major;

        // A single C major entry at or before beat 0 produces no list. Any other state lists every
        // entry, the first included: C major at beat 0 with G major at beat 32 gives two rows, and
        // a lone C major at beat 8 gives one.
        juce::Array<juce::var> keys;

        if (! plainCMajor)
        {
            for (auto& key : dawsession::keyChanges (edit))
            {
                auto* out = new juce::DynamicObject();
                out->setProperty ("tonic", key.tonic);
                out->setProperty ("scale", key.scale);
                out->setProperty ("start_beat", key.startBeat);
                // The beat goes through the tempo sequence, so the seconds follow tempo changes.
                // With quarter-note beats at a steady 120 BPM, beat 32 reads as 16 seconds.
                out->setProperty ("at_s", edit.tempoSequence.toTime (te::BeatPosition::fromBeats (key.startBeat)).inSeconds());
                keys.add (juce::var (out));
            }
        }

        if (! keys.isEmpty())
            snapshot.setProperty ("key_changes", keys);
    }

    void groupsInto (juce::DynamicObject& snapshot, te::Edit& edit, const LiveChainMap* liveChains)
    {
        juce::Array<juce::var> groups;
        const auto tracks = te::getAudioTracks (edit);
        snapshot_organisation_detail::Destinations destinations;

        for (auto* track : tracks)
            if (dawsession::isBusTrack (track))
            {
                // Filled when the first bus turns up, so an edit without buses asks no track for
                // its output. It takes in all the tracks and not just those already passed,
                // because a member may come after its bus in the track order.
                if (destinations.empty())
                    for (auto* t : tracks)
                        destinations.emplace_back (t, t->getOutput().getDestinationTrack());

                groups.add (snapshot_organisation_detail::groupVar (destinations, *track, liveChains));
            }

        if (! groups.isEmpty())
            snapshot.setProperty ("groups", groups);
    }

    // Returns an array even when the edit has no markers, unlike the functions here that leave
    // their key out.
    juce::var markersVar (te::Edit& edit)
    {
        juce::Array<juce::var> markers;
        int index = 0;

        for (auto* marker : edit.getMarkerManager().getMarkers())
        {
            auto* out = new juce::DynamicObject();
            // The index is the marker's place in this list and shifts when markers before it come
            // or go; "id" is the number the marker itself carries.
            out->setProperty ("index", index++);
            out->setProperty ("id", marker->getMarkerID());
            out->setProperty ("name", marker->getName());
            out->setProperty ("position_s", marker->getPosition().getStart().inSeconds());
            markers.add (juce::var (out));
        }

        return markers;
    }

    void sectionsInto (juce::DynamicObject& snapshot, te::Edit& edit)
    {
        auto* arranger = edit.getArrangerTrack();

        if (arranger == nullptr)
            return;

        juce::Array<juce::var> sections;

        for (auto* clip : arranger->getClips())
        {
            auto* section = dynamic_cast<te::ArrangerClip*> (clip);

            // Clips of another type on the arranger track are passed over.
            if (section == nullptr)
                continue;

            auto range = section->getEditTimeRange();
            auto* out = new juce::DynamicObject();
            // Counts the sections added so far, not the clips visited, so skipped clips leave no
            // gaps. If the second of three clips is not a section, the other two get 0 and 1.
            out->setProperty ("index", sections.size());
            out->setProperty ("name", section->getName());
            out->setProperty ("start_s", range.getStart().inSeconds());
            // The length is end minus start on the edit's timeline: a section from 8 to 24 seconds
            // gives 16.
            out->setProperty ("length_s", range.getEnd().inSeconds() - range.getStart().inSeconds());

            // The colour is written only when the clip's own state holds one. Passing false drops
            // the alpha, which leaves "#" and six hex digits.
            if (section->state.hasProperty (te::IDs::colour))
                out->setProperty ("color", "#" + section->getColour().toDisplayString (false));

            sections.add (juce::var (out));
        }

        if (! sections.isEmpty())
            snapshot.setProperty ("sections", sections);
    }

    // Without scenes it returns before writing anything, so the loop length, quantisation and
    // capture keys are missing too, even if the edit stores a loop length.
    void scenesInto (juce::DynamicObject& snapshot, te::Edit& edit, bool launcherCapture)
    {
        auto scenes = edit.getSceneList().getScenes();

        if (scenes.isEmpty())
            return;

        juce::Array<juce::var> list;

        for (auto* scene : scenes)
        {
            auto* out = new juce::DynamicObject();
            out->setProperty ("index", list.size());
            // A null scene still takes a row, with an empty name, so that each index stays equal
            // to the position in the engine's scene list.
            out->setProperty ("name", scene != nullptr ? scene->name.get() : juce::String());
            list.add (juce::var (out));
        }

        snapshot.setProperty ("scenes", list);
        // Reads 0.0 when the edit has never stored a loop length.
        snapshot.setProperty ("launcher_loop_bars", (double) edit.state.getProperty (storedids::launcherLoopBars, 0.0));
        snapshot.setProperty ("launch_quantisation", te::getName (edit.getLaunchQuantisation().type.get()));

        // Only true is ever written; a missing key means that capture was not asked for.
        if (launcherCapture)
            snapshot.setProperty ("launcher_capture", true);
    }

    void launcherSnapshotsInto (juce::DynamicObject& snapshot, te::Edit& edit)
    {
        if (const auto snaps = dawsession::launcherSnapshotsForAgent (edit); snaps.size() > 0)
            snapshot.setProperty ("launcher_snapshots", snaps);
    }

    juce::var libraryVar (te::Project& project)
    {
        auto items = project.getAllProjectItems();
        auto* out = new juce::DynamicObject();
        out->setProperty ("name", project.getName());
        out->setProperty ("item_count", items.size());

        juce::Array<juce::var> listed;

        // A null item is skipped but still uses up one of the places, so there can be fewer rows
        // than the limit even in a larger project.
        for (int i = 0; i < juce::jmin (items.size(), snapshot_organisation_detail::maxLibraryItems); ++i)
            if (auto* item = items.getObjectPointer (i))
                listed.add (snapshot_organisation_detail::libraryItemVar (*item));

        out->setProperty ("items", listed);
        return juce::var (out);
    }

    // "current_id" is written with the same toString form as the row ids, so a reader finds the
    // open edit by comparing strings.
    juce::var editsVar (te::Project& project, te::Edit& edit)
    {
        auto* out = new juce::DynamicObject();
        out->setProperty ("current_id", edit.getProjectItemID().toString());

        juce::Array<juce::var> list;

        for (auto* item : project.getAllProjectItems())
        {
            // The project's items are of several kinds; only edits get a row, and there is no
            // limit on their number here.
            if (item != nullptr && item->isEdit())
            {
                auto* row = new juce::DynamicObject();
                row->setProperty ("id", item->getID().toString());
                row->setProperty ("name", item->getName());
                list.add (juce::var (row));
            }
        }

        out->setProperty ("list", list);
        return juce::var (out);
    }
}

namespace dawsession
{
    namespace te = tracktion::engine;

    // Looks at top-level tracks only, so a VCA folder nested in another folder is not found. The
    // pointers belong to the edit and must not be kept beyond the life of its tracks.
    juce::Array<te::FolderTrack*> vcaFolders (te::Edit& edit)
    {
        juce::Array<te::FolderTrack*> folders;

        for (auto* track : te::getTopLevelTracks (edit))
            if (auto* folder = dynamic_cast<te::FolderTrack*> (track))
                if (folder->getVCAPlugin() != nullptr)
                    folders.add (folder);

        return folders;
    }

    juce::StringArray vcaMembers (te::FolderTrack& folder)
    {
        juce::StringArray names;

        for (auto* track : folder.getInputTracks())
            if (track != nullptr)
                names.add (track->getName());

        return names;
    }

    // Chords store a length but no position, so each start is worked out by adding lengths from
    // the start of the clip. An edit without a chord track gives an empty list.
    std::vector<ChordInfo> chordProgression (te::Edit& edit)
    {
        std::vector<ChordInfo> chords;
        auto* chordTrack = edit.getChordTrack();

        if (chordTrack == nullptr)
            return chords;

        for (auto* clip : chordTrack->getClips())
        {
            auto* chordClip = dynamic_cast<te::ChordClip*> (clip);
            auto* generator = chordClip != nullptr ? chordClip->getPatternGenerator() : nullptr;

            // Also catches clips that are not chord clips, because the generator is null for
            // those. Past this point chordClip is known to be non-null.
            if (generator == nullptr)
                continue;

            // The count starts again at each clip. A clip at beat 16 with chords of 4, 4 and 8
            // beats gives starts of 16, 20 and 24.
            auto beat = edit.tempoSequence.toBeats (chordClip->getPosition().getStart()).inBeats();

            for (auto& item : generator->getChordProgression())
            {
                // An invalid item is left out and adds no length, so the next chord starts where
                // the last listed one ended.
                if (! item.state.isValid())
                    continue;

                chords.push_back ({ item.getChordName(), beat, item.getLengthInBeats() });
                beat += item.getLengthInBeats();
            }
        }

        return chords;
    }

    // Rebuilds each stored snapshot as a new object, so the names can be brought up to date
    // without touching what the edit stores. If the stored value is not an array, the result is
    // empty.
    juce::var launcherSnapshotsForAgent (te::Edit& edit)
    {
        juce::Array<juce::var> out;
        const auto stored = launcherSnapshots (edit);

        if (auto* list = stored.getArray())
        {
            for (auto& snap : *list)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("name", snap["name"]);

                juce::Array<juce::var> on;

                // A snapshot without a usable "on" list still gets the key, with an empty array.
                if (auto* entries = snap["on"].getArray())
                {
                    for (auto& entry : *entries)
                    {
                        auto* e = new juce::DynamicObject();
                        auto* track = launcherSnapshotEntryTrack (edit, entry);
                        // The name is taken from the track when it can be found, so a track
                        // renamed since the snapshot was stored shows its new name.
                        e->setProperty ("track", track != nullptr ? juce::var (track->getName()) : entry["track"]);
                        e->setProperty ("scene", entry.hasProperty ("scene") ? entry["scene"] : juce::var (-1));

                        if (track == nullptr)
                            e->setProperty ("gone", true);

                        on.add (juce::var (e));
                    }
                }

                o->setProperty ("on", on);

                // Passed on only when it is an object; any other value is dropped.
                if (snap["follow"].isObject())
                    o->setProperty ("follow", snap["follow"]);

                out.add (juce::var (o));
            }
        }

        return out;
    }

    // Lists every entry, a plain C major one included; leaving that case out is up to
    // harmonyAndVcasInto.
    std::vector<KeyChangeInfo> keyChanges (te::Edit& edit)
    {
        // The index is the number of semitones above C. Black keys are spelled as sharps only, so
        // B flat reads as "A#" at index 10.
        static const char* const tonics[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        std::vector<KeyChangeInfo> keys;

        for (auto* pitch : edit.pitchSequence.getPitches())
        {
            if (pitch == nullptr)
                continue;

            auto pitchClass = pitch->getPitch() % 12;

            // The C++ remainder keeps the sign, so a pitch of -1 gives -1 and becomes 11, "B".
            // Without this step the index would fall before the start of the table.
            if (pitchClass < 0)
                pitchClass += 12;

            keys.push_back ({ tonics[pitchClass], te::Scale::getNameForType (pitch->getScale()),
                              pitch->getStartBeat().inBeats() });
        }

        return keys;
    }
}
