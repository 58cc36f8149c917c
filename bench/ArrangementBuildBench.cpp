// The song builder on 64 sections over 40 tracks (20 audio tracks of one-bar clips, 20 MIDI
// tracks of one-bar parts holding 10 000 controller events in all), against the floor of the
// same writes: the same clip states inserted with insertClipWithState and the same notes and
// events added to their lists directly. Each side undoes its work after it, so every run
// starts from the same edit.
#include "bench/Compare.h"
#include "daw/session/DawArrangementBuild.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiIdentifiers.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "tests/support/AudioGen.h"

#include <stdexcept>

namespace arrangement_build_bench
{
    namespace te = tracktion::engine;

    // 20 MIDI tracks × 500 events make the 10 000 events of the source parts. The 64 sections name
    // 22 tracks each: all 20 audio tracks and two MIDI tracks.
    constexpr int audioTracks = 20, midiTracks = 20, sectionCount = 64, eventsPerPart = 500, notesPerPart = 8;
    constexpr double barS = 2.0;   // one 4/4 bar at 120 BPM

    te::Engine& engine()
    {
        // This engine is first made after bench(), so at exit it is destroyed before it. The
        // tear-down therefore drops the edit early, while its engine still exists.
        static te::Engine e ("QuorvelArrangementBench");
        return e;
    }

    struct MidiContent
    {
        // Plain numbers, not pointers to notes or events, because the objects they come from
        // vanish when setUp undoes the build.
        std::vector<std::tuple<int, double, double, int>> notes;   // pitch, beat, length, velocity
        std::vector<std::tuple<double, int, int>> events;           // beat, type, value
    };

    // One clip as the build left it, with all that runFloor needs to make it again.
    struct Written
    {
        // Stays valid from run to run: the tracks are made before the build's transaction, and
        // each undo takes back one transaction.
        te::AudioTrack* track = nullptr;
        juce::ValueTree state;       // for MIDI clips: without its sequence's notes and events
        MidiContent midi;
        bool isMidi = false;
    };

    struct Bench
    {
        // The audio clips play from this file, which is deleted with the object, so it has to live
        // as long as the edit.
        juce::TemporaryFile wav { ".wav" };
        std::unique_ptr<te::Edit> edit;
        juce::var plan;
        // written and sections are filled once, by the build in setUp, and read by each floor run.
        std::vector<Written> written;
        std::vector<std::pair<juce::String, te::TimeRange>> sections;
        // Each side overwrites its own text on each run, so the final check compares the last run
        // of each.
        juce::String quorvelLayout, peerLayout;
    };

    Bench& bench()
    {
        static Bench b;
        return b;
    }

    /** Every track's clips as start-end (ms) and note and event counts. */
    juce::String layoutOf (te::Edit& edit)
    {
        juce::StringArray out;

        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : track->getClips())
            {
                // Rounding to whole milliseconds keeps tiny floating-point differences from
                // counting. A part over the first bar with 8 notes and 500 events reads
                // "0-2000n8e500".
                auto text = juce::String (juce::roundToInt (clip->getPosition().getStart().inSeconds() * 1000.0)) + "-"
                          + juce::String (juce::roundToInt (clip->getPosition().getEnd().inSeconds() * 1000.0));

                if (auto* midi = dynamic_cast<te::MidiClip*> (clip))
                    text << "n" << midi->getSequence().getNumNotes() << "e" << midi->getSequence().getNumControllerEvents();

                out.add (text);
            }

        // An edit without an arranger track adds no such text, which differs from one that has the
        // track but no sections.
        if (auto* arranger = edit.getArrangerTrack())
            out.add ("sections " + juce::String (arranger->getClips().size()));

