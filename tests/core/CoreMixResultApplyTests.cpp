// The brain's mix result taken into a headless session as the errands and command requests
// hand it: the summary and refusal lines, the co-edits the brain did not take going back in
// the queue, the run's marks, the chains set on the chain nodes with the user's unity width
// kept, the routing plans made real (buses with their family's colours, a colour the user
// asked for, sends without room, routing uids, what is heard through a bus), a stemless
// brain told of every track that plays a file, the engine facts and the brain's tempo map
// the routing a result made leaves told to the brain, and the pitch of a stem's tuning and of
// the song's transposition, heard.
#include "daw/app/StoredIds.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixApply.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackRouting.h"
#include "tests/core/CoreMixResultFixture.h"
#include "tests/support/QueuedRegistrations.h"
#include "tests/support/RenderedAudio.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_mix_result_apply
{
    namespace te = tracktion::engine;

    // The expected lines hold UTF-8 byte escapes such as \xc2\xb7, so they must be decoded as
    // UTF-8 before they are compared with a status line.
    juce::String utf8 (const char* text)    { return juce::String::fromUTF8 (text); }

    // Tests hand in a result with apply() and then read the session, the recorded host or the
    // co-edit queue. Those reads are only meaningful after apply() has returned, since part of the
    // work is posted.
    class CoreMixResultApply : public qtest::MixResultSessionTest
    {
    protected:
        /** Hands the result in from the message thread and waits for the posted half. */
        void apply (const juce::var& result, const juce::String& summary = {}, bool commandRequest = false, bool resync = false)
        {
            // Read before take(), because the wait below looks for a rise in this counter.
            const int before = session->mixResults().mixResultsApplied;
            // take() wants resync before commandRequest, the reverse of this helper's own
            // parameters. Two bools swapped by mistake would still compile.
            dawcore::mixapply::take (*session, result, summary, resync, commandRequest, 0, {});
            // A failed ASSERT leaves only this helper, not the test that called it, so after a
            // timeout the checks that follow still run against a half-applied result.
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > before; }, 5000));
        }

        // Takes the plain path: no summary, not a command request and no resync.
        void apply (const char* json)   { apply (parsed (juce::String::fromUTF8 (json))); }

        // Gives an empty string when nothing has been shown yet, so a comparison fails instead of
        // indexing at -1.
        juce::String lastStatus() const  { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }

        te::AudioTrack& track (const juce::String& name)
        {
            auto* t = session->tracks().trackByExactName (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }

        // Chain nodes are looked up by the same keys a result uses under "chains", so "master"
        // here is the node that a "master" chain is written to.
        te::DeviceChainPlugin& masterChain()
        {
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            EXPECT_EQ (nodes.count ("master"), 1u);
            return *nodes.at ("master");
        }

        // Copies the queue while holding its lock, so that callers can join or search the copy
        // without holding it.
        juce::StringArray queued()
        {
            auto& link = session->brain();
            const juce::ScopedLock sl (link.coeditLock);
            return link.coeditQueue;
        }

        // One-letter entries keep the order readable when the queue is joined, as in "a,b,c".
        void queueThree()
        {
            for (auto* url : { "a", "b", "c" })
                session->brain().enqueue (url);
        }
    };
}

using namespace core_mix_result_apply;

//==============================================================================
TEST_F (CoreMixResultApply, TheSummaryTellsHowTheRunEnded)
{
    openWith ({ "a" });
    // One case is the result's JSON, the summary handed in beside it, and the status line expected
    // last. The cases show that an error without moves replaces the summary, while an error with
    // moves keeps it and adds the first note. A cancelled run and a reached spend limit show no
    // cost even though one is given, and $0.05 is written with four decimals where $0.25 has two.
    struct Case { const char* result; const char* summary; const char* shown; };
    const Case cases[] = {
        { R"({"stop_reason": "regressed after pass 3", "cost_usd": 0.05})", "",
          "reverted to the best pass (later passes made it worse)  \xc2\xb7  $0.0500" },
        { R"({"stop_reason": "regressed", "cost_usd": 0.25})", "mixed",
          "reverted to the best pass (later passes made it worse)  \xc2\xb7  $0.25" },
        { R"({"stop_reason": "error"})", "mixed", "run failed: error" },
        { R"({"stop_reason": "error", "notes": ["the engine stalled"], "moves": [{"param": "gain_db"}]})", "mixed",
          "mixed  \xc2\xb7  stopped: the engine stalled" },
        { R"({"stop_reason": "cancelled", "cost_usd": 0.5})", "mixed", "run cancelled" },
        { R"({"stop_reason": "spend limit reached", "cost_usd": 0.5})", "mixed", "stopped \xc2\xb7 spend limit" },
        { R"({"stop_reason": "targets met"})", "mixed", "mixed" },
        { R"({"stop_reason": "out of passes"})", "mixed", "mixed  \xc2\xb7  out of passes" },
    };

    // The cases share one session, so each result has to put its own line last; a case that showed
    // nothing would be compared with the line of the one before.
    for (const auto& c : cases)
    {
        apply (parsed (utf8 (c.result)), c.summary);
        EXPECT_EQ (lastStatus(), utf8 (c.shown)) << c.result;
    }
}

