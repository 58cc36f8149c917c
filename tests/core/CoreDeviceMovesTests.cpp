// Built-in devices moved and copied between channels on a session with no window: the refusals
// that leave everything as it was, the compressors that take their lanes, modulators and
// controller mappings along in one undo step, the EQ bank moving whole, the ducker's key
// following it, the master's limiter kept last during the assistant's turn, and the command's
// replies.
#include "tests/core/CoreDeviceMovesFixture.h"
#include "tests/core/CoreDeviceFixture.h"

#include "daw/devices/ChainInsert.h"
#include "engine/model/EditTracks.h"

using namespace core_device_moves_tests;

// The tests move and copy devices on a headless session, by calling moveDevice through the fixture
// or by running device.move_to_track, and then read the result back as text: the chains, the rides
// that drive them, the co-edits sent, the status line and the undo history. The CoreDeviceMoves
// tests start from chains already full of lanes, modulators and mappings, while the command test
// sets up a plainer session of its own. History and co-edits are cleared before an action wherever
// a check must count what that action alone added.
class CoreDeviceMoves : public CoreDeviceMoveSession {};

/** The device command session: Vox and Bass with nothing driving their devices. */
class CoreDeviceMoveCommand : public core_device_tests::CoreDeviceSession {};

// The rows run one after another on the same session and are held against a single reading taken
// before the first, so a refusal that changed Vox, Bass or Kick would fail its own row and the
// ones after it.
TEST_F (CoreDeviceMoves, EveryRefusalLeavesBothChainsTheirRidesAndTheUndoHistoryAsTheyWere)
{
    // More channels than the refusal names.
    for (int i = 0; i < 14; ++i)
        ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Extra " + juce::String (i), nullptr), nullptr);

    um().clearUndoHistory();

    // The expected list keeps the first 16 ids in the order chainChannelIds gives them. The
    // fixture's four tracks and the 14 extras make 18, so the refusal for "Nope" has to cut its
    // list short to match.
    juce::StringArray channels;

    for (const auto& id : dawcore::devices::chainChannelIds (session->tracks()))
        if (channels.size() < 16)
            channels.add (id);

    ASSERT_EQ (channels.size(), 16) << "the session has more channels than the list may name";

    setChain ("return:A", R"({"entries": []})");
    juce::String full = R"({"entries": [)";

    // With 128 saturations and nothing else, Kick serves three rows: it has no compressor and no
    // EQ to give, and no room for a compressor from Vox.
    for (int i = 0; i < 128; ++i)
        full << (i > 0 ? ", " : "") << R"({"type": "saturation"})";

    full << "]}";
    chain ("Kick").setChainStep (juce::JSON::parse (full));
    // The expected text comes from the capacity check itself, asked about one more compressor. It
    // must not be empty, or the last row would expect a move that goes through.
    const auto capacityText = chaininsert::capacityRefusal (chain ("Kick").getChainVar(), "comp", 1, "Kick");
    ASSERT_TRUE (capacityText.isNotEmpty());
    um().clearUndoHistory();

    // Called inside the loop once the row's track is frozen, so the text is read in the same state
    // the move meets.
    const auto frozenText = [this] (const juce::String& id)
    {
        return dawcore::devices::frozenRefusal (session->tracks(), id, "a device moved on or off it");
    };

    struct Case
    {
        const char* type;
        int occ;
        const char* from;
        const char* to;
        const char* frozen;     // a track frozen for the case
        juce::String refusal;
    };

    // A refusal written "frozen:Vox" is a marker that the loop swaps for the real frozen text of
    // that track. The two rows with an empty refusal are moves onto the same channel, which do
    // nothing and report nothing; in the second the empty source stands for the focused channel,
    // Vox.
    const Case cases[] = {
        { "", -1, "Vox", "Bass", nullptr, "device.move_to_track needs a type" },
        { "comp", 0, "Vox", "", nullptr, "drop the device onto a track" },
        { "comp", 0, "Vox", "Vox", nullptr, {} },
        { "comp", 0, "", "Vox", nullptr, {} },
        { "comp", 0, "Vox", "Bass", "Vox", "frozen:Vox" },
        { "comp", 0, "Vox", "Bass", "Bass", "frozen:Bass" },
        { "comp", 0, "Vox", "Nope", nullptr, "there is no channel named 'Nope' (channels: " + channels.joinIntoString (", ") + ")" },
        { "comp", 0, "Nope", "Bass", nullptr, "there is no channel named 'Nope' (channels: " + channels.joinIntoString (", ") + ")" },
        { "gain", -1, "Vox", "Bass", nullptr,
          "the fader is not a device that moves: set the level of Bass with track.set_gain (the level of Vox is in its row)" },
        { "width", 0, "Vox", "return:A", nullptr, juce::String::fromUTF8 ("Imager can\xe2\x80\x99t live on return:A") },
        { "comp", 0, "Kick", "Bass", nullptr, "no Compressor on Kick" },
        { "eq", -1, "Kick", "Bass", nullptr,
          "no EQ on Kick - an EQ moves as one device: one call takes every band, so a second call finds none" },
        { "comp", 0, "Vox", "Kick", nullptr, capacityText },
    };

    const auto before = stateOf ("Vox", "Bass");
    const auto kickBefore = devicesOf ("Kick");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.from + " -> " + c.to);
        te::AudioTrack* frozen = nullptr;

        for (auto* t : te::getAudioTracks (edit()))
            if (c.frozen != nullptr && t->getName() == c.frozen)
                frozen = t;

        if (frozen != nullptr)
            frozen->setFrozen (true, te::FreezeType::individualFreeze);

        // Cleared after the freeze, so that anything the freeze recorded cannot be taken for an
        // edit made by the refused move.
        um().clearUndoHistory();

        const auto expected = c.refusal.startsWith ("frozen:") ? frozenText (c.refusal.fromFirstOccurrenceOf (":", false, false))
                                                               : c.refusal;
        // The counts start at -5 to show that a refused move still reports its rides, as 0, and
        // does not leave the caller's value standing.
        int rides = -5, moved = -5;
        EXPECT_EQ (move (c.type, c.occ, c.from, c.to, false, &rides, &moved), expected);

        if (c.refusal.startsWith ("frozen:"))
            EXPECT_TRUE (expected.contains ("a device moved on or off it"));

        EXPECT_EQ (rides, 0);
        EXPECT_EQ (stateOf ("Vox", "Bass"), before);
        EXPECT_EQ (devicesOf ("Kick"), kickBefore);
        // Beginning a transaction in JUCE adds nothing to undo until an action is performed, so
        // this checks that no edit was recorded, not merely that no step was named.
        EXPECT_FALSE (um().canUndo()) << um().getUndoDescription();

        // Thawed again at once, since later rows use the same tracks and would otherwise meet the
        // frozen refusal in place of their own.
        if (frozen != nullptr)
            frozen->setFrozen (false, te::FreezeType::individualFreeze);
    }
}

