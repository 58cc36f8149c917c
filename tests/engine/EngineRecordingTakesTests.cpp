/*
 * Records audio and MIDI through the test device and checks what a stop leaves in the edit: clips,
 * takes, source files, notes and controller events. Each test arms an input for a track or a clip
 * slot, starts recording and moves time on with play, handing over MIDI messages between the calls
 * where it needs them. After the stop it reads the clips back, turning content beats into edit
 * seconds to hold them against the times noted while recording. Arming comes before recording, and
 * the clips are read only after the stop.
 */
#include "EngineRecordingSupport.h"

#include "engine/model/projects/ProjectManager.h"

using namespace engine_recording_test;

// Adds a virtual MIDI keyboard and helpers for projects, loops and notes to the recording fixture.
// Helpers that look at the play head work only while the transport has a playback context.
class EngineRecordingTakes : public EngineRecordingTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the wave input and the device manager are used
        // straight after it.
        EngineRecordingTest::SetUp();
        // The takes are compared with the device signal by exact equality, so the files must not
        // round the samples as a lower bit depth would.
        wave (0).setBitDepth (32);
        keys = &dm().createVirtualMidiDevice ("recording test keys");
    }

    // Ties the edit to an item of a new project, so that recorded files are referred to by project
    // item. The result can be null, and the edit is then left as it was, so the caller has to
    // check it.
    te::Project::Ptr makeProject()
    {
        auto project = engine->getProjectManager().addProjectToList (home().getChildFile ("Song.qproj"), true);
        if (project != nullptr)
            if (auto item = project->createNewEdit())
                edit->setProjectItemID (item->getID());
        return project;
    }

    // Sets the loop range whether or not looping is on: with looping off, the same range serves as
    // the punch range.
    void setLoop (double start, double end, bool on)
    {
        transport().setLoopRange ({ te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        transport().looping = on;
    }

    /** Where playback will be when the next block starts. */
    double nextBlockTime()
    {
        // The play head counts samples, so the division gives seconds: at 48 kHz, position 62400
        // is 1.3 s. The context is used unchecked, so call this only between record and stop.
        return (double) transport().getCurrentPlaybackContext()->getPlayHead().getPosition() / recRate;
    }

    void note (int pitch, bool on)
    {
        // The message goes in directly, between two play calls, so it belongs to the time that
        // nextBlockTime gives at that moment.
        keys->handleIncomingMidiMessage (on ? juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 100)
                                            : juce::MidiMessage::noteOff (1, pitch));
    }

    /** The notes of a MIDI clip as edit times, in start order. */
    std::vector<std::tuple<int, double, double>> notesOf (te::MidiClip& clip)
    {
        std::vector<std::tuple<int, double, double>> out;
        // Note beats count from the start of the clip's content, so this is added to get edit
        // beats. With content starting at beat 2, a note at beat 0.6 lies at beat 2.6, which is
        // 1.3 s at 120 bpm.
        auto content = clip.getContentStartBeat().inBeats();
        for (auto* n : clip.getSequence().getNotesSortedByStart())
            out.emplace_back (n->getNoteNumber(),
                              edit->tempoSequence.toTime (te::BeatPosition::fromBeats (n->getStartBeat().inBeats() + content)).inSeconds(),
                              edit->tempoSequence.toTime (te::BeatPosition::fromBeats (n->getEndBeat().inBeats() + content)).inSeconds());
        return out;
    }

    // Borrowed from the device manager, and null until SetUp has run.
    te::MidiInputDevice* keys = nullptr;
};

