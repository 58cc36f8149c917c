#include "daw/snapshot/SnapshotClips.h"

#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/NotesInKey.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/io/CheckedNumbers.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace te = tracktion::engine;

namespace snapshot_clips_detail
{
    // A clip record can grow with its content: the notes and each controller's points are
    // cut here, and the counts say by how much.
    constexpr int maxNotes = 512;
    constexpr int maxControllerPoints = 256;

    using Obj = juce::DynamicObject;

    juce::var arrayOf (juce::Array<juce::var> items)   { return juce::var (std::move (items)); }

    /** The engine's name of a time-stretch mode number; the engine as built offers the
        two SoundTouch modes. */
    juce::String stretchModeName (int mode)
    {
        switch (mode)
        {
            case 3:     return "SoundTouch (Normal)";
            case 4:     return "SoundTouch (Better)";
            default:    return "mode " + juce::String (mode);
        }
    }

    // Every clip and note record sets these keys; making an Identifier from text looks it
    // up in the shared string pool under a lock, which a large edit would do some 10^5
    // times per snapshot.
    void writeCommon (Obj& o, te::Clip& clip, int index)
    {
        static const juce::Identifier indexId ("index"), nameId ("name"), startId ("start_s"),
                                      lengthId ("length_s"), offsetId ("offset_s"), mutedId ("muted");
        const auto position = clip.getPosition();
        o.setProperty (indexId, index);
        o.setProperty (nameId, dawsession::clipTitle (clip));
        o.setProperty (startId, position.getStart().inSeconds());
        o.setProperty (lengthId, position.getEnd().inSeconds() - position.getStart().inSeconds());
        o.setProperty (offsetId, clip.getOffset().inSeconds());

        if (clip.isMuted())
            o.setProperty (mutedId, true);
    }

    void writeLoop (Obj& o, te::AudioClipBase& clip)
    {
        if (! clip.isLooping())
            return;

        o.setProperty ("loop", true);

        if (clip.beatBasedLooping())
        {
            o.setProperty ("loop_start_beats", clip.getLoopStartBeats().inBeats());
            o.setProperty ("loop_length_beats", clip.getLoopLengthBeats().inBeats());
        }
        else
        {
            o.setProperty ("loop_start_s", clip.getLoopStart().inSeconds());
            o.setProperty ("loop_length_s", clip.getLoopLength().inSeconds());
        }
    }

    void writeWarp (Obj& o, te::AudioClipBase& clip, const te::LoopInfo& loopInfo)
    {
        if (! clip.autoTempo.get())
            return;

        auto& tempo = clip.edit.tempoSequence;
        const auto position = clip.getPosition();
        const double lengthBeats = tempo.toBeats (position.getEnd()).inBeats() - tempo.toBeats (position.getStart()).inBeats();
        const double sourceBeats = loopInfo.getNumBeats();

        o.setProperty ("warp", true);
        o.setProperty ("length_beats", std::max (0.0, lengthBeats));
        o.setProperty ("source_length_beats", sourceBeats);

        if (const double sourceLength = clip.getSourceLength(); sourceLength > 0.0)
            o.setProperty ("source_bpm", editsnapshot::roundAway (sourceBeats * 60.0 / sourceLength, 3));
    }

    juce::var warpMarkers (te::AudioClipBase& clip)
    {
        juce::Array<juce::var> rows;
        const auto markers = clip.getWarpTimeManager().getMarkers();

        for (int i = 0; i < markers.size(); ++i)
        {
            auto* row = new Obj();
            row->setProperty ("index", i);
            row->setProperty ("source_s", markers.getReference (i).sourceTime.inSeconds());
            row->setProperty ("warp_s", markers.getReference (i).warpTime.inSeconds());
            rows.add (juce::var (row));
        }

        return arrayOf (std::move (rows));
    }

