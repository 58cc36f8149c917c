/*
 * Feeds blocks of MIDI to drum pad key filters and compares what is left, written as short strings
 * such as "on 36@1000". The usual path is pad(), which builds a filter in the edit, then filter(),
 * which loads the shared message list, runs one block and describes the same list, since the
 * plugin rewrites it in place. Around that core, other tests check undo and restored state, the
 * parsing of the choke map, allocations during a block and the kit snapshot. The last test renders
 * a whole rack from a clip and checks the exact samples at which notes and cuts arrive.
 */
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/snapshot/SnapshotPads.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "tests/support/DrumPads.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

namespace app_key_filter_tests
{
    /** One MIDI message of a block, at its time in seconds from the block's start. */
    struct Timed
    {
        double time;
        juce::MidiMessage message;
    };

    // The cast selects JUCE's uint8 overload; a plain int would be ambiguous between that one and
    // the float one. A velocity of 0 makes a message that JUCE reports as a note-off, which one of
    // the choke cases relies on.
    inline Timed on (int note, double time, int velocity = 100)   { return { time, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; }
    inline Timed off (int note, double time)                      { return { time, juce::MidiMessage::noteOff (1, note) }; }
    inline Timed touch (int note, double time)                    { return { time, juce::MidiMessage::aftertouchChange (1, note, 64) }; }
    inline Timed cc (int number, double time)                     { return { time, juce::MidiMessage::controllerEvent (1, number, 10) }; }
    inline Timed bend (double time)                               { return { time, juce::MidiMessage::pitchWheel (1, 9000) }; }
    inline Timed pressure (double time)                           { return { time, juce::MidiMessage::channelPressureChange (1, 40) }; }

    /** A message as the tests name it, with its time in microseconds. */
    inline juce::String describe (const te::MidiMessageArray::Message& m)
    {
        // The order of the tests matters: all-notes-off is itself a controller message (number
        // 123), so it has to be recognised before isController, or each cut would read as "cc
        // 123".
        auto& msg = m.message;
        juce::String what = msg.isAllNotesOff()        ? juce::String ("cut")
                          : msg.isNoteOn()             ? "on " + juce::String (msg.getNoteNumber())
                          : msg.isNoteOff()            ? "off " + juce::String (msg.getNoteNumber())
                          : msg.isAftertouch()         ? "touch " + juce::String (msg.getNoteNumber())
                          : msg.isController()         ? "cc " + juce::String (msg.getControllerNumber())
                          : msg.isPitchWheel()         ? juce::String ("bend")
                          : msg.isChannelPressure()    ? juce::String ("pressure")
                                                       : juce::String ("other");
        // Rounding to whole microseconds hides floating point noise: 0.003 s becomes 3000 exactly,
        // so times can be compared as text.
        return what + "@" + juce::String (juce::roundToInt (m.timeSeconds * 1.0e6));
    }
}

using namespace app_key_filter_tests;

/** Key filters made in an edit, each fed blocks of MIDI as the graph feeds them. */
class DawKeyFilter : public qtest::EditTest
{
protected:
    // The base class goes first, as it provides the engine. The filter type must be registered
    // before pad() asks the plugin cache for one by its type name. The list gets its room up front
    // so that filling it later need not allocate.
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        engine->getPluginManager().createBuiltInType<te::KeyFilterPlugin>();
        midi.reserve (te::constants::blockMidiMessageCapacity);
    }

    // The filters go before the base class tears down the edit, because a plugin refers to the
    // edit it was made in.
    void TearDown() override
    {
        filters.clear();
        qtest::EditTest::TearDown();
    }

    /** A pad's key filter: its note, its group and the rack's choke map (set without undo,
        as a pad is made). */
    te::KeyFilterPlugin& pad (int note, int group = 0, const juce::String& map = {})
    {
        auto p = edit->getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
        auto* filter = dynamic_cast<te::KeyFilterPlugin*> (p.get());
        // The array shares ownership, so the reference that pad() returns stays valid until
        // TearDown. A test may hold several filters at once, all on track 0.
        filters.add (p);
        track (0).pluginList.insertPlugin (p, -1);   // in a list, as in a pad chain: restores go through its tree
        filter->state.setProperty (te::KeyFilterPlugin::padNoteID, note, nullptr);
        filter->state.setProperty (te::KeyFilterPlugin::chokeID, group, nullptr);
        filter->state.setProperty (te::KeyFilterPlugin::chokeMapID, map, nullptr);
        // Prepared by hand at 48 kHz with blocks of 512, the size of the audio buffer below, since
        // no playback graph does it here.
        filter->baseClassInitialise ({ te::TimePosition(), 48000.0, 512 });
        return *filter;
    }

