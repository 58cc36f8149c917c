// The Engineer's own errands through the real window and the real brain, against the
// stand-in of the language-model service: Auto Mix with and without a key, measured on the
// rendered mix, "Print to audio + auto mix", one Edit ▸ Undo taking the whole Auto Mix back,
// a mix run's passes, advice that changes nothing until approved, the undo of a turn
// with the user's own edit in between, and a turn that makes a return and a bus and uses
// them by the ids it was answered.
#include "tests/app/AppEngineerBrainKit.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/SampleFinish.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/DawRenderToFile.h"
#include "engine/model/EditTracks.h"

#include <cmath>
#include <optional>

namespace automix_tests
{
    namespace te = tracktion::engine;

    constexpr double rate = 44100.0;
    constexpr double seconds = 6.0;
    constexpr double target = -14.0, ceiling = -1.0;

    /** Four tracks 18 dB apart from the loudest to the quietest, each with its role's
        distance from the lead (in LU). */
    struct Stem { const char* name; float amplitude; double offset; };
    const Stem stems[] = {
        { "Kick", 0.5f, -2.0 },
        { "Lead Vox", 0.25f, 0.0 },
        { "Bass", 0.125f, -3.0 },
        { "Keys", 0.0625f, -5.0 },
    };

    struct Heard { double lufs = -100.0, truePeakDb = -100.0; juce::AudioBuffer<float> samples; };
}

namespace amt = automix_tests;
namespace te = tracktion::engine;