    void writeAudio (Obj& o, te::AudioClipBase& clip)
    {
        const auto loopInfo = clip.getLoopInfo();

        o.setProperty ("source", clip.getAudioFile().getFile().getFileName());
        o.setProperty ("fade_in_s", clip.getFadeIn().inSeconds());
        o.setProperty ("fade_out_s", clip.getFadeOut().inSeconds());
        o.setProperty ("gain_db", (double) clip.getGainDB());

        if (clip.isReversed.get())
            o.setProperty ("reversed", true);

        writeLoop (o, clip);

        if (const double pitch = clip.getPitchChange(); std::abs (pitch) > 0.0001)
            o.setProperty ("pitch_semitones", pitch);
        if (const int root = loopInfo.getRootNote(); root >= 0)
            o.setProperty ("root_note", root);
        if (clip.autoPitch.get())
            o.setProperty ("follows_key", true);
        if (const int mode = clip.getTimeStretchMode(); mode != 0)
            o.setProperty ("stretch_mode", stretchModeName (mode));

        writeWarp (o, clip, loopInfo);

        if (const auto groove = dawsession::audioClipGroove (clip); groove.isNotEmpty())
        {
            auto* g = new Obj();
            g->setProperty ("template", groove);
            g->setProperty ("strength", dawsession::audioClipGrooveStrength (clip));
            g->setProperty ("rides_warp", true);
            o.setProperty ("groove", juce::var (g));
        }

        if (clip.warpTime.get())
            o.setProperty ("warp_markers", warpMarkers (clip));

        if (const auto effects = dawsession::listClipEffects (clip); ! effects.isEmpty())
        {
            juce::Array<juce::var> names;
            for (const auto& e : effects)
                names.add (e);
            o.setProperty ("effects", arrayOf (std::move (names)));
            o.setProperty ("effect_details", dawsession::listClipEffectDetails (clip));
        }
    }

    /** The clip's groove template when the engine knows it by that name and it is not
        empty; null otherwise. */
    const te::GrooveTemplate* knownGroove (const te::MidiClip& clip)
    {
        const auto name = clip.getGrooveTemplate();
        if (name.isEmpty())
            return nullptr;

        auto* groove = clip.edit.engine.getGrooveTemplateManager().getTemplateByName (name);
        return groove != nullptr && ! groove->isEmpty() ? groove : nullptr;
    }

    /** A state held (so that another object never shares its identity) and whether anything
        inside it, or its place in its tree, changed since it was taken. */
    struct WatchedState : private juce::ValueTree::Listener
    {
        explicit WatchedState (juce::ValueTree s) : state (std::move (s))    { state.addListener (this); }
        ~WatchedState() override                                            { state.removeListener (this); }

        juce::ValueTree state;
        bool changed = false;