// Seven seconds from 1 s through a loop of 2 s make three whole passes and one of 1 s: four takes
// in one clip.
TEST_F (EngineRecordingTakes, LoopPassesBecomeTheTakesOfOneClip)
{
    auto project = makeProject();
    ASSERT_NE (project, nullptr);
    arm (wave (0), track (0).itemID);
    setLoop (1.0, 3.0, true);
    // Starting on the loop start makes the first pass a full one; a later start would shorten take
    // 0.
    transport().setPosition (te::TimePosition::fromSeconds (1.0));

    ASSERT_TRUE (transport().record (false));
    // Read after record and before play, this is the device position of the first recorded sample.
    // All later expectations count from it.
    const auto from = deviceSample;
    play (seconds (7.0));
    transport().stop (false, false);

    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = dynamic_cast<te::WaveAudioClip*> (track (0).getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getStart().inSeconds(), 1.0);
    // The clip spans the whole loop although its current take, the last pass, holds only the first
    // second of it.
    EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getEnd().inSeconds(), 3.0);
    ASSERT_EQ (clip->getNumTakes (false), 4);
    EXPECT_EQ (clip->getCurrentTake(), 3);

    // Gathered before the undo, because the clip can no longer be asked for its takes once it is
    // gone.
    juce::Array<juce::File> files;
    auto takes = clip->getTakesState();
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        te::SourceFileReference ref (*edit, takes.getChild (t), te::IDs::source);
        // This holds only because makeProject gave the edit a project item; the lookup by item ID
        // below depends on it.
        ASSERT_TRUE (ref.isUsingProjectReference());
        auto item = project->getProjectItemForID (ref.getSourceProjectItemID());
        ASSERT_NE (item, nullptr);
        auto b = readFile (item->getSourceFile());
        files.add (item->getSourceFile());
        EXPECT_EQ (b.getNumSamples(), t < 3 ? seconds (2.0) : seconds (1.0));
        // The device runs on without a gap while the edit jumps back, so take 2 begins 4 s after
        // the first recorded sample.
        const auto passStart = from + t * seconds (2.0);
        // Mismatches are counted so that a bad take gives one failure, not one for each of up to
        // 96000 samples.
        int mismatches = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            mismatches += b.getSample (0, i) != heardSample (0, passStart + i) ? 1 : 0;
        EXPECT_EQ (mismatches, 0);
    }
    // The clip's own source must name the same item as the current take, since both describe what
    // is to be played.
    EXPECT_EQ (clip->state[te::IDs::source], takes.getChild (3)[te::IDs::source]);

    // One undo step takes back the clip with all its takes, but the recorded files stay on disk.
    edit->undo();
    EXPECT_EQ (track (0).getNumClips(), 0);
    for (auto& f : files)
        EXPECT_TRUE (f.existsAsFile());
}

// Recording runs from 0 to 4 s with looping off, and the range of 1 to 3 s decides what is kept.
TEST_F (EngineRecordingTakes, PunchKeepsOnlyWhatIsHeardInsideTheLoopRange)
{
    arm (wave (0), track (0).itemID);
    setLoop (1.0, 3.0, false);
    edit->setPunchEnabled (true);
    transport().setPosition (te::TimePosition());

    ASSERT_TRUE (transport().record (false));
    const auto from = deviceSample;
    play (seconds (4.0));
    transport().stop (false, false);

    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = track (0).getClips()[0];
    EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getStart().inSeconds(), 1.0);
    EXPECT_DOUBLE_EQ (clip->getEditTimeRange().getEnd().inSeconds(), 3.0);
    auto b = readFile (sourceFileOf (*clip));
    // The length has to be right before the first and last samples are read by index.
    ASSERT_EQ (b.getNumSamples(), seconds (2.0));
    EXPECT_EQ (b.getSample (0, 0), heardSample (0, from + seconds (1.0)));
    // The end of the range is exclusive: at 48 kHz the last kept sample is from + 143999.
    EXPECT_EQ (b.getSample (1, b.getNumSamples() - 1), heardSample (1, from + seconds (3.0) - 1));
}