class AppEngineerAutoMix : public AppEngineerBrainTest
{
protected:
    /** The project of the four stems with a limiter on the master, opened. */
    void openStems (const std::vector<amt::Stem>& which = { std::begin (amt::stems), std::end (amt::stems) })
    {
        const auto song = folderInHome ("Song");

        for (size_t i = 0; i < which.size(); ++i)
            ASSERT_TRUE (qtest::audio::write (song.getChildFile (juce::String (which[i].name) + ".wav"),
                                              qtest::audio::pink (which[i].amplitude, amt::seconds, amt::rate, 2, (juce::int64) i + 1),
                                              amt::rate, 32));

        open();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return (int) w->trackedNodes.size() > (int) which.size(); }, 10000));
        const auto added = user ("device.add", R"({"track": "master", "type": "limiter",
                                                 "params": {"target_lufs_i": -14, "ceiling_dbtp": -1}})");
        ASSERT_TRUE ((bool) added["ok"]) << juce::JSON::toString (added);
        autoMixPostedRan();
    }

    /** Runs the message loop until what was posted before (and what that posted in turn) ran. */
    static void autoMixPostedRan()
    {
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
    }

    /** A synth track with a clip of two notes, made as the user makes it; answers its name. */
    juce::String addSynthPart()
    {
        const auto made = user ("track.add_midi", R"({"name": "Synth", "instrument": "synth"})");
        EXPECT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        const auto synth = made["track"].toString();
        const auto clip = user ("midi.add_clip", R"({"track": ")" + synth + R"(", "start_s": 0, "length_s": 4})");
        EXPECT_TRUE ((bool) clip["ok"]) << juce::JSON::toString (clip);
        EXPECT_TRUE ((bool) user ("midi.add_notes", R"({"track": ")" + synth + R"(", "clip": )" + clip["clip"].toString()
                                                    + R"(, "notes": [{"pitch": 60, "start_beat": 0, "length_beats": 4},
                                                                     {"pitch": 64, "start_beat": 4, "length_beats": 4}]})")["ok"]);
        return synth;
    }

    /** Takes Auto Mix's offer to print the MIDI parts first ("Print to audio + auto mix"),
        and waits for the run. */
    void takeThePrintOffer()
    {
        EXPECT_TRUE (feed().contains ("Print it to audio and Auto Mix the prints?")) << feed();
        const int offer = lastVerbsRow ([] (const auto& b) { return b.offerPrint; });
        ASSERT_GE (offer, 0) << feed();
        ASSERT_TRUE (w->engineerPanel->pressPrintMidi ((size_t) offer));
        ASSERT_TRUE (finish (120000)) << feed();
    }

    /** The print of the MIDI track: another track named after it. */
    te::AudioTrack* printOf (te::AudioTrack& midiTrack)
    {
        for (auto* t : te::getAudioTracks (*w->getEdit()))
            if (t != &midiTrack && t->getName().startsWith (midiTrack.getName()))
                return t;

        return nullptr;
    }

    /** A command as the user gives it. */
    juce::var user (const juce::String& key, const juce::String& json = "{}")
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (json));
    }

    /** A command through its menu item or key, as the command manager runs it. */
    void menu (const juce::String& key)
    {
        w->commandManager.setFirstCommandTarget (w.get());
        ASSERT_TRUE (w->commandManager.invokeDirectly (dawcmd::idForKey (key), false)) << key;
    }

    void autoMix (const juce::String& json = "{}")
    {
        ASSERT_TRUE ((bool) user ("agent.auto_mix", json)["ok"]);
        ASSERT_TRUE (finish (120000)) << feed();
    }

    /** The master as it is heard (its devices on), or one track alone through its chain. */
    amt::Heard heard (te::Track* track = nullptr)
    {
        dawsession::RenderOptions o;
        o.track = track;
        o.sampleRate = amt::rate;
        o.bitDepth = 32;
        o.start = 0.0;
        o.end = amt::seconds;
        juce::String error;
        o.error = &error;
        const auto file = home().getChildFile ("heard.wav");
        EXPECT_TRUE (dawsession::renderEditToFile (w->getEngine(), *w->getEdit(), file, o)) << error;
        amt::Heard h;
        h.lufs = dawsession::measureLoudnessOfFile (file).integratedLufs;
        h.samples = qtest::audio::read (file);
        h.truePeakDb = juce::Decibels::gainToDecibels (samplefinish::peakBetweenSamples (h.samples, false), -100.0);
        return h;
    }

    /** The params of the newest request of the method the brain received. */
    juce::var paramsOf (const juce::String& method)
    {
        const auto all = requestsOf (method);
        return all.isEmpty() ? juce::var() : all.getLast();
    }

    double fader (const juce::String& track)  { return w->trackedNodes.at (track)->getStemGainDb(); }

    static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float most = a.getNumSamples() == b.getNumSamples() ? 0.0f : 1.0f;

        for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
                most = std::max (most, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return most;
    }

    /** The feed's verbs row that offers "undo run", or -1. */
    int undoRow() const  { return lastVerbsRow ([] (const auto& b) { return b.undoId.isNotEmpty(); }); }

    int blocksOf (EngineerPanel::FeedView::Kind kind) const { return (int) qtest::blocksOf (*w->engineerPanel, kind).size(); }

    /** A chat turn sets the tempo and moves two faders, the user makes an edit of their
        own, then the turn is taken back through the feed's "undo run" or with Ctrl+Alt+Z:
        exactly the turn's changes go, the user's edit stays. */
    void undoTurnWithTheUsersEditInBetween (bool withTheKey, const juce::String& userKey, const juce::String& userArgs,
                                            std::function<void()> userEditStays)
    {
        serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
            {"text": "", "tools": [{"name": "tempo__set", "input": {"bpm": 98}},
                                   {"name": "track__set_gain", "input": {"track": "Kick", "gain_db": -4}},
                                   {"name": "track__set_gain", "input": {"track": "Bass", "gain_db": 3}}]},
            {"text": "Kick down, bass up, at 98 BPM."}]})");
        openStems();
        const double bpmBefore = bpm();

        say ("Kick down a little, bass up, and 98 BPM");
        ASSERT_TRUE (finish());
        ASSERT_NEAR (fader ("Kick"), -4.0, 0.05) << feed();
        ASSERT_NEAR (fader ("Bass"), 3.0, 0.05);
        ASSERT_DOUBLE_EQ (bpm(), 98.0);
        const int row = undoRow();
        ASSERT_GE (row, 0) << feed();

        ASSERT_TRUE ((bool) user (userKey, userArgs)["ok"]) << userKey;
        autoMixPostedRan();

        if (withTheKey)
        {
            w->commandManager.setFirstCommandTarget (w.get());
            const int id = w->commandManager.getKeyMappings()->findCommandForKeyPress (
                juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0));
            ASSERT_EQ (id, dawcmd::idForKey ("agent.undo"));
            ASSERT_TRUE (w->commandManager.invokeDirectly (id, false));
        }
        else
        {
            w->engineerPanel->onUndoMove (w->engineerPanel->feed.blocks[(size_t) row].undoId);
        }

        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! requestsOf ("undo").isEmpty(); }, 10000));
        ASSERT_TRUE (finish());
        EXPECT_NEAR (fader ("Kick"), 0.0, 0.05) << feed();
        EXPECT_NEAR (fader ("Bass"), 0.0, 0.05);
        EXPECT_DOUBLE_EQ (bpm(), bpmBefore);
        userEditStays();
        EXPECT_TRUE (w->shownStatusText().startsWith ("undid the run (1 move, 2 levels)")) << w->shownStatusText();
        EXPECT_LT (undoRow(), 0) << "the run is no longer offered";
    }
};