    /** Runs one block of these messages through the filter; answers what came out. */
    juce::StringArray filter (te::KeyFilterPlugin& f, const std::vector<Timed>& in)
    {
        // One list serves as input and output: after run() it holds what the filter kept, plus any
        // cut it added.
        fill (in);
        run (f);
        juce::StringArray out;
        for (auto& m : midi)
            out.add (describe (m));
        return out;
    }

    // Messages are appended in the order given, so the cases list theirs by rising time, as a
    // block would arrive.
    void fill (const std::vector<Timed>& in)
    {
        midi.clear();
        for (auto& m : in)
            midi.addMidiMessage (m.message, m.time);
    }

    // Calls the plugin directly with a hand-made context. The sample count is taken from the
    // buffer, so a test that replaces the audio needs no change here.
    void run (te::KeyFilterPlugin& f)
    {
        te::PluginRenderContext rc;
        rc.destBuffer = &audio;
        rc.bufferNumSamples = audio.getNumSamples();
        rc.bufferForMidiMessages = &midi;
        rc.isPlaying = true;
        f.applyToBuffer (rc);
    }

    te::Plugin::Array filters;
    te::MidiMessageArray midi;
    juce::AudioBuffer<float> audio { 2, 512 };
};

TEST_F (DawKeyFilter, APadPassesOnlyItsOwnNotesAndEveryOtherMessage)
{
    struct Case
    {
        const char* what;
        int note;
        std::vector<Timed> in;
        juce::StringArray out;
    };

    // Only messages that carry a note number are filtered. In the third case the on and off of 40
    // disappear from a pad of 36, while the controller, bend and pressure between them keep their
    // order and times.
    const Case cases[] = {
        { "its note on and off pass, another note is dropped", 36,
          { on (36, 0.001), on (38, 0.002), off (36, 0.003) }, { "on 36@1000", "off 36@3000" } },
        { "aftertouch of another note is dropped, its own passes", 36,
          { touch (38, 0.0), touch (36, 0.001) }, { "touch 36@1000" } },
        { "controllers, bends and channel pressure pass", 36,
          { cc (7, 0.0), on (40, 0.0005), bend (0.001), pressure (0.002), off (40, 0.003) },
          { "cc 7@0", "bend@1000", "pressure@2000" } },
        { "the note passes with its own number", 38,
          { on (36, 0.0), on (38, 0.001), off (38, 0.002) }, { "on 38@1000", "off 38@2000" } },
        { "nothing of another pad passes", 42, { on (36, 0.0), off (36, 0.001) }, {} },
    };

    // Each case gets a new filter, so no state carries over from the one before.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (filter (pad (c.note), c.in), c.out);
    }
}

TEST_F (DawKeyFilter, SettersLimitTheirValuesAndStoreThemUndoably)
{
    auto& f = pad (36);
    auto& um = edit->getUndoManager();

    struct Case
    {
        bool note;
        int given, stored;
    };

    // Each case has to change the stored value, because an unchanged one adds no undo step and the
    // undo below would then take back something else. The note goes 36, 127, 0, 60 and the group
    // 0, 16, 0, 3. A new case must keep to this.
    const Case cases[] = { { true, 200, 127 }, { true, -5, 0 }, { true, 60, 60 },
                           { false, 20, 16 }, { false, -2, 0 }, { false, 3, 3 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note ? "note " : "group ") + juce::String (c.given));
        // The setter gets a transaction of its own, so a single undo takes back this change and
        // nothing before it.
        um.beginNewTransaction();
        const int before = c.note ? f.getNote() : f.getChokeGroup();

        if (c.note)
            f.setNote (c.given);
        else
            f.setChokeGroup (c.given);

        // Read from the state and not through the getter: the limited number itself must be
        // stored, not limited later on reading.
        EXPECT_EQ ((int) f.state.getProperty (c.note ? te::KeyFilterPlugin::padNoteID : te::KeyFilterPlugin::chokeID), c.stored);

        um.beginNewTransaction();
        ASSERT_TRUE (um.undo());
        EXPECT_EQ (c.note ? f.getNote() : f.getChokeGroup(), before) << "one undo takes the change back";
        // The redo leaves the new value in place as the starting point of the next case.
        ASSERT_TRUE (um.redo());
    }

    // Storing the value already stored adds no undo step.
    um.beginNewTransaction();
    // The units are the size of the stored undo actions, so an equal count means that nothing was
    // recorded.
    const int steps = um.getNumberOfUnitsTakenUpByStoredCommands();
    f.setNote (f.getNote());
    EXPECT_EQ (um.getNumberOfUnitsTakenUpByStoredCommands(), steps);
}