    private:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override    { changed = true; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override                { changed = true; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override         { changed = true; }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                 { changed = true; }
        void valueTreeParentChanged (juce::ValueTree&) override                               { changed = true; }
        void valueTreeRedirected (juce::ValueTree&) override                                  { changed = true; }
    };

    /** The note rows written for a MIDI list, kept until anything inside the list's state
        changes: the notes are the bulk of a snapshot, and most stay as they were from one
        snapshot to the next. Rows with a groove's play beats are not kept (the groove lies
        outside the list). Message thread only. */
    class NoteRowCache
    {
    public:
        static NoteRowCache& instance()
        {
            static NoteRowCache cache;
            return cache;
        }

        /** The rows kept for the list while nothing in it changed; void otherwise. */
        juce::var find (const te::MidiList& list) const
        {
            const auto found = entries.find (&list);

            if (found == entries.end() || found->second->changed || found->second->state != list.state)
                return {};

            return found->second->rows;
        }

        void store (const te::MidiList& list, const juce::var& rows)
        {
            // Lists that went keep their entry until the cache is this full.
            if (entries.size() >= mostEntries)
                entries.clear();

            entries[&list] = std::make_unique<Entry> (list.state, rows);
        }

        void clear()    { entries.clear(); }

    private:
        static constexpr size_t mostEntries = 65536;

        /** The state the rows were read from (held, so another list never shares its
            identity) and whether anything inside it changed since. */
        struct Entry : WatchedState
        {
            Entry (juce::ValueTree s, juce::var r) : WatchedState (std::move (s)), rows (std::move (r)) {}

            juce::var rows;
        };

        std::unordered_map<const te::MidiList*, std::unique_ptr<Entry>> entries;
    };

    juce::var freshNoteRecords (const te::MidiClip& clip, const te::GrooveTemplate* groove)
    {
        using Edge = te::MidiNote::PlayEdge;
        static const juce::Identifier indexId ("index"), pitchId ("pitch"), startId ("start_beat"),
                                      lengthId ("length_beats"), velocityId ("velocity"), playId ("play_beat");
        const auto& notes = clip.getSequence().getNotes();
        const int count = std::min (notes.size(), maxNotes);
        juce::Array<juce::var> rows;
        rows.ensureStorageAllocated (count);

        for (int i = 0; i < count; ++i)
        {
            auto* note = notes.getUnchecked (i);
            if (note == nullptr)
                continue;

            const double start = note->getStartBeat().inBeats();
            auto* row = new Obj();
            // Moved into place: a clip can list hundreds of notes.
            auto& values = row->getProperties();
            values.set (indexId, juce::var (i));
            values.set (pitchId, juce::var (note->getNoteNumber()));
            values.set (startId, juce::var (start));
            values.set (lengthId, juce::var (note->getLengthBeats().inBeats()));
            values.set (velocityId, juce::var (note->getVelocity()));

            if (groove != nullptr)
            {
                const double shift = note->getPlaybackBeats (Edge::start, clip, groove).inBeats()
                                   - note->getPlaybackBeats (Edge::start, clip, nullptr).inBeats();
                row->setProperty (playId, start + shift);
            }

            rows.add (juce::var (row));
        }

        return arrayOf (std::move (rows));
    }

    juce::var noteRecords (const te::MidiClip& clip, const te::GrooveTemplate* groove)
    {
        if (groove != nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
            return freshNoteRecords (clip, groove);

        auto& cache = NoteRowCache::instance();
        const auto& list = clip.getSequence();

        if (auto kept = cache.find (list); kept.isArray())
            return kept;

        auto rows = freshNoteRecords (clip, nullptr);
        cache.store (list, rows);
        return rows;
    }

    juce::var controllerValue (int type, int raw)
    {
        if (type == te::MidiControllerEvent::pitchWheelType)
            return editsnapshot::roundAway ((raw - 8192) / 8191.0, 4);

        if (type >= 0 && type <= 127)
            return raw >> 7;

        return raw;
    }

    juce::var controllerRecords (const te::MidiList& sequence)
    {
        // Events by type, ascending, each in list order.
        std::map<int, juce::Array<const te::MidiControllerEvent*>> byType;
        for (auto* event : sequence.getControllerEvents())
            if (event != nullptr)
                byType[event->getType()].add (event);

        juce::Array<juce::var> rows;

        for (const auto& [type, events] : byType)
        {
            auto* row = new Obj();
            row->setProperty ("type", type);
            row->setProperty ("name", te::MidiControllerEvent::getControllerTypeName (type));
            row->setProperty ("count", events.size());

            if (events.size() > maxControllerPoints)
                row->setProperty ("points_truncated", true);

            juce::Array<juce::var> points;
            for (int i = 0; i < std::min (events.size(), maxControllerPoints); ++i)
            {
                auto* e = events.getUnchecked (i);
                points.add (arrayOf ({ editsnapshot::roundAway (e->getBeatPosition().inBeats(), 4),
                                       controllerValue (type, e->getControllerValue()) }));
            }

            row->setProperty ("points", arrayOf (std::move (points)));
            rows.add (juce::var (row));
        }

        return arrayOf (std::move (rows));
    }

    /** "out_of_key": the notes outside the song's key where they play, when there are any
        (at most maxOutOfKey of them, with "out_of_key_count" when more). */
    void writeOutOfKey (Obj& o, const te::MidiClip& clip)
    {
        constexpr int maxOutOfKey = 32;
        const auto outside = dawsession::notesOutOfKey (clip);

        if (outside.empty())
            return;

        juce::Array<juce::var> rows;

        for (const auto& note : outside)
        {
            if (rows.size() == maxOutOfKey)
                break;

            auto* row = new Obj();
            row->setProperty ("index", note.index);
            row->setProperty ("pitch", note.pitch);
            row->setProperty ("name", juce::MidiMessage::getMidiNoteName (note.pitch, true, true, 4));
            row->setProperty ("start_beat", editsnapshot::roundAway (note.startBeat, 3));
            row->setProperty ("key", note.key);
            rows.add (juce::var (row));
        }

        o.setProperty ("out_of_key", arrayOf (std::move (rows)));

        if ((int) outside.size() > maxOutOfKey)
            o.setProperty ("out_of_key_count", (int) outside.size());
    }

    void writeMidi (Obj& o, te::MidiClip& clip)
    {
        static const juce::Identifier kindId ("kind"), firstBeatId ("first_beat"), noteCountId ("note_count"),
                                      notesId ("notes");
        static const juce::var midiKind ("midi");
        o.setProperty (kindId, midiKind);

        if (clip.getMPEMode())
            o.setProperty ("mpe", true);

        o.setProperty (firstBeatId, dawsession::midiFirstBeat (clip));

        if (clip.isLooping())
        {
            o.setProperty ("loop", true);
            o.setProperty ("loop_start_beats", clip.getLoopStartBeats().inBeats());
            o.setProperty ("loop_length_beats", clip.getLoopLengthBeats().inBeats());
        }

        auto* groove = knownGroove (clip);
        if (groove != nullptr)
        {
            auto* g = new Obj();
            g->setProperty ("template", clip.getGrooveTemplate());
            g->setProperty ("strength", dawsession::clipGrooveUserStrength (clip));
            o.setProperty ("groove", juce::var (g));
        }

        auto& sequence = clip.getSequence();
        o.setProperty (noteCountId, sequence.getNumNotes());
        o.setProperty (notesId, noteRecords (clip, groove));

        if (sequence.getNumControllerEvents() > 0)
            o.setProperty ("controllers", controllerRecords (sequence));

        writeOutOfKey (o, clip);
    }

    juce::var channelRecord (const dawsession::StepChannelInfo& info)
    {
        auto* row = new Obj();
        row->setProperty ("note", info.note);
        row->setProperty ("name", info.name);

        juce::Array<juce::var> steps;
        for (auto s : info.steps)
            steps.add (s);
        row->setProperty ("steps", arrayOf (std::move (steps)));

        if (! info.velocities.empty())
        {
            juce::Array<juce::var> velocities, gates, probabilities;
            for (auto v : info.velocities)      velocities.add (v);
            for (auto g : info.gates)           gates.add (g);
            for (auto p : info.probabilities)   probabilities.add ((double) p);
            row->setProperty ("velocities", arrayOf (std::move (velocities)));
            row->setProperty ("gates", arrayOf (std::move (gates)));
            row->setProperty ("probabilities", arrayOf (std::move (probabilities)));
        }

        return juce::var (row);
    }

    void writeStep (Obj& o, te::StepClip& clip)
    {
        o.setProperty ("kind", "step");

        o.setProperty ("num_steps", dawsession::stepClipNumSteps (clip));

        // Each step clip shows its own rows, not those of the track's first step clip.
        juce::Array<juce::var> channels;
        for (const auto& info : dawsession::stepPattern (clip))
            channels.add (channelRecord (info));

        o.setProperty ("channels", arrayOf (std::move (channels)));
    }

    juce::var compSegments (te::WaveAudioClip& clip)
    {
        auto& comps = clip.getCompManager();
        juce::Array<juce::var> rows;

        for (auto section : comps.getTakeState (clip.getCurrentTake()))
        {
            const auto times = comps.getSectionTimes (section);
            auto* row = new Obj();
            row->setProperty ("start_s", times.getStart().inSeconds());
            row->setProperty ("end_s", times.getEnd().inSeconds());
            row->setProperty ("take", tracktion::engine::checked::toInt (section.getProperty (te::IDs::takeIndex, -1)));
            rows.add (juce::var (row));
        }

        return arrayOf (std::move (rows));
    }

    void writeTakes (Obj& o, te::Clip& clip)
    {
        const int count = clip.getNumTakes (true);
        if (count <= 0)
            return;

        const int current = clip.getCurrentTake();
        const bool isComp = current >= clip.getNumTakes (false);

        auto* takes = new Obj();
        takes->setProperty ("count", count);
        takes->setProperty ("current", current);
        takes->setProperty ("is_comp", isComp);
        takes->setProperty ("showing", clip.isShowingTakes());

        juce::Array<juce::var> list;
        const auto descriptions = clip.getTakeDescriptions();
        for (int i = 0; i < descriptions.size(); ++i)
        {
            auto* row = new Obj();
            row->setProperty ("index", i);
            row->setProperty ("name", descriptions[i]);
            list.add (juce::var (row));
        }
        takes->setProperty ("list", arrayOf (std::move (list)));

        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (&clip); wave != nullptr && isComp)
            takes->setProperty ("comp_segments", compSegments (*wave));

        o.setProperty ("takes", juce::var (takes));
    }
}

namespace snapshot_clips_detail
{
    /** The clip records written for a track's clips, kept between snapshots while nothing
        they read changes: anything inside the clip's state (its notes, effects, takes and
        warp markers live there), its place in the tree, the edit's tempo map (times in
        beats) and keys (notes outside the key), the track's name for a clip shown by it, and an audio clip's file and its
        length. A MIDI clip with a groove template is not kept (the templates lie outside
        the edit). A record kept at another index is copied with the new index. Message
        thread only. */
    class ClipRecordCache
    {
    public:
        static ClipRecordCache& instance()
        {
            static ClipRecordCache cache;
            return cache;
        }