//==============================================================================
TEST_F (AppEngineerAutoMix, WithoutAKeyItBalancesTheRolesAndMastersToTheTargetAndOneUndoTakesItBack)
{
    serve ("{}", false);
    openStems();
    // The master's make-up as the user's own measure of the mix set it.
    ASSERT_TRUE ((bool) user ("mix.measure")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->shownStatusText().startsWith ("mix measured"); }, 30000)) << w->shownStatusText();
    const auto before = heard();
    const int undoDepth = w->undoDepth();

    autoMix();
    EXPECT_TRUE (w->shownStatusText().startsWith ("Auto Mix applied")) << w->shownStatusText() << "\n" << feed();
    EXPECT_EQ (paramsOf ("auto_mix").hasProperty ("print_midi"), false);
    EXPECT_EQ (service->messageBodies().size(), 0) << "no key, no model";

    // Each track alone sits at its role's distance from the lead.
    std::map<juce::String, double> alone;
    for (const auto& stem : amt::stems)
        alone[stem.name] = heard (w->trackByExactName (stem.name)).lufs;

    for (const auto& stem : amt::stems)
        EXPECT_NEAR (alone[stem.name] - alone["Lead Vox"], stem.offset, 3.0) << stem.name << " at " << alone[stem.name];

    // The master reaches the limiter's target under its ceiling.
    const auto after = heard();
    EXPECT_NEAR (after.lufs, amt::target, 1.0);
    EXPECT_LT (after.truePeakDb, amt::ceiling);
    EXPECT_GT (largestDifference (after.samples, before.samples), 0.01f) << "the balance is heard";

    // The feed shows the moves and offers the run back.
    EXPECT_GE (blocksOf (EngineerPanel::FeedView::move), 4) << feed();
    EXPECT_GE (undoRow(), 0) << feed();

    // One Edit > Undo takes the whole Auto Mix back, as heard.
    menu ("edit.undo");
    ASSERT_TRUE (finish()) << feed();
    EXPECT_EQ (w->undoDepth(), undoDepth) << "the user's own steps stay";
    EXPECT_TRUE (w->shownStatusText().startsWith ("undid the run (4 levels put back)")) << w->shownStatusText();
    EXPECT_LT (undoRow(), 0) << "the run is no longer offered";
    const auto undone = heard();
    EXPECT_NEAR (undone.lufs, before.lufs, 0.1);
    EXPECT_LT (largestDifference (undone.samples, before.samples), 1.0e-4f);
}

