// Built-in devices moved and copied between channels through the dock: the refusals that
// leave everything as it was, the compressors that take their lanes, modulators and
// controller mappings along in one undo step, the EQ bank moving whole, the ducker's key
// following it, and the master's limiter kept last during the assistant's turn.
#include "tests/app/AppDeviceMovesFixture.h"

using namespace app_device_moves_tests;

TEST_F (AppDeviceMoves, EveryRefusalLeavesBothChainsTheirRidesAndTheUndoHistoryAsTheyWere)
{
    // More channels than the refusal names.
    for (int i = 0; i < 14; ++i)
        w->registerTrackNode (dawsession::addBlankAudioTrack (edit(), "Extra " + juce::String (i), nullptr));

    um().clearUndoHistory();

    juce::StringArray channels;

    for (const auto& [id, node] : w->trackedNodes)
        if (node != nullptr && channels.size() < 16)
            channels.add (id);

    ASSERT_EQ (channels.size(), 16) << "the map has more channels than the list may name";

    setChain ("return:A", R"({"entries": []})");
    juce::String full = R"({"entries": [)";

    for (int i = 0; i < 128; ++i)
        full << (i > 0 ? ", " : "") << R"({"type": "saturation"})";

    full << "]}";
    chain ("Kick").setChainStep (juce::JSON::parse (full));
    const auto capacityText = DeviceChainView::capacityRefusal (chain ("Kick").getChainVar(), "comp", 1, "Kick");
    ASSERT_TRUE (capacityText.isNotEmpty());
    um().clearUndoHistory();

    const auto frozenText = [this] (const juce::String& id)
    {
        return w->frozenRefusalFor (id, "a device moved on or off it");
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

        um().clearUndoHistory();

        const auto expected = c.refusal.startsWith ("frozen:") ? frozenText (c.refusal.fromFirstOccurrenceOf (":", false, false))
                                                               : c.refusal;
        int rides = -5, moved = -5;
        EXPECT_EQ (w->moveDeviceToTrack (c.type, c.occ, c.from, c.to, false, &rides, &moved), expected);

        if (c.refusal.startsWith ("frozen:"))
            EXPECT_TRUE (expected.contains ("a device moved on or off it"));

        EXPECT_EQ (rides, 0);
        EXPECT_EQ (stateOf ("Vox", "Bass"), before);
        EXPECT_EQ (devicesOf ("Kick"), kickBefore);
        EXPECT_FALSE (um().canUndo()) << um().getUndoDescription();

        if (frozen != nullptr)
            frozen->setFrozen (false, te::FreezeType::individualFreeze);
    }

    // Without a dock nothing can move.
    w->deviceView.reset();
    EXPECT_EQ (w->moveDeviceToTrack ("comp", 0, "Vox", "Bass", false), "no device dock");
    EXPECT_EQ (stateOf ("Vox", "Bass"), before);
}

TEST_F (AppDeviceMoves, AllCompressorsMoveInOrderWithTheirRidesAsOneUndoStep)
{
    const auto voxBefore = devicesOf ("Vox"), bassBefore = devicesOf ("Bass");
    const auto voxRides = ridesOf ("Vox");
    ASSERT_EQ (voxRides, "comp#1.threshold_db=-11 comp#2.threshold_db=-12 comp.threshold_db=-10 | ~comp#1.ratio ~comp#2.ratio "
                         "~comp.ratio | comp#1.makeup_db@21 comp#2.makeup_db@22 comp.makeup_db@20");

    int rides = -1, moved = -1;
    EXPECT_EQ (w->moveDeviceToTrack ("comp", -1, "Vox", "Bass", false, &rides, &moved), "");
    EXPECT_EQ (moved, 3);
    EXPECT_EQ (rides, 9);
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Moved Compressor \xe2\x86\x92 Bass (with 9 rides)"));

    EXPECT_EQ (devicesOf ("Vox"), "eq eq duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:2 comp:3 comp:4") << "after Bass's own, in occurrence order";
    EXPECT_EQ (ridesOf ("Vox"), "|  |");
    EXPECT_EQ (ridesOf ("Bass"), "comp#1.threshold_db=-10 comp#2.threshold_db=-11 comp#3.threshold_db=-12 | ~comp#1.ratio "
                                 "~comp#2.ratio ~comp#3.ratio | comp#1.makeup_db@20 comp#2.makeup_db@21 comp#3.makeup_db@22");

    if (const auto held = chain ("Bass").getChainVar(); auto* entries = held["entries"].getArray())
        for (auto& entry : *entries)
            EXPECT_FALSE (entry.hasProperty ("after")) << "a placement belongs to the channel it came from";

    EXPECT_EQ (w->focusedNode, "Bass");
    EXPECT_EQ (w->deviceView->nodeId, "Bass");
    EXPECT_TRUE (seenKeys().isEmpty()) << "compressors keep no trigger";

    EXPECT_EQ (um().getUndoDescription(), "move device");
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (devicesOf ("Vox"), voxBefore);
    EXPECT_EQ (devicesOf ("Bass"), bassBefore);
    EXPECT_FALSE (um().canUndo()) << "the move was one step";
}