// Arms one slot for audio and one for MIDI, and checks that each take becomes the clip of its slot
// while the track's own clip list stays empty.
TEST_F (EngineRecordingTakes, AClipSlotTargetGetsTheTakeAsItsClip)
{
    auto& list = track (0).getClipSlotList();
    // The slots have to exist before references to them are taken.
    list.ensureNumberOfSlots (2);
    auto& audioSlot = *list.getSlot (0);
    auto& midiSlot = *list.getSlot (1);
    // The target is the slot's item ID, not the track's; that alone sends the take to the slot.
    arm (wave (0), audioSlot.itemID);
    arm (*keys, midiSlot.itemID);

    ASSERT_TRUE (transport().record (false));
    play (seconds (0.25));
    note (64, true);
    play (seconds (0.25));
    note (64, false);
    play (seconds (0.25));
    transport().stop (false, false);

    ASSERT_NE (dynamic_cast<te::WaveAudioClip*> (audioSlot.getClip()), nullptr);
    EXPECT_NEAR (audioSlot.getClip()->getEditTimeRange().getLength().inSeconds(), 0.75, 1.0e-9);
    auto* midi = dynamic_cast<te::MidiClip*> (midiSlot.getClip());
    ASSERT_NE (midi, nullptr);
    EXPECT_EQ (midi->getSequence().getNumNotes(), 1);

    EXPECT_EQ (track (0).getNumClips(), 0);
    // Arming a slot must not count as arming the track that holds it, and the slot stays armed
    // after the stop.
    EXPECT_FALSE (instance (wave (0)).isRecordingEnabled (track (0).itemID));
    EXPECT_FALSE (instance (*keys).isRecordingEnabled (track (0).itemID));
    EXPECT_TRUE (instance (wave (0)).isRecordingEnabled (audioSlot.itemID));
}

// Records one short note per round: as played, then quantised, then stretched to a minimum length.
// The input stays armed from round to round, so it is armed once before the loop.
TEST_F (EngineRecordingTakes, MidiNotesLandAtTheirEditTimesShapedByTheInput)
{
    struct Case { const char* quantise; double minimumMs; };
    const Case cases[] = { { "", 0.0 }, { "1/16", 0.0 }, { "", 100.0 } };

    arm (*keys, track (0).itemID);
    transport().setPosition (te::TimePosition::fromSeconds (1.0));
    int round = 0;

    for (auto c : cases)
    {
        SCOPED_TRACE (round);
        keys->setQuantisationType (c.quantise);
        keys->setMinimumLengthMs (c.minimumMs);
        // With merging and replacing both off, each round adds a clip of its own, which is why
        // round + 1 clips are expected.
        keys->setMergingRecordings (false);
        keys->setReplacingExistingClips (false);

        ASSERT_TRUE (transport().record (false));
        // The test becomes a further owner of the queue. A use count of one after the stop then
        // proves that the recording side has let go of it.
        auto queue = instance (*keys).getRecordingNotes (track (0).itemID);
        ASSERT_NE (queue, nullptr);

        play (seconds (0.3));
        // The time is taken just before the message is handed over, with no play between them;
        // otherwise the two would differ.
        const auto onAt = nextBlockTime();
        note (60, true);
        // Shorter than the 100 ms minimum of the last case, so that the minimum really has
        // something to lengthen.
        play (480);  // 10 ms
        const auto offAt = nextBlockTime();
        note (60, false);
        play (seconds (0.3));
        transport().stop (false, false);
        EXPECT_EQ (queue.use_count(), 1) << "the take's queue is released at the stop";

        auto clips = clipsOf (track (0));
        ASSERT_EQ (clips.size(), round + 1);
        auto* clip = dynamic_cast<te::MidiClip*> (clips.getLast());
        ASSERT_NE (clip, nullptr);
        auto notes = notesOf (*clip);
        ASSERT_EQ (notes.size(), 1u);
        auto [pitch, start, end] = notes[0];
        EXPECT_EQ (pitch, 60);

        // One sample of tolerance covers the rounding on the way from samples to beats and back.
        const double sample = 1.0 / recRate;
        if (juce::String (c.quantise).isEmpty())
            EXPECT_NEAR (start, onAt, sample);
        else
            EXPECT_NEAR (start, std::round (onAt / 0.125) * 0.125, 1.0e-9) << "a sixteenth is 0.125 s at 120 bpm";

        // Quantising moves the start but keeps the length: a note played near 3.3 s snaps to 3.25
        // s (3.3 / 0.125 = 26.4, rounded to 26) and still lasts about 10 ms.
        const double expectedLength = c.minimumMs > 0 ? c.minimumMs * 0.001 : offAt - onAt;
        EXPECT_NEAR (end - start, expectedLength, sample);
        ++round;
        // Rounds start at 1, 3 and 5 s. A take lasts little more than 0.6 s, so the clips never
        // overlap.
        transport().setPosition (te::TimePosition::fromSeconds (1.0 + round * 2.0));
    }
}