TEST_F (AppEngineerAutoMix, AnAutoMixTheBrainCannotTakeBackNoLongerHoldsEditUndo)
{
    serve ("{}", false);
    openStems ({ amt::stems[0], amt::stems[1] });
    ASSERT_EQ (w->undoDepth(), 1) << "the limiter the user added";
    autoMix();
    ASSERT_GE (undoRow(), 0) << feed();

    // The user moves every fader the Auto Mix set: nothing of it is left to take back.
    for (const auto& stem : { amt::stems[0], amt::stems[1] })
        ASSERT_TRUE ((bool) user ("track.set_gain", R"({"track": ")" + juce::String (stem.name) + R"(", "gain_db": -2.5})")["ok"]);

    menu ("edit.undo");
    ASSERT_TRUE (finish()) << feed();
    EXPECT_TRUE (w->shownStatusText().contains ("changed again since")) << w->shownStatusText();
    EXPECT_EQ (w->undoDepth(), 1);
    EXPECT_NEAR (fader ("Kick"), -2.5, 0.05) << "the user's faders stay";

    // The next Edit > Undo is the user's own again.
    menu ("edit.undo");
    ASSERT_TRUE (finish()) << feed();
    EXPECT_EQ (w->undoDepth(), 0) << "the limiter went";
    EXPECT_EQ (requestsOf ("undo").size(), 1);
}

TEST_F (AppEngineerAutoMix, WithAKeyTheModelsRefinementsLandAsMoves)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "", "tools": [{"name": "device__add", "input": {"track": "Lead Vox", "type": "comp", "params": {"ratio": 3}}}]},
        {"text": "A gentle compressor steadies the vocal."}]})");
    openStems();

    autoMix (R"({"brief": "warm"})");
    EXPECT_TRUE (w->shownStatusText().startsWith ("Auto Mix applied")) << w->shownStatusText() << "\n" << feed();

    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 2) << feed();
    juce::StringArray tools;
    for (const auto& tool : *bodies[0]["tools"].getArray())
        tools.add (tool["name"].toString());
    EXPECT_TRUE (tools.contains ("device__add"));
    EXPECT_FALSE (tools.contains ("agent__auto_mix") || tools.contains ("agent__run")) << "the brain's own runs are not offered";
    EXPECT_TRUE (juce::JSON::toString (bodies[0]["messages"]).contains ("warm"));

    // The compressor is on the vocal and in the feed as a move of its own.
    const auto chain = juce::JSON::toString (w->trackedNodes.at ("Lead Vox")->getChainVar());
    EXPECT_TRUE (chain.contains ("\"comp\"")) << chain;
    bool compMove = false;
    for (const auto* b : qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::move))
        compMove = compMove || (b->track == "Lead Vox" && b->moveType == "comp");
    EXPECT_TRUE (compMove) << feed();

    const auto after = heard();
    EXPECT_NEAR (after.lufs, amt::target, 1.0);
    EXPECT_LT (after.truePeakDb, amt::ceiling);
}

