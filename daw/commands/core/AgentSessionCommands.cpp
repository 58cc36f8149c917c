// The assistant's commands that a session runs on its own: cancelling the running errand.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"

namespace agent_session_commands_detail
{
    using Call = dawcmd::Call;

    /** Side answers still to come are dropped (the host says so where it shows them); a run
        on the errand thread is withdrawn at the brain, unless the thread only drains the
        chats' answers. */
    juce::var agentCancel (Call& call)
    {
        call.host.dropSideAnswers (juce::String::fromUTF8 ("stopped \xe2\x80\x94 that answer won't come"));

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
    table[10757] = agentCancel;
}
}
