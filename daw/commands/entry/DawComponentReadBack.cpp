// What the brain entry adds around each command of the assistant so that the user can
// follow it: the value it sets read back before and after, its tool line in the engineer
// feed, the fold of repeated lines and the glow on what it touched.
#include "daw/commands/checks/AgentGuards.h"
#include "daw/agent/AgentGlow.h"
#include "daw/core/ClipOps.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace read_back_detail
{
    /** The field of a chain entry a parameter key names; band keys ("low_gain") name a
        field of the band's object. */
    juce::var paramOf (const juce::var& entry, const juce::String& key)
    {
        // Splits at the first underscore only, so "mid_freq_hz" reads the field "freq_hz" of the
        // object "mid". A key without one of these prefixes is read from the entry itself.
        for (auto* band : { "low_", "mid_", "high_", "side_" })
            if (key.startsWith (band))
                return entry.getProperty (key.upToFirstOccurrenceOf ("_", false, false), {})
                            .getProperty (key.fromFirstOccurrenceOf ("_", false, false), {});

        return entry.getProperty (key, {});
    }

    /** The entry of a type and occurrence ("comp#1"), or void. */
    juce::var findEntry (const juce::var& chain, const juce::String& device)
    {
        const auto type = device.upToFirstOccurrenceOf ("#", false, false);
        // Occurrences count from 0, so "comp" and "comp#0" both mean the first one.
        const int occurrence = device.containsChar ('#') ? device.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;
        // Goes up only on entries of the right type, since && stops before count++ on the others.
        // For "comp#1" in eq, comp, comp, the first comp is compared at 0 and the second matches
        // at 1.
        int count = 0;

        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
                if (entry.getProperty ("type", {}).toString() == type && count++ == occurrence)
                    return entry;

        return {};
    }

    /** The writes a device.set asks for: the target and its value, or every "params" pair. */
    std::vector<std::pair<juce::String, juce::var>> deviceWrites (const juce::var& args)
    {
        std::vector<std::pair<juce::String, juce::var>> writes;

        if (const auto target = args.getProperty ("target", {}).toString(); target.isNotEmpty())
            writes.emplace_back (target, args.getProperty ("value", {}));

        if (auto* params = args.getProperty ("params", {}).getDynamicObject())
            for (auto& p : params->getProperties())
                writes.emplace_back (p.name.toString(), p.value);

        return writes;
    }

    // Shows what the chain holds now for the parameters the command names, not the values it asked
    // for. That is why the same arguments can be read both before and after the command.
    juce::String deviceSetValue (const juce::var& chain, const juce::var& args)
    {
        const auto writes = deviceWrites (args);
        juce::StringArray lines;

        for (const auto& [target, value] : writes)
        {
            // At most three values are shown; the rest are counted at the end, together with
            // writes whose device was not found. Five writes with three shown end in "  +2".
            if (lines.size() == 3)
                break;

            const auto entry = findEntry (chain, target.upToFirstOccurrenceOf (".", false, false));

            if (! entry.isObject())
                continue;

            const auto param = target.fromFirstOccurrenceOf (".", false, false);
            const auto stored = paramOf (entry, param);
            juce::String shown;

            // The kind of value sent picks the format: text is shown as stored text, and numbers
            // by the ending of the parameter's name. A number missing from the chain is shown as
            // 0.
            if (value.isString())
                shown = stored.toString();
            else if (param.endsWith ("_db"))
                shown = DawComponent::moveDb (stored.isVoid() ? 0.0 : (double) stored);
            else if (param.endsWith ("_hz"))
                shown = DawComponent::moveHz (stored.isVoid() ? 0.0 : (double) stored);
            else
                shown = juce::String (stored.isVoid() ? 0.0 : (double) stored, 2);

            // A single write shows its bare value. With several, each needs its name, so
            // "attack_ms" at 10 reads "attack ms 10.00".
            lines.add (writes.size() == 1 ? shown : param.replaceCharacter ('_', ' ') + " " + shown);
        }

        auto text = lines.joinIntoString ("  ");

        if (lines.size() < (int) writes.size() && ! lines.isEmpty())
            text << "  +" << juce::String ((int) writes.size() - lines.size());

        return text;
    }
}

using namespace read_back_detail;

// Reads the live state for the few commands that have one value worth showing. Other commands, and
// tracks that are not found, give an empty string.
juce::String DawComponent::readCommandValue (const juce::String& key, const juce::var& args) const
{
    const auto track = args.getProperty ("track", {}).toString();
    const auto node = trackedNodes.find (track);
    auto* chainPlugin = node != trackedNodes.end() ? node->second : nullptr;

    if (key == "track.set_gain")
        return chainPlugin != nullptr ? moveDb (chainPlugin->getStemGainDb()) : juce::String();

    if (key == "device.set")
        return chainPlugin != nullptr ? deviceSetValue (chainPlugin->getChainVar(), args) : juce::String();

    if (key == "track.set_pan")
        if (auto* audioTrack = trackByExactName (track))
            if (auto* volume = audioTrack->getVolumePlugin())
                return "PAN " + juce::String (volume->getPan(), 2);

    // Reads the first tempo of the sequence, so later tempo changes do not show here.
    if (key == "tempo.set" && getEdit() != nullptr && getEdit()->tempoSequence.getNumTempos() > 0)
        return juce::String (getEdit()->tempoSequence.getTempo (0)->getBpm(), 1) + " BPM";

    return {};
}

