// The brain's mix result as the window takes it: the session changes the edit
// (daw/core/brain/MixApply.cpp); the window lets the changed devices glow, keeps the chains
// before a run for its a/b compare, and says the result on its status line and in the feed.

#include "daw/agent/AgentGlow.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/MixResults.h"
#include "daw/look/PelPalette.h"
#include "daw/window/DawComponent.h"

namespace mix_result_detail
{
    // A new bus with no coloured member takes the palette's colour of its family.
    const bool paletteGiven = []
    {
        // Runs during static initialisation, so the colour function is in place without the window
        // having to install it. The bool exists only to give this lambda a variable to initialise.
        dawcore::mixapply::familyColour() = [] (const juce::String& family) { return PelPalette::busFamilyColour (family); };
        return true;
    }();
}

//==============================================================================
void DawComponent::takeBackUnmirrored (const juce::var& unmirrored)
{
    dawcore::mixapply::takeBackUnmirrored (*session, unmirrored);
}

juce::String DawComponent::mixResultSummary (const juce::var& result, juce::String summary) const
{
    return dawcore::mixresults::summary (result, std::move (summary), spendIsEstimate.load());
}

// Errand replies and imported projects come through here as well, with turn 0, no label and both
// flags false.
void DawComponent::applyChainsAndReadout (const juce::var& result, const juce::String& summary, bool resync,
                                          bool commandRequest, int turn, const juce::String& label)
{
    dawcore::mixapply::take (*session, result, summary, resync, commandRequest, turn, label);
}

void DawComponent::applyMixResultHere (const MixResultTaken& t)
{
    dawcore::mixapply::apply (*session, t);
}

juce::StringArray DawComponent::realizeRouting (const MixResultTaken& t, tracktion::engine::Edit& edit, int tracksBefore)
{
    return dawcore::mixapply::realizeRouting (*session, t, edit, tracksBefore);
}

void DawComponent::noteBrainRouting (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    dawcore::mixapply::noteBrainRouting (*session, members);
}

//==============================================================================
void DawComponent::mixApplied (const juce::var& summary)
{
    // A failure ends here: no glow, no run row, and heldChatReply keeps its text.
    if (summary["failed"].isString())
    {
        statusText = juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + summary["failed"].toString();
        feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + statusText);
        repaint();
        return;
    }

    // The devices the brain changed glow on their tracks.
    if (auto* chains = summary["glow"]["after"].getDynamicObject())
    {
        const auto& before = summary["glow"]["before"];

        for (const auto& p : chains->getProperties())
        {
            if (! p.value.isArray())
                continue;

            const auto stem = p.name.toString();
            // Void when the stem had no chain before; the isArray test below covers that case.
            const auto was = before[p.name];
            const auto changed = agentglow::changedDeviceKeys (was, p.value);

            for (const auto& device : changed)
                agentglow::touch ("device:" + stem + ":" + device, this);

            // The track glows when one of its devices changed, and also when the number of devices
            // did: three before and two after lights the track even if no remaining device counts
            // as changed.
            if (! changed.isEmpty() || (was.isArray() && was.size() != p.value.size()))
                agentglow::touch (stem == "master" ? juce::String ("track:master") : "track:" + stem, this);
        }
    }

    repaint();

    if (summary["removed"].isString())
        feedStatusLine (summary["removed"].toString(), false);

    // Tested by presence and not by type, so an empty status is passed on too.
    if (summary.hasProperty ("status"))
        sayStatus (summary["status"].toString());

    if (summary["notice"].isString())
    {
        sayStatus (summary["notice"].toString());
        repaint (0, 0, getWidth(), 38);
        // The feed gets statusText as it stands after sayStatus, not the notice itself.
        feedStatusLine (statusText, false);
    }

    // A finished run closes with its own row; the plain feed line is used only when there is no
    // run object.
    if (const auto& run = summary["run"]; run.isObject())
    {
        juce::Array<EngineerPanel::Move> rows;

        if (auto* moves = run["moves"].getArray())
            for (const auto& move : *moves)
                rows.add (moveFromVar (move));

        // The a/b compare plays the chains the turn found when it started (dawcore::turncompare).
        const bool comparable = ! session->turnStartChains().empty();
        // A cancelled run replaces the held reply with a count of its rows: one gives "1 move that
        // had landed.", three give "3 moves that had landed."
        const auto reply = (bool) run["cancelled"]
                               ? juce::String::fromUTF8 ("Stopped at your \xe2\x96\xa0 \xe2\x80\x94 keeping the ") + juce::String (rows.size())
                                     + (rows.size() == 1 ? " move that had landed." : " moves that had landed.")
                               : heldChatReply;
        // Cleared after a cancelled run too, or its unused reply would show up under the next run.
        heldChatReply.clear();

        // Everything is captured by value, so the call depends neither on summary nor on the reply
        // just cleared.
        toFeed ([rows, reply, fromText = run["from"].toString(), toText = run["to"].toString(), footer = run["footer"].toString(),
                 comparable, gesture = run["gesture"].toString()] (EngineerPanel& p)
                { p.endRun (rows, reply, fromText, toText, footer, comparable, gesture); });
    }
    else if (summary.hasProperty ("feed"))
    {
        // A missing ends_turn is a void var and reads as false.
        feedStatusLine (summary["feed"].toString(), (bool) summary["ends_turn"]);
    }

    repaint();
}

// Chain tails are synced on every audio track first and the duck sidechains wired after that.
// Without an edit the first step is skipped, but the wiring is still called and the result is
// still true.
bool DawComponent::chainsSet (bool rewrite)
{
    if (edit != nullptr)
        for (auto* track : tracktion::engine::getAudioTracks (*edit))
            syncChainTailsOn (*track, rewrite);

    wireDuckSidechains();
    return true;
}

