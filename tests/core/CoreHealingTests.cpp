// The repairs a loaded edit gets before any view shows it, and the reports an opened folder
// gives, on the edit alone: colour slots, kinds, agent pitch stamps, launcher recording
// targets, kit samples found again, MIDI mappings into device chains, the metronome, and the
// texts.
#include "daw/app/StoredIds.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/devices/DeviceChain.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawOpenReports.h"
#include "daw/core/project/ChainHarvest.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/DrumRacks.h"
#include "tests/support/AudioGen.h"
#include "tests/support/HealedEdits.h"
#include "tests/support/ProjectFolders.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

namespace te = tracktion::engine;

namespace core_healing_tests
{
    using namespace qtest::healed;
}

// Fixture for tests that need an edit but no open session. Before each test it names a fresh empty
// edit in the folder "Song", and the tests shape that edit through names() and direct state
// changes before calling one repair on it. The last test opens its own session on another folder
// instead.
class CoreHealing : public qtest::projectfolders::EngineHomeTest
{
protected:
    void SetUp() override
    {
        EngineHomeTest::SetUp();
        // This names the edit's file without writing it: a test that reads the file from disk must
        // create it first, as the one on hosted plug-in names does.
        edit = te::createEmptyEdit (*engine, folder ("Song").getChildFile ("session.tracktionedit"));
    }

    void TearDown() override
    {
        // The edit was built on the engine that the base class provides, so it has to go before
        // the base class is torn down.
        edit.reset();
        EngineHomeTest::TearDown();
    }

    // Gives the edit one audio track per name, in list order, so index i in a test's table is also
    // the track index. A name may carry a prefix such as "bus:" or "return:", which the repairs
    // treat differently from a plain track.
    void names (const juce::StringArray& trackNames)
    {
        edit->ensureNumberOfAudioTracks (trackNames.size());
        for (int i = 0; i < trackNames.size(); ++i)
            core_healing_tests::track (*edit, i).setName (trackNames[i]);
    }

    std::unique_ptr<te::Edit> edit;
};

//==============================================================================
TEST_F (CoreHealing, ReportsOnTheFolderReadAsTheUserSeesThem)
{
    using namespace core_healing_tests;
    // The shared ending of every sentence about other audio. The cases put the file names and
    // "was" or "were" in front of it, so the verb has to agree with the number of files.
    const auto tail = " not brought in" + qtest::healed::dash + "opening a folder reads its .wav files; drag the others in from the browser to make them tracks";
    const auto opened = "opened 3 audio files as tracks" + qtest::healed::dash + "nothing is written into this folder until you save, change something or ask the engineer";

    // The sentence about opened tracks needs both made > 0 and scratch: three tracks with scratch
    // false give an empty text. The other files are reported whatever scratch says, and when both
    // sentences apply the tracks come first, joined by the separator dot.
    struct Case { int made; bool scratch; juce::StringArray others; juce::String expected; };
    const Case cases[] = {
        { 0, true,  {}, {} },
        { 3, false, {}, {} },                       // a project says nothing about its tracks
        { 1, true,  {}, "opened 1 audio file as a track" + qtest::healed::dash + "nothing is written into this folder until you save, change something or ask the engineer" },
        { 0, true,  { "a.mp3" }, "a.mp3 was" + tail },
        { 3, true,  { "a.mp3", "b.ogg" }, opened + dot + "a.mp3, b.ogg were" + tail },
        { 0, false, { "1.aif", "2.aif", "3.aif", "4.aif", "5.aif", "6.aif" }, "1.aif, 2.aif, 3.aif, 4.aif, 5.aif, 6.aif were" + tail },
        // Eight: six named, then the two beyond them counted.
        { 0, false, { "1.aif", "2.aif", "3.aif", "4.aif", "5.aif", "6.aif", "7.aif", "8.aif" },
          "1.aif, 2.aif, 3.aif, 4.aif, 5.aif, 6.aif and 2 more were" + tail },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawsession::folderOpenedMessage (c.made, c.scratch, c.others), c.expected) << c.expected;
}