TEST_F (AppEngineerAutoMix, PrintToAudioAndAutoMixPrintsTheMidiPartAndMutesItsTrack)
{
    serve ("{}", false);
    openStems ({ amt::stems[0], amt::stems[1] });
    const auto synth = addSynthPart();

    // Auto Mix alone does not run on a MIDI part: it offers to print it first.
    // The master's make-up as the user's own measure of the mix set it (a measure writes it
    // outside the undo history).
    ASSERT_TRUE ((bool) user ("mix.measure")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->shownStatusText().startsWith ("mix measured"); }, 30000)) << w->shownStatusText();
    const int depth = w->undoDepth();
    const auto before = heard();
    autoMix();
    EXPECT_EQ (w->undoDepth(), depth);
    EXPECT_NEAR (fader ("Kick"), 0.0, 1.0e-6) << "nothing was mixed";

    // "Print to audio + auto mix" prints it, mutes its track and mixes the print.
    takeThePrintOffer();
    EXPECT_TRUE ((bool) paramsOf ("auto_mix")["print_midi"]);
    const auto status = w->shownStatusText();
    EXPECT_TRUE (status.startsWith (ebt::u8e ("Auto Mix applied \xc2\xb7 1 MIDI part printed to audio (the MIDI tracks are muted)")))
        << status << "\n" << feed();

    auto* midiTrack = w->trackByExactName (synth);
    ASSERT_NE (midiTrack, nullptr);
    EXPECT_TRUE (midiTrack->isMuted (false));
    auto* printed = printOf (*midiTrack);
    ASSERT_NE (printed, nullptr) << feed();
    EXPECT_GT (heard (printed).lufs, -50.0) << "the print plays";
    EXPECT_NEAR (heard().lufs, amt::target, 1.0) << "and is mixed with the rest";

    // One Edit > Undo takes the whole of it back, prints and levels together, as heard.
    menu ("edit.undo");
    ASSERT_TRUE (finish()) << feed();
    EXPECT_EQ (w->undoDepth(), depth) << "the user's own steps stay";
    EXPECT_FALSE (feed().contains ("FAILED")) << feed();
    EXPECT_FALSE (midiTrack->isMuted (false));
    EXPECT_NEAR (fader ("Kick"), 0.0, 0.05);
    EXPECT_EQ (printOf (*midiTrack), nullptr) << "the print goes";
    const auto undone = heard();
    EXPECT_NEAR (undone.lufs, before.lufs, 0.2);
}

TEST_F (AppEngineerAutoMix, APartPlayingIntoABusIsPrintedIntoThatBusAndHeardThroughIt)
{
    serve ("{}", false);
    openStems ({ amt::stems[0], amt::stems[1] });
    const auto synth = addSynthPart();
    auto* midiTrack = w->trackByExactName (synth);
    ASSERT_NE (midiTrack, nullptr);

    // The part plays into a bus of its own, made as the user makes one.
    ASSERT_TRUE ((bool) user ("group.create", R"({"stems": [")" + synth + R"("]})")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        auto* to = midiTrack->getOutput().getDestinationTrack();
        return to != nullptr && to->getName().startsWith ("bus:") && ! w->runThread.isThreadRunning();
    }, 30000)) << feed() << "\n" << w->shownStatusText();
    auto* bus = midiTrack->getOutput().getDestinationTrack();

    autoMix();
    takeThePrintOffer();
    EXPECT_TRUE (midiTrack->isMuted (false));
    auto* printed = printOf (*midiTrack);
    ASSERT_NE (printed, nullptr) << feed();
    EXPECT_EQ (printed->getOutput().getDestinationTrack(), bus) << "the print plays where its part did";

    // Heard: the print alone reaches the master through the bus, and not past it.
    printed->setSolo (true);
    EXPECT_GT (heard().lufs, -50.0) << "the print is heard through its bus";
    bus->setMute (true);
    EXPECT_LT (heard().lufs, -90.0) << "with the bus muted nothing of the print reaches the master";
    bus->setMute (false);
    printed->setSolo (false);
}