TEST_F (CoreDeviceMoves, AllCompressorsMoveInOrderWithTheirRidesAsOneUndoStep)
{
    const auto voxBefore = devicesOf ("Vox"), bassBefore = devicesOf ("Bass");
    const auto voxRides = ridesOf ("Vox");
    // The first compressor is written without a number, the second as comp#1. Each group is sorted
    // as text, and '#' sorts before '.', so the first compressor comes last: its lane is the -10,
    // the second's -11 and the third's -12.
    ASSERT_EQ (voxRides, "comp#1.threshold_db=-11 comp#2.threshold_db=-12 comp.threshold_db=-10 | ~comp#1.ratio ~comp#2.ratio "
                         "~comp.ratio | comp#1.makeup_db@21 comp#2.makeup_db@22 comp.makeup_db@20");

    int rides = -1, moved = -1;
    // Occurrence -1 takes every device of the type. Three compressors with a lane, a modulator and
    // a controller mapping each give the 9 rides counted below.
    EXPECT_EQ (move ("comp", -1, "Vox", "Bass", false, &rides, &moved), "");
    EXPECT_EQ (moved, 3);
    EXPECT_EQ (rides, 9);
    EXPECT_EQ (lastStatus(), juce::String::fromUTF8 ("Moved Compressor \xe2\x86\x92 Bass (with 9 rides)"));

    EXPECT_EQ (devicesOf ("Vox"), "eq eq duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:2 comp:3 comp:4") << "after Bass's own, in occurrence order";
    // Three empty groups still leave their separators, so this is the text for a chain that
    // nothing drives.
    EXPECT_EQ (ridesOf ("Vox"), "|  |");
    // Bass's own compressor stays the first, so the arrivals are renumbered from 0, 1 and 2 to 1,
    // 2 and 3. The lane at -10 was on comp and is now on comp#1; a ride that kept its old number
    // would drive the wrong compressor.
    EXPECT_EQ (ridesOf ("Bass"), "comp#1.threshold_db=-10 comp#2.threshold_db=-11 comp#3.threshold_db=-12 | ~comp#1.ratio "
                                 "~comp#2.ratio ~comp#3.ratio | comp#1.makeup_db@20 comp#2.makeup_db@21 comp#3.makeup_db@22");

    // The chain's var is held by name in the if because getArray points into it, and a temporary
    // would be gone before the loop reads the entries.
    if (const auto held = chain ("Bass").getChainVar(); auto* entries = held["entries"].getArray())
        for (auto& entry : *entries)
            EXPECT_FALSE (entry.hasProperty ("after")) << "a placement belongs to the channel it came from";

    EXPECT_EQ (host.shownChannels.joinIntoString (" "), "Vox Bass") << "the source is shown, then the destination";

    EXPECT_EQ (um().getUndoDescription(), "move device");
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (devicesOf ("Vox"), voxBefore);
    EXPECT_EQ (devicesOf ("Bass"), bassBefore);
    EXPECT_FALSE (um().canUndo()) << "the move was one step";
}