TEST_F (CoreMixResultApply, RefusedControlChangesAreCountedWithTheFirstReason)
{
    openWith ({ "a" });
    // The count comes from coedit_refused and not from the length of the reasons: three refusals
    // with one reason still read as 3. Without reasons the line ends after the count, with no
    // colon.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"coedit_refused": 3, "coedit_refusals": ["gain_db is out of range"]})",
          "\xe2\x9a\xa0 3 control change(s) were refused by the mix engine: gain_db is out of range" },
        { R"({"coedit_refused": 3})", "\xe2\x9a\xa0 3 control change(s) were refused by the mix engine" },
    };

    for (const auto& [result, shown] : cases)
    {
        // A command request with no summary of its own leaves the refusal standing.
        apply (parsed (utf8 (result)), {}, true);
        EXPECT_EQ (lastStatus(), utf8 (shown)) << result;
    }
}

TEST_F (CoreMixResultApply, AResultThatIsNoObjectSaysTheErrorAndChangesNothing)
{
    openWith ({ "a" });
    auto& node = masterChain();
    // A chain is set first so that the test would notice a bad result clearing it; an empty node
    // would look the same before and after.
    node.setChain (parsed (R"({"entries": [{"type": "eq", "uid": "e"}]})"));
    const auto chainBefore = juce::JSON::toString (node.getChainVar());
    // The change count also catches edits that put back equal values, which the comparison of the
    // chain's text would miss.
    const int changes = edit().getChangeCount();

    // The empty error stands for a failure the client has no words for, which must fall back to
    // "brain request failed".
    for (const auto* error : { "the brain went away", "" })
    {
        const int linesBefore = host.lines.size();
        session->brain().client().lastError = error;
        // A string is not an object, so this result is never counted as applied. apply() would
        // wait for that count until its timeout, which is why take() is called directly and the
        // wait is for a new host line.
        dawcore::mixapply::take (*session, juce::var ("nope"), "mixed", false, false, 0, {});
        ASSERT_TRUE (qtest::pumpUntil ([&] { return host.lines.size() > linesBefore; }, 5000));
        EXPECT_EQ (lastStatus(), utf8 ("\xe2\x9a\xa0 ") + (*error != 0 ? juce::String (error) : "brain request failed"));
    }

    EXPECT_EQ (juce::JSON::toString (node.getChainVar()), chainBefore);
    EXPECT_EQ (edit().getChangeCount(), changes);
    // Still zero after both rounds, so a failed request can't be mistaken for an applied result.
    EXPECT_EQ (session->mixResults().mixResultsApplied, 0);
}

//==============================================================================
TEST_F (CoreMixResultApply, UnmirroredCoeditsGoBackBehindTheSentBatches)
{
    openWith ({ "a" });
    auto& link = session->brain();
    queueThree();
    // The record says that the first 2 queue entries, a and b, belong to a batch already sent,
    // while c has not gone out. Returned co-edits go in at index 2, after what was sent and before
    // what is still to be sent.
    link.coeditSent = { { "batch-1", 2 } };

    apply (R"({"coedits_unmirrored": ["x", "y"]})");
    EXPECT_EQ (queued().joinIntoString (","), "a,b,x,y,c");

    // Past the cap the oldest go, and the first batch record shrinks with them.
    const juce::ScopedValueSetter<int> cap (dawcore::BrainLinkState::coeditCap, 4);
    // The session is opened again to start from an empty queue, and the link is fetched again with
    // it instead of using the reference from before.
    openWith ({ "a" });
    auto& again = session->brain();
    queueThree();
    // The batches cover 2 + 1 = 3 entries, so x and y go in after c. That makes a,b,c,x,y, one
    // over the cap of 4, and a is dropped from the front.
    again.coeditSent = { { "batch-1", 2 }, { "batch-2", 1 } };

    apply (R"({"coedits_unmirrored": ["x", "y"]})");
    EXPECT_EQ (queued().joinIntoString (","), "b,c,x,y");
    ASSERT_EQ (again.coeditSent.size(), 2u);
    // Entry a belonged to batch-1, so its count falls from 2 to 1. Were it to stay at 2, the
    // counts would cover one entry too many and the next insertion would land too far back.
    EXPECT_EQ (again.coeditSent[0].count, 1);

    // The counts are now 1 + 1, so z goes in at index 2: b,c,z,x,y. Dropping b brings it back to 4
    // and leaves batch-1 with nothing.
    apply (R"({"coedits_unmirrored": ["z"]})");
    EXPECT_EQ (queued().joinIntoString (","), "c,z,x,y");
    // A batch whose count reaches zero is removed, so batch-2 becomes the front record.
    ASSERT_EQ (again.coeditSent.size(), 1u);
    EXPECT_EQ (again.coeditSent[0].batch, "batch-2");
}

