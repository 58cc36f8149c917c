// The brain's mix result taken into the session's edit: the line that sums it up, the strips
// the brain holds set on the tracks (or the tracks' own state sent back where the brain first
// hears of a stem), and the outputs the brain cleared.
#include "daw/core/brain/MixResults.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/app/StoredIds.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace dawcore::mixresults
{
namespace
{
    // Brings what the brain reports after a mix together with the tracks of the open edit. Callers
    // pass in what waits in the co-edit queue, and the functions that apply a strip do nothing
    // while the user's own changes are still on their way. The strip last heard for a stem is kept
    // in the session's mix result state, so a later one is applied by what changed in it and not
    // by its bare values. Corrections travel back to the brain as co-edit requests.
    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
}

// The stem is escaped as a parameter value, so an "&" in a track name can't end it early and
// callers can append further "&key=value" pairs.
juce::String stemCoeditHead (const juce::String& stem)
{
    return "/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true);
}

juce::String spendText (double usd, int decimals, bool estimate)
{
    return juce::String::fromUTF8 (estimate ? "\xe2\x89\x88 API $" : "$") + juce::String (usd, decimals);
}

juce::String summary (const juce::var& result, juce::String summary, bool spendIsEstimate)
{
    const auto reason = result["stop_reason"].toString();
    const auto cost = (double) result.getProperty ("cost_usd", 0.0);

    // This return and the next come before the cost is added, so neither line shows any spend.
    if (reason == "cancelled")
        return "run cancelled";

    if (reason == "spend limit reached")
        return juce::String::fromUTF8 ("stopped \xc2\xb7 spend limit");

    // Matched by its start, so any text after "regressed" is accepted; the caller's summary is
    // replaced, not extended.
    if (reason.startsWith ("regressed"))
    {
        summary = "reverted to the best pass (later passes made it worse)";
    }
    else if (reason == "error")
    {
        // The first note serves as the error text. Whether any moves were made decides the rest:
        // with moves the summary stays and the error follows it, without them the error stands
        // alone.
        const auto* notes = result["notes"].getArray();
        const auto error = notes != nullptr && ! notes->isEmpty() ? (*notes)[0].toString() : juce::String ("error");
        const auto* moves = result["moves"].getArray();

        summary = moves != nullptr && ! moves->isEmpty() ? summary + dot + "stopped: " + error
                                                         : "run failed: " + error;
    }
    else if (reason.isNotEmpty() && reason != "targets met")
    {
        summary += dot + reason;
    }

    // Below ten cents four decimals are shown, so 0.0421 reads "$0.0421" and not "$0.04"; 1.5
    // reads "$1.50".
    if (cost > 0)
        summary += dot + spendText (cost, cost < 0.1 ? 4 : 2, spendIsEstimate);

    return summary;
}

int clearOutputsTheBrainRouted (Session& session, const juce::var& strip, CoeditsWaiting waiting)
{
    auto* entries = strip.getDynamicObject();
    auto* edit = session.edit();

    if (entries == nullptr || edit == nullptr || waiting == CoeditsWaiting::usersOwn)
        return 0;

    int cleared = 0;

    for (const auto& p : entries->getProperties())
    {
        if (! (bool) p.value.getProperty ("output_cleared", false))
            continue;

        const auto stem = p.name.toString();

        // A stem with no track, or one whose track has no output target, isn't counted, yet its
        // co-edit below is still carried.
        if (auto* track = session.tracks().channelById (stem); track != nullptr && track->state[storedids::outputTarget].toString().isNotEmpty())
        {
            track->state.removeProperty (storedids::outputTarget, &edit->getUndoManager());
            ++cleared;
        }

        coedits::carried (session, stemCoeditHead (stem) + "&output=master");
    }

    // Runs once after the loop, when the targets of all the cleared tracks are already gone.
    if (cleared > 0)
        dawsession::reconcileTrackOutputs (*edit);

    return cleared;
}

CoeditsWaiting coeditsWaiting (Session& session)
{
    auto waiting = CoeditsWaiting::none;
    auto& link = session.brain();
    const juce::ScopedLock sl (link.coeditLock);

    // One user edit settles the answer: a fact report, a user edit and another fact report give
    // usersOwn, because the first test fails from then on.
    for (const auto& url : link.coeditQueue)
        waiting = BrainLink::coeditIsFactReport (url) && waiting != CoeditsWaiting::usersOwn ? CoeditsWaiting::factReportsOnly
                                                                                           : CoeditsWaiting::usersOwn;

    return waiting;
}

void applyStrip (Session& session, const juce::var& strip, CoeditsWaiting waiting, bool brainFirst)
{
    auto* entries = strip.getDynamicObject();
    auto* edit = session.edit();

    if (entries == nullptr || edit == nullptr || waiting == CoeditsWaiting::usersOwn)
        return;

    auto& s = session.mixResults();
    auto& host = session.host();

    if (waiting == CoeditsWaiting::none)
        enginefacts::takeStripFacts (session, strip);

    juce::StringArray notes;

    for (const auto& p : entries->getProperties())
    {
        const auto stem = p.name.toString();

        if (stem.startsWith ("return:"))
            continue;

        dawagent::BrainStrip said { (double) p.value.getProperty ("pan", 0.0), (bool) p.value.getProperty ("muted", false),
                                    (bool) p.value.getProperty ("excluded", false) };
        // A track has just a mute to show for both states, so muted and excluded count as one
        // "out" here and are told apart only in the feed text and the stored strip.
        const bool out = said.muted || said.excluded;
        const auto known = s.brainStrips.find (stem);
        // A stem without a chain or a track leaves this null: nothing is set on the edit, but the
        // brain's word is still recorded at the end of the loop.
        auto* track = chainFor (session, stem) != nullptr ? session.tracks().channelById (stem) : nullptr;

        if (track != nullptr && dawsession::isMidiTrack (*track))
            track = nullptr;

        if (known != s.brainStrips.end())
        {
            if (track != nullptr)
            {
                auto* volume = track->getVolumePlugin();

                // Both tests must pass. If the brain said 0.2 before and says 0.2 again while the
                // user has moved the track to 0.5, the first fails and the user's pan stays.
                if (std::abs (said.pan - known->second.pan) > 0.0005 && volume != nullptr
                     && std::abs (volume->getPan() - said.pan) > 0.0005)
                {
                    auto pan = juce::jlimit (-1.0, 1.0, said.pan);

                    if (std::abs (pan) <= 0.005)
                        pan = 0.0;

                    // The pan parameter follows its state property.
                    volume->pan.setValue ((float) pan, nullptr);
                    notes.add (stem + " pan " + juce::String (said.pan, 2));
                }

                const bool wasOut = known->second.muted || known->second.excluded;

                // Going from muted to excluded changes nothing on the track, as both are "out".
                // The false asks for the track's own mute, leaving out muting by its destination.
                if (out != wasOut && track->isMuted (false) != out)
                {
                    track->setMute (out);
                    notes.add (stem + (said.excluded ? " out of the mix" : said.muted ? " muted" : " un-muted"));
                }
            }
        }
        else if (track != nullptr && ! stem.startsWith ("bus:") && ! brainFirst)
        {
            // The brain's first word about the stem: the track as it plays now wins.
            if (auto* volume = track->getVolumePlugin(); volume != nullptr && std::abs (volume->getPan() - said.pan) > 0.0005)
            {
                coedits::user (session, stemCoeditHead (stem) + "&pan=" + juce::String (volume->getPan(), 3));
                // The stored strip takes the track's pan, so when the brain echoes it next time it
                // doesn't count as a change.
                said.pan = volume->getPan();
            }

            if (const bool live = track->isMuted (false); live != out)
            {
                // An excluded stem that plays must also be told it is no longer excluded; the mute
                // alone wouldn't say so.
                coedits::user (session, stemCoeditHead (stem) + "&muted=" + (live ? "true" : "false")
                             + (said.excluded ? "&excluded=false" : ""));
                said.muted = live;
                said.excluded = false;
            }
        }

        // Kept for the next strip to be compared with, whichever branch ran above.
        s.brainStrips[stem] = said;
        s.stemExcluded[stem] = said.excluded;
    }

    if (! notes.isEmpty())
    {
        edit->markAsChanged();
        host.feed (juce::String::fromUTF8 ("\xc2\xb7 the engineer set ") + notes.joinIntoString (", "));
    }
}

void takeSendsNotPlacedInto (Session& session, juce::var& reply)
{
    auto& notPlaced = session.mixResults().sendsNotPlaced;

    // Without an object to write into, the list is left as it is, so a later reply can still carry
    // it.
    if (notPlaced.empty() || reply.getDynamicObject() == nullptr)
        return;

    juce::Array<juce::var> sends, coedits;

    for (const auto& [source, returnId] : notPlaced)
    {
        auto* send = new juce::DynamicObject();
        send->setProperty ("source", source);
        send->setProperty ("return", returnId);
        sends.add (juce::var (send));
        coedits.add (dawsession::sendCoedit (source, returnId, -60.0));
    }

    reply.getDynamicObject()->setProperty ("sends_not_placed", sends);
    reply.getDynamicObject()->setProperty ("coedits", coedits);
    notPlaced.clear();
}
}