TEST_F (CoreHealing, ReportsOnFilesLeftOutJoinTheirSentences)
{
    using namespace core_healing_tests;
    // Both sentences are written out once for a given number of files. The plural master case
    // reuses everything after " was left out" from the singular one, so a change of wording here
    // carries over to it.
    const auto masterOne = "master.wav was left out" + qtest::healed::dash + "a track cannot be called \"master\" (that name is the master bus). "
                           "Rename the file and drop it in to bring it in as a track, or load it as a reference";
    const auto sameTwo = "b.wav, c.wav were left out" + qtest::healed::dash + "its name begins with the same 64 characters as another file's, "
                         "and a track's name holds 64. Rename the file and drop it in to bring it in as a track";

    // The two reasons for leaving a file out are kept as separate lists. Names are shown with
    // their own upper and lower case, and when both lists hold something the master sentence comes
    // first, then ". " and the other.
    struct Case { juce::StringArray masters, same; juce::String expected; };
    const Case cases[] = {
        { {}, {}, {} },
        { { "master.wav" }, {}, masterOne },
        { { "MASTER.wav", "master.WAV" }, {}, "MASTER.wav, master.WAV were left out" + masterOne.fromFirstOccurrenceOf (" was left out", false, false) },
        { {}, { "b.wav", "c.wav" }, sameTwo },
        { { "master.wav" }, { "b.wav", "c.wav" }, masterOne + ". " + sameTwo },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawsession::filesLeftOutMessage (c.masters, c.same), c.expected);

    // "idle" means nothing to show: a report replaces it; otherwise it follows after " · ".
    EXPECT_EQ (dawsession::withReport ("idle", "R"), "R");
    // An empty status counts as nothing to show, just like "idle", so no separator is left
    // dangling in front of the report.
    EXPECT_EQ (dawsession::withReport ("", "R"), "R");
    EXPECT_EQ (dawsession::withReport ("session saved", "R"), "session saved" + dot + "R");
}

TEST_F (CoreHealing, OtherAudioOfTheFolderIsListedSortedIgnoringCase)
{
    auto f = folder ("Mixed");
    // Each file holds just "x", so the choice has to rest on the name and not on readable audio.
    // Upper and mixed case extensions such as .MP3 and .Aiff must still count.
    for (auto* name : { "b.MP3", "A.flac", "c.caf", ".hidden.ogg", "song.wav", "notes.txt", "d.m4a", "e.Aiff" })
        f.getChildFile (name).replaceWithText ("x");
    // A folder with an audio extension, which must not be listed as a file.
    f.getChildFile ("sub.ogg").createDirectory();

    // Five of the eight files remain. The dot file is hidden, song.wav is of the kind an opened
    // folder imports itself, and notes.txt is not audio.
    EXPECT_EQ (dawsession::folderAudioNotImported (f), juce::StringArray ({ "A.flac", "b.MP3", "c.caf", "d.m4a", "e.Aiff" }));
}

