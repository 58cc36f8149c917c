// The model, effort, fast output and mode of the engineer's next message: the session's
// choice, as the preferences store it, what the composer shows of it and what an errand takes.
#include "daw/core/brain/ModelChoice.h"

#include "daw/agent/AgentModels.h"
#include "daw/agent/BrainParams.h"
#include "daw/app/Prefs.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainLink.h"

namespace dawcore::modelchoice
{
// Carries the choice of model, effort, fast output and mode between the preferences, the session
// and the inputs of a turn. The session holds a standing choice and, beside it, an optional one
// for a single errand, which wins once and is then gone. Effort and fast output are kept as picked
// and fitted to the model only where they are shown or used.
ModelChoice fromPrefs (const dawprefs::Prefs& prefs)
{
    ModelChoice choice;
    // A stored id that the model list doesn't hold falls back to the default model, while the
    // other three fields are taken as they are.
    choice.model = agentmodels::ids().contains (prefs.agentModel) ? prefs.agentModel : juce::String (ModelChoice::defaultModel);
    choice.effort = prefs.agentEffort;
    choice.fast = prefs.agentFast;
    choice.agentMode = prefs.agentMode;
    return choice;
}

ModelChoice stored()
{
    return fromPrefs (dawprefs::live());
}

void intoPrefs (const ModelChoice& choice, dawprefs::Prefs& prefs)
{
    prefs.agentModel = choice.model;
    prefs.agentEffort = choice.effort;
    prefs.agentFast = choice.fast;
    prefs.agentMode = choice.agentMode;
}

void reload (Session& session)
{
    session.modelChoice() = stored();
}

bool tellBrain (Session& session)
{
    auto& brain = session.brain().client();

    if (! brain.isConnected())
        return false;

    // Reads the live preferences and not the session's choice, so a new choice has to be stored
    // there before this call for the brain to hear of it.
    const auto& prefs = dawprefs::live();
    brain.notify ("set_llm", dawagent::brainParams ({ { "model", prefs.agentModel }, { "reasoning", prefs.agentEffort } }),
                  BrainClient::Push::reliable);
    return true;
}

juce::String modelLabel (const juce::String& id)
{
    int count = 0;
    const auto* rows = agentmodels::models (count);

    for (int i = 0; i < count; ++i)
        if (id == rows[i].id)
            return rows[i].label;

    return id;
}

juce::String effortCaption (const ModelChoice& choice)
{
    // The caption shows the effort the model will run with, which can differ from the one picked.
    const auto effort = agentmodels::effectiveEffort (choice.model, choice.effort);
    auto caption = effort.isEmpty() ? juce::String ("No effort") : agentmodels::effortLabel (effort);

    if (choice.fast && agentmodels::hasFast (choice.model))
        caption << juce::String::fromUTF8 (" \xc2\xb7 Fast");

    return caption;
}

juce::String pickedLine (const juce::String& model, const juce::String& effort)
{
    const auto runs = agentmodels::effectiveEffort (model, effort);
    const auto suffix = runs.isNotEmpty() ? juce::String::fromUTF8 (" \xc2\xb7 ") + agentmodels::effortLabel (runs) : juce::String();
    return "engineer: " + modelLabel (model) + suffix + " from the next message";
}

void forNextErrand (Session& session, std::optional<ModelChoice> choice)
{
    session.nextErrandChoice() = std::move (choice);
}

void takeForErrand (Session& session, const juce::String& errandName)
{
    // Taken out before the early return, so a one-time choice is used up even by an errand that
    // leaves the turn's inputs alone and can't leak into a later one.
    const auto own = std::exchange (session.nextErrandChoice(), std::nullopt);

    // Off the message thread only a "chat" errand goes on to set the turn's inputs.
    if (errandName != "chat" && ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto& choice = own.has_value() ? *own : session.modelChoice();
    auto& in = session.turnInputs();
    in.model = choice.model;
    in.effort = choice.effort;
    in.fast = choice.fast && agentmodels::hasFast (choice.model);
}
}
