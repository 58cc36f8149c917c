// The assistant's commands, on a session with or without a window: a run, an undo of a run,
// Auto Mix, advice, a transpose and a reference start the session's errands (the host's way
// where it has one) or wait for the turn that runs; cancelling withdraws the running one.
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/core/brain/AfterTurn.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/RoutingErrands.h"
#include "daw/core/UndoFollowUp.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace agent_session_commands_detail
{
    using Call = dawcmd::Call;

    const juce::String agentDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    juce::var agentBusy()    { return Call::fail (juce::String::fromUTF8 (Call::brainBusyText)); }

    bool errandRuns (const Call& call)    { return call.session.errands().isRunning(); }

    /** The assistant called the command from its own running errand. */
    bool insideOwnTurn (const Call& call)    { return call.agentTurn && errandRuns (call); }

    /** The command waits for the running errand's end (daw/core/brain/AfterTurn.h). */
    juce::var afterTurn (Call& call, const juce::var& args)
    {
        const Call waiting (call.session, call.host, call.id, args, call.row, call.agentTurn);
        return dawcore::afterturn::queue (call.session, waiting);
    }

    juce::var afterTurn (Call& call)    { return afterTurn (call, call.args); }

    /** The errand that runs is one of the assistant's turns (not a readout or a registration,
        which hold the errand thread only for a moment). */
    bool turnRuns (const Call& call)    { return call.session.turns().turnErrandRuns.load(); }

    //==============================================================================
    juce::var agentRun (Call& call)
    {
        if (auto* edit = call.session.edit(); edit != nullptr && edit->getTransport().isRecording())
            return Call::fail ("stop recording first" + agentDash + "a mix run edits the tracks being captured");

        if (insideOwnTurn (call))
            return Call::fail (dawcmd::ownTurnRunRefusal ("agent.run", "Run Agent"));

        return call.session.startErrand ("run") ? Call::ok() : agentBusy();
    }

    juce::var agentUndo (Call& call)
    {
        auto& session = call.session;

        if (insideOwnTurn (call))
        {
            auto copy = call.args.isObject() ? call.args.clone() : juce::var (new juce::DynamicObject());

            if (call.strArg ("gesture").isEmpty() && ! session.turns().runMarks.empty())
                copy.getDynamicObject()->setProperty ("gesture", session.turns().runMarks.back().name);

            return afterTurn (call, copy);
        }

        // A background errand (a readout, a registration) holds the errand thread only for a
        // moment: the undo runs when it ends. An engineer's turn still refuses it.
        if (errandRuns (call))
            return turnRuns (call) ? agentBusy() : afterTurn (call);

        return dawcore::undofollowup::takeBackRun (session, call.strArg ("gesture")) ? Call::ok() : afterTurn (call);
    }

    juce::var agentAutoMix (Call& call)
    {
        auto& inputs = call.session.turnInputs();

        if (insideOwnTurn (call))
            return Call::fail (dawcmd::ownTurnRunRefusal ("agent.auto_mix", "Auto Mix"));

        if (errandRuns (call))
            return agentBusy();

        inputs.autoMixBrief = call.strArg ("brief");
        inputs.autoMixPrintMidi = call.args.getProperty ("print_midi", false);

        auto* asked = new juce::DynamicObject();
        asked->setProperty ("turn", "automix");
        asked->setProperty ("phase", "asked");
        asked->setProperty ("said", (inputs.autoMixPrintMidi ? juce::String ("print to audio + auto mix") : juce::String ("auto mix"))
                                        + (inputs.autoMixBrief.isNotEmpty() ? agentDash + inputs.autoMixBrief : juce::String()));
        asked->setProperty ("working", juce::String::fromUTF8 ("auto mix building\xe2\x80\xa6"));
        call.host.turnEvent (juce::var (asked));

        call.session.startErrand ("automix");
        return Call::ok();
    }

    juce::var agentAdvise (Call& call)
    {
        auto& inputs = call.session.turnInputs();

        if (insideOwnTurn (call))
            return afterTurn (call);

        const auto previous = inputs.message;

        if (const auto brief = call.strArg ("brief"); brief.isNotEmpty())
            inputs.message = brief;

        if (call.session.startErrand ("advise"))
            return Call::ok();

        inputs.message = previous;
        return agentBusy();
    }

    juce::var agentTranspose (Call& call)
    {
        const auto tonic = call.strArg ("tonic");

        if (tonic.isEmpty())
            return Call::fail ("transpose needs a tonic");

        if (! errandRuns (call))
        {
            call.session.turnInputs().transposeTonic = tonic;
            return call.session.startErrand ("transpose") ? Call::ok() : agentBusy();
        }

        if (! call.agentTurn)
            return agentBusy();

        const auto queued = dawcore::routingerrands::busy (call.session, "transpose", call.args, true);
        return queued.isVoid() ? agentBusy() : queued;
    }

    juce::var agentReference (Call& call)
    {
        const auto path = call.strArg ("path");

        if (path.isEmpty())
        {
            if (call.agentTurn || ! call.host.referenceDoor (true))
                return call.needs ("path: the reference file (the chooser is the user's own door)");

            return Call::ok();
        }

        if (insideOwnTurn (call))
            return afterTurn (call);

        if (! errandRuns (call))
        {
            call.session.turnInputs().referencePath = path;
            dawcore::reference::showLoading (call.session);

            if (call.session.startErrand ("reference"))
                return Call::ok();
        }

        return agentBusy();
    }

    /** Side answers still to come are dropped (the host says so where it shows them); a run
        on the errand thread is withdrawn at the brain, unless the thread only drains the
        chats' answers. */
    juce::var agentCancel (Call& call)
    {
        dawcore::chatsend::dropAsides (call.session, juce::String::fromUTF8 ("stopped \xe2\x80\x94 that answer won't come"));

        auto& errands = call.session.errands();

        if (call.session.brainLink().brainUp.load() && errands.isRunning() && errands.current != "drain_chat")
        {
            call.session.brain().client().cancelRun();
            call.host.statusNow (juce::String::fromUTF8 ("cancelling\xe2\x80\xa6"));
        }

        return Call::ok();
    }
}

namespace dawcmd
{
void registerAgentSessionCases (SessionCaseTable& table)
{
    using namespace agent_session_commands_detail;
    table[10756] = agentRun;
    table[10757] = agentCancel;
    table[10758] = agentUndo;
    table[10759] = agentAutoMix;
    table[10760] = agentAdvise;
    table[10761] = agentTranspose;
    table[10762] = agentReference;
}
}