//==============================================================================
TEST_F (CoreHealing, ColourSlotsFollowTheOrderAndNeverTakeAHeldSlot)
{
    using namespace core_healing_tests;
    // Expected slots per track, where a position counts plain tracks from 0. In the third case B
    // holds 0 although it comes after A, so the slots already held must be known before the first
    // new one is given out.
    struct Case { juce::StringArray names; std::vector<int> before; std::vector<int> after; };
    // -1: no slot. Buses and returns get none and do not advance the position.
    const Case cases[] = {
        { { "A", "bus:Drums", "B" }, { 1, -1, -1 }, { 1, -1, 2 } },        // B at position 1, taken: largest + 1
        { { "A", "B", "return:Verb", "C" }, { -1, -1, -1, -1 }, { 0, 1, -1, 2 } },
        { { "A", "B", "C" }, { -1, 0, -1 }, { 1, 0, 2 } },                // A at 0 (taken) gets 0 + 1; C at 2 is free
        { { "A", "B" }, { 5, 7 }, { 5, 7 } },                              // stamped tracks keep theirs
    };

    for (const auto& c : cases)
    {
        // A new edit for each case, so that no slot or track of the case before it remains. It
        // replaces the fixture's edit, which names() works on.
        edit = te::createEmptyEdit (*engine, folder ("Slots").getChildFile ("session.tracktionedit"));
        names (c.names);
        // A track without a slot gets no property at all, rather than a stored -1, because a
        // missing property is what the stamping fills in.
        for (int i = 0; i < c.names.size(); ++i)
            if (c.before[(size_t) i] >= 0)
                track (*edit, i).state.setProperty (storedids::colourSlot, c.before[(size_t) i], nullptr);

        // Clears whatever the setup above left in the undo history, so that the canUndo check
        // after the stamping speaks for the stamping alone.
        edit->getUndoManager().clearUndoHistory();
        dawsession::stampColourSlots (*edit);

        for (int i = 0; i < c.names.size(); ++i)
        {
            // The value is tested for void before it is read as a number: a missing property
            // converts to 0, which is itself a valid slot.
            const auto slot = slotOf (*edit, i);
            if (c.after[(size_t) i] < 0)
                EXPECT_TRUE (slot.isVoid()) << c.names[i];
            else
                EXPECT_EQ ((int) slot, c.after[(size_t) i]) << c.names.joinIntoString (",") << " " << c.names[i];
        }

        EXPECT_FALSE (edit->getUndoManager().canUndo()) << "stamping is no undo step";
    }
}

TEST_F (CoreHealing, TrackKindsAreStampedOnlyWhereMissing)
{
    using namespace core_healing_tests;
    // Two tracks without a stored kind and two with one. The first pair has its kind worked out
    // from the plug-ins; the second must come through unchanged.
    names ({ "Empty", "Synth", "KeptMidi", "KeptAudio" });

    auto sampler = edit->getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});
    ASSERT_NE (sampler, nullptr);
    track (*edit, 1).pluginList.insertPlugin (sampler, 0);
    track (*edit, 2).state.setProperty (storedids::trackKind, "midi", nullptr);
    track (*edit, 3).state.setProperty (storedids::trackKind, "audio", nullptr);
    // An instrument on a track stored as "audio" would make it MIDI if the kind were worked out
    // again, so this shows that the stored value wins over the plug-ins.
    track (*edit, 3).pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {}), 0);

    // The result counts the tracks stamped, here Empty and Synth.
    EXPECT_EQ (dawsession::stampTrackKinds (*edit), 2);
    EXPECT_EQ (track (*edit, 0).state[storedids::trackKind].toString(), "audio");
    EXPECT_EQ (track (*edit, 1).state[storedids::trackKind].toString(), "midi") << "an instrument makes it a MIDI track";
    EXPECT_EQ (track (*edit, 2).state[storedids::trackKind].toString(), "midi");
    EXPECT_EQ (track (*edit, 3).state[storedids::trackKind].toString(), "audio") << "a stored kind is kept";
    EXPECT_EQ (dawsession::stampTrackKinds (*edit), 0) << "a second load finds nothing to do";
}

