// The commands that start or queue the assistant's errands (cancelling, undo, redo and saving
// run on the session: daw/commands/core/AgentSessionCommands.cpp, EditSessionCommands.cpp).
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/agent/ReferenceDoors.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/playback/TransportControl.h"

namespace agent_commands_detail
{
    using Call = DawComponent::CommandCall;

    const juce::String agentCmdDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    juce::var agentBusy()    { return Call::fail (juce::String::fromUTF8 (Call::brainBusyText)); }

    /** The assistant called the command from its own running errand. */
    bool agentInsideOwnTurn (const Call& call)
    {
        // Both halves matter: the assistant can call while no errand is running, and the user can
        // call while one is. Only the two together mean that the caller sits on the errand thread
        // it would have to wait for.
        return call.agentTurn && call.window.runThread.isThreadRunning();
    }

    bool agentTransportRecords (Call& call)
    {
        return call.edit() != nullptr && call.edit()->getTransport().isRecording();
    }

    //==============================================================================
    juce::var agentRun (Call& call)
    {
        if (agentTransportRecords (call))
            return Call::fail ("stop recording first" + agentCmdDash + "a mix run edits the tracks being captured");

        // Asked before startRun, so the assistant gets a refusal that names the command instead of
        // the general busy text.
        if (agentInsideOwnTurn (call))
            return Call::fail (dawcmd::ownTurnRunRefusal ("agent.run", "Run Agent"));

        return call.window.startRun() ? Call::ok() : agentBusy();
    }

    // Three ways through: a call from inside the assistant's turn is queued, one that meets
    // another errand is refused or queued depending on agentErrandRunning, and one that finds the
    // thread free starts at once.
    juce::var agentUndo (Call& call)
    {
        auto& w = call.window;

        if (agentInsideOwnTurn (call))
        {
            // The arguments are cloned so that the property added below does not show up in the
            // call's own object; a call without an argument object gets a new one to hold it.
            auto copy = call.args.isObject() ? call.args.clone() : juce::var (new juce::DynamicObject());

            // The target is fixed now, not when the queued undo runs. With marks "A" then "B" and
            // no gesture argument, the copy carries "B"; a gesture given by the caller passes
            // through unchanged, and without marks none is added.
            if (call.strArg ("gesture").isEmpty() && ! w.agentMixMarks.empty())
                copy.getDynamicObject()->setProperty ("gesture", w.agentMixMarks.back().name);

            return call.queueAfterTurn (&copy);
        }

        // A background errand (a readout, a registration) holds the errand thread only for a
        // moment: the undo runs when it ends. An engineer's turn still refuses it.
        if (w.runThread.isThreadRunning())
            return w.agentErrandRunning.load() ? agentBusy() : call.queueAfterTurn();

        // Set before startAction, because the action is started by name only and has no other way
        // to get the gesture. It is empty when none was given.
        w.undoGesture = call.strArg ("gesture");
        return w.startAction ("undo") ? Call::ok() : call.queueAfterTurn();
    }

    juce::var agentAutoMix (Call& call)
    {
        auto& w = call.window;

        if (agentInsideOwnTurn (call))
            return Call::fail (dawcmd::ownTurnRunRefusal ("agent.auto_mix", "Auto Mix"));

        if (w.runThread.isThreadRunning())
            return agentBusy();

        // Written only after the busy check, so a refused call leaves the brief and the print
        // switch of a running errand alone.
        w.autoMixBrief = call.strArg ("brief");
        w.autoMixPrintMidi = call.args.getProperty ("print_midi", false);

        // With print_midi true and the brief "warmer" the feed shows "print to audio + auto mix",
        // the dash, then "warmer"; without a brief the dash is left out too.
        const auto said = (w.autoMixPrintMidi ? juce::String ("print to audio + auto mix") : juce::String ("auto mix"))
                          + (w.autoMixBrief.isNotEmpty() ? agentCmdDash + w.autoMixBrief : juce::String());
        w.toFeed ([said] (EngineerPanel& p)
        {
            p.userLine (said);
            p.beginRun (juce::String::fromUTF8 ("auto mix building\xe2\x80\xa6"));
        });

        w.startAction ("automix");
        return Call::ok();
    }

    juce::var agentAdvise (Call& call)
    {
        auto& w = call.window;

        if (agentInsideOwnTurn (call))
            return call.queueAfterTurn();

        // Kept so that a start that is turned down can put the message back; an empty brief leaves
        // turnMessage as it was.
        const auto previous = w.turnMessage;

        if (const auto brief = call.strArg ("brief"); brief.isNotEmpty())
            w.turnMessage = brief;

        if (w.startAction ("advise"))
            return Call::ok();

        w.turnMessage = previous;
        return agentBusy();
    }

    juce::var agentTranspose (Call& call)
    {
        auto& w = call.window;
        const auto tonic = call.strArg ("tonic");

        if (tonic.isEmpty())
            return Call::fail ("transpose needs a tonic");

        if (! w.runThread.isThreadRunning())
        {
            w.transposeTonic = tonic;
            return w.startAction ("transpose") ? Call::ok() : agentBusy();
        }

        // Reached only while the errand thread is busy, so agentTurn alone already means a call
        // from inside the assistant's turn: that one is queued, the user's is refused.
        return call.agentTurn ? call.queueRoutingJob ("transpose") : agentBusy();
    }

    juce::var agentReference (Call& call)
    {
        auto& w = call.window;
        const auto path = call.strArg ("path");

        if (path.isEmpty())
        {
            // Without a path the only way on is the file chooser, which needs a person at the
            // screen, so the assistant must name the file.
            if (call.agentTurn)
                return call.needs ("path: the reference file (the chooser is the user's own door)");

            dawagent::chooseReference (w);
            return Call::ok();
        }

        if (agentInsideOwnTurn (call))
            return call.queueAfterTurn();

        if (! w.runThread.isThreadRunning())
        {
            w.referencePath = path;

            // The card is optional: without one the action still starts, with no loading state and
            // no window opened here.
            if (w.referenceCard != nullptr)
            {
                w.referenceCard->setLoading();
                dawagent::openReferenceWindow (w);
            }

            if (w.startAction ("reference"))
                return Call::ok();
        }

        return agentBusy();
    }
}

int DawComponent::undoDepth() const
{
    return edit != nullptr ? edit->getUndoManager().getUndoDescriptions().size() : 0;
}

namespace dawcmd
{
void registerAgentCases (CaseTable& table)
{
    using namespace agent_commands_detail;
    table[10756] = agentRun;
    table[10758] = agentUndo;
    table[10759] = agentAutoMix;
    table[10760] = agentAdvise;
    table[10761] = agentTranspose;
    table[10762] = agentReference;
}
}