        /** What watches one edit's tree for the changes outside its clips. */
        class EditWatch : private juce::ValueTree::Listener
        {
        public:
            explicit EditWatch (te::Edit& e)
                : edit (&e), editState (e.state), tempoState (e.tempoSequence.state), keyState (e.pitchSequence.state)
            {
                editState.addListener (this);
            }

            ~EditWatch() override                                                       { editState.removeListener (this); }

            bool watches (const te::Edit& e) const
            {
                return edit == &e && editState == e.state;
            }

            /** Counts the changes of the tempo map and of the song's keys, which a MIDI
                clip's notes outside the key read (a new map counts as one). */
            juce::uint64 tempoStamp (const te::Edit& e)
            {
                if (tempoState != e.tempoSequence.state || keyState != e.pitchSequence.state)
                {
                    tempoState = e.tempoSequence.state;
                    keyState = e.pitchSequence.state;
                    ++tempoChanges;
                }

                return tempoChanges;
            }

            juce::uint64 nameStamp() const      { return nameChanges; }
            bool isLastHolder() const           { return editState.getReferenceCount() <= 1; }

        private:
            const te::Edit* edit;
            juce::ValueTree editState, tempoState, keyState;
            juce::uint64 tempoChanges = 0, nameChanges = 0;

            bool inTempo (const juce::ValueTree& tree) const
            {
                return tree == tempoState || tree.isAChildOf (tempoState) || tree == keyState || tree.isAChildOf (keyState);
            }

