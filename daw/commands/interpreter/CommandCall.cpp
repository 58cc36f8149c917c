#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/io/JsonWriter.h"

#include <cmath>

namespace command_call_detail
{
    /** The text is the same for every call: made once. */
    const juce::String& sharedLevelRangeError()
    {
        static const juce::String text = dawcmd::levelRangeError();
        return text;
    }
}

const char* const DawComponent::CommandCall::brainBusyText
    = "a brain action is already running \xe2\x80\x94 wait for it to finish, or cancel it";
const char* const DawComponent::CommandCall::routingBusyText
    = "routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment";

const char* const DawComponent::CommandCall::afterTurnNote
    = "queued: it runs the moment this turn ends, not inside it (a turn holds the one line to the engine). Do not call it "
      "again and do not report a result; tell the user it happens as you finish, and that it is refused if you change "
      "anything else first when it is agent.undo.";

DawComponent::CommandCall::CommandCall (DawComponent& w, int commandId, const juce::var& a, const dawcmd::Spec* r, bool turn)
    : CommandCall (w, w, commandId, a, r, turn)
{
}

DawComponent::CommandCall::CommandCall (DawComponent& w, dawcore::SessionHost& h, int commandId, const juce::var& a,
                                        const dawcmd::Spec* r, bool turn)
    : window (w), host (h), id (commandId), args (a), row (r),
      key (r != nullptr ? dawcmd::keyForId (r->id) : juce::String()),
      argsObject (a.getDynamicObject()),
      agentTurn (turn),
      levelRangeError (command_call_detail::sharedLevelRangeError())
{
}

juce::var DawComponent::CommandCall::ok()
{
    static const juce::Identifier okKey ("ok");
    auto* o = new juce::DynamicObject();
    o->setProperty (okKey, true);
    return juce::var (o);
}

juce::var DawComponent::CommandCall::fail (const juce::String& text)
{
    return dawcmd::failReply (text);
}

juce::var DawComponent::CommandCall::queuedReply (const juce::String& note)
{
    auto reply = ok();
    reply.getDynamicObject()->setProperty ("queued", true);
    reply.getDynamicObject()->setProperty ("note", note);
    return reply;
}

juce::var DawComponent::CommandCall::queueAfterTurn (const juce::var* withArgs) const
{
    const auto& queued = withArgs != nullptr ? *withArgs : args;
    const auto text = tracktion::engine::json::toString (queued, true, 15);
    bool waiting = false;

    for (const auto& job : window.afterTurnJobs)
        waiting = waiting || (job.commandId == id && tracktion::engine::json::toString (job.args, true, 15) == text);

    if (! waiting)
        window.afterTurnJobs.push_back ({ id, queued.clone(), false });

    host.status (key + juce::String::fromUTF8 (" \xe2\x80\x94 runs when this turn ends"));
    return queuedReply (afterTurnNote);
}

void DawComponent::CommandCall::copyWaitingCoedits (juce::Array<juce::var>& rows, juce::StringArray& renames) const
{
    {
        const juce::ScopedLock sl (window.coeditLock);
        rows = dawsession::coeditEntries (window.coeditQueue, window.coeditSent);
    }

    const juce::ScopedLock sl (window.renameLock);
    renames = window.pendingRenames;
}

juce::var DawComponent::CommandCall::needs (const juce::String& what) const
{
    return fail (dawcmd::keyForId (id) + " needs " + what);
}

const juce::var* DawComponent::CommandCall::arg (const char* name) const
{
    return dawcmd::argNamed (argsObject, name);
}

bool DawComponent::CommandCall::hasArg (const char* name) const
{
    auto* value = arg (name);
    return value != nullptr && ! value->isVoid();
}

juce::String DawComponent::CommandCall::strArg (const char* name) const
{
    auto* value = arg (name);
    return value != nullptr ? value->toString() : juce::String();
}

bool DawComponent::CommandCall::boolArg (const char* name, bool fallback) const
{
    auto* value = arg (name);
    return value != nullptr && ! value->isVoid() ? (bool) *value : fallback;
}

bool DawComponent::CommandCall::sceneArg (int& scene, juce::var& refusal) const
{
    scene = -1;

    if (intArg ("scene", -1, 0, 511, scene).isNotEmpty() || scene < 0)
    {
        refusal = fail (key + " needs a scene index in 0..511");
        return false;
    }

    return true;
}

juce::String DawComponent::CommandCall::wholeNumberArg (const char* name, int fallback, int low, int high, int& out) const
{
    const auto* found = arg (name);

    if (found == nullptr || found->isVoid())
    {
        out = fallback;
        return {};
    }

    const auto& v = *found;
    const bool whole = v.isInt() || v.isInt64()
                    || (v.isDouble() && std::isfinite ((double) v) && std::floor ((double) v) == (double) v);

    if (! whole)
        return juce::String (name) + " must be a whole number";

    const auto n = (double) v;

    if (n < low || n > high)
        return juce::String (name) + " must be " + juce::String (low) + ".." + juce::String (high);

    out = (int) n;
    return {};
}

bool DawComponent::CommandCall::numArg (const char* name, double lower, double upper, double& out, juce::String& error) const
{
    return dawcmd::numArg (args, name, lower, upper, out, error);
}

juce::String DawComponent::CommandCall::notConnectedRefusal (const juce::String& key, const char* argName, const juce::String& text,
                                                           bool input, const juce::StringArray& connected)
{
    return key + ": " + argName + " \"" + text.substring (0, 60) + "\" is not a connected MIDI " + (input ? "input" : "output") + " - "
         + (connected.isEmpty() ? juce::String ("none is connected") : "they are " + connected.joinIntoString (", ").substring (0, 240));
}

juce::String DawComponent::CommandCall::returnIdOf (const juce::String& text)
{
    return text.startsWith ("return:") ? text.fromFirstOccurrenceOf (":", false, false) : text;
}

void DawComponent::CommandCall::beginStep (const juce::String& name) const
{
    ++dawsession::userEditCount();

    // Inside the assistant's turn the change joins the turn's own transaction.
    if (! agentTurn)
        if (auto* e = edit())
            e->getUndoManager().beginNewTransaction (name);
}

juce::String DawComponent::CommandCall::frozenRefusalOf (const tracktion::engine::Track* track) const
{
    return track != nullptr ? dawsession::frozenRefusal (*track, "an edit of its clips or devices") : juce::String();
}

tracktion::engine::AudioTrack* DawComponent::CommandCall::trackOfRack (const juce::String& rackId) const
{
    auto* e = edit();

    if (e == nullptr)
        return nullptr;

    for (auto* track : tracktion::engine::getAudioTracks (*e))
        for (auto* plugin : track->pluginList)
            if (auto* rack = dynamic_cast<tracktion::engine::RackInstance*> (plugin))
                if (auto type = rack->getRackType(); type != nullptr && type->getName() == rackId)
                    return track;

    return nullptr;
}
