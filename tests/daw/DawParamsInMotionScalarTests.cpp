// Device scalar parameters: engine changes written into lanes and chain, the flush and its
// undo step, macro-assigned targets, the fader's callback, changes made off the message
// thread, which source drives a parameter, the value range, and the stored entry a send or
// a return inside a send_return addresses.
#include "tests/daw/ChainPluginTestSupport.h"

#include "daw/devices/ChainScalarParams.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawHealing.h"

#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/support/MessageLoop.h"

namespace params_motion_scalar
{
    using namespace chain_plugin_test;
    using Scalar = te::DeviceChainPlugin::DeviceScalarParameter;

    juce::var scalarJson (const char* text)
    {
        auto v = juce::JSON::parse (juce::String (text));
        EXPECT_FALSE (v.isVoid()) << text;
        return v;
    }

    // The target must be one the chain knows, as the pointer is dereferenced even after a failed
    // EXPECT. A parameter of another class makes the reference cast throw std::bad_cast. The local
    // pointer ends with the call, so the reference relies on the chain keeping the parameter.
    Scalar& scalarOf (te::DeviceChainPlugin& chain, const juce::String& target)
    {
        auto p = chain.scalarParamFor (target);
        EXPECT_NE (p, nullptr) << target;
        return dynamic_cast<Scalar&> (*p);
    }

    // JUCE timers call back through the message loop, and a test body holds the message thread.
    // Delayed work such as the scalar flush can run only while the loop is pumped.
    void pumpMessages (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
}

namespace te = tracktion::engine;

class DawParamsInMotionScalar : public chain_plugin_test::ChainPluginTest
{
};

TEST_F (DawParamsInMotionScalar, AnEngineChangeWritesALaneAndTheEntryThenFlushesUndoably)
{
    using namespace params_motion_scalar;
    auto& chain = fresh();
    chain.setChain (scalarJson (R"({"entries": [{"type": "comp", "threshold_db": -12}]})"));
    auto& param = scalarOf (chain, "comp.threshold_db");
    EXPECT_FLOAT_EQ (param.getCurrentValue(), -12.0f) << "starts at the stored value";
    EXPECT_EQ (chain.scalarParamFor ("comp.threshold_db").get(), &param) << "one parameter per target";
    EXPECT_EQ (chain.scalarParamFor ("no.such_thing"), nullptr);

    // Drops the undo steps left by the setup, so that the canUndo() and undo() below speak for the
    // parameter changes and their flush alone.
    um().clearUndoHistory();
    um().beginNewTransaction();
    // Two changes in a row with no lane to begin with. They must leave a single point at time 0
    // holding the last value, -20, not one point per change.
    param.setParameter (-30.0f, juce::sendNotificationSync);
    param.setParameter (-20.0f, juce::sendNotificationSync);

    const auto points = chain.lanePoints ("comp.threshold_db");
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points[0].time, 0.0);
    EXPECT_EQ (points[0].value, -20.0f);
    // The chain's entry and the lane are updated at once, in the synchronous notification; only
    // the write of pelAutomation into the state waits.
    EXPECT_EQ ((double) chain.getChainVar()["entries"][0]["threshold_db"], -20.0);
    EXPECT_TRUE (chain.isScalarFlushPending());
    EXPECT_FALSE (chain.state.hasProperty ("pelAutomation")) << "stored only after 200 ms of quiet";

    // Half of the quiet time: the loop has run, so a flush that came too early would show here.
    pumpMessages (100);
    EXPECT_FALSE (chain.state.hasProperty ("pelAutomation"));
    // Polls for the flush instead of sleeping a fixed time; the 10 s is only an upper limit for a
    // slow machine.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! chain.isScalarFlushPending(); }, 10000));
    ASSERT_TRUE (chain.state.hasProperty ("pelAutomation"));
    ASSERT_TRUE (um().canUndo());
    // One undo must take the whole flush back, and since the property did not exist before it, the
    // property disappears again.
    um().undo();
    EXPECT_FALSE (chain.state.hasProperty ("pelAutomation"));
}