            void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
            {
                if (property == te::IDs::name)
                    ++nameChanges;

                if (inTempo (tree))
                    ++tempoChanges;
            }

            void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override          { tempoMayHaveChanged (parent); }
            void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override   { tempoMayHaveChanged (parent); }
            void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override           { tempoMayHaveChanged (parent); }
            void valueTreeRedirected (juce::ValueTree&) override                                   { ++tempoChanges; ++nameChanges; }

            void tempoMayHaveChanged (const juce::ValueTree& parent)
            {
                if (inTempo (parent))
                    ++tempoChanges;
            }
        };

        /** The watch of the clips' edit, made the first time the edit is met. */
        EditWatch& watchFor (te::Edit& edit)
        {
            for (auto& w : watches)
                if (w->watches (edit))
                    return *w;

            forgetClosedEdits();

            if (watches.size() >= mostWatches)
            {
                clear();
                watches.clear();
            }

            watches.push_back (std::make_unique<EditWatch> (edit));
            return *watches.back();
        }

        /** The record kept for the clip while nothing it reads changed; void otherwise. */
        juce::var find (te::Clip& clip, int index, EditWatch& watch)
        {
            const auto found = entries.find (&clip);

            if (found == entries.end())
                return {};

            auto& e = *found->second;

            if (e.changed || e.state != clip.state || e.watch != &watch
                 || e.tempoStamp != watch.tempoStamp (clip.edit)
                 || (e.titleFromTrack && e.nameStamp != watch.nameStamp())
                 || ! sameSource (e, clip))
                return {};

            if (e.index != index)
            {
                // The same record at its new place: only "index" differs, in its place.
                auto* moved = new Obj();
                juce::var record (moved);
                moved->getProperties() = e.record.getDynamicObject()->getProperties();
                moved->setProperty (indexId(), index);
                e.record = record;
                e.index = index;
            }

            return e.record;
        }