TEST_F (AppDeviceMoves, OneCompressorMovesWithItsRidesAndTheLaterOnesMoveDown)
{
    int rides = -1, moved = -1;
    EXPECT_EQ (w->moveDeviceToTrack ("comp", 1, "", "Bass", false, &rides, &moved), "") << "the focused Vox is the source";
    EXPECT_EQ (moved, 1);
    EXPECT_EQ (rides, 3);
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp:2 comp:4 duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:3");
    EXPECT_EQ (ridesOf ("Bass"), "comp#1.threshold_db=-11 | ~comp#1.ratio | comp#1.makeup_db@21");
    EXPECT_EQ (ridesOf ("Vox"), "comp#1.threshold_db=-12 comp.threshold_db=-10 | ~comp#1.ratio ~comp.ratio | "
                                "comp#1.makeup_db@22 comp.makeup_db@20");
}

TEST_F (AppDeviceMoves, CopyingLeavesTheSourceAndMakesNoRides)
{
    const auto voxBefore = stateOf ("Vox", "Kick");
    int rides = -1, moved = -1;
    EXPECT_EQ (w->moveDeviceToTrack ("comp", 2, "Vox", "Bass", true, &rides, &moved), "");
    EXPECT_EQ (moved, 1);
    EXPECT_EQ (rides, 0);
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Copied Compressor \xe2\x86\x92 Bass"));
    EXPECT_EQ (stateOf ("Vox", "Kick"), voxBefore);
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:4");
    EXPECT_EQ (ridesOf ("Bass"), "|  |");
    EXPECT_EQ (um().getUndoDescription(), "copy device");
}

TEST_F (AppDeviceMoves, TheEqBankMovesWholeWhateverTheOccurrence)
{
    int rides = -1, moved = -1;
    EXPECT_EQ (w->moveDeviceToTrack ("eq", 2, "Vox", "Bass", false, &rides, &moved), "");
    EXPECT_EQ (moved, 2) << "the band count";
    EXPECT_EQ (devicesOf ("Vox"), "comp:2 comp:3 comp:4 duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 eq eq");
    EXPECT_EQ (w->moveDeviceToTrack ("eq", 0, "Vox", "Bass", false),
               "no EQ on Vox - an EQ moves as one device: one call takes every band, so a second call finds none");
}

TEST_F (AppDeviceMoves, AMovedDuckerKeepsItsKeyAndOneWithoutAKeyRunsNothing)
{
    EXPECT_EQ (w->moveDeviceToTrack ("duck", 0, "Vox", "Bass", false), "");
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].first, "duck.set_key");
    EXPECT_EQ (seen[0].second, R"({"stem": "Bass", "key": "Kick"})");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 duck");

    seen.clear();
    setChain ("Kick", R"({"entries": [{"type": "duck", "key_stem_id": ""}, {"type": "auto_filter", "key_stem_id": "Vox"}]})");
    EXPECT_EQ (w->moveDeviceToTrack ("duck", 0, "Kick", "Vox", false), "");
    EXPECT_TRUE (seenKeys().isEmpty()) << "an empty key is no trigger";

    EXPECT_EQ (w->moveDeviceToTrack ("auto_filter", 0, "Kick", "Bass", false), "");
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].first, "auto_filter.set_key");
    EXPECT_EQ (seen[0].second, R"({"track": "Bass", "key": "Vox"})");
}

TEST_F (AppDeviceMoves, OnTheMasterTheAssistantsMoveLandsBeforeTheLastLimiter)
{
    dawsession::agentTurnActiveFlag() = true;
    EXPECT_EQ (w->moveDeviceToTrack ("comp", 0, "Bass", "master", false), "");
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (devicesOf ("master"), "comp:8 limiter");

    EXPECT_EQ (w->moveDeviceToTrack ("comp", 0, "Vox", "master", false), "");
    EXPECT_EQ (devicesOf ("master"), "comp:8 limiter comp:2") << "outside a turn at the end";
    EXPECT_EQ (w->focusedNode, "master");
}