DawComponent::ToolFold DawComponent::toolFoldFor (const juce::String& key, const juce::var& args, const juce::String& target)
{
    const auto text = [&args] (const char* name) { return args.getProperty (name, {}).toString(); };
    auto track = text ("track");

    // The first non-empty name wins, in the order track, stem, source. Without one, the empty fold
    // is returned.
    for (auto* other : { "stem", "source" })
        if (track.isEmpty())
            track = text (other);

    if (track.isEmpty())
        return {};

    ToolFold fold;
    // Command and track together identify the fold, as in "device.set|Bass", so the same command
    // on another track gets a different key.
    fold.key = key + "|" + track;

    if (key == "instrument.set_param" || key == "sampler.set")
        fold = { fold.key, track + (key == "sampler.set" ? " sampler" : " synth"), "params", text ("param") };
    else if (key == "instrument.set_modulation")
        fold = { fold.key, track + " synth", "routes", text ("source") + " > " + text ("target") };
    else if (key == "send.set")
        fold = { fold.key, track, "sends", "to " + text ("return") };
    else if (key == "device.set" && text ("target").isNotEmpty())
        fold = { fold.key, track + " device", "params", text ("target").replaceCharacter ('.', ' ') };
    else
        fold.head = target;

    return fold;
}

void DawComponent::glowForAgentCommand (const juce::String& key, const juce::var& args, const juce::var& reply,
                                        const agentglow::Before& before)
{
    // An object without "ok" and a void reply both count as success; a bare reply fails when it
    // converts to false.
    const bool failed = reply.isObject() ? ! (bool) reply.getProperty ("ok", true) : ! (reply.isVoid() || (bool) reply);

    // A queued command has changed nothing yet, so there is nothing to light up.
    if (failed || (bool) reply.getProperty ("queued", false))
        return;

    for (const auto& glowKey : agentglow::keysForCommand (key, args))
        agentglow::touch (glowKey, this);

    if (arrangeView == nullptr)
        return;

    // Copying leaves the original as it was, so it stays dark and the new clip glows through the
    // comparison below. The id must still exist, which leaves out a clip the command deleted.
    if (before.clipId.isNotEmpty() && key != "clip.duplicate" && key != "clip.copy" && arrangeView->hasClipWithId (before.clipId))
        agentglow::touch ("clip:" + before.clipId, this);

    const auto made = agentglow::clipsMade (before.clipIds, arrangeView->allClipIds());

    // All or none: 32 new clips all glow, 33 give no clip glow.
    if (made.size() <= agentglow::maxNewClipsToGlow)
        for (const auto& id : made)
            agentglow::touch ("clip:" + id, this);
}

// Has to run before the command: glowForAgentCommand compares the ids gathered here with those
// present afterwards.
agentglow::Before DawComponent::glowBefore (const juce::String& key, const juce::var& args) const
{
    agentglow::Before before;

    if (arrangeView == nullptr)
        return before;

    auto track = args.getProperty ("track", {}).toString();

    if (track.isEmpty())
        track = args.getProperty ("stem", {}).toString();

    const auto area = key.upToFirstOccurrenceOf (".", false, false);
    const bool clipArea = area == "clip" || area == "midi" || area == "take" || area == "comp";

    // The index is turned into an id now, because the command may add, move or remove clips and
    // the same index could then mean another one.
    if (track.isNotEmpty() && clipArea && args.hasProperty ("clip"))
        if (auto* clip = dawcore::ClipOps (*edit).clip (track, (int) (double) args.getProperty ("clip", -1)))
            before.clipId = clip->itemID.toString();

    before.clipIds = arrangeView->allClipIds();
    return before;
}

// Builds the command's line for the feed. The description from describeCommand comes first, and
// the caller's verb and target fill in only where it left them empty.
int DawComponent::toolCallFor (const juce::String& key, const juce::var& args, const juce::String& before,
                               const juce::String& verbIfNone, const juce::String& targetIfNone)
{
    juce::String verb, target;
    juce::StringArray detail;
    describeCommand (key, args, verb, target, detail);

    if (verb.isEmpty())
        verb = verbIfNone;

    if (target.isEmpty())
        target = targetIfNone;

    const int call = engineerPanel != nullptr
                         ? engineerPanel->toolCall (key, verb, target, before, {}, detail, toolFoldFor (key, args, target))
                         : 0;
    // Counted even without an engineer panel, in which case the returned call number is 0.
    ++commandsRun;
    return call;
}