        /** Keeps the record; false when the clip's record is not kept. */
        bool store (te::Clip& clip, int index, const juce::var& record, EditWatch& watch)
        {
            if (auto* midi = dynamic_cast<te::MidiClip*> (&clip); midi != nullptr && midi->getGrooveTemplate().isNotEmpty())
                return false;

            // Clips that went keep their entry until the cache is this full.
            if (entries.size() >= mostEntries)
                entries.clear();

            auto entry = std::make_unique<Entry> (clip.state, record);
            entry->index = index;
            entry->watch = &watch;
            entry->tempoStamp = watch.tempoStamp (clip.edit);
            entry->nameStamp = watch.nameStamp();
            entry->titleFromTrack = dawsession::clipTitleIsTrackName (clip);

            if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
            {
                entry->audio = true;
                entry->sourceName = audio->getAudioFile().getFile().getFileName();
                entry->sourceLength = audio->getSourceLength();
            }

            entries[&clip] = std::move (entry);
            return true;
        }

        /** The whole "clips" array kept for the track while nothing inside the track's
            state, the tempo map or any name changed and its audio clips' files hold; void
            otherwise. */
        juce::var findTrack (te::AudioTrack& track, EditWatch& watch)
        {
            const auto found = trackEntries.find (&track);

            if (found == trackEntries.end())
                return {};

            auto& e = *found->second;

            if (e.changed || e.state != track.state || e.watch != &watch
                 || e.tempoStamp != watch.tempoStamp (track.edit) || e.nameStamp != watch.nameStamp())
                return {};

            if (e.audio)
            {
                for (auto* clip : track.getClips())
                {
                    const auto kept = entries.find (clip);

                    if (kept == entries.end() || ! sameSource (*kept->second, *clip))
                        return {};
                }
            }

            return e.records;
        }

        /** Keeps a track's array made of kept records only. */
        void storeTrack (te::AudioTrack& track, const juce::var& records, EditWatch& watch)
        {
            if (trackEntries.size() >= mostEntries)
                trackEntries.clear();

            auto entry = std::make_unique<TrackEntry> (track.state, records);
            entry->watch = &watch;
            entry->tempoStamp = watch.tempoStamp (track.edit);
            entry->nameStamp = watch.nameStamp();

            for (auto* clip : track.getClips())
                entry->audio = entry->audio || dynamic_cast<te::AudioClipBase*> (clip) != nullptr;

            trackEntries[&track] = std::move (entry);
        }

        void clear()
        {
            trackEntries.clear();
            entries.clear();
        }

        /** Drops the watches of edits that went (the watch holds the last reference to
            their tree) and the records of their clips. */
        void forgetClosedEdits()
        {
            for (auto w = watches.begin(); w != watches.end();)
            {
                if (! (*w)->isLastHolder())
                {
                    ++w;
                    continue;
                }

                for (auto e = entries.begin(); e != entries.end();)
                    e = e->second->watch == w->get() ? entries.erase (e) : std::next (e);

                for (auto e = trackEntries.begin(); e != trackEntries.end();)
                    e = e->second->watch == w->get() ? trackEntries.erase (e) : std::next (e);

                w = watches.erase (w);
            }
        }

    private:
        static constexpr size_t mostEntries = 65536, mostWatches = 8;