TEST_F (CoreDeviceMoves, OneCompressorMovesWithItsRidesAndTheLaterOnesMoveDown)
{
    int rides = -1, moved = -1;
    EXPECT_EQ (move ("comp", 1, "", "Bass", false, &rides, &moved), "") << "the focused Vox is the source";
    EXPECT_EQ (moved, 1);
    EXPECT_EQ (rides, 3);
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp:2 comp:4 duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:3");
    EXPECT_EQ (ridesOf ("Bass"), "comp#1.threshold_db=-11 | ~comp#1.ratio | comp#1.makeup_db@21");
    // With the second compressor gone the third takes its number, and its rides must follow: the
    // -12 lane and controller 22 go from comp#2 to comp#1, while the first keeps -10 and
    // controller 20.
    EXPECT_EQ (ridesOf ("Vox"), "comp#1.threshold_db=-12 comp.threshold_db=-10 | ~comp#1.ratio ~comp.ratio | "
                                "comp#1.makeup_db@22 comp.makeup_db@20");

    // The removal is told as the dock tells it, and the views hear which device went.
    EXPECT_EQ (host.removedDevices.joinIntoString (" | "), "Vox comp#1");
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "/api/remove_device?device_type=comp&occurrence=1&stem=Vox"), 1);
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "/api/add_device?device_type=comp"), 1) << host.coedits.joinIntoString ("\n");
}

TEST_F (CoreDeviceMoves, CopyingLeavesTheSourceAndMakesNoRides)
{
    const auto voxBefore = stateOf ("Vox", "Kick");
    int rides = -1, moved = -1;
    EXPECT_EQ (move ("comp", 2, "Vox", "Bass", true, &rides, &moved), "");
    EXPECT_EQ (moved, 1);
    // The rides stay with the source, so the copy arrives with nothing driving it and the status
    // line has no "with rides" ending.
    EXPECT_EQ (rides, 0);
    EXPECT_EQ (lastStatus(), juce::String::fromUTF8 ("Copied Compressor \xe2\x86\x92 Bass"));
    EXPECT_EQ (stateOf ("Vox", "Kick"), voxBefore);
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:4");
    EXPECT_EQ (ridesOf ("Bass"), "|  |");
    EXPECT_EQ (um().getUndoDescription(), "copy device");
}

TEST_F (CoreDeviceMoves, TheEqBankMovesWholeWhateverTheOccurrence)
{
    int rides = -1, moved = -1;
    // Vox has bands 0 and 1 only, so occurrence 2 names no band. It is accepted all the same,
    // because for an EQ the number is ignored and the whole bank goes.
    EXPECT_EQ (move ("eq", 2, "Vox", "Bass", false, &rides, &moved), "");
    EXPECT_EQ (moved, 2) << "the band count";
    EXPECT_EQ (devicesOf ("Vox"), "comp:2 comp:3 comp:4 duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 eq eq");
    // The first call emptied the bank, so even a valid occurrence now finds nothing, and the
    // refusal tells the caller why.
    EXPECT_EQ (move ("eq", 0, "Vox", "Bass", false),
               "no EQ on Vox - an EQ moves as one device: one call takes every band, so a second call finds none");
}