TEST_F (CoreMixResultApply, RunGesturesMarkTheMixAndTheSixtyFifthPushesOutTheFirst)
{
    openWith ({ "a" });

    // Each result carries one move and its own gesture name, so every one leaves a mark. 65 marks
    // against room for 64 is the smallest number that shows which end gives way.
    for (int i = 1; i <= 65; ++i)
        apply (juce::JSON::parse (R"({"moves": [{}], "gesture": "pass )" + juce::String (i) + "\"}"));

    const auto& marks = session->turns().runMarks;
    // The size is asserted before front() and back() are used, as both need a list that isn't
    // empty.
    ASSERT_EQ ((int) marks.size(), 64);
    EXPECT_EQ (marks.front().name, "pass 2");
    EXPECT_EQ (marks.back().name, "pass 65");
}

//==============================================================================
TEST_F (CoreMixResultApply, TheUsersUnityWidthDeviceStaysLast)
{
    openWith ({ "a" });
    auto& node = masterChain();

    // Only a width of exactly 1.0 is carried over behind the brain's chain. A width of 1.2 is an
    // ordinary setting that the new chain replaces, like the eq in front of it.
    for (const double width : { 1.0, 1.2 })
    {
        node.setChain (juce::JSON::parse (R"({"entries": [{"type": "eq", "uid": "e"}, {"type": "width", "uid": "w", "width": )"
                                          + juce::String (width) + "}]}"));
        apply (R"({"chains": {"master": {"entries": [{"type": "comp", "uid": "c"}]}}})");

        const auto entries = node.getChainVar()["entries"];
        ASSERT_TRUE (entries.isArray());
        juce::StringArray types;

        for (const auto& e : *entries.getArray())
            types.add (e["type"].toString());

        // For 1.0 the result is "comp,width": the brain's comp takes the place of the eq and the
        // user's device goes after it.
        EXPECT_EQ (types.joinIntoString (","), width == 1.0 ? "comp,width" : "comp") << width;
    }

    // A brain chain with its own width device is set as it is.
    node.setChain (parsed (R"({"entries": [{"type": "width", "uid": "w", "width": 1}]})"));
    // The node holds a unity width here too, but the brain's chain brings one, so nothing is
    // added; otherwise the chain would hold two.
    apply (R"({"chains": {"master": {"entries": [{"type": "width", "uid": "b", "width": 0.5}]}}})");
    // The size shows that no second width was added, and the uid shows that the one left is the
    // brain's b and not the user's w.
    EXPECT_EQ (node.getChainVar()["entries"].size(), 1);
    EXPECT_EQ (node.getChainVar()["entries"][0]["uid"].toString(), "b");
}

TEST_F (CoreMixResultApply, ObjectChainsAreSetAndArrayChainsLeaveTheNodeAsItWas)
{
    openWith ({ "a" });
    auto& node = masterChain();
    // The gain entry gives the node a stem gain of -3 dB, a second thing to read besides the
    // chain's text.
    node.setChain (parsed (R"({"entries": [{"type": "eq", "uid": "e"}, {"type": "gain", "uid": "g", "gain_db": -3}]})"));
    const auto before = juce::JSON::toString (node.getChainVar());

    // Here "master" holds the list of entries itself, not an object with "entries". That form is
    // passed over, so both the chain and the gain it carries stay.
    apply (R"({"chains": {"master": [{"type": "comp", "uid": "c"}]}})");
    EXPECT_EQ (juce::JSON::toString (node.getChainVar()), before);
    EXPECT_NEAR (node.getStemGainDb(), -3.0f, 1.0e-6f);

    // The object form replaces the chain and the stem gain follows to -9. "bus:nobody" has no node
    // to take its chain, which must not stop the master from being set.
    apply (R"({"chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -9}]}, "bus:nobody": {"entries": []}}})");
    EXPECT_NEAR (node.getStemGainDb(), -9.0f, 1.0e-6f);
    EXPECT_TRUE (session->mixResults().brainStems.contains ("bus:nobody")) << "a key without a node is still a stem of the brain";
    EXPECT_TRUE (session->mixResults().brainChainsSeen);
}