TEST_F (AppEngineerAutoMix, ATurnMakesAReturnAndABusAndUsesThemByTheIdsItWasAnswered)
{
    // The model makes a reverb and a bus in its first round, and in its second sends to the
    // one and turns down the other by the ids their replies gave it.
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "A reverb for the vocal, and kick and bass on a bus.", "tools": [
            {"name": "return__add", "input": {"kind": "reverb"}},
            {"name": "group__create", "input": {"stems": ["Kick", "Bass"]}}]},
        {"text": "", "tools": [
            {"name": "send__set", "input": {"source": "Lead Vox", "return": "reverb", "gain_db": -6}},
            {"name": "track__set_gain", "input": {"track": "bus:Bus", "gain_db": -12}}]},
        {"text": "The vocal sends to the reverb, and kick and bass play through their bus."}]})");
    openStems();
    const auto dry = heard();
    say ("Put a reverb on the vocal and put kick and bass on a bus");
    ASSERT_TRUE (finish (120000)) << feed();

    // What the model was told: the ids at once, nothing queued, and both uses ran.
    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 3) << feed();
    const auto resultsOf = [&bodies] (int body)
    {
        const auto messages = bodies.getReference (body)["messages"];
        juce::Array<juce::var> results;

        if (auto* blocks = messages[messages.size() - 1]["content"].getArray())
            for (const auto& block : *blocks)
                if (block["type"].toString() == "tool_result")
                    results.add (block);

        return results;
    };
    const auto first = resultsOf (1), second = resultsOf (2);
    ASSERT_EQ (first.size(), 2);
    ASSERT_EQ (second.size(), 2);
    const auto made = juce::JSON::parse (first[0]["content"].toString()), grouped = juce::JSON::parse (first[1]["content"].toString());
    EXPECT_EQ (made["return_id"].toString(), "reverb") << first[0]["content"].toString();
    EXPECT_EQ (grouped["bus_id"].toString(), "Bus") << first[1]["content"].toString();
    EXPECT_FALSE (made.hasProperty ("queued") || grouped.hasProperty ("queued"));
    for (const auto& result : second)
        EXPECT_FALSE ((bool) result.getProperty ("is_error", false)) << result["content"].toString();

    // The edit: the return fed by the vocal's send, kick and bass into the bus at -12 dB.
    auto* vox = w->trackByExactName ("Lead Vox");
    auto* ret = w->trackByExactName ("return:reverb");
    auto* bus = w->trackByExactName ("bus:Bus");
    ASSERT_NE (vox, nullptr);
    ASSERT_NE (ret, nullptr) << feed();
    ASSERT_NE (bus, nullptr) << feed();
    EXPECT_EQ (w->trackByExactName ("Kick")->getOutput().getDestinationTrack(), bus);
    EXPECT_EQ (w->trackByExactName ("Bass")->getOutput().getDestinationTrack(), bus);
    ASSERT_EQ (w->trackedNodes.count ("bus:Bus"), 1u);
    EXPECT_NEAR (fader ("bus:Bus"), -12.0, 0.05);
    te::AuxSendPlugin* send = nullptr;
    for (auto* plugin : vox->pluginList)
        if (auto* found = dynamic_cast<te::AuxSendPlugin*> (plugin))
            send = found;
    ASSERT_NE (send, nullptr);
    EXPECT_NEAR (send->getGainDb(), -6.0f, 0.05f);

    // Heard: the bus turns kick and bass down.
    const auto wet = heard();
    EXPECT_LT (wet.lufs, dry.lufs - 1.0) << "kick and bass are 12 dB down through their bus";

    // One Edit > Undo takes the whole turn back, and Redo brings it again.
    menu ("edit.undo");
    ASSERT_TRUE (qtest::pumpUntil ([this]
    {
        return w->trackByExactName ("return:reverb") == nullptr && w->trackByExactName ("bus:Bus") == nullptr;
    }, 10000)) << feed();
    EXPECT_EQ (w->trackByExactName ("Kick")->getOutput().getDestinationTrack(), nullptr);
    EXPECT_LT (largestDifference (heard().samples, dry.samples), 1.0e-4f) << "the mix is as it was before the turn";
    menu ("edit.redo");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackByExactName ("return:reverb") != nullptr; }, 10000)) << feed();

    // The return adds the vocal's reverb: without it the mix is another.
    ret = w->trackByExactName ("return:reverb");
    ASSERT_NE (ret, nullptr);
    ret->setMute (true);
    EXPECT_GT (largestDifference (heard().samples, wet.samples), 0.001f) << "the return is heard";
}