TEST_F (CoreDeviceMoves, AMovedDuckerOrAutoFilterKeepsItsKeyAndOneWithoutAKeyRunsNothing)
{
    EXPECT_EQ (move ("duck", 0, "Vox", "Bass", false), "");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 duck");
    EXPECT_EQ (chain ("Bass").getTriggerStemId(), "Kick") << "duck.set_key ran on the destination";
    EXPECT_TRUE (chain ("Bass").hasSidechainSource());
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "/api/set_duck?stem=Bass&key=Kick"), 1);

    // The key goes with the device in the move's one undo step, and comes back with it.
    EXPECT_EQ (um().getUndoDescriptions().joinIntoString ("|"), "move device");
    // Undo and redo are both tried because the trigger has to travel with the chain: if setting
    // the key opened a step of its own, one undo would leave the Duck on Bass without its key.
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (devicesOf ("Bass"), "comp:8");
    EXPECT_TRUE (chain ("Bass").getTriggerStemId().isEmpty());
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
    ASSERT_TRUE (um().redo());
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 duck");
    EXPECT_EQ (chain ("Bass").getTriggerStemId(), "Kick");

    // A ducker without a key runs no key command; an auto filter's key follows it as a ducker's
    // does (onto a channel with no trigger of its own).
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Pad", nullptr), nullptr);
    // Vox can take these because its own Duck has moved to Bass, leaving it without a trigger.
    // Kick now holds one device with an empty key and one keyed by Vox, so the two paths can be
    // told apart.
    setChain ("Kick", R"({"entries": [{"type": "duck", "key_stem_id": ""}, {"type": "auto_filter", "key_stem_id": "Vox"}]})");
    // The earlier move already sent a set_duck, which would spoil the zero counts below.
    host.coedits.clear();
    EXPECT_EQ (move ("duck", 0, "Kick", "Vox", false), "");
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "set_duck"), 0) << "an empty key is no trigger";
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "set_key"), 0);

    EXPECT_EQ (move ("auto_filter", 0, "Kick", "Pad", false), "");
    EXPECT_EQ (devicesOf ("Pad"), "auto_filter");
    EXPECT_EQ (chain ("Pad").getTriggerStemId(), "Vox");
    // The two kinds send their keys differently: an Auto Filter's goes out as set_key with its
    // type, a Duck's as set_duck, so the count of set_duck stays at zero here.
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "/api/set_key?type=auto_filter&stem=Pad&key=Vox"), 1)
        << host.coedits.joinIntoString ("\n");
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "set_duck"), 0);
}

TEST_F (CoreDeviceMoves, AKeyTheDestinationRefusesIsToldByTheMovesLineAndReply)
{
    // Bass's Duck already listens to Kick: an Auto Filter keyed by Lead moves, its key cannot.
    for (auto* name : { "Lead", "Pad" })
        ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, nullptr), nullptr);

    setChain ("Bass", R"({"entries": [{"type": "duck", "key_stem_id": "Kick"}]})");
    // Two equal filters, one for the direct call and one for the command further down. Once the
    // first has left, the second becomes occurrence 0, which is why both moves ask for 0.
    setChain ("Kick", R"({"entries": [{"type": "auto_filter", "key_stem_id": "Lead"}, {"type": "auto_filter", "key_stem_id": "Lead"}]})");
    um().clearUndoHistory();
    host.coedits.clear();

    // Asked before the move, of the same check that words the refusal. It must not be empty, or
    // the comparison with keyRefusal would also pass when no key was refused.
    const auto expected = dawcore::devices::triggerRefusal (session->tracks(), chain ("Bass"), "Bass", "Lead",
                                                            { "auto_filter.set_key: ", "", "Auto Filter", "auto_filter" });
    ASSERT_TRUE (expected.isNotEmpty());

    const auto done = dawcore::devices::moveDevice (*session, host, { "auto_filter", 0, "Kick", "Bass" },
                                                    [this] (const juce::String& name) { um().beginNewTransaction (name); });
    EXPECT_EQ (done.refusal, "") << "the device itself went";
    // The two refusals are separate results: refusal is about the device and is empty once it has
    // moved, while keyRefusal tells what did not come along. A caller that reads only the first
    // would miss the lost key.
    EXPECT_EQ (done.keyRefusal, expected);
    EXPECT_EQ (devicesOf ("Bass"), "duck auto_filter");
    EXPECT_EQ (chain ("Bass").getTriggerStemId(), "Kick") << "the Duck's key stays";
    // The whole chain is searched as text, so the key would be found under whatever property it
    // had been stored.
    EXPECT_EQ (juce::JSON::toString (chain ("Bass").getChainVar(), true).indexOf ("Lead"), -1) << "the refused key is not stored";
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "set_key"), 0) << host.coedits.joinIntoString ("\n");
    EXPECT_EQ (lastStatus(), juce::String::fromUTF8 ("Moved Auto Filter \xe2\x86\x92 Bass, without its key: ") + expected);
    EXPECT_EQ (um().getUndoDescriptions().joinIntoString ("|"), "move device");

    // The command's reply says the same; a key that goes adds nothing to it.
    const auto reply = ok ("device.move_to_track", R"({"type": "auto_filter", "occ": 0, "from": "Kick", "to": "Bass"})");
    EXPECT_EQ (reply.getProperty ("key_not_kept", {}).toString(), expected);
    EXPECT_EQ (devicesOf ("Bass"), "duck auto_filter auto_filter");

    // Pad is new and has no trigger, so the Duck's key from Vox finds nothing in its way and the
    // reply has no key_not_kept at all, not an empty one.
    const auto keyed = ok ("device.move_to_track", R"({"type": "duck", "from": "Vox", "to": "Pad"})");
    EXPECT_EQ (chain ("Pad").getTriggerStemId(), "Kick");
    EXPECT_FALSE (keyed.hasProperty ("key_not_kept")) << juce::JSON::toString (keyed, true);
}