//==============================================================================
TEST_F (CoreMixResultApply, AMemberLeavingItsBusGetsItsColourBackUnlessRecoloured)
{
    // The two tracks need different colours, so that the test can tell a colour taken from the bus
    // from one a track had already.
    openWith ({ "a", "b" });
    const auto red = juce::Colours::red, green = juce::Colours::green;
    track ("a").setColour (red);
    track ("b").setColour (green);

    const int rebuilds = host.trackRebuilds;
    apply (R"({"buses": {"drums": ["a", "b"]}})");
    auto* bus = session->tracks().trackByExactName ("bus:drums");
    ASSERT_NE (bus, nullptr);
    EXPECT_GT (host.trackRebuilds, rebuilds) << "the views rebuild for the new bus";
    EXPECT_EQ (bus->getColour(), red) << "the first track feeding the bus gives its colour";
    EXPECT_EQ (track ("b").getColour(), red) << "the family takes the bus colour";

    const auto blue = juce::Colours::blue;
    // Blue no longer matches the red given by the bus, which marks the colour as the user's own.
    // Track b still wears the red and so can be given its green back.
    track ("a").setColour (blue);
    apply (R"({"buses": {}})");
    EXPECT_NE (session->tracks().trackByExactName ("bus:drums"), nullptr) << "a plan that only leaves the bus out removes nothing";
    EXPECT_EQ (track ("b").getColour(), red);
    // Removal takes an explicit remove_bus entry with the bus's name, without the "bus:" prefix
    // its track carries.
    apply (R"({"buses": {}, "remove_bus": ["drums"]})");
    EXPECT_EQ (session->tracks().trackByExactName ("bus:drums"), nullptr);
    EXPECT_EQ (track ("a").getColour(), blue) << "recoloured by the user: kept";
    EXPECT_EQ (track ("b").getColour(), green) << "given back its colour from before";
    EXPECT_TRUE (lastStatus().endsWith ("removed drums")) << host.statusText();
}

TEST_F (CoreMixResultApply, APendingBusColourColoursTheBusTheRoutingAskedFor)
{
    openWith ({ "a" });
    // The name is stored bare, "keys", while the track made for it is "bus:keys". The colour has
    // to be waiting before the result that makes the bus arrives, and it wins over the colour of
    // the first track feeding it.
    session->mixResults().pendingBusColourName = "keys";
    session->mixResults().pendingBusColour = juce::Colours::orange;
    apply (R"({"buses": {"keys": ["a"]}})");
    ASSERT_NE (session->tracks().trackByExactName ("bus:keys"), nullptr);
    EXPECT_EQ (session->tracks().trackByExactName ("bus:keys")->getColour(), juce::Colours::orange);
    // The request is used up by the bus it coloured, so a later bus of the same name doesn't pick
    // it up.
    EXPECT_TRUE (session->mixResults().pendingBusColourName.isEmpty());
}

TEST_F (CoreMixResultApply, TheBrainsBusOutputsAreTheRoutesTheBusesReadAndOffer)
{
    openWith ({ "Kick", "Snare", "Bass" });
    // The output map is read from bus to destination: Perc plays into Drums. Drums has no entry,
    // which busOutputOf gives as an empty string.
    apply (R"({"buses": {"Drums": ["Kick", "Snare"], "Perc": ["Bass"]}, "bus_outputs": {"Perc": "Drums"}})");
    ASSERT_NE (session->tracks().trackByExactName ("bus:Drums"), nullptr);
    ASSERT_NE (session->tracks().trackByExactName ("bus:Perc"), nullptr);

    EXPECT_EQ (dawsession::busOutputOf (edit(), "Perc"), "Drums");
    EXPECT_EQ (dawsession::busOutputOf (edit(), "Drums"), "");
    EXPECT_FALSE (dawcore::channelreads::busRouteTargets (*session, "Drums").contains ("Perc"))
        << "Perc goes into Drums: offering it would close a loop";
    // The bus a route already goes to is still offered; only the direction back from Drums to Perc
    // is withheld.
    EXPECT_TRUE (dawcore::channelreads::busRouteTargets (*session, "Perc").contains ("Drums"));
}