        return out.joinIntoString (" ");
    }

    void setUp()
    {
        auto& b = bench();

        if (! qtest::audio::write (b.wav.getFile(), qtest::audio::sine (110.0, 0.5f, barS, 44100.0), 44100.0))
            throw std::runtime_error ("could not write the bar of audio");

        b.edit = te::Edit::createEdit ({ engine(), te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        auto& edit = *b.edit;
        // Makes barS true: four beats at 120 BPM last 4 × 60 / 120 = 2 s. It is set before any
        // clip goes in.
        edit.tempoSequence.getTempo (0)->setBpm (120.0);
        edit.ensureNumberOfAudioTracks (audioTracks + midiTracks);
        juce::Array<juce::var> trackNames;

        for (int i = 0; i < audioTracks + midiTracks; ++i)
        {
            auto* track = te::getAudioTracks (edit)[i];
            const bool midi = i >= audioTracks;
            // The plan refers to tracks by name, so names must be unique: Audio 1 to Audio 20,
            // then Keys 21 to Keys 40.
            track->setName ((midi ? "Keys " : "Audio ") + juce::String (i + 1));
            trackNames.add (track->getName());
            const te::TimeRange bar { te::TimePosition(), te::TimePosition::fromSeconds (barS) };

            if (! midi)
            {
                track->insertWaveClip ("Bar", b.wav.getFile(), { bar, {} }, te::DeleteExistingClips::no);
                continue;
            }

            auto clip = track->insertMIDIClip ("Part", bar);
            auto& seq = clip->getSequence();

            // Notes start at beats 0, 0.5 and so on to 3.5 and last 0.4 beats, so they never touch
            // and the last ends at 3.9, inside the bar.
            for (int n = 0; n < notesPerPart; ++n)
                seq.addNote (48 + n, te::BeatPosition::fromBeats (n * 0.5), te::BeatDuration::fromBeats (0.4), 100, 0, nullptr);

            // Events lie 4 / 500 = 0.008 beats apart, the last at 3.992. Types cycle through 1 to
            // 4, and values climb in steps of 128 to 16256, within the 14-bit range.
            for (int e = 0; e < eventsPerPart; ++e)
                seq.addControllerEvent (te::BeatPosition::fromBeats (e * 4.0 / eventsPerPart), 1 + e % 4, (e % 128) * 128, nullptr);
        }

        // Sections of two bars, each with every audio track and two MIDI tracks in turn.
        juce::Array<juce::var> sectionList;

        for (int s = 0; s < sectionCount; ++s)
        {
            juce::Array<juce::var> tracks;

            for (int i = 0; i < audioTracks; ++i)
                tracks.add (trackNames[i]);

            // Section 0 takes Keys 21 and Keys 22, section 1 the next two, and section 10 is back
            // at the first pair. With 64 sections, the first eight MIDI tracks get seven turns and
            // the others six.
            tracks.add (trackNames[audioTracks + (2 * s) % midiTracks]);
            tracks.add (trackNames[audioTracks + (2 * s + 1) % midiTracks]);

            // The object is reference counted; the var made from it below takes over ownership, so
            // nothing deletes it by hand.
            auto* section = new juce::DynamicObject();
            section->setProperty ("name", "Part " + juce::String (s + 1));
            section->setProperty ("length_s", 2.0 * barS);
            section->setProperty ("tracks", tracks);
            sectionList.add (juce::var (section));
        }

        auto* plan = new juce::DynamicObject();
        plan->setProperty ("sections", sectionList);
        b.plan = juce::var (plan);

        // What a build writes, kept for the floor.
        edit.getUndoManager().beginNewTransaction();
        // The transaction opened just before holds the build alone, so the undo below brings back
        // the one-bar source clips and not an empty edit.
        const auto result = dawsession::buildArrangement (edit, b.plan);

        if (! result.ok)
            throw std::runtime_error (("the build failed: " + result.error).toStdString());

        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : track->getClips())
            {
                // A deep copy, as the clip's own state leaves the edit with the undo.
                Written w { track, clip->state.createCopy(), {}, false };

                if (auto* midi = dynamic_cast<te::MidiClip*> (clip))
                {
                    w.isMidi = true;
                    for (auto* n : midi->getSequence().getNotes())
                        w.midi.notes.emplace_back (n->getNoteNumber(), n->getStartBeat().inBeats(), n->getLengthBeats().inBeats(), n->getVelocity());
                    for (auto* e : midi->getSequence().getControllerEvents())
                        w.midi.events.emplace_back (e->getBeatPosition().inBeats(), e->getType(), e->getControllerValue());

                    // The child shares its data with w.state, so emptying it strips the copy
                    // itself. Without this the floor would insert the notes with the state and
                    // then add them a second time.
                    auto sequence = w.state.getChildWithName (te::modelids::SEQUENCE);
                    sequence.removeAllChildren (nullptr);
                }

                b.written.push_back (std::move (w));
            }

        for (auto* clip : edit.getArrangerTrack()->getClips())
            b.sections.emplace_back (clip->getName(), clip->getPosition().time);

        // Leaves the edit as it was before the build, with no history, which is where each run of
        // either side starts.
        edit.getUndoManager().undo();
        edit.getUndoManager().clearUndoHistory();
    }

    void runBuild()
    {
        auto& b = bench();
        b.edit->getUndoManager().beginNewTransaction();

        if (! dawsession::buildArrangement (*b.edit, b.plan).ok)
            throw std::runtime_error ("the build failed");

        // Has to be read before the undo. The floor takes its layout and undoes at the same point,
        // so both sides carry this extra cost.
        b.quorvelLayout = layoutOf (*b.edit);
        b.edit->getUndoManager().undo();
        b.edit->getUndoManager().clearUndoHistory();
    }

    /** The floor: clear the tracks, then insert the same states, notes and events directly. */
    void runFloor()
    {
        auto& b = bench();
        auto& edit = *b.edit;
        auto* um = &edit.getUndoManager();
        um->beginNewTransaction();

        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : juce::Array<te::Clip*> (track->getClips()))
                clip->removeFromParent();

        auto* arranger = edit.ensureArrangerTrack();

        for (const auto& [name, range] : b.sections)
            arranger->insertNewClip (te::TrackItem::Type::arranger, name, range);

        for (const auto& w : b.written)
        {
            // Once inserted, a state belongs to the edit, so w.state is copied again and stays
            // unused for the next run.
            auto state = w.state.createCopy();
            // The copy still bears the ID of the clip it was taken from. It gets a new one before
            // insertion, without undo, since it is not yet part of the edit.
            edit.createNewItemID().writeID (state, nullptr);
            auto* clip = w.track->insertClipWithState (state);

            if (auto* midi = dynamic_cast<te::MidiClip*> (clip); midi != nullptr && w.isMidi)
            {
                auto& seq = midi->getSequence();

                // Added with the undo manager, unlike in setUp, so that the undo below takes these
                // back together with the clips.
                for (const auto& [pitch, beat, length, velocity] : w.midi.notes)
                    seq.addNote (pitch, te::BeatPosition::fromBeats (beat), te::BeatDuration::fromBeats (length), velocity, 0, um);

                for (const auto& [beat, type, value] : w.midi.events)
                    seq.addControllerEvent (te::BeatPosition::fromBeats (beat), type, value, um);
            }
        }

        b.peerLayout = layoutOf (edit);
        um->undo();
        um->clearUndoHistory();
    }

    const bool registered = benchcmp::add ({
        "arrangement_build_64x40_vs_direct_inserts",
        setUp,
        runBuild,
        runFloor,
        5,
        [] { bench().edit.reset(); },
        []
        {
            auto& b = bench();
            // Two empty layouts do not count as agreement, as they would only show that neither
            // side wrote anything.
            auto same = b.quorvelLayout == b.peerLayout && b.quorvelLayout.isNotEmpty() ? benchcmp::SameResult::agree()
                                                                                       : benchcmp::SameResult().differ ("the clip layouts differ");
            // Attached whether or not the layouts agree. It is the number of clips the build in
            // setUp left, not a count from the timed runs.
            same.figure ("clips", (double) b.written.size());
            return same;
        } });
}
