// The chat's asides to the brain while a turn runs and the stored choices of how the next
// message goes.
#include "daw/core/brain/ChatSend.h"

#include "daw/agent/AgentModels.h"
#include "daw/agent/BrainParams.h"
#include "daw/app/Prefs.h"
#include "daw/core/Session.h"

namespace chat_send_core_detail
{
    void saveChatPrefs()  { dawprefs::save (dawprefs::defaultPrefsFile(), dawprefs::live()); }
}

namespace dawcore::chatsend
{
bool sendAside (Session& session, const juce::String& message, const Choice* choice)
{
    if (! session.brain().isUp())
        return false;

    auto& waits = session.chatWaits();
    const auto chatId = ++waits.lastId;
    const auto id = juce::String (chatId);
    {
        const juce::ScopedLock sl (waits.lock);
        waits.pending[id] = juce::Time::getMillisecondCounter();
    }

    auto* params = new juce::DynamicObject();
    params->setProperty ("chat_id", chatId);
    params->setProperty ("message", message);
    params->setProperty ("session_id", session.turnInputs().chatSessionId);

    if (choice != nullptr)
    {
        params->setProperty ("model", choice->model);
        params->setProperty ("effort", choice->effort);
        params->setProperty ("fast", choice->fast && agentmodels::hasFast (choice->model));
    }

    if (session.brain().client().notify ("chat_async", juce::var (params), BrainClient::Push::reliable))
        return true;

    const juce::ScopedLock sl (waits.lock);
    waits.pending.erase (id);
    return false;
}

bool asideAnswered (Session& session, const juce::String& chatId)
{
    auto& waits = session.chatWaits();
    const juce::ScopedLock sl (waits.lock);
    return waits.pending.erase (chatId) > 0;
}

void chooseLlm (Session& session, const juce::String& model, const juce::String& effort)
{
    auto& prefs = dawprefs::live();
    prefs.agentModel = model;
    prefs.agentEffort = effort;
    chat_send_core_detail::saveChatPrefs();

    session.brain().client().notify ("set_llm", dawagent::brainParams ({ { "model", model }, { "reasoning", effort } }),
                                     BrainClient::Push::reliable);
}

juce::String chooseFast (bool fast)
{
    dawprefs::live().agentFast = fast;
    chat_send_core_detail::saveChatPrefs();
    return fast ? "engineer: Fast output on from the next message - twice the price; your own API key, once Anthropic "
                  "has switched it on for your account"
                : "engineer: Fast output off from the next message";
}

void chooseAgentMode (bool agentMode)
{
    dawprefs::live().agentMode = agentMode;
    chat_send_core_detail::saveChatPrefs();
}
}