TEST_F (DawParamsInMotionScalar, AMacroAssignedTargetIsReseatedAndItsFlushIsNotUndoable)
{
    using namespace params_motion_scalar;
    auto rack = edit->getRackList().addNewRackType();
    ASSERT_NE (rack, nullptr);
    auto plugin = make (te::DeviceChainPlugin::xmlTypeName);
    // The plug-in has to sit in the rack, since the macro that will drive its parameter is created
    // on that rack.
    ASSERT_TRUE (rack->addPlugin (plugin, { 0.5f, 0.5f }, false));
    auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*plugin);
    chain.setChain (scalarJson (R"({"entries": [{"type": "comp", "threshold_db": -12}]})"));

    auto& param = scalarOf (chain, "comp.threshold_db");
    auto macro = rack->createMacroParameter();
    ASSERT_TRUE (macro->assignTo (param, 1.0f, 0.0f));
    EXPECT_TRUE (param.macroRowPresent());
    juce::String target;
    // The return value names the source, and the last argument receives the target it drives, here
    // in the form without an occurrence number.
    EXPECT_EQ (chain.drivenBy ("comp", 0, "threshold_db", target), "macro");
    EXPECT_EQ (target, "comp.threshold_db");

    // An engine automation change finds the base value elsewhere: re-seated at the start.
    EXPECT_FLOAT_EQ (param.getCurrentBaseValue(), -12.0f);
    param.getCurve().addPoint (te::TimePosition(), -30.0f, 0.0f, nullptr);
    // Following the curve leaves the base at the start of the range, neither at the stored -12 nor
    // at the curve's -30.
    param.updateToFollowCurve (te::TimePosition());
    EXPECT_FLOAT_EQ (param.getCurrentBaseValue(), param.valueRange.start);
    EXPECT_TRUE (param.assigned);

    // Cleared after the rack, chain and macro are set up, so any undo step found below could only
    // come from the parameter change or its flush.
    um().clearUndoHistory();
    param.setParameter (-40.0f, juce::sendNotificationSync);
    ASSERT_TRUE (chain.isScalarFlushPending());
    // Flushes directly instead of waiting out the quiet time, so no message loop is needed here.
    chain.flushScalarStateNow();
    EXPECT_TRUE (chain.state.hasProperty ("pelAutomation"));
    EXPECT_FALSE (um().canUndo()) << "only changes of assigned targets: not an undo step";

    // A project opened later makes the parameter again and seats it at its range start.
    auto copy = chain.state.createCopy();
    // Without its id the copy can become a second plug-in in the same edit instead of claiming the
    // identity of the first.
    copy.removeProperty (te::IDs::id, nullptr);
    auto reopened = edit->getPluginCache().createNewPlugin (copy);
    ASSERT_NE (reopened, nullptr);
    // Looked up by ID and not through scalarParamFor, so the test does not ask for the parameter
    // to be made: it must already exist from the stored state.
    auto* again = dynamic_cast<Scalar*> (reopened->getAutomatableParameterByID ("comp.threshold_db").get());
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->assigned);
    EXPECT_FLOAT_EQ (again->getCurrentBaseValue(), again->valueRange.start);
}