// Records a take from 1 to 2 s over an older clip. The new note lands near 1.25 s, between the old
// ones at 0.5 and 1.5 s.
TEST_F (EngineRecordingTakes, MidiModesMeetAnExistingClip)
{
    // The pitches are listed in start order. Replacing drops 51, whose start at 1.5 s lies inside
    // the take, and keeps 50, which lies before it.
    struct Case { const char* name; bool merge, replace; int clips; std::vector<int> oldClipPitches; };
    const Case cases[] = {
        { "merge",   true,  false, 1, { 50, 60, 51 } },
        { "replace", false, true,  1, { 50, 60 } },
        { "new",     false, false, 2, { 50, 51 } },
    };

    arm (*keys, track (0).itemID);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Loops over a copy of the list, because removing a clip changes the track's own list.
        for (auto* clip : juce::Array<te::Clip*> (track (0).getClips()))
            clip->removeFromParent();

        // An old clip over 0–4 s with notes at 0.5 s and 1.5 s (beats 1 and 3 at 120 bpm).
        auto old = track (0).insertMIDIClip ("old", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
        ASSERT_NE (old, nullptr);
        old->getSequence().addNote (50, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
        old->getSequence().addNote (51, te::BeatPosition::fromBeats (3.0), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);

        keys->setMergingRecordings (c.merge);
        keys->setReplacingExistingClips (c.replace);
        transport().setPosition (te::TimePosition::fromSeconds (1.0));
        ASSERT_TRUE (transport().record (false));
        play (seconds (0.25));
        note (60, true);
        play (seconds (0.1));
        note (60, false);
        play (seconds (0.65));
        transport().stop (false, false);

        auto clips = clipsOf (track (0));
        ASSERT_EQ (clips.size(), c.clips);
        std::vector<int> pitches;
        for (auto& [pitch, start, end] : notesOf (*dynamic_cast<te::MidiClip*> (clips[0])))
        {
            juce::ignoreUnused (start, end);
            pitches.push_back (pitch);
        }
        EXPECT_EQ (pitches, c.oldClipPitches);

        if (c.clips == 2)
        {
            auto* fresh = dynamic_cast<te::MidiClip*> (clips[1]);
            ASSERT_NE (fresh, nullptr);
            // The new clip begins where recording began, not at its first note a quarter of a
            // second later.
            EXPECT_NEAR (fresh->getEditTimeRange().getStart().inSeconds(), 1.0, 1.0e-9);
            EXPECT_EQ (notesOf (*fresh).size(), 1u);
        }
    }
}

TEST_F (EngineRecordingTakes, MidiLoopPassesMergeIntoOneClipOverTheLoop)
{
    arm (*keys, track (0).itemID);
    keys->setMergingRecordings (true);
    setLoop (1.0, 3.0, true);
    transport().setPosition (te::TimePosition::fromSeconds (1.0));

    ASSERT_TRUE (transport().record (false));
    for (int pass = 0; pass < 3; ++pass)
    {
        play (seconds (0.5));
        note (60 + pass, true);
        play (seconds (0.25));
        note (60 + pass, false);
        play (seconds (1.25));
    }
    transport().stop (false, false);

    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = dynamic_cast<te::MidiClip*> (track (0).getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getEditTimeRange().getStart().inSeconds(), 1.0, 1.0e-9);
    EXPECT_NEAR (clip->getEditTimeRange().getEnd().inSeconds(), 3.0, 1.0e-9);
    auto notes = notesOf (*clip);
    ASSERT_EQ (notes.size(), 3u);
    // The notes start at nearly the same time, so their order is not checked; the pitch only
    // labels a failure.
    for (auto& [pitch, start, end] : notes)
    {
        EXPECT_NEAR (start, 1.5, 2.0 * recBlock / recRate) << pitch;
        EXPECT_NEAR (end - start, 0.25, 2.0 * recBlock / recRate) << pitch;
    }
}

namespace
{
    /** The controller events of a MIDI clip as (type, value, note, edit time), in time order. */
    std::vector<std::tuple<int, int, int, double>> recordedControllersOf (te::MidiClip& clip)
    {
        std::vector<std::tuple<int, int, int, double>> out;
        auto content = clip.getContentStartBeat().inBeats();
        for (auto* e : clip.getSequence().getControllerEventsSortedByBeat())
            out.emplace_back (e->getType(), e->getControllerValue(), e->getMetadata(),
                              clip.edit.tempoSequence.toTime (te::BeatPosition::fromBeats (e->getBeatPosition().inBeats() + content)).inSeconds());
        return out;
    }
}

TEST_F (EngineRecordingTakes, ControllersBendPressureAndProgramChangesAreRecordedWithTheNotes)
{
    using CE = te::MidiControllerEvent;
    arm (*keys, track (0).itemID);
    keys->setMergingRecordings (false);
    transport().setPosition (te::TimePosition::fromSeconds (1.0));

    ASSERT_TRUE (transport().record (false));
    // A type of -1 marks note messages, which are left out of the controller comparison. Seven-bit
    // values are stored shifted up by seven (5 becomes 640), while the 14-bit pitch wheel is
    // stored as it is.
    struct Sent { juce::MidiMessage message; int type, value, note; double at = 0; };
    std::vector<Sent> sent = {
        { juce::MidiMessage::programChange (1, 5),               CE::programChangeType,   5 << 7,  0 },
        { juce::MidiMessage::controllerEvent (1, 64, 127),       64,                      127 << 7, 0 },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),  -1, 0, 0 },
        { juce::MidiMessage::controllerEvent (1, 1, 40),         1,                       40 << 7, 0 },
        { juce::MidiMessage::pitchWheel (1, 12000),              CE::pitchWheelType,      12000,   0 },
        { juce::MidiMessage::aftertouchChange (1, 60, 70),       CE::aftertouchType,      70 << 7, 60 },
        { juce::MidiMessage::channelPressureChange (1, 90),      CE::channelPressureType, 90 << 7, 0 },
        { juce::MidiMessage::pitchWheel (1, 8192),               CE::pitchWheelType,      8192,    0 },
        { juce::MidiMessage::noteOff (1, 60),                    -1, 0, 0 },
        { juce::MidiMessage::controllerEvent (1, 64, 0),         64,                      0,       0 },
    };

    // Taken by reference, since the sending time is written back into the table.
    for (auto& m : sent)
    {
        play (seconds (0.1));
        m.at = nextBlockTime();
        keys->handleIncomingMidiMessage (m.message);
    }
    play (seconds (0.2));
    transport().stop (false, false);

    ASSERT_EQ (track (0).getNumClips(), 1);
    auto* clip = dynamic_cast<te::MidiClip*> (track (0).getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (notesOf (*clip).size(), 1u);

    auto got = recordedControllersOf (*clip);
    // Copied only now, after the sending loop has filled in the times.
    std::vector<Sent> expected;
    for (auto& m : sent)
        if (m.type >= 0)
            expected.push_back (m);
    // The loop below indexes both lists with one counter, so their sizes must match first.
    ASSERT_EQ (got.size(), expected.size());

    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE (CE::getControllerTypeName (expected[i].type));
        auto [type, value, note, at] = got[i];
        EXPECT_EQ (type, expected[i].type);
        EXPECT_EQ (value, expected[i].value);
        EXPECT_EQ (note, expected[i].note);
        EXPECT_NEAR (at, expected[i].at, 1.0 / recRate);
    }
}

