// The call every command case gets: the session, the host, the arguments as given, and the
// readers and reply builders every case shares.
#include "daw/commands/interpreter/Call.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/FrozenGate.h"
#include "daw/core/Session.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace command_call_detail
{
    /** The text is the same for every call: made once. */
    const juce::String& sharedLevelRangeError()
    {
        // The static is built on the first use and handed out by reference. Each Call then copies
        // it into its levelRangeError member, which is cheap because copies of a juce::String
        // share one reference-counted text.
        static const juce::String text = dawcmd::levelRangeError();
        return text;
    }
}

const char* const dawcmd::Call::brainBusyText
    = "a brain action is already running \xe2\x80\x94 wait for it to finish, or cancel it";
const char* const dawcmd::Call::routingBusyText
    = "routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment";
const char* const dawcmd::Call::afterTurnNote
    = "queued: it runs the moment this turn ends, not inside it (a turn holds the one line to the engine). Do not call it "
      "again and do not report a result; tell the user it happens as you finish, and that it is refused if you change "
      "anything else first when it is agent.undo.";
const char* const dawcmd::Call::routingQueuedNote
    = "queued behind the running agent action and applied when it ends; the next edit snapshot shows the result, not this reply";

// Only a reference to the caller's var and a raw pointer to its object are kept, so that var has
// to outlive this object. With arguments that are no object, argsObject is null and args still
// refers to what was given.
dawcmd::CallArgs::CallArgs (const juce::var& a) : args (a), argsObject (a.getDynamicObject())
{
}

// The key comes from the catalogue row, so it is empty when r is null, while the id is kept either
// way. The turn flag is stored as passed and does not change if the turn ends while the command
// runs.
dawcmd::Call::Call (dawcore::Session& s, dawcore::SessionHost& h, int commandId, const juce::var& a, const Spec* r, bool turn)
    : CallArgs (a), session (s), host (h), id (commandId), row (r),
      key (r != nullptr ? keyForId (r->id) : juce::String()),
      agentTurn (turn),
      levelRangeError (command_call_detail::sharedLevelRangeError())
{
}

tracktion::engine::Edit* dawcmd::Call::edit() const noexcept
{
    // Asked of the session each time and not cached, so a case should test the result for null
    // before using it.
    return session.edit();
}

juce::var dawcmd::Call::ok()
{
    // The identifier is static so that its name is looked up in JUCE's string pool once and not
    // for each reply.
    static const juce::Identifier okKey ("ok");
    // Each reply gets a new object, which the returned var owns by reference count. That lets
    // queuedReply, historyStepReply and midiClipReply add fields without touching another reply.
    auto* o = new juce::DynamicObject();
    o->setProperty (okKey, true);
    return juce::var (o);
}

juce::var dawcmd::Call::fail (const juce::String& text)
{
    return dawcmd::failReply (text);
}

juce::var dawcmd::Call::queuedReply (const juce::String& note)
{
    auto reply = ok();
    reply.getDynamicObject()->setProperty ("queued", true);
    reply.getDynamicObject()->setProperty ("note", note);
    return reply;
}

juce::var dawcmd::Call::historyStepReply (bool redo, const juce::String& stepName, const juce::UndoManager* undo)
{
    auto reply = ok();

    // An empty step name leaves the bare success. With redo false, the step "cut device" and
    // "paste device" next in the undo manager, the reply is ok, undone "cut device" and next_undo
    // "paste device".
    if (stepName.isNotEmpty())
    {
        reply.getDynamicObject()->setProperty (redo ? "redone" : "undone", stepName);

        // A step with no name (the edit's own housekeeping) is no step the user could take.
        if (! redo && undo != nullptr && undo->canUndo() && undo->getUndoDescription().isNotEmpty())
            reply.getDynamicObject()->setProperty ("next_undo", undo->getUndoDescription());
    }

    return reply;
}

juce::var dawcmd::Call::needs (const juce::String& what) const
{
    // The key is looked up from the id here and not taken from the key member, which is empty for
    // a call without a row.
    return fail (dawcmd::keyForId (id) + " needs " + what);
}

const juce::var* dawcmd::CallArgs::arg (const char* name) const
{
    return dawcmd::argNamed (argsObject, name);
}

bool dawcmd::CallArgs::hasArg (const char* name) const
{
    // A void value counts as absent, so an explicit null from the caller makes a case take its
    // default just as a missing name does.
    auto* value = arg (name);
    return value != nullptr && ! value->isVoid();
}

juce::String dawcmd::CallArgs::strArg (const char* name) const
{
    auto* value = arg (name);
    return value != nullptr ? value->toString() : juce::String();
}

bool dawcmd::CallArgs::boolArg (const char* name, bool fallback) const
{
    auto* value = arg (name);
    // The value goes through juce::var's own conversion: the text "true" or "yes" or a non-zero
    // number is true, and the text "false" is false.
    return value != nullptr && ! value->isVoid() ? (bool) *value : fallback;
}

bool dawcmd::Call::sceneArg (int& scene, juce::var& refusal) const
{
    scene = -1;

    // The fallback -1 lies outside 0..511 on purpose: a missing scene passes intArg without a
    // refusal and is caught by the test below zero. 511 is accepted and 512 refused, and in both
    // failing cases scene stays -1.
    if (intArg ("scene", -1, 0, 511, scene).isNotEmpty() || scene < 0)
    {
        refusal = fail (key + " needs a scene index in 0..511");
        return false;
    }

    return true;
}