TEST_F (CoreHealing, TheAgentsPitchIsStampedAboveAHundredthOfACentOrSo)
{
    using namespace core_healing_tests;
    names ({ "A" });
    const auto wav = edit->getEditFile().getSiblingFile ("a.wav");
    writeWav (wav);

    // Tune and transpose are added and the size of the sum is compared with the threshold: 30.0 -
    // 29.97 leaves 0.03 and no stamp, while -0.051 is stamped. The stamp shows the sum with two
    // decimals and its sign, so -12.5 + 100.0 becomes "87.50".
    struct Case { double tune, transpose; const char* stampedBefore; bool stamped; juce::String pitch; };
    const Case cases[] = {
        { 30.0, -29.97, nullptr, false, {} },       // 0.03 cents: below the threshold
        { 0.0, 0.0, nullptr, false, {} },
        { 0.06, 0.0, nullptr, true, "0.06" },
        { -12.5, 100.0, nullptr, true, "87.50" },
        { 0.0, -0.051, nullptr, true, "-0.05" },
        { 50.0, 0.0, "1.00:1", true, {} },           // already carries the stamp: left alone
    };

    juce::Array<te::WaveAudioClip*> clips;
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // Clip i starts at second i and lasts 0.2 seconds, so none overlaps its neighbour and all
        // cases fit on one track.
        auto clip = track (*edit, 0).insertWaveClip ("c" + juce::String (i), wav,
                                                      { { te::TimePosition::fromSeconds (i), te::TimePosition::fromSeconds (i + 0.2) }, {} },
                                                      te::DeleteExistingClips::no);
        ASSERT_NE (clip, nullptr);
        clip->state.setProperty ("agentTuneCents", cases[i].tune, nullptr);
        clip->state.setProperty ("agentTransposeCents", cases[i].transpose, nullptr);
        // The property is left out where the case has no earlier stamp, since its presence is what
        // makes the repair skip a clip.
        if (cases[i].stampedBefore != nullptr)
            clip->state.setProperty ("pelvaronPitchAgentCents", cases[i].stampedBefore, nullptr);
        // Plain pointers are enough here: the track keeps its clips alive after the local
        // reference goes.
        clips.add (clip.get());
    }

    dawsession::stampAgentPitchAtLoad (*edit);

    // Starting at 0 requires the first new stamp to carry at least 1. The clip stamped beforehand
    // is compared as a whole text and takes no part in the counting.
    int lastCounter = 0;
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto stamp = clips[i]->state["pelvaronPitchAgentCents"].toString();
        EXPECT_EQ (stamp.isNotEmpty(), cases[i].stamped) << i;
        if (cases[i].stampedBefore != nullptr)
            EXPECT_EQ (stamp, cases[i].stampedBefore);
        else if (cases[i].stamped)
        {
            // A stamp reads "pitch:counter". The two halves are checked apart because the pitch is
            // known exactly, while the counter need only be larger than the one before.
            EXPECT_EQ (stamp.upToFirstOccurrenceOf (":", false, false), cases[i].pitch) << i;
            const int counter = stamp.fromFirstOccurrenceOf (":", false, false).getIntValue();
            EXPECT_GT (counter, lastCounter) << "every stamp counts up";
            lastCounter = counter;
        }
    }
}

TEST_F (CoreHealing, LauncherRecordingTargetsDoNotSurviveAReload)
{
    using namespace core_healing_tests;
    names ({ "A" });
    auto& slots = track (*edit, 0).getClipSlotList();
    slots.ensureNumberOfSlots (2);
    // The slot's own item ID is what tells a slot recording target from a track target; both are
    // stored as the same kind of destination.
    const auto slotId = slots.getSlot (1)->itemID;
    const auto trackId = track (*edit, 0).itemID;

    auto inputs = edit->state.getOrCreateChildWithName (te::IDs::INPUTDEVICES, nullptr);
    // A ValueTree is a handle to shared data, so after being appended to the edit's state this
    // variable still shows what the repair changes there.
    juce::ValueTree device ("INPUTDEVICE");
    // Builds one stored destination. The rearm mark is written only when asked for, because the
    // repair looks for it to tell a track disarmed by a slot take from one the user left disarmed.
    auto destination = [] (te::EditItemID target, int armed, bool rearm)
    {
        juce::ValueTree d ("INPUTDEVICEDESTINATION");
        d.setProperty ("targetID", target.toString(), nullptr);
        d.setProperty ("armed", armed, nullptr);
        if (rearm)
            d.setProperty (storedids::slotTakeRearm, true, nullptr);
        return d;
    };
    device.appendChild (destination (trackId, 0, true), nullptr);     // disarmed by the slot take: armed again
    device.appendChild (destination (slotId, 1, false), nullptr);     // the slot take itself: dropped
    device.appendChild (destination (trackId, 0, false), nullptr);    // the user's: untouched
    inputs.appendChild (device, nullptr);

    // A separate undo manager, so that one undo() here takes back the repair's steps and nothing
    // from the edit's own history.
    juce::UndoManager undo;
    // Two changes are counted: the marked track destination armed again and the slot destination
    // removed.
    EXPECT_EQ (dawsession::healSlotRecordTargets (*edit, &undo), 2);
    ASSERT_EQ (device.getNumChildren(), 2);
    EXPECT_EQ ((int) device.getChild (0)["armed"], 1);
    EXPECT_FALSE (device.getChild (0).hasProperty (storedids::slotTakeRearm));
    // With the slot destination gone the user's own has moved from index 2 to index 1, and it is
    // still disarmed.
    EXPECT_EQ ((int) device.getChild (1)["armed"], 0);
    // Nothing is left to do, since the mark was removed along with the rearming. Had it stayed, a
    // track the user disarmed later would be armed again on the next load.
    EXPECT_EQ (dawsession::healSlotRecordTargets (*edit, &undo), 0);

    // With an undo manager the changes can be taken back (the mark is not).
    undo.undo();
    EXPECT_EQ (device.getNumChildren(), 3);
    EXPECT_EQ ((int) device.getChild (0)["armed"], 0);
}