TEST_F (CoreMixResultApply, ASendWithoutRoomIsReportedAndSwitchedOffAtTheBrain)
{
    openWith ({ "a" });
    auto& a = track ("a");

    // Fills the track until the same room check that sends depend on says no, so the test doesn't
    // rely on how many plug-ins a new track starts with.
    while (dawsession::trackHasPluginRoom (a))
        a.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {}), 0);

    // The brain believes it has a send at -6 dB, but the session can't make it. The user is told,
    // and the brain is sent -60 dB for the same send, so that its picture matches what is heard.
    apply (R"({"send_returns": {"returns": [{"id": "A"}], "sends": {"a": {"A": -6}}}})");
    EXPECT_TRUE (host.saw ("a track holds at most 128 plug-ins, and a send is one: not made - 'a' to 'A'. "
                           "Remove a device or a plug-in from the track first.")) << host.statusText();
    EXPECT_TRUE (host.coedits.contains (R"({"change": "set_send", "source": "a", "return": "A", "gain_db": -60.0})"))
        << host.coedits.joinIntoString ("|");
    EXPECT_NE (session->tracks().trackByExactName ("return:A"), nullptr) << "the return itself is made";
}

TEST_F (CoreMixResultApply, RoutingUidsAreStampedOnceOnRoutingTracks)
{
    openWith ({ "a" });
    // The uids name a bus, a return and a plain track. Only the first two are routing tracks, so
    // "u-3" is not stored on a.
    apply (R"({"buses": {"drums": ["a"]}, "send_returns": {"returns": [{"id": "A"}]},
               "routing_uids": {"bus:drums": "u-1", "return:A": "u-2", "a": "u-3"}})");
    EXPECT_EQ (track ("bus:drums").state[storedids::routingUid].toString(), "u-1");
    EXPECT_EQ (track ("return:A").state[storedids::routingUid].toString(), "u-2");
    EXPECT_FALSE (track ("a").state.hasProperty (storedids::routingUid));

    // The same routing comes again with another uid for the bus. The stamp from the first time
    // must stand, as whatever refers to the bus by "u-1" would lose it otherwise.
    apply (R"({"buses": {"drums": ["a"]}, "send_returns": {"returns": [{"id": "A"}]}, "routing_uids": {"bus:drums": "u-9"}})");
    EXPECT_EQ (track ("bus:drums").state[storedids::routingUid].toString(), "u-1");
}

TEST_F (CoreMixResultApply, ABusChainsGainIsHeardOnItsMembers)
{
    openWith ({ "a", "b" });
    // Gives the peak of the first channel over half a second of the whole mix, rendered anew on
    // each call so that it follows the chains as they are then.
    const auto peakOfMix = [this]
    {
        const auto mix = qtest::renderedAudio (edit(), nullptr, 0.0, 0.5, folder.getChildFile ("mix.wav"), rate);
        return mix.getMagnitude (0, 0, mix.getNumSamples());
    };

    apply (R"({"buses": {"drums": ["a", "b"]}})");
    const auto through = peakOfMix();
    // Rules out silence before the division below, where a peak of zero would give no usable
    // ratio.
    ASSERT_GT (through, 0.1f) << "both stems play through the bus";

    apply (R"({"chains": {"bus:drums": {"entries": [{"type": "gain", "uid": "g", "gain_db": -20}]}}})");
    const auto quieter = peakOfMix();
    // -20 dB is a factor of 0.1, so a peak of 0.5 through the bus would fall to 0.05. Comparing
    // the ratio keeps the test free of the stems' own level.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (quieter / through), -20.0f, 0.5f);
}