juce::String dawcmd::CallArgs::wholeNumberArg (const char* name, int fallback, int low, int high, int& out) const
{
    const auto* found = arg (name);

    if (found == nullptr || found->isVoid())
    {
        // The fallback is not held against low..high, so a caller can pass a value outside the
        // range to recognise a missing argument, as sceneArg does.
        out = fallback;
        return {};
    }

    const auto& v = *found;
    // A double is accepted when it has no fraction: 4.0 passes and 4.5 does not. Infinity equals
    // its own floor, so it needs the isfinite test. Text such as "4" and booleans are refused.
    const bool whole = v.isInt() || v.isInt64()
                    || (v.isDouble() && std::isfinite ((double) v) && std::floor ((double) v) == (double) v);

    if (! whole)
        return juce::String (name) + " must be a whole number";

    // The range is compared as a double before the cast to int. A 64-bit value such as 5000000000
    // is therefore refused and not wrapped into the range, and out keeps its old value on every
    // refusal.
    const auto n = (double) v;

    if (n < low || n > high)
        return juce::String (name) + " must be " + juce::String (low) + ".." + juce::String (high);

    out = (int) n;
    return {};
}

bool dawcmd::CallArgs::numArg (const char* name, double lower, double upper, double& out, juce::String& error) const
{
    return dawcmd::numArg (args, name, lower, upper, out, error);
}

juce::String dawcmd::Call::notConnectedRefusal (const juce::String& key, const char* argName, const juce::String& text,
                                                           bool input, const juce::StringArray& connected)
{
    // The given text is cut to 60 characters and the joined device names to 240, which bounds the
    // message; a long list can end in the middle of a name.
    return key + ": " + argName + " \"" + text.substring (0, 60) + "\" is not a connected MIDI " + (input ? "input" : "output") + " - "
         + (connected.isEmpty() ? juce::String ("none is connected") : "they are " + connected.joinIntoString (", ").substring (0, 240));
}

juce::String dawcmd::Call::returnIdOf (const juce::String& text)
{
    // Only the part up to the first colon is dropped: "return:a:b" gives "a:b", "a" stays "a", and
    // a bare "return:" gives empty text.
    return text.startsWith ("return:") ? text.fromFirstOccurrenceOf (":", false, false) : text;
}

juce::var dawcmd::Call::noReturnRefusal (const juce::String& returnId) const
{
    return fail (key + ": no return '" + returnId + "' (send_returns lists the return ids)");
}

void dawcmd::Call::beginStep (const juce::String& name) const
{
    // The count goes up even when no transaction is opened below. Call this before making the
    // change, because the undo manager puts what follows into the newest transaction.
    ++dawsession::userEditCount();

    // Inside the assistant's turn the change joins the turn's own transaction, and inside
    // another command's gesture that gesture's step.
    if (! agentTurn && ! session.joinsOpenStep())
        if (auto* e = edit())
            e->getUndoManager().beginNewTransaction (name);
}

double dawcmd::Call::arrangementPlayhead() const
{
    // The test is whether the host has an answer, not what the answer is, so a shown playhead at
    // 0.0 does not fall through to the transport.
    if (const auto shown = host.shownPlayhead())
        return *shown;

    auto* e = edit();
    return e != nullptr ? e->getTransport().getPosition().inSeconds() : 0.0;
}

void dawcmd::Call::pluginsChanged() const
{
    dawcore::followHostedChange (session);
    host.pluginsChanged();
}

juce::String dawcmd::Call::frozenRefusalOf (const tracktion::engine::Track* track) const
{
    return track != nullptr ? dawsession::frozenRefusal (*track, "an edit of its clips or devices") : juce::String();
}

tracktion::engine::AudioTrack* dawcmd::Call::trackOfRack (const juce::String& rackId) const
{
    auto* e = edit();
    return e != nullptr ? dawcore::trackOfRack (*e, rackId) : nullptr;
}

juce::var dawcmd::Call::midiClipReply (tracktion::engine::AudioTrack& track, tracktion::engine::Clip& clip, bool existed,
                                       bool lengthened)
{
    auto reply = ok();
    auto* fields = reply.getDynamicObject();
    // The length is worked out from the two ends: a clip from 2.0 s to 2.5 s gives start_s 2.0 and
    // length_s 0.5. The clip index is its place in the track's list at this moment, so a later
    // insertion or removal can make it stale.
    const auto span = clip.getPosition();
    fields->setProperty ("track", track.getName());
    fields->setProperty ("clip", track.getClips().indexOf (&clip));
    fields->setProperty ("start_s", span.getStart().inSeconds());
    fields->setProperty ("length_s", span.getEnd().inSeconds() - span.getStart().inSeconds());

    // An existing clip takes precedence: with both flags set the reply carries "existing" and no
    // note about the length.
    if (existed)
        fields->setProperty ("existing", true);
    else if (lengthened)
        fields->setProperty ("note", "a MIDI clip is at least 0.5 s long: this one is 0.5 s, not the length asked for");

    // The silent-track note, when the track plays no MIDI.
    if (! dawsession::trackPlaysMidi (track))
        fields->setProperty ("silent", dawsession::silentClipNote (track));

    return reply;
}