TEST_F (DawParamsInMotionScalar, TheFaderThroughItsCallbackWritesNoLane)
{
    using namespace params_motion_scalar;
    auto& chain = fresh();
    // The lane holds -3, a value different from the fader's -6, so a write into the lane would be
    // seen.
    chain.setLanes ({ { "gain.gain_db", { { 0.0, -3.0f, 0.0f } } } });
    float heard = 1.0f;
    // With this callback set, a change of the gain parameter is passed to it. The stem gain
    // follows and the target becomes overridden, but no lane is written and no flush is scheduled.
    chain.onScalarGainChange = [&heard] (float db) { heard = db; };
    scalarOf (chain, "gain.gain_db").setParameter (-6.0f, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (heard, -6.0f);
    EXPECT_FLOAT_EQ (chain.getStemGainDb(), -6.0f);
    EXPECT_EQ (chain.lanePoints ("gain.gain_db")[0].value, -3.0f) << "the lane is untouched";
    EXPECT_TRUE (chain.overriddenTargets().contains ("gain.gain_db")) << "and held by hand";
    EXPECT_FALSE (chain.isScalarFlushPending());
}

TEST_F (DawParamsInMotionScalar, WhatDrivesAParameter)
{
    auto& chain = fresh();
    juce::String target;

    struct Case { std::vector<te::DeviceChainPlugin::Lane> lanes; const char* word; const char* target; };
    // A lane counts under either spelling, eq#0 or plain eq, and the target comes back as the lane
    // spells it. A lane with no points drives nothing; then, as with no lanes at all, the word is
    // empty and the plain spelling is returned.
    const Case cases[] = {
        { { { "eq#0.gain_db", { { 0.0, 1.0f, 0.0f } } } }, "lane", "eq#0.gain_db" },
        { { { "eq.gain_db", { { 0.0, 1.0f, 0.0f } } } }, "lane", "eq.gain_db" },
        { { { "eq.gain_db", {} } }, "", "eq.gain_db" },
        { {}, "", "eq.gain_db" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        chain.setLanes (c.lanes);
        // The same string is passed for every case, so drivenBy must overwrite it even when
        // nothing drives the parameter.
        EXPECT_EQ (chain.drivenBy ("eq", 0, "gain_db", target), c.word);
        EXPECT_EQ (target, c.target);
    }

    // A hand move on a lane-driven parameter holds the lane; it no longer drives it.
    chain.setLanes ({ { "eq#0.gain_db", { { 0.0, 1.0f, 0.0f } } } });
    // The answer is what drove the parameter when the hand arrived, so it is "lane" although the
    // lane is held from then on.
    EXPECT_EQ (chain.handOnParam ("eq", 0, "gain_db", 4.0, true), "lane");
    EXPECT_EQ (chain.drivenBy ("eq", 0, "gain_db", target), "");

    // A modulated one moves its centre.
    chain.addModifier (juce::JSON::parse (R"({"target": "comp#1.ratio", "depth": 1})"));
    EXPECT_EQ (chain.handOnParam ("comp", 1, "ratio", 3.5, true), "modulator");
    EXPECT_DOUBLE_EQ (chain.getModifiers()[0].center, 3.5);
    EXPECT_EQ (chain.drivenBy ("width.width"), "");
}

TEST_F (DawParamsInMotionScalar, RangesComeFromTheClampTableAndFrequenciesAreLogarithmic)
{
    using Scalar = params_motion_scalar::Scalar;
    struct Case { const char* target; float lo, hi; };
    // The table is not limited to known devices. An unknown type with send_db gets -60 to 6,
    // whereas a send's own stops at 0; an unknown field, or a target with no dot, falls back to
    // -24 to 12.
    const Case cases[] = {
        { "gain.gain_db", -60.0f, 6.0f }, { "eq#3.q", 0.1f, 40.0f }, { "send#0.send_db", -60.0f, 0.0f },
        { "unknown.send_db", -60.0f, 6.0f }, { "unknown.whatever", -24.0f, 12.0f }, { "gain_db", -24.0f, 12.0f },
    };

    for (auto& c : cases)
    {
        const auto r = dawsession::deviceTargetRange (c.target);
        EXPECT_EQ (r.getStart(), c.lo) << c.target;
        EXPECT_EQ (r.getEnd(), c.hi) << c.target;
    }

    const auto freq = Scalar::rangeFor ("eq#0.freq_hz");
    // Halfway on a logarithmic scale is the geometric mean, sqrt (20 * 20000), about 632 Hz; a
    // linear range would give 10010. The threshold below is linear, with its middle at -30.
    EXPECT_NEAR (freq.convertFrom0to1 (0.5f), std::sqrt (20.0f * 20000.0f), 0.01f);
    EXPECT_NEAR (freq.convertTo0to1 (std::sqrt (20.0f * 20000.0f)), 0.5f, 1.0e-5f);
    EXPECT_NEAR (Scalar::rangeFor ("comp.threshold_db").convertFrom0to1 (0.5f), -30.0f, 1.0e-5f);

    juce::String type, field;
    int occurrence = -1;
    bool isExplicit = false;
    // A target with too many separators still splits: the type ends at the first #, the occurrence
    // is the number right after it, and the field is what follows the last dot. The "#2.b" between
    // them is dropped.
    EXPECT_TRUE (dawsession::splitDeviceTarget ("a#1#2.b.c", type, occurrence, isExplicit, field));
    EXPECT_EQ (type, "a");
    EXPECT_EQ (occurrence, 1);
    EXPECT_EQ (field, "c");
    // The flag decides whether occurrence 0 is written out, so both spellings of a first device
    // can be rebuilt as they were.
    EXPECT_EQ (dawsession::joinDeviceTarget ("eq", 0, true, "freq_hz"), "eq#0.freq_hz");
    EXPECT_EQ (dawsession::joinDeviceTarget ("comp", 0, false, "threshold_db"), "comp.threshold_db");
}

TEST_F (DawParamsInMotionScalar, AChangeOffTheMessageThreadIsHeardNextBlockAndCommittedByTheTimer)
{
    using namespace params_motion_scalar;
    auto& chain = chainOf (lane ("A"));
    chain.setChain (scalarJson (R"({"entries": [{"type": "eq", "shape": "peak", "freq_hz": 1000, "q": 1, "gain_db": 0}]})"));
    auto& param = scalarOf (chain, "eq#0.gain_db");
    prepare (chain, 256);

    struct Writer : juce::Thread
    {
        explicit Writer (Scalar& p) : juce::Thread ("writer"), param (p) {}
        void run() override { param.setParameter (5.0f, juce::dontSendNotification); }
        Scalar& param;
    } writer (param);

    writer.startThread();
    // Waiting for the thread to end makes sure the write has happened before the counters are
    // compared.
    ASSERT_TRUE (writer.waitForThreadToExit (60000));
    // Unequal counters mean a write is waiting: rtWriteSeq has moved on and rtDrainedSeq has not
    // yet caught up.
    EXPECT_NE (param.rtWriteSeq.load(), param.rtDrainedSeq.load());
    EXPECT_TRUE (chain.lanePoints ("eq#0.gain_db").empty()) << "nothing committed off the message thread";

    auto block = level (0.1f, 256);
    // The message loop has not been pumped since the write, so the 5 dB can reach the band only
    // through the audio path, not through the timer's commit.
    runBlock (chain, block, 0.0);
    EXPECT_FLOAT_EQ (chain.getMonitor().live().eqBands[0].spec.gainDb, 5.0f) << "heard in the next block";

    // The plug-in's timer commits it on the message thread.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return param.rtWriteSeq.load() == param.rtDrainedSeq.load()
                                             && chain.lanePoints ("eq#0.gain_db").size() == 1; }, 10000));
    // The poll also ends when its time runs out; checking each condition again shows which one was
    // not met.
    EXPECT_EQ (param.rtWriteSeq.load(), param.rtDrainedSeq.load());
    ASSERT_EQ (chain.lanePoints ("eq#0.gain_db").size(), 1u);
    EXPECT_EQ (chain.lanePoints ("eq#0.gain_db")[0].value, 5.0f);
    EXPECT_EQ ((double) chain.getChainVar()["entries"][0]["gain_db"], 5.0);
    chain.baseClassDeinitialise();
}

TEST_F (DawParamsInMotionScalar, SendsAndReturnsInsideASendReturnReadAndWriteTheirOwnEntry)
{
    using namespace params_motion_scalar;
    auto& chain = fresh();
    chain.setChain (scalarJson (R"({"entries": [{"type": "return_reverb", "decay_s": 1},
                                                {"type": "send_return", "send_db": -10,
                                                 "return_entries": [{"type": "return_delay", "delay_ms": 300},
                                                                    {"type": "return_reverb", "decay_s": 3}]}]})"));

    struct Case { const char* target; std::optional<float> value; };
    // The number counts the lone return as well, so the send_return is number 1. send#0 and the
    // unnumbered send land on the first entry, which has no send, and read nothing.
    // return_reverb#1 is the reverb inside the send_return.
    const Case cases[] = {
        { "send#1.send_db", -10.0f }, { "send#0.send_db", std::nullopt }, { "return_reverb.decay_s", 1.0f },
        { "return_reverb#1.decay_s", 3.0f }, { "return_delay.delay_ms", std::nullopt }, { "send.send_db", std::nullopt },
    };

    for (auto& c : cases)
    {
        const auto read = chain.entryField (c.target);
        // ASSERT and not EXPECT: past this line both optionals are filled or both are empty, so
        // testing one is enough before reading the two.
        ASSERT_EQ (read.has_value(), c.value.has_value()) << c.target;

        if (read.has_value())
            EXPECT_EQ (*read, *c.value) << c.target;
    }

    // The slot's kind is its reverb, so the delay inside it is no delay return of its own.
    scalarOf (chain, "send#1.send_db").setParameter (-20.0f, juce::sendNotificationSync);
    // The new decay must land in the nested reverb alone. The checks below look at the two places
    // it could go astray: the lone reverb in front and the delay next to it.
    scalarOf (chain, "return_reverb#1.decay_s").setParameter (6.0f, juce::sendNotificationSync);
    const auto entries = chain.getChainVar()["entries"];
    EXPECT_EQ ((double) entries[1]["send_db"], -20.0);
    EXPECT_EQ ((double) entries[1]["return_entries"][1]["decay_s"], 6.0);
    EXPECT_EQ ((double) entries[0]["decay_s"], 1.0);
    EXPECT_FALSE (entries[1]["return_entries"][0].hasProperty ("decay_s"));
    EXPECT_EQ (scalarOf (chain, "return_reverb#1.decay_s").getCurrentValue(), 6.0f);

    // Writing to an address that has no entry must leave the chain as it was, without creating a
    // send; the whole list is compared as text to show it.
    chain.writeChainField ("send#0.send_db", -3.0, true);
    EXPECT_EQ (juce::JSON::toString (chain.getChainVar()["entries"]), juce::JSON::toString (entries)) << "no entry, no change";
}

TEST_F (DawParamsInMotionScalar, AMidiMappingOfADeviceTargetIsRestoredAsAScalarParameter)
{
    auto& chain = chainOf (lane ("Keys"));
    auto mappings = edit->state.getOrCreateChildWithName ("CONTROLLERMAPPINGS", nullptr);
    juce::ValueTree row ("MAP");
    row.setProperty ("id", te::ParameterControlMappings::controllerIDForCC (7), nullptr);
    row.setProperty ("channel", 1, nullptr);
    // The row names its parameter by path: lane name, plug-in name, then device target. The first
    // part has to match the key in the nodes map below for the chain to be found.
    row.setProperty ("param", "Keys >> Pelvaron Chain >> comp.ratio", nullptr);
    mappings.appendChild (row, nullptr);

    std::map<juce::String, te::DeviceChainPlugin*> nodes { { "Keys", &chain } };
    dawsession::restoreMidiMappings (*edit, nodes);
    // The lookup by ID does not go through scalarParamFor, and the test never asked for
    // comp.ratio, so the parameter has to come from restoring the mapping.
    EXPECT_NE (dynamic_cast<params_motion_scalar::Scalar*> (chain.getAutomatableParameterByID ("comp.ratio").get()), nullptr);
}
