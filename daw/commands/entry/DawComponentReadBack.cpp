// What the brain entry adds around each command of the assistant so that the user can
// follow it: the value it sets read back before and after, its tool line in the engineer
// feed, the fold of repeated lines and the glow on what it touched.
#include "daw/commands/checks/AgentGuards.h"
#include "daw/commands/entry/AgentGlow.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace read_back_detail
{
    /** A dB value as a move: "+" for 0 and above, one decimal, " dB". */
    juce::String moveDb (double db)
    {
        return (db >= 0 ? "+" : "") + juce::String (db, 1) + " dB";
    }

    /** A frequency as a move: kHz with one decimal from 1000 Hz, else whole Hz. */
    juce::String moveHz (double hz)
    {
        if (hz >= 1000.0)
            return juce::String (hz / 1000.0, 1) + " kHz";

        return juce::String ((int) std::round (hz)) + " Hz";
    }

    /** The field of a chain entry a parameter key names; band keys ("low_gain") name a
        field of the band's object. */
    juce::var paramOf (const juce::var& entry, const juce::String& key)
    {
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
        const int occurrence = device.containsChar ('#') ? device.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;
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

    juce::String deviceSetValue (const juce::var& chain, const juce::var& args)
    {
        const auto writes = deviceWrites (args);
        juce::StringArray lines;

        for (const auto& [target, value] : writes)
        {
            if (lines.size() == 3)
                break;

            const auto entry = findEntry (chain, target.upToFirstOccurrenceOf (".", false, false));

            if (! entry.isObject())
                continue;

            const auto param = target.fromFirstOccurrenceOf (".", false, false);
            const auto stored = paramOf (entry, param);
            juce::String shown;

            if (value.isString())
                shown = stored.toString();
            else if (param.endsWith ("_db"))
                shown = moveDb (stored.isVoid() ? 0.0 : (double) stored);
            else if (param.endsWith ("_hz"))
                shown = moveHz (stored.isVoid() ? 0.0 : (double) stored);
            else
                shown = juce::String (stored.isVoid() ? 0.0 : (double) stored, 2);

            lines.add (writes.size() == 1 ? shown : param.replaceCharacter ('_', ' ') + " " + shown);
        }

        auto text = lines.joinIntoString ("  ");

        if (lines.size() < (int) writes.size() && ! lines.isEmpty())
            text << "  +" << juce::String ((int) writes.size() - lines.size());

        return text;
    }
}

using namespace read_back_detail;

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

    if (key == "tempo.set" && getEdit() != nullptr && getEdit()->tempoSequence.getNumTempos() > 0)
        return juce::String (getEdit()->tempoSequence.getTempo (0)->getBpm(), 1) + " BPM";

    return {};
}

DawComponent::ToolFold DawComponent::toolFoldFor (const juce::String& key, const juce::var& args, const juce::String& target)
{
    const auto text = [&args] (const char* name) { return args.getProperty (name, {}).toString(); };
    auto track = text ("track");

    for (auto* other : { "stem", "source" })
        if (track.isEmpty())
            track = text (other);

    if (track.isEmpty())
        return {};

    ToolFold fold;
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
        fold.title = target;

    return fold;
}

void DawComponent::glowForAgentCommand (const juce::String& key, const juce::var& args, const juce::var& reply,
                                        const GlowBefore& before)
{
    const bool failed = reply.isObject() ? ! (bool) reply.getProperty ("ok", true) : ! (reply.isVoid() || (bool) reply);

    if (failed || (bool) reply.getProperty ("queued", false))
        return;

    const auto now = juce::Time::getMillisecondCounter();

    for (const auto& glowKey : agentglow::keysForCommand (key, args))
        agentGlow[glowKey] = now;

    if (arrangeView == nullptr)
        return;

    if (before.clipId.isNotEmpty() && key != "clip.duplicate" && key != "clip.copy" && arrangeView->hasClipWithId (before.clipId))
        agentGlow["clip:" + before.clipId] = now;

    const auto made = agentglow::clipsMade (before.clipIds, arrangeView->allClipIds());

    if (made.size() <= agentglow::maxNewClipsToGlow)
        for (const auto& id : made)
            agentGlow["clip:" + id] = now;
}

DawComponent::GlowBefore DawComponent::glowBefore (const juce::String& key, const juce::var& args) const
{
    GlowBefore before;

    if (arrangeView == nullptr)
        return before;

    auto track = args.getProperty ("track", {}).toString();

    if (track.isEmpty())
        track = args.getProperty ("stem", {}).toString();

    const auto area = key.upToFirstOccurrenceOf (".", false, false);
    const bool clipArea = area == "clip" || area == "midi" || area == "take" || area == "comp";

    if (track.isNotEmpty() && clipArea && args.hasProperty ("clip"))
        if (auto* clip = arrangeView->clipAt (track, (int) (double) args.getProperty ("clip", -1)))
            before.clipId = clip->itemID.toString();

    before.clipIds = arrangeView->allClipIds();
    return before;
}

int DawComponent::addToolLine (const juce::String& key, const juce::var& args, const juce::String& before,
                               const juce::String& verbIfNone, const juce::String& targetIfNone)
{
    ToolLine line;
    line.id = ++agentToolLineCount;
    line.key = key;
    line.before = before;
    describeCommand (key, args, line.verb, line.target, line.argLines);

    if (line.verb.isEmpty())
        line.verb = verbIfNone;

    if (line.target.isEmpty())
        line.target = targetIfNone;

    toolLines.push_back (line);

    // The feed keeps the recent lines; older ones are in the chat's history.
    constexpr size_t keptLines = 256;

    if (toolLines.size() > keptLines)
        toolLines.erase (toolLines.begin());

    return line.id;
}

void DawComponent::completeToolLine (int id, bool ok, const juce::String& before, const juce::String& after,
                                     const juce::String& detail)
{
    for (auto& line : toolLines)
    {
        if (line.id != id)
            continue;

        line.done = true;
        line.ok = ok;
        line.before = before;
        line.after = after;
        line.detail = detail;

        // The feed's line names the command by its key and the track it acted on; the
        // record keeps the plain words (verb, object, details) for the panel.
        juce::String text = juce::String::fromUTF8 ("\xc2\xb7 ") + (line.key.isNotEmpty() ? line.key : line.verb);

        const auto namedIn = [&line] (const char* name)
        {
            for (const auto& arg : line.argLines)
                if (arg.startsWith (name))
                    return arg.fromFirstOccurrenceOf (": ", false, false);

            return juce::String();
        };

        for (auto* name : { "track: ", "stem: ", "source: " })
        {
            if (const auto named = namedIn (name); named.isNotEmpty())
            {
                text << " " << named;
                break;
            }
        }

        text << ": ";

        if (before.isNotEmpty())
            text << before << juce::String::fromUTF8 (" \xe2\x86\x92 ");

        text << after;

        if (detail.isNotEmpty())
            text << juce::String::fromUTF8 (" \xe2\x80\x94 ") << detail;

        feedLine (text);
        return;
    }
}