//==============================================================================
TEST_F (CoreMixResultApply, AStemlessBrainIsToldOfEveryTrackThatPlaysAFile)
{
    openWith ({ "a", "b" });
    // Its keys are the master, a bus and a return. None is a plain stem, so on this resync the
    // brain counts as holding no stems.
    apply (parsed (R"({"chains": {"master": {}, "bus:drums": {}, "return:verb": {}}, "strip": {"master": {}}})"), {}, false, true);
    auto told = qtest::queuedStemsAndBuses (*session);
    // Sorted because the order in which the tracks are told doesn't matter here.
    told.sort (true);
    EXPECT_EQ (told.joinIntoString (","), "a,b");
    EXPECT_TRUE (host.saw ("telling the engineer about 2 tracks")) << host.statusText();

    // What the brain was given as the track plays it now is not given again.
    qtest::clearQueuedRegistrations (*session);
    // Again a resync without plain stems, but the tracks play what the brain was told a moment
    // ago. Without that memory, each resync would queue the same registrations again.
    apply (parsed (R"({"chains": {"master": {}}})"), {}, false, true);
    EXPECT_TRUE (qtest::queuedStemsAndBuses (*session).isEmpty()) << qtest::queuedStemsAndBuses (*session).joinIntoString (",");
}

TEST_F (CoreMixResultApply, OnePlainStemKeyMeansTheBrainHoldsStems)
{
    openWith ({ "a" });
    // The key "b" matches no track in this session and a is missing from the result, yet nothing
    // is told: a single plain key is enough to settle the question.
    apply (parsed (R"({"chains": {"master": {}, "b": {}}})"), {}, false, true);
    EXPECT_FALSE (host.saw ("telling the engineer")) << host.statusText();
    EXPECT_TRUE (qtest::queuedStemsAndBuses (*session).isEmpty());
}

TEST_F (CoreMixResultApply, AProjectThatOfferedItsRecoveredStateLetsTheBrainsFirstWordAboutAStemStand)
{
    // (recovered state offered at the opening, the pan the session keeps as the brain's word,
    // the track's own pan sent back)
    for (const auto& [offered, brainPan, sentBack] : { std::tuple { false, 0.3, true }, { true, -0.5, false } })
    {
        SCOPED_TRACE (offered);
        openWith ({ "a" });
        // Set after the opening and before the first result, since this flag decides whose pan
        // wins at that result.
        session->opening().recoveryOffered = offered;
        auto* volume = track ("a").getVolumePlugin();
        ASSERT_NE (volume, nullptr);
        volume->setPan (0.3f);
        // Moving the pan may itself send co-edits; they are cleared so that the check at the end
        // sees only what the result caused.
        host.coedits.clear();

        // The brain says -0.5 while the track is at 0.3. Without a recovery offer the session
        // keeps 0.3 as the brain's value and sends it the track's pan; with one, -0.5 is kept and
        // nothing is sent. The track stays at 0.3 either way.
        apply (R"({"strip": {"a": {"pan": -0.5}}})");
        EXPECT_FLOAT_EQ (volume->getPan(), 0.3f) << "a first word never moves the track";
        const auto& strips = session->mixResults().brainStrips;
        ASSERT_EQ (strips.count ("a"), 1u);
        EXPECT_NEAR (strips.at ("a").pan, brainPan, 1.0e-3);
        EXPECT_EQ (host.coedits.joinIntoString ("\n").contains ("/api/set_stem?stem=a&pan"), sentBack) << host.coedits.joinIntoString ("\n");
    }
}

//==============================================================================
// The facts a result leaves told to the brain, and the pitch it gives the clips
//==============================================================================
namespace core_mix_result_apply_facts
{
    namespace te = tracktion::engine;

    /** The frequency of a steady tone from its rising zero crossings (first channel). */
    double risingCrossingFrequency (const juce::AudioBuffer<float>& b, double rate)
    {
        // Counts whole periods between the first and last rising crossing, so the first one only
        // opens the span. Crossings at samples 12000, 12100 and 12200 at a rate of 48000 give 2
        // periods in 200 samples: 2 * 48000 / 200 = 480 Hz.
        const auto* d = b.getReadPointer (0);
        int first = -1, last = -1, crossings = 0;

        // Skips the first quarter, where the start of the tone or of a stretcher could add
        // crossings of its own. The loop ends one sample early because it reads d[i + 1].
        for (int i = b.getNumSamples() / 4; i < b.getNumSamples() - 1; ++i)
        {
            if (d[i] <= 0.0f && d[i + 1] > 0.0f)
            {
                if (first < 0)
                    first = i;
                else
                    ++crossings;

                last = i;
            }
        }

        // Fewer than two crossings, as in silence, give 0 instead of a division by zero.
        return crossings > 0 ? crossings * rate / (double) (last - first) : 0.0;
    }

    // Adds ways to pick single co-edits out of the queue and to read clips, for tests that look at
    // what the session tells the brain after a result.
    class CoreMixResultApplyFacts : public core_mix_result_apply::CoreMixResultApply
    {
    protected:
        te::DeviceChainPlugin& node (const juce::String& stem)
        {
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            EXPECT_EQ (nodes.count (stem), 1u) << stem;
            return *nodes.at (stem);
        }