TEST_F (CoreDeviceMoves, ADuckMovedWithoutItsKeyIsLeftAsAClearedKeyLeavesOne)
{
    // Bass's Duck listens to Kick (its trigger the track); moved onto Kick itself, the key
    // cannot go with it (a track cannot trigger its own duck) and is not stored there.
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Pad", nullptr), nullptr);
    setChain ("Kick", R"({"entries": []})");
    // Bass starts with a compressor and no Duck; the command leaves one there, and that is the
    // Duck the move below picks up. Its trigger is the track itself, which trackDuckTrigger
    // confirms before the move relies on it.
    ok ("duck.set_key", R"({"stem": "Bass", "key": "Kick"})");
    ASSERT_EQ (chain ("Bass").trackDuckTrigger(), "Kick");
    um().clearUndoHistory();

    const auto done = dawcore::devices::moveDevice (*session, host, { "duck", 0, "Bass", "Kick" },
                                                    [this] (const juce::String& name) { um().beginNewTransaction (name); });
    EXPECT_EQ (done.refusal, "");
    EXPECT_TRUE (done.keyRefusal.isNotEmpty());
    EXPECT_EQ (devicesOf ("Kick"), "duck");

    // The reference: a Duck on Pad keyed by Kick, then its key cleared by the command.
    ok ("duck.set_key", R"({"stem": "Pad", "key": "Kick"})");
    // The key "none" clears the trigger but leaves the Duck on Pad, which gives the state the
    // moved Duck is compared with.
    ok ("duck.set_key", R"({"stem": "Pad", "key": "none"})");

    // The moved Duck keeps the trigger it had, as a cleared key does: it points at no track,
    // so nothing reads it as keyed (no trigger stem, no side-chain source, no track trigger)
    // and the key detector hears nothing to duck under.
    for (const auto* id : { "Kick", "Pad" })
    {
        SCOPED_TRACE (id);
        const auto duck = findChainEntry (chain (id).getChainVar(), "duck", 0);
        // Both Ducks still count as track Ducks although every reading of their key is empty, so
        // this flag alone does not tell that a Duck is keyed.
        EXPECT_TRUE (te::DeviceChainPlugin::isTrackDuck (duck));
        EXPECT_EQ (duck.getProperty ("key_stem_id", {}).toString(), "");
        EXPECT_EQ (chain (id).getTriggerStemId(), "");
        EXPECT_EQ (chain (id).trackDuckTrigger(), "");
        EXPECT_FALSE (chain (id).hasSidechainSource());
    }

    // An Auto Filter moved onto the track that keys it leaves its key behind in the same way.
    setChain ("Bass", R"({"entries": [{"type": "auto_filter", "key_stem_id": "Kick"}]})");
    // Kick still holds the Duck moved there above. Emptying the chain leaves the filter as its
    // only device, so the trigger read at the end can only be the filter's.
    setChain ("Kick", R"({"entries": []})");
    const auto filter = dawcore::devices::moveDevice (*session, host, { "auto_filter", 0, "Bass", "Kick" },
                                                      [this] (const juce::String& name) { um().beginNewTransaction (name); });
    EXPECT_EQ (filter.refusal, "");
    EXPECT_TRUE (filter.keyRefusal.isNotEmpty());
    EXPECT_EQ (devicesOf ("Kick"), "auto_filter");
    EXPECT_EQ (findChainEntry (chain ("Kick").getChainVar(), "auto_filter", 0).getProperty ("key_stem_id", {}).toString(), "");
    EXPECT_EQ (chain ("Kick").getTriggerStemId(), "");
}