TEST_F (EngineRecordingTakes, ControllersMeetOldClipsByTheInputsMode)
{
    using CE = te::MidiControllerEvent;
    // Events are pairs of type and edit time in seconds, sorted by time and then by type.
    struct Case { const char* name; bool merge, replace, punch; int clips; std::vector<std::pair<int, double>> oldClipEvents, newClipEvents; };
    // The old clip over 0–4 s holds a bend and a volume (CC 7) at 1.5 s; the take, from 1 s to
    // 2 s, moves the modulation wheel at 1.1 s (before the punch range of the last case, which
    // starts at 1.2 s) and bends at 1.25 s. Replacing takes out only the old bend.
    constexpr int bend = CE::pitchWheelType;
    // In the punched case the wheel move at 1.1 s comes before the range, yet it appears at 1.2 s:
    // the value in force is written at the punch start. The volume event survives replacing
    // because the take has none of its type.
    const Case cases[] = {
        { "merge",        true,  false, false, 1, { { 1, 1.1 }, { bend, 1.25 }, { 7, 1.5 }, { bend, 1.5 } }, {} },
        { "replace",      false, true,  false, 1, { { 1, 1.1 }, { bend, 1.25 }, { 7, 1.5 } }, {} },
        { "new",          false, false, false, 2, { { 7, 1.5 }, { bend, 1.5 } }, { { 1, 1.1 }, { bend, 1.25 } } },
        { "new, punched", false, false, true,  2, { { 7, 1.5 }, { bend, 1.5 } }, { { 1, 1.2 }, { bend, 1.25 } } },
    };

    arm (*keys, track (0).itemID);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (auto* clip : juce::Array<te::Clip*> (track (0).getClips()))
            clip->removeFromParent();

        auto old = track (0).insertMIDIClip ("old", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
        ASSERT_NE (old, nullptr);
        old->getSequence().addControllerEvent (te::BeatPosition::fromBeats (3.0), CE::pitchWheelType, 4000, nullptr);
        old->getSequence().addControllerEvent (te::BeatPosition::fromBeats (3.0), 7, 100 << 7, nullptr);

        keys->setMergingRecordings (c.merge);
        keys->setReplacingExistingClips (c.replace);
        // Looping is off, so the range matters only in the case that enables punch.
        setLoop (1.2, 3.0, false);
        edit->setPunchEnabled (c.punch);
        transport().setPosition (te::TimePosition::fromSeconds (1.0));
        ASSERT_TRUE (transport().record (false));
        play (seconds (0.1));
        keys->handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (1, 1, 30));
        play (seconds (0.15));
        keys->handleIncomingMidiMessage (juce::MidiMessage::pitchWheel (1, 10000));
        play (seconds (0.75));
        transport().stop (false, false);
        edit->setPunchEnabled (false);

        auto clips = clipsOf (track (0));
        ASSERT_EQ (clips.size(), c.clips);

        // Rounds to whole milliseconds so that times can be compared exactly: 1.10002 becomes 1100
        // / 1000, the same double as the literal 1.1. The sort settles the order of events that
        // share a time.
        auto eventsOf = [] (te::MidiClip& clip)
        {
            std::vector<std::pair<int, double>> out;
            for (auto& [type, value, note, at] : recordedControllersOf (clip))
            {
                juce::ignoreUnused (value, note);
                out.emplace_back (type, std::round (at * 1000.0) / 1000.0);
            }
            std::sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
            return out;
        };

        EXPECT_EQ (eventsOf (*dynamic_cast<te::MidiClip*> (clips[0])), c.oldClipEvents);
        if (c.clips == 2)
            EXPECT_EQ (eventsOf (*dynamic_cast<te::MidiClip*> (clips[1])), c.newClipEvents);
    }
}