TEST_F (AppEngineerAutoMix, ARunShowsItsPassesAndEndsWithItsMovesAndTheLoudnessBeforeAndAfter)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Bringing the keys up.", "tools": [{"name": "track__set_gain", "input": {"track": "Keys", "gain_db": 4}}]},
        {"text": "Keys up 4 dB."},
        {"text": "The keys sit right now."}]})");
    openStems();
    w->turnMessage = "the keys are buried";

    ASSERT_TRUE (w->startRun());
    ASSERT_TRUE (finish (120000)) << feed();

    EXPECT_EQ (paramsOf ("run")["brief"].toString(), "the keys are buried");
    EXPECT_NEAR (fader ("Keys"), 4.0, 0.05);
    const auto text = feed();
    EXPECT_TRUE (text.contains ("pass 1 of 3: 1 move")) << text;
    EXPECT_TRUE (text.contains ("pass 2 of 3: nothing more to change")) << text;
    EXPECT_EQ (service->messageBodies().size(), 3);

    const auto moves = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::move);
    ASSERT_EQ (moves.size(), 1u) << text;
    EXPECT_EQ (moves[0]->track, "Keys");
    const auto deltas = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::delta);
    ASSERT_FALSE (deltas.empty()) << text;
    EXPECT_TRUE (deltas.back()->was.startsWith ("LUFS ")) << deltas.back()->was;
    EXPECT_TRUE (text.contains ("2 passes")) << text;
    EXPECT_GE (undoRow(), 0);
}

TEST_F (AppEngineerAutoMix, AdviceListsMovesAndChangesNothingUntilApproved)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "", "tools": [{"name": "propose_move", "input": {"stem": "Keys", "type": "gain", "params": {"delta_db": 4},
                                                                   "rationale": "the keys are buried"}}]},
        {"text": "Lift the keys 4 dB."},
        {"text": "", "tools": [{"name": "track__set_gain", "input": {"track": "Keys", "gain_db": 4}}]},
        {"text": "Keys up 4 dB."}]})");
    openStems();
    const int depth = w->undoDepth();

    ASSERT_TRUE ((bool) user ("agent.advise", R"({"brief": "are the keys loud enough?"})")["ok"]);
    ASSERT_TRUE (finish (60000)) << feed();

    const auto previews = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::move);
    ASSERT_EQ (previews.size(), 1u) << feed();
    EXPECT_TRUE (previews[0]->preview);
    EXPECT_EQ (previews[0]->track, "Keys");
    EXPECT_TRUE (feed().contains ("Lift the keys 4 dB.")) << feed();
    EXPECT_NEAR (fader ("Keys"), 0.0, 1.0e-6);
    EXPECT_EQ (w->undoDepth(), depth) << "advice changes nothing";
    EXPECT_EQ (brainLines ("daw_reply"), 0);

    // Approving sends the request again as an agent turn, which acts.
    const int doIt = lastVerbsRow ([] (const auto& b) { return b.offerDoIt; });
    ASSERT_GE (doIt, 0) << feed();
    ASSERT_TRUE (w->engineerPanel->pressDoIt ((size_t) doIt));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return requestsOf ("chat").size() == 1; }, 10000));
    ASSERT_TRUE (finish (60000)) << feed();
    EXPECT_EQ (requestsOf ("chat")[0]["mode"].toString(), "agent");
    EXPECT_NEAR (fader ("Keys"), 4.0, 0.05);

    // The model acting on the approval was sent the advice turn with the moves it proposed,
    // then the user's yes.
    const auto bodies = service->messageBodies();
    ASSERT_GE (bodies.size(), 3) << feed();
    const auto approval = bodies[2]["messages"];
    const auto told = juce::JSON::toString (approval, true);
    EXPECT_TRUE (told.contains ("are the keys loud enough?")) << told;
    EXPECT_TRUE (told.contains ("Lift the keys 4 dB.")) << told;
    EXPECT_TRUE (told.contains ("the keys are buried")) << told;
    EXPECT_TRUE (feed().contains ("Keys up 4 dB.")) << feed();
}