TEST_F (DawKeyFilter, AnotherPadOfTheGroupChokesThePadAtTheMomentOfItsHit)
{
    // Pairs of note and group: both hats are in group 1. Each pad holds the whole map, which is
    // how it knows which other notes belong to its group.
    const juce::String map = "42:1,46:1";

    struct Case
    {
        const char* what;
        // The filter's own group comes from its own property, not from the map. With 0 here it is
        // never cut, although the map puts 46 in group 1.
        int ownGroup;
        std::vector<Timed> in;
        juce::StringArray out;
    };

    // The cut is placed by time among the kept messages, and ahead of one at the same time; the
    // other way round it would silence the hit that should sound. The pad's own hit is no choke,
    // though its note is in the map. Several hits merge into one cut at the last: hits of 42 at 1
    // ms and 4 ms give "cut@4000" alone.
    const Case cases[] = {
        { "a hit of the closed hat cuts the open hat at its time", 1,
          { on (46, 0.001), on (42, 0.003), off (46, 0.005) }, { "on 46@1000", "cut@3000", "off 46@5000" } },
        { "a note-off of the other pad chokes nothing", 1, { off (42, 0.002) }, {} },
        { "a note-on of velocity 0 is a note-off: no choke", 1, { on (42, 0.002, 0) }, {} },
        { "two hits in a block cut once, at the later hit", 1,
          { on (42, 0.001), on (42, 0.004), off (42, 0.006) }, { "cut@4000" } },
        { "a hit on this pad at the same moment sounds after the cut", 1,
          { on (42, 0.002), on (46, 0.002) }, { "cut@2000", "on 46@2000" } },
        { "a cut after every kept message goes last", 1, { cc (1, 0.001), on (42, 0.004) }, { "cc 1@1000", "cut@4000" } },
        { "a note outside the group does not choke", 1, { on (36, 0.001) }, {} },
        { "a pad whose own group is 0 is never choked", 0, { on (42, 0.001), on (46, 0.002) }, { "on 46@2000" } },
        { "aftertouch of the other pad does not choke", 1, { touch (42, 0.001) }, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (filter (pad (46, c.ownGroup, map), c.in), c.out);
    }
}

TEST_F (DawKeyFilter, TheChokeMapIsReadPairByPair)
{
    struct Case
    {
        const char* map;
        // Each note with a group other than 0 must be listed here, since the count at the end of
        // the loop compares the two.
        std::vector<std::pair<int, int>> groups;   // note, group
    };

    // Groups are limited to 0 to 16, so 99 becomes 16 and -4 becomes 0. Pairs with no note, with a
    // note outside 0 to 127 or without a colon are skipped and do not spoil the rest. Where a note
    // comes twice, the last pair wins: "38:2,38:5" gives 5.
    const Case cases[] = {
        { "42:1,46:1", { { 42, 1 }, { 46, 1 }, { 36, 0 } } },
        { "38:99", { { 38, 16 } } },
        { ":3,200:2,-1:4,7", { { 0, 0 }, { 7, 0 }, { 127, 0 } } },
        { "38:2,38:5", { { 38, 5 } } },
        { "38:-4,40:3", { { 38, 0 }, { 40, 3 } } },
        { "", { { 36, 0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.map);
        const auto table = te::KeyFilterPlugin::parseChokeMap (c.map);
        for (auto [note, group] : c.groups)
            EXPECT_EQ (table[(size_t) note], group) << "note " << note;
        // Comparing the number of non-zero groups catches a bad pair that landed on a note the
        // case does not list.
        EXPECT_EQ (std::count_if (table.begin(), table.end(), [] (auto g) { return g != 0; }),
                   std::count_if (c.groups.begin(), c.groups.end(), [] (auto& p) { return p.second != 0; }));
    }

    // A group of 99 puts the note in group 16, which a pad of group 16 hears as a choke.
    auto& f = pad (46, 16, "38:99");
    EXPECT_EQ (filter (f, { on (38, 0.001) }), juce::StringArray ({ "cut@1000" }));

    // A rewritten map takes effect at the next block.
    f.state.setProperty (te::KeyFilterPlugin::chokeMapID, "40:16", nullptr);
    // The new map replaces the old one whole: 38 is no longer in it, so its hit neither passes nor
    // cuts.
    EXPECT_EQ (filter (f, { on (38, 0.001) }), juce::StringArray());
    EXPECT_EQ (filter (f, { on (40, 0.001) }), juce::StringArray ({ "cut@1000" }));
}

TEST_F (DawKeyFilter, UndoingAChangeOfThePadNoteSwitchesThePassedNoteBackAtOnce)
{
    // Both notes are in group 1, so whichever of them is not the pad's own acts as a choke. Each
    // block below therefore shows at once which note the filter uses.
    auto& f = pad (36, 1, "36:1,38:1");
    auto& um = edit->getUndoManager();

    // A fresh transaction keeps the undo below to the note change, apart from the work that built
    // the pad.
    um.beginNewTransaction();
    f.setNote (38);
    EXPECT_EQ (filter (f, { on (36, 0.0), on (38, 0.001) }), juce::StringArray ({ "cut@0", "on 38@1000" }));

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (filter (f, { on (36, 0.0), on (38, 0.001) }), juce::StringArray ({ "on 36@0", "cut@1000" }));

    ASSERT_TRUE (um.redo());
    EXPECT_EQ (filter (f, { on (36, 0.0) }), juce::StringArray ({ "cut@0" }));

    // A restored state (a preset, a rack copy) takes effect at once too, and is undoable.
    auto stored = f.state.createCopy();
    // 40 is missing from the map and passes all the same: the pad's own note is enough for that.
    // 38 is now a foreign note of group 1 and cuts.
    stored.setProperty (te::KeyFilterPlugin::padNoteID, 40, nullptr);
    um.beginNewTransaction();
    f.restorePluginStateFromValueTree (stored);
    EXPECT_EQ (filter (f, { on (40, 0.0), on (38, 0.001) }), juce::StringArray ({ "on 40@0", "cut@1000" }));
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (f.getNote(), 38);
}

TEST_F (DawKeyFilter, FilteringAndChokingAllocateNothing)
{
    auto& f = pad (46, 1, "42:1,46:1");
    std::vector<Timed> in;
    // Of the 200 messages 67 are hits of 42, 67 hits of 46 and 66 controllers, spaced 10
    // microseconds apart. Controller numbers stay below 120, clear of the channel mode messages,
    // so none of them reads as an all-notes-off.
    for (int i = 0; i < 200; ++i)
        in.push_back (i % 3 == 0 ? on (42, i * 1.0e-5) : i % 3 == 1 ? on (46, i * 1.0e-5) : cc (i % 120, i * 1.0e-5));

    // A wide buffer, as a rack with many pins would hand over: the audio is left alone.
    juce::AudioBuffer<float> wide (32, 512);
    wide.clear();
    wide.setSample (31, 100, 0.5f);
    audio.makeCopyOf (wide);

    fill (in);
    run (f);   // the first block settles the two lists' storage

    // Both results are copied out of the counted scope, so that the checks below, which may
    // allocate themselves, do not add to the count.
    long allocations = 0;
    int kept = 0;
    {
        qtest::ScopedAllocationCount count;
        for (int block = 0; block < 50; ++block)
        {
            fill (in);
            run (f);
            kept = midi.size();
        }
        allocations = count.get();
    }

    EXPECT_EQ (allocations, 0);
    // The hits of 42 are dropped and their 67 chokes merge into a single cut: 67 + 66 + 1 = 134
    // messages.
    EXPECT_EQ (kept, 67 + 66 + 1) << "the pad's 67 hits, 66 controllers and one cut";
    // A sample on the last of the 32 channels survives all 51 blocks, so the filter did not clear
    // or mute channels beyond the first two.
    EXPECT_EQ (audio.getSample (31, 100), 0.5f);
}

TEST_F (DawKeyFilter, TheKitSnapshotReadsEachPadsChokeGroup)
{
    engine->getPluginManager().createBuiltInType<te::SimplerPlugin>();
    app_drum_pads::addDrumRack (*edit, track (1), { 36, 42, 46 });

    // The groups are set through the plugins inside the rack, so the rows below show that the
    // snapshot reads the live filters. Kick note 36 stays at 0 to tell "no group" from group 3.
    for (auto* plugin : edit->getRackList().getRackType (0)->getPlugins())
        if (auto* key = dynamic_cast<te::KeyFilterPlugin*> (plugin))
            key->setChokeGroup (key->getNote() == 36 ? 0 : 3);

    juce::StringArray rows;
    for (auto& row : dawsession::drumPads (track (1)))
        rows.add (row["note"].toString() + ":" + row["choke"].toString());

    EXPECT_EQ (rows, juce::StringArray ({ "36:0", "42:3", "46:3" }));
}

TEST_F (DawKeyFilter, InADrumRackEachPadHearsItsNoteAndTheCutAtTheOtherPadsHitSample)
{
    // Two pads of group 1, each a key filter before an instrument that records what reaches
    // it, fed by a clip: the open hat (46) held from beat 0 to 2, the closed hat (42) struck
    // at beat 1 for a quarter beat. 120 bpm at 48 kHz: a beat is 24000 samples.
    using render_graph_test::MidiRecorder;
    render_graph_test::registerTestPlugins (*engine);

    auto rack = edit->getRackList().addNewRackType();
    std::map<int, MidiRecorder*> recorders;

    for (int note : { 46, 42 })
    {
        auto key = edit->getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
        auto sound = edit->getPluginCache().createNewPlugin (MidiRecorder::xmlTypeName, {});
        rack->addPlugin (key, {}, false);
        rack->addPlugin (sound, {}, false);
        // Set in place of the fixture's pad(), because these filters live in a rack and are
        // prepared by the render itself.
        key->state.setProperty (te::KeyFilterPlugin::padNoteID, note, nullptr);
        key->state.setProperty (te::KeyFilterPlugin::chokeID, 1, nullptr);
        key->state.setProperty (te::KeyFilterPlugin::chokeMapID, "42:1,46:1", nullptr);
        recorders[note] = dynamic_cast<MidiRecorder*> (sound.get());

        // An empty ID stands for the rack's own input or output. Pin 0 carries MIDI, pins 1 and 2
        // the stereo audio. Both pads hang side by side on the same input, so each filter receives
        // both notes and has to pick its own.
        for (int pin = 0; pin < 3; ++pin)
        {
            rack->addConnection ({}, pin, key->itemID, pin);
            rack->addConnection (key->itemID, pin, sound->itemID, pin);
            rack->addConnection (sound->itemID, pin, {}, pin);
        }
    }

    track (0).pluginList.insertPlugin (te::RackInstance::create (*rack), 0);
    auto clip = track (0).insertMIDIClip ("hats", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    clip->getSequence().addNote (46, te::BeatPosition(), te::BeatDuration::fromBeats (2.0), 100, 0, nullptr);
    clip->getSequence().addNote (42, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

    // describe() needs a time, so it gets 0.0; the part from "@" on is then replaced by the sample
    // at which the recorder got the message.
    auto heard = [&] (int note)
    {
        juce::StringArray out;
        for (auto& r : recorders[note]->received)
            out.add (describe ({ r.message, 0.0 }).upToFirstOccurrenceOf ("@", false, false) + "@" + juce::String (r.sample));
        return out;
    };

    // The hit at sample 24000 starts a block at size 100, but falls 448 samples into one at 512
    // and 3520 into one at 4096. The expected samples are the same for all three, so a cut rounded
    // to a block's start would fail. The 72000 samples are three beats, past the last note-off at
    // 48000.
    for (int blockSize : { 100, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        render_graph_test::render (*edit, 72000, blockSize);
        EXPECT_EQ (heard (46), juce::StringArray ({ "on 46@0", "cut@24000", "off 46@48000" }));
        // The open hat's hit at beat 0 cuts this pad too, even though nothing sounds in it yet.
        // Its note-off comes at 1.25 beats, 1.25 x 24000 = 30000.
        EXPECT_EQ (heard (42), juce::StringArray ({ "cut@0", "on 42@24000", "off 42@30000" }));
    }
}