TEST_F (CoreDeviceMoves, OnTheMasterTheAssistantsMoveLandsBeforeTheLastLimiter)
{
    // The last argument marks the assistant's turn; the two null pointers only fill the places
    // before it. Bass's compressor then goes in front of the limiter and not at the end of the
    // chain.
    EXPECT_EQ (move ("comp", 0, "Bass", "master", false, nullptr, nullptr, true), "");
    EXPECT_EQ (devicesOf ("master"), "comp:8 limiter");

    // Without the turn flag the compressor is simply appended, so it ends up after the limiter.
    EXPECT_EQ (move ("comp", 0, "Vox", "master", false), "");
    EXPECT_EQ (devicesOf ("master"), "comp:8 limiter comp:2") << "outside a turn at the end";
    EXPECT_EQ (host.shownChannels[host.shownChannels.size() - 1], "master");
}

//==============================================================================
TEST_F (CoreDeviceMoveCommand, TheCommandAnswersWhatWentAndARefusalIsTheMovesOwnText)
{
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "comp"}]})");
    // One lane is one ride however many points it has: the two points written here give the
    // rides_moved of 1 in the reply.
    ASSERT_TRUE (chain ("Vox").writeAutomation ("comp.threshold_db", juce::JSON::parse (R"([{"t_s": 0, "value": -12}, {"t_s": 2, "value": -6}])"),
                                                tracktion::engine::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    um().clearUndoHistory();

    const auto comp = ok ("device.move_to_track", R"({"type": "comp", "from": "Vox", "to": "Bass"})");
    // The whole reply is compared, so a compressor's answer must not carry the band count or the
    // note that an EQ's does.
    EXPECT_EQ (juce::JSON::toString (comp, true), R"({"ok": true, "rides_moved": 1})");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq");
    EXPECT_EQ (devicesOf ("Bass"), "comp");
    EXPECT_EQ (um().getUndoDescription(), "move device");

    // Occurrence 1 names the second band, yet both are copied and bands_moved is 2. As a copy it
    // takes no rides.
    const auto eq = ok ("device.move_to_track", R"({"type": "eq", "occ": 1, "from": "Vox", "to": "Bass", "copy": true})");
    EXPECT_EQ (juce::JSON::toString (eq, true),
               R"({"ok": true, "rides_moved": 0, "bands_moved": 2, "note": "the whole EQ went in this call - every band"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq") << "a copy leaves the source";
    EXPECT_EQ (devicesOf ("Bass"), "comp eq eq");
    EXPECT_EQ (um().getUndoDescription(), "copy device");

    // A refusal is the move's own text, unchanged.
    struct Case { const char* args; const char* type; const char* from; const char* to; };
    const Case cases[] = {
        { R"({"from": "Vox", "to": "Bass"})", "", "Vox", "Bass" },
        { R"({"type": "comp", "from": "Vox"})", "comp", "Vox", "" },
        { R"({"type": "comp", "from": "Vox", "to": "Nope"})", "comp", "Vox", "Nope" },
        { R"({"type": "gate", "from": "Vox", "to": "Bass"})", "gate", "Vox", "Bass" },
        { R"({"type": "gain", "from": "Vox", "to": "Bass"})", "gain", "Vox", "Bass" },
    };

    for (const auto& c : cases)
    {
        // Read before both the command and the direct call below, so the comparison at the end
        // covers the two of them.
        const auto state = devicesOf ("Vox") + " / " + devicesOf ("Bass");
        const auto error = refused ("device.move_to_track", c.args);
        // An empty refusal is possible, as for a move onto the same channel, and two empty texts
        // would be equal, so this check gives the next one its meaning.
        EXPECT_FALSE (error.isEmpty()) << c.args;
        // The rows give no occurrence, so the direct call asks for -1. It is handed no function to
        // open an undo step, since a refused move has none to open.
        EXPECT_EQ (error, dawcore::devices::moveDevice (*session, host, { c.type, -1, c.from, c.to }, nullptr).refusal) << c.args;
        EXPECT_EQ (devicesOf ("Vox") + " / " + devicesOf ("Bass"), state) << c.args;
    }
}