        /** The co-edits waiting that start with the prefix. */
        juce::StringArray queuedStartingWith (const juce::String& prefix)
        {
            juce::StringArray found;

            for (const auto& url : queued())
                if (url.startsWith (prefix))
                    found.add (url);

            return found;
        }

        // "&delay_ms=" right after the stem separates the engine facts from other set_stem
        // co-edits, such as a pan. The stem is escaped as in the queued address: "return:verb" is
        // looked for as "return%3Averb".
        juce::StringArray factsOf (const juce::String& stem)
        {
            return queuedStartingWith ("/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&delay_ms=");
        }

        /** Takes the waiting co-edits, as a command's reply takes them. */
        void clearQueue()
        {
            // The var owns the object and is dropped on return, so the taken co-edits go nowhere.
            juce::var taken (new juce::DynamicObject());
            dawcore::brainentry::takeRenamesAndCoeditsInto (*session, taken);
        }

        te::AudioClipBase& clipOf (const juce::String& stem)
        {
            return *dynamic_cast<te::AudioClipBase*> (track (stem).getClips()[0]);
        }

        /** The whole mix (without the master's devices) over its first seconds. */
        juce::AudioBuffer<float> renderMix (double seconds)
        {
            return qtest::renderedAudio (edit(), nullptr, 0.0, seconds, home().getChildFile ("mix.wav"), rate);
        }
    };
}

using core_mix_result_apply_facts::CoreMixResultApplyFacts;

TEST_F (CoreMixResultApplyFacts, OutputsReturnsAndFrozenBusesAsTheBrainStoresThem)
{
    openWith ({ "a", "b" });
    apply (R"({"buses": {"drums": ["b"]}, "send_returns": {"returns": [{"id": "verb"}]}})");

    // Set by hand because no result in this test names a plain stem.
    session->brainLink().stemFactsReported = true; // the brain holds stems
    // The stems are followed before anything about them changes, so the report further down has
    // the new values to tell.
    for (const auto* stem : { "a", "b", "return:verb" })
        dawcore::enginefacts::follow (*session, stem);

    node ("return:verb").setTrackDelayMs (5.0, nullptr);
    // An output sent to a device leaves the master mix, which the brain is told as "ext" without
    // the device's name.
    track ("a").state.setProperty (storedids::outputTarget, "device:Out 3+4", nullptr);
    // The freeze is set on the bus, but it shows in the facts of its member: b names "bus:drums"
    // as what froze it, while a, outside the bus, says ":live".
    track ("bus:drums").setFrozen (true, te::FreezeType::groupFreeze);
    dawcore::enginefacts::report (*session);

    // The whole address is compared, which shows that a return is told with its delay alone,
    // without the output and frozen fields a track has.
    EXPECT_EQ (factsOf ("return:verb").joinIntoString ("|"), "/api/set_stem?stem=return%3Averb&delay_ms=5.00");
    ASSERT_EQ (factsOf ("a").size(), 1);
    EXPECT_TRUE (factsOf ("a")[0].contains ("&output=ext&"));
    EXPECT_TRUE (factsOf ("a")[0].contains ("&frozen=%3Alive&"));
    ASSERT_EQ (factsOf ("b").size(), 1);
    EXPECT_TRUE (factsOf ("b")[0].contains ("&frozen=bus%3Adrums&"));
    // Emptied so that index 0 below is the second report's entry and not one left from the first.
    clearQueue();

    track ("a").state.removeProperty (storedids::outputTarget, nullptr);
    track ("bus:drums").setFrozen (false, te::FreezeType::groupFreeze);
    // Two facts changed back, those of a and b. The return still has its 5 ms, already told, so it
    // isn't counted again.
    EXPECT_EQ (dawcore::enginefacts::report (*session), 2);
    EXPECT_TRUE (factsOf ("a")[0].contains ("&output=master&"));
    EXPECT_TRUE (factsOf ("b")[0].contains ("&frozen=%3Alive&"));
}