TEST_F (AppEngineerAutoMix, UndoRunTakesBackExactlyTheTurnsChangesAndKeepsATrackTheUserAddedOnTop)
{
    undoTurnWithTheUsersEditInBetween (false, "track.add_midi", R"({"name": "Pad", "instrument": "none"})",
                                       [this] { EXPECT_NE (w->trackByExactName ("Pad"), nullptr) << "the user's track stays"; });
}

TEST_F (AppEngineerAutoMix, CtrlAltZTakesBackExactlyTheTurnsChangesAndKeepsTheUsersFaderInBetween)
{
    undoTurnWithTheUsersEditInBetween (true, "track.set_gain", R"({"track": "Keys", "gain_db": -6})",
                                       [this] { EXPECT_NEAR (fader ("Keys"), -6.0, 0.05) << "the user's fader stays"; });
}

TEST_F (AppEngineerAutoMix, TheFeedsUndoRunLinkClickedWhileAReadoutHoldsTheErrandThreadTakesTheTurnBackOnceItEnds)
{
    // The brain holds its observations while the file "go" is missing: a readout then keeps
    // the errand thread, as a long one does.
    const auto go = home().getChildFile ("go");
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"observations": {"hold_until_file": )"
                                         + juce::JSON::toString (go.getFullPathName()) + "}}}"));
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "", "tools": [{"name": "track__set_gain", "input": {"track": "Kick", "gain_db": -4}}]},
        {"text": "Kick down."}]})");
    openStems();
    say ("Kick down a little");
    ASSERT_TRUE (finish());
    ASSERT_NEAR (fader ("Kick"), -4.0, 0.05) << feed();
    const int row = undoRow();
    ASSERT_GE (row, 0) << feed();

    // The window on the desktop, the feed painted so that its links have their places.
    showWithEngineer();
    auto& panel = *w->engineerPanel;
    panel.feed.scrollBlockIntoView (row);
    autoMixPostedRan();
    {
        juce::Image shot (juce::Image::RGB, juce::jmax (1, panel.feed.getWidth()), juce::jmax (1, panel.feed.getHeight()), true);
        juce::Graphics g (shot);
        panel.feed.paintEntireComponent (g, true);
    }
    std::optional<juce::Rectangle<int>> link;
    for (const auto& z : panel.feed.zones)
        if (z.code == 0 && z.block == row)
            link = z.area;
    ASSERT_TRUE (link.has_value()) << "the run's line shows no undo run link";

    const int observationsBefore = requestsOf ("observations").size();
    ASSERT_TRUE (go.deleteFile());
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return requestsOf ("observations").size() > observationsBefore; }, 30000));
    ASSERT_TRUE (w->runThread.isThreadRunning());

    // Two clicks while the readout runs: the undo waits for it, once.
    qtest::PeerMouse mouse (*w);
    mouse.click (panel.feed, link->getCentre());
    mouse.click (panel.feed, link->getCentre());
    EXPECT_EQ (w->afterTurnJobs.size(), 1u);
    EXPECT_NEAR (fader ("Kick"), -4.0, 0.05) << "nothing is undone while the errand thread is held";

    // The readout ends; the session's ticks run the undo.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        w->timerCallback();
        return ! requestsOf ("undo").isEmpty() && ! w->runThread.isThreadRunning() && std::abs (fader ("Kick")) < 0.05;
    }, 30000)) << feed() << "\n" << w->shownStatusText();
    EXPECT_TRUE (w->afterTurnJobs.empty());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return undoRow() < 0; }, 10000)) << "the run is still offered\n" << feed();
    EXPECT_TRUE (w->shownStatusText().startsWith ("undid the run")) << w->shownStatusText();
    w->removeFromDesktop();
}