//==============================================================================
TEST_F (CoreHealing, KitSamplesSavedElsewhereAreFoundInThisMachinesKit)
{
    const auto kit = dawsession::drumKitDir();
    ASSERT_TRUE (kit.isDirectory());
    core_healing_tests::writeWav (kit.getChildFile ("kick.wav"));
    kit.getChildFile ("tiny.wav").replaceWithText ("RIFF");     // under 64 bytes: not usable

    // The names of the kit folder and the two folders above it. A path from another machine is
    // recognised by these three, since everything above them may differ.
    const auto k = kit.getFileName(), p = kit.getParentDirectory().getFileName(), g = kit.getParentDirectory().getParentDirectory().getFileName();
    // Builds a path whose upper folders belong to another machine, with the last three folder
    // names given by the case.
    const auto elsewhere = [] (const juce::String& a, const juce::String& b, const juce::String& c, const juce::String& file)
    {
        return juce::File ("/Users/someone/Library").getChildFile (a).getChildFile (b).getChildFile (c).getChildFile (file);
    };

    // The three folder names match without regard to case. Changing any one of them is enough to
    // refuse the path, and so is a file that this machine's kit lacks or holds in an unusable
    // form.
    struct Case { juce::File file; bool stock; };
    const Case cases[] = {
        { elsewhere (g, p, k, "kick.wav"), true },
        { elsewhere (g.toUpperCase(), p.toUpperCase(), k.toUpperCase(), "kick.wav"), true },
        { elsewhere (g, p, k + "2", "kick.wav"), false },
        { elsewhere (g, p + "2", k, "kick.wav"), false },
        { elsewhere (g + "2", p, k, "kick.wav"), false },
        { elsewhere (g, p, k, "snare.wav"), false },       // not in this kit
        { elsewhere (g, p, k, "tiny.wav"), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawsession::isStockKitPath (c.file), c.stock) << c.file.getFullPathName();

    // A key-zone sampler and a drum pad that lost their kick, one sound that still exists,
    // and one from somewhere else.
    names ({ "Drums" });
    const auto lost = elsewhere (g, p, k, "kick.wav").getFullPathName();
    // Lies beside the kit folder and not in it. Its path must stay because the file exists,
    // whatever it is called.
    const auto mine = kit.getParentDirectory().getChildFile ("mine.wav");
    core_healing_tests::writeWav (mine);

    juce::ValueTree samplerState (te::IDs::PLUGIN);
    samplerState.setProperty (te::IDs::type, "sampler", nullptr);
    // The third source ends in kick.wav, a name the kit does have, but its folders do not match: a
    // file name alone must not redirect a sound.
    for (auto source : { lost, mine.getFullPathName(), juce::String ("/nowhere/else/at/all/kick.wav"), juce::String() })
    {
        juce::ValueTree sound ("SOUND");
        sound.setProperty ("source", source, nullptr);
        samplerState.appendChild (sound, nullptr);
    }
    auto sampler = core_healing_tests::track (*edit, 0).pluginList.insertPlugin (samplerState, 0);
    ASSERT_NE (sampler, nullptr);

    auto* pad = qtest::drums::addDrumRack (*edit, core_healing_tests::track (*edit, 0), { 38 })[0];
    pad->state.setProperty ("source", lost, nullptr);
    // Makes sure the pad is among the rack's samplers first, so that the count below can be read
    // as one key-zone sound plus one pad.
    ASSERT_EQ (dawsession::drumRackPadSimplers (*edit).size(), 1u);

    // Counts the paths changed: the sampler's first sound and the pad. The other sounds must not
    // add to it.
    EXPECT_EQ (dawsession::healDrumKitPaths (*edit), 2);
    EXPECT_EQ (sampler->state.getChild (0)["source"].toString(), kit.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (sampler->state.getChild (1)["source"].toString(), mine.getFullPathName());
    EXPECT_EQ (sampler->state.getChild (2)["source"].toString(), "/nowhere/else/at/all/kick.wav");
    EXPECT_EQ (pad->state["source"].toString(), kit.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (dawsession::healDrumKitPaths (*edit), 0);
}

TEST_F (CoreHealing, MidiMappingsIntoDeviceChainsFindTheirParameters)
{
    names ({ "Keys", "Bass" });
    // One chain per named track plus one under the key "master", which makes three.
    auto nodes = dawsession::insertTrackedNodes (*edit, { "Keys", "Bass" });
    ASSERT_EQ (nodes.size(), 3u);

    const auto tag = juce::String ("Pelvaron Chain >> ");
    // boundTo is the chain that must gain the parameter, or null where none may. target is the
    // part after the tag, empty when the text has no tag.
    struct Case { juce::String param; te::EditItemID pluginId; te::DeviceChainPlugin* boundTo; juce::String target; };
    const Case cases[] = {
        { tag + "eq#0.gain_db", {}, nodes["master"], "eq#0.gain_db" },                 // the master's chain: the tag alone
        { "Keys >> " + tag + "comp#2.ratio", {}, nodes["Keys"], "comp#2.ratio" },
        { "Bass >> " + tag + "gain.gain_db", nodes["Keys"]->itemID, nodes["Keys"], "gain.gain_db" },   // the plug-in id decides
        { tag + "not a target", {}, nullptr, "not a target" },
        { "Keys >> Volume >> volume", {}, nullptr, {} },
        { "Drums >> " + tag + "eq#1.freq_hz", {}, nullptr, "eq#1.freq_hz" },         // no such chain: left alone
    };

    auto mappings = edit->state.getOrCreateChildWithName ("CONTROLLERMAPPINGS", nullptr);
    // Each row gets its own controller number, so no two mappings share a controller on channel 1.
    int cc = 1;
    for (const auto& c : cases)
    {
        juce::ValueTree row ("MAP");
        row.setProperty ("id", te::ParameterControlMappings::controllerIDForCC (cc++), nullptr);
        row.setProperty ("channel", 1, nullptr);
        row.setProperty ("param", c.param, nullptr);
        // Without a valid ID the row has no pluginID property, and the chain has to be found from
        // the track name in front of the tag. With one, the ID wins: the "Bass" row carries the ID
        // of the chain on Keys and binds there.
        if (c.pluginId.isValid())
            row.setProperty ("pluginID", c.pluginId.toString(), nullptr);
        mappings.appendChild (row, nullptr);
    }

    // A chain's parameters for such targets do not exist until they are asked for, so they have to
    // be made before the engine looks up what its mapping rows point to.
    dawsession::restoreMidiMappings (*edit, nodes);

    // Every chain is checked against every case, so a parameter made on the wrong chain fails as
    // surely as one missing from the right chain. A case with a null boundTo must leave all three
    // chains without it.
    for (const auto& [key, node] : nodes)
    {
        for (const auto& c : cases)
        {
            const bool exists = c.target.isNotEmpty() && node->getAutomatableParameterByID (c.target) != nullptr;
            EXPECT_EQ (exists, node == c.boundTo) << key << ": " << c.param;
        }
    }

    // The engine reloaded the rows after the parameters existed: the master's row is live.
    auto& live = edit->getParameterControlMappings();
    // Rows that found no parameter are kept in the list too, so the indexes below are still those
    // of the cases.
    ASSERT_EQ (live.getNumMappings(), (int) std::size (cases));
    EXPECT_EQ (live.getMapping (0).parameter.get(), nodes["master"]->getAutomatableParameterByID ("eq#0.gain_db").get());
    EXPECT_EQ (live.getMapping (1).parameter.get(), nodes["Keys"]->getAutomatableParameterByID ("comp#2.ratio").get());
    EXPECT_EQ (live.getMapping (3).parameter, nullptr);
}

TEST_F (CoreHealing, LiveTargetsOfADeviceChainAreThoseAChainAccepts)
{
    // A target is a device, an optional "#" with an instance number, one dot and a parameter. The
    // number may go up to 127: comp#127 is accepted and comp#128 is not. A well-formed text is
    // still refused when the parameter is not a live one, as with eq.low_gain.
    struct Case { const char* target; bool live; };
    const Case cases[] = {
        { "gain.gain_db", true }, { "eq#0.gain_db", true }, { "eq.freq_hz", true }, { "comp#2.ratio", true }, { "comp#127.ratio", true },
        { "eq.low_gain", false }, { "eq#2.low_gain", false }, { "comp#128.ratio", false }, { "eq#0.slope_db_oct", false },
        { "eq", false }, { ".gain", false }, { "eq.", false }, { "eq.low.gain", false }, { "e q.gain", false }, { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceChain::isLiveParamTarget (c.target), c.live) << c.target;
}

TEST_F (CoreHealing, TheMasterCarriesOneMetronome)
{
    using namespace core_healing_tests;
    auto* first = dawsession::ensureMetronome (*edit);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (edit->getMasterPluginList().getPlugins().getLast(), first) << "added at the end of the master list";
    // A repeated call hands back the plug-in already there, so loading an edit more than once
    // cannot stack up clicks.
    EXPECT_EQ (dawsession::ensureMetronome (*edit), first);
    EXPECT_EQ (clicksOn (*edit), 1);
}

TEST_F (CoreHealing, HostedPluginNamesAreReadFromTheEditFile)
{
    const auto file = edit->getEditFile();
    EXPECT_TRUE (dawsession::hostedPluginNamesInEditFile (*engine, file).isEmpty()) << "no file yet";
    // Creates the file with no content, a separate case from a missing file: neither holds XML to
    // read, and both must give an empty list.
    file.create();
    EXPECT_TRUE (dawsession::hostedPluginNamesInEditFile (*engine, file).isEmpty()) << "an empty file";

    // Plug-ins sit at different depths here, in the master list and on a track inside a folder.
    // The blank name, the missing name and the built-in volume plug-in must all be passed over.
    file.replaceWithText ("<EDIT><MASTERPLUGINS><PLUGIN type=\"vst\" name=\"Serum\"/><PLUGIN type=\"volume\" name=\"Vol\"/></MASTERPLUGINS>"
                          "<TRACKS><FOLDERTRACK><TRACK><PLUGIN type=\"vst\" name=\"Diva\"/><PLUGIN type=\"vst\" name=\"  \"/>"
                          "<PLUGIN type=\"vst\" name=\"Serum\"/><PLUGIN type=\"vst\"/></TRACK></FOLDERTRACK></TRACKS></EDIT>");
    // Names come in the order they are first met, and the second "Serum" adds nothing.
    EXPECT_EQ (dawsession::hostedPluginNamesInEditFile (*engine, file), juce::StringArray ({ "Serum", "Diva" }));

    // Hosted plug-ins without a live instance (no host for them yet) are not named.
    EXPECT_TRUE (dawsession::hostedExternalPluginNames (*edit).isEmpty());
}

//==============================================================================
TEST_F (CoreHealing, ASessionOpenedOnAnEditHealsItBeforeAnyViewShowsIt)
{
    using namespace core_healing_tests;
    auto f = folder ("Healed");
    const auto editFile = f.getChildFile ("session.tracktionedit");
    // Puts an edit with things to repair on disk, so that the session below goes through its real
    // load path.
    writeEditToHeal (*engine, editFile);
    // A fatal assertion inside the helper ends just the helper, so the failure has to be looked
    // for here before going on with a half-written file.
    ASSERT_FALSE (HasFatalFailure());

    // Declared before the session so that it is destroyed after it, as the session is opened with
    // a reference to this host.
    qtest::KeepingHost host;
    auto session = dawcore::Session::open (*engine, f, host);
    ASSERT_NE (session, nullptr);
    auto* e = session->edit();
    ASSERT_NE (e, nullptr);

    // Track 1 is the bus, which gets no slot and does not count as a position. That puts track 2
    // at position 1, which track 0 holds, so it gets 1 + 1 = 2.
    EXPECT_EQ ((int) slotOf (*e, 0), 1);
    EXPECT_TRUE (slotOf (*e, 1).isVoid());
    EXPECT_EQ ((int) slotOf (*e, 2), 2);
    for (auto* t : te::getAudioTracks (*e))
        EXPECT_EQ (t->state[storedids::trackKind].toString(), "audio") << t->getName();

    // The chains are the edit's: harvested, they are the plain tracks', the bus's and the
    // master's.
    auto& nodes = session->mixResults().chainNodes;
    // The returned list names the plain tracks alone, while the map also holds the bus and the
    // master: 2 + 1 + 1 = 4 entries.
    EXPECT_EQ (dawcore::chainharvest::harvest (*session), juce::StringArray ({ "A", "B" }));
    ASSERT_EQ (nodes.size(), 4u);
    EXPECT_EQ (nodes["bus:Drums"], track (*e, 1).pluginList[0]);
    EXPECT_EQ (nodes["master"], e->getMasterPluginList()[0]);

    // Harvesting again drops rack chain entries the racks no longer give, keeping the rest.
    nodes["rack:Gone"] = nodes["master"];
    // The entry planted above sits in the session's own map, reached by reference, so this second
    // harvest meets it and has to remove it.
    EXPECT_EQ (dawcore::chainharvest::harvest (*session), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (nodes.count ("rack:Gone"), 0u);
    EXPECT_EQ (nodes.size(), 4u);

    EXPECT_EQ (clicksOn (*e), 1);
    EXPECT_TRUE (e->getTransport().looping.get()) << "the launcher's hold on the loop was let go";
    EXPECT_FALSE (e->getTransport().state.hasProperty (storedids::deckLoopHeld));
    EXPECT_FALSE (track (*e, 2).playSlotClips.get()) << "playback starts in the arrangement";
    // The parameter on B's chain and the live mapping below go together: the mapping can be bound
    // only once the chain has made the parameter.
    EXPECT_NE (nodes["B"]->getAutomatableParameterByID ("eq#0.gain_db"), nullptr);
    ASSERT_EQ (e->getParameterControlMappings().getNumMappings(), 1);
    EXPECT_NE (e->getParameterControlMappings().getMapping (0).parameter, nullptr);

    // The load's own steps are not the user's to undo.
    EXPECT_FALSE (e->getUndoManager().canUndo());

    // A second load finds nothing left to heal: the saved marks are kept as they were.
    ASSERT_TRUE (session->save());
    // Taken after the first save, when the repairs are already in the file, so it is the text that
    // a further load and save must reproduce.
    const auto saved = editFile.loadFileAsString();
    // Closes the first session before its folder is opened again. From here on e and nodes point
    // into a session that is gone and must not be used.
    session.reset();
    session = dawcore::Session::open (*engine, f, host);
    ASSERT_NE (session, nullptr);
    ASSERT_NE (session->edit(), nullptr);
    EXPECT_EQ (clicksOn (*session->edit()), 1) << "no second metronome";
    ASSERT_TRUE (session->save());
    // Comparing the whole text also catches what the single checks miss, such as a stamp whose
    // counter went up or a repair that runs again on its own result.
    EXPECT_EQ (editFile.loadFileAsString(), saved);
}