        static const juce::Identifier& indexId()
        {
            static const juce::Identifier id ("index");
            return id;
        }

        /** The record, the state it was read from and what it read outside it. */
        struct Entry : WatchedState
        {
            Entry (juce::ValueTree s, juce::var r) : WatchedState (std::move (s)), record (std::move (r)) {}

            juce::var record;
            int index = -1;
            bool titleFromTrack = false, audio = false;
            const EditWatch* watch = nullptr;
            juce::uint64 tempoStamp = 0, nameStamp = 0;
            juce::String sourceName;
            double sourceLength = 0.0;
        };

        /** A track's array of kept records and the track's state. */
        struct TrackEntry : WatchedState
        {
            TrackEntry (juce::ValueTree s, juce::var r) : WatchedState (std::move (s)), records (std::move (r)) {}

            juce::var records;
            bool audio = false;
            const EditWatch* watch = nullptr;
            juce::uint64 tempoStamp = 0, nameStamp = 0;
        };

        /** An audio clip's file can change under the same state (a proxy made, the file
            written again): the record's file name and the length it reads must still hold. */
        static bool sameSource (const Entry& e, te::Clip& clip)
        {
            if (! e.audio)
                return true;

            auto* audio = dynamic_cast<te::AudioClipBase*> (&clip);
            return audio != nullptr
                && audio->getSourceLength() == e.sourceLength
                && audio->getAudioFile().getFile().getFileName() == e.sourceName;
        }

        std::unordered_map<const te::Clip*, std::unique_ptr<Entry>> entries;
        std::unordered_map<const te::AudioTrack*, std::unique_ptr<TrackEntry>> trackEntries;
        std::vector<std::unique_ptr<EditWatch>> watches;
    };
}

namespace editsnapshot
{
    juce::var clipRecord (te::Clip& clip, int index)
    {
        using namespace snapshot_clips_detail;
        auto* o = new Obj();
        juce::var record (o);

        writeCommon (*o, clip, index);

        if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
            writeAudio (*o, *audio);
        else if (auto* midi = dynamic_cast<te::MidiClip*> (&clip))
            writeMidi (*o, *midi);
        else if (auto* step = dynamic_cast<te::StepClip*> (&clip))
            writeStep (*o, *step);

        writeTakes (*o, clip);
        return record;
    }

    juce::var clipRecords (te::AudioTrack& track, const te::Clip* selectedClip, int& selectedIndex)
    {
        using snapshot_clips_detail::ClipRecordCache;
        const auto& clips = track.getClips();

        const bool keep = juce::MessageManager::existsAndIsCurrentThread();
        auto& cache = ClipRecordCache::instance();
        auto* watch = keep ? &cache.watchFor (track.edit) : nullptr;

        if (watch != nullptr)
        {
            if (auto kept = cache.findTrack (track, *watch); kept.isArray())
            {
                if (const int i = selectedClip != nullptr ? clips.indexOf (const_cast<te::Clip*> (selectedClip)) : -1; i >= 0)
                    selectedIndex = i;

                return kept;
            }
        }

        juce::Array<juce::var> records;
        records.ensureStorageAllocated (clips.size());
        bool allKept = watch != nullptr;

        for (int i = 0; i < clips.size(); ++i)
        {
            auto* clip = clips.getUnchecked (i);

            if (clip == selectedClip && selectedClip != nullptr)
                selectedIndex = i;

            if (watch == nullptr)
            {
                records.add (clipRecord (*clip, i));
                continue;
            }

            auto record = cache.find (*clip, i, *watch);

            if (! record.isObject())
            {
                record = clipRecord (*clip, i);
                allKept = cache.store (*clip, i, record, *watch) && allKept;
            }

            records.add (std::move (record));
        }

        juce::var result (std::move (records));

        if (allKept)
            cache.storeTrack (track, result, *watch);

        return result;
    }
}

void editsnapshot::forgetNoteRows()
{
    // A kept clip record holds its notes' rows: the next records read every note again.
    snapshot_clips_detail::ClipRecordCache::instance().clear();
    snapshot_clips_detail::NoteRowCache::instance().clear();
}