TEST_F (CoreMixResultApplyFacts, TheBrainsTempoMapIsComparedWithTheEdits)
{
    openWith ({ "a" });
    // The bool says whether the edit's own map must be sent. A map without tempos or signatures
    // gives nothing to compare, 120 in 4/4 agrees with the edit, and 100 differs from its 120.
    const std::pair<const char*, bool> cases[] = {
        { R"({"key_beats": [0]})", false },
        { R"({"tempos": [[0, 120, 0]], "time_sigs": [[0, 4, 4]]})", false },
        { R"({"tempos": [[0, 100, 0]]})", true },
    };
    auto& state = session->mixResults();

    for (const auto& [map, reported] : cases)
    {
        // Forgotten between cases so that each map is judged afresh, and so that the check below
        // proves this very result set it again.
        state.brainTempoFactKnown = false;
        clearQueue();
        apply (parsed (juce::String ("{\"tempo_map\": ") + map + ", \"strip\": {}}"));
        EXPECT_TRUE (state.brainTempoFactKnown);
        EXPECT_EQ (queuedStartingWith ("/api/set_tempo_map?").size(), reported ? 1 : 0) << map;
    }

    // The last case differed, so its report is still in the queue and its text can be read here.
    ASSERT_EQ (queuedStartingWith ("/api/set_tempo_map?").size(), 1);
    EXPECT_EQ (queuedStartingWith ("/api/set_tempo_map?")[0], "/api/set_tempo_map?" + dawsession::tempoMapFact (edit()));
    // The edit's tempo is 120 from the start, written with twelve decimals and an escaped colon
    // between the numbers.
    EXPECT_TRUE (dawsession::tempoMapFact (edit()).startsWith ("tempos=0.000000000000%3A120.000000000000%3A0.000000000000&"));
}

TEST_F (CoreMixResultApplyFacts, AStemsTuningPitchesItsClipsOnceAndIsHeard)
{
    openWith ({ "a", "b" }, 2.0);
    // 50 cents are half a semitone. The step is given twice because the tuning must be set and not
    // added: the second time the clip has to stay at 0.5 and not go to 1.0.
    const std::pair<double, float> steps[] = { { 50, 0.5f }, { 50, 0.5f }, { 0, 0.0f } };

    for (const auto& [cents, semitones] : steps)
    {
        apply (parsed ("{\"chains\": {\"a\": {\"entries\": [], \"tune_cents\": " + juce::String (cents) + "}}}"));
        EXPECT_NEAR (clipOf ("a").getPitchChange(), semitones, 1.0e-6f) << cents;
        EXPECT_EQ (clipOf ("b").getPitchChange(), 0.0f);
    }

    apply (R"({"chains": {"a": {"entries": [], "tune_cents": 100}}})");
    // Track b plays too, and a second tone in the mix would disturb the crossings being counted.
    track ("b").setMute (true);
    // 100 cents are one semitone, so the 440 Hz tone should come out near 466.2 Hz. The tolerance
    // of 2 Hz is far smaller than the 26 Hz between the two pitches.
    EXPECT_NEAR (core_mix_result_apply_facts::risingCrossingFrequency (renderMix (1.5), rate), 440.0 * std::pow (2.0, 1.0 / 12.0), 2.0);

    // With the tuning back at zero the tone must return to 440 Hz, which shows that nothing of the
    // shift stays in the clip.
    apply (R"({"chains": {"a": {"entries": [], "tune_cents": 0}}})");
    EXPECT_NEAR (core_mix_result_apply_facts::risingCrossingFrequency (renderMix (1.5), rate), 440.0, 2.0);
}

TEST_F (CoreMixResultApplyFacts, TheSongsTranspositionMovesEveryPlainTrackOnce)
{
    openWith ({ "a", "b" });
    // Track b is put behind a bus to show that a member is moved like a track outside any bus: by
    // 2 semitones, not once more for the bus.
    apply (R"({"buses": {"drums": ["b"]}})");

    // The second round sends the same transposition, which must leave the clips at 2 and not bring
    // them to 4.
    for (int i = 0; i < 2; ++i)
    {
        apply (R"({"chains": {"master": {"entries": [], "transpose_semitones": 2}}})");
        EXPECT_NEAR (clipOf ("a").getPitchChange(), 2.0f, 1.0e-6f);
        EXPECT_NEAR (clipOf ("b").getPitchChange(), 2.0f, 1.0e-6f);
        // The pitch value alone isn't enough: with a stretch mode of 0 the clip would have no
        // stretcher to play it.
        EXPECT_NE (clipOf ("a").getTimeStretchMode(), 0) << "a stretcher plays the pitch";
    }

    // A transposition of zero has to be applied like any other value; if it were taken as "nothing
    // given", the clips would stay at 2.
    apply (R"({"chains": {"master": {"entries": [], "transpose_semitones": 0}}})");
    EXPECT_EQ (clipOf ("a").getPitchChange(), 0.0f);
}
