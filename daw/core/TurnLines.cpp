/*
 * Builds the texts for the assistant's progress and results from the brain's event data and the
 * current phase and status. The functions keep no state, and fields absent from an event simply
 * add nothing to the line.
 */
#include "daw/core/TurnLines.h"

namespace dawcore::turnlines
{
// Decoded from UTF-8 explicitly, since a plain juce::String literal is meant for ASCII only.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
const juce::String warn = juce::String::fromUTF8 (" \xc2\xb7 \xe2\x9a\xa0 ");

namespace
{
    bool listHasItems (const juce::var& v)     { return v.isArray() && v.size() > 0; }
}

juce::String runWorking (const juce::String& brief, const juce::String& agent)
{
    const auto lower = brief.toLowerCase();

    // The stem "arrang" catches "arrange", "arranging" and "arrangement" alike, and wins whichever
    // agent runs.
    if (lower.contains ("arrang") || lower.contains ("structure this song") || lower.contains ("structure the song"))
        return "agent arranging" + ellipsis;

    return (agent == "claude" ? "agent (Claude) mixing" : "agent mixing") + ellipsis;
}

juce::String autoMixSummary (const juce::var& event)
{
    juce::String summary ("Auto Mix applied");

    if (const auto& printed = event["printed"]; listHasItems (printed))
        summary << dot << printed.size() << (printed.size() == 1 ? " MIDI part" : " MIDI parts")
                << " printed to audio (the MIDI tracks are muted)";

    // Only the first problem is quoted, which keeps the summary to one line.
    if (const auto& problems = event["print_problems"]; listHasItems (problems))
        summary << warn << problems[0].toString();

    if (const auto& refused = event["refused"]; listHasItems (refused))
        summary << warn << refused.size() << (refused.size() == 1 ? " step was" : " steps were")
                << " refused by the guardrails: " << refused[0].toString();

    if (const auto leftOut = event["left_out"].toString(); leftOut.isNotEmpty())
        summary << dot << leftOut;

    return summary;
}

juce::StringArray planOutcome (const juce::var& end)
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const int failed = end.getProperty ("failed", 0);
    const int stale = end.getProperty ("stale", 0);
    juce::StringArray lines;

    if (stale > 0)
        lines.add (juce::String (stale) + (stale == 1 ? " step was" : " steps were") + " skipped" + dash
                   + "what it pointed at moved since you approved it; ask again");

    // Stale steps are counted in "failed" too: failed 3 and stale 1 give one skipped step and two
    // that couldn't be applied.
    if (stale < failed)
    {
        juce::String error;

        if (auto* results = end["results"].getArray())
        {
            for (const auto& r : *results)
            {
                // A result without "ok" counts as applied, so it is never quoted as the reason.
                if ((bool) r.getProperty ("ok", true) || (bool) r.getProperty ("stale", false))
                    continue;

                const auto& violations = r["detail"]["violations"];
                error = violations.isArray() && violations.size() > 0 ? violations[0]["message"].toString() : r["error"].toString();

                // An empty reason does not end the search; the next failed result may have one.
                if (error.isNotEmpty())
                    break;
            }
        }

        lines.add (juce::String (failed - stale) + " step(s) couldn't be applied" + (error.isNotEmpty() ? dash + error : juce::String()));
    }

    return lines;
}

juce::String workingLine (const juce::String& phase, const juce::String& detail, const juce::String& status,
                          juce::uint32 statusAt, juce::uint32 nowMs)
{
    constexpr juce::uint32 freshMs = 5000;

    if (phase.isEmpty())
        return status;

    if (detail.isNotEmpty())
        return detail;

    // Unsigned subtraction survives the counter's wrap: a status at 4294967000 read at 200 is 496
    // ms old, still fresh. At exactly 5000 ms it no longer is.
    if (statusAt != 0 && nowMs - statusAt < freshMs)
        return status;

    // An older status that begins with the phase says at least as much as the bare phase, so it
    // stays.
    if (status.startsWith (phase))
        return status;

    return phase;
}
}
