// The brain's strips on the tracks and the routing follow-ups of a mix result as the window
// hands them to the session (daw/core/brain/MixResults.cpp, StemRegistry.cpp) with what its
// co-edit queue and errands hold, and what stays the window's: sends that found no room,
// colours of new buses, and a stemless brain told of every track that plays a file.

#include "daw/app/StoredIds.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixResults.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/DawComponent.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace brain_strips_detail
{
    namespace te = tracktion::engine;

    bool isRoutingTrackName (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }
}

using namespace brain_strips_detail;

//==============================================================================
dawcore::mixresults::CoeditsWaiting DawComponent::coeditsWaiting() const
{
    using Waiting = dawcore::mixresults::CoeditsWaiting;
    auto waiting = Waiting::none;
    const juce::ScopedLock sl (coeditLock);

    for (const auto& url : coeditQueue)
        waiting = coeditIsFactReport (url) && waiting != Waiting::usersOwn ? Waiting::factReportsOnly : Waiting::usersOwn;

    return waiting;
}

void DawComponent::applyBrainStrip (const juce::var& strip)
{
    dawcore::mixresults::applyStrip (*session, strip, coeditsWaiting(), recoveryOffered);
    repaint();
}

//==============================================================================
int DawComponent::clearOutputsTheBrainRouted (const juce::var& strip)
{
    return dawcore::mixresults::clearOutputsTheBrainRouted (*session, strip, coeditsWaiting());
}

//==============================================================================
void DawComponent::noteSendsNotPlaced (const std::vector<dawsession::SendNotPlaced>& sends, bool defer)
{
    if (sends.empty())
        return;

    juce::StringArray described;

    for (const auto& send : sends)
    {
        described.add ("'" + send.trackName + "' to '" + send.returnId + "'");

        if (defer)
            sendsNotPlaced.emplace_back (send.trackName, send.returnId);
        else
            queueCoedit (sendRemovalCoedit ({ send.trackName, send.returnId }), false);
    }

    setStatus ("a track holds at most " + juce::String (mostPluginsOnATrack) + " plug-ins, and a send is one: not made - "
               + described.joinIntoString (", ") + ". Remove a device or a plug-in from the track first.");
}

//==============================================================================
void DawComponent::colourNewBusFamily (const juce::String& busName, bool alsoGroup)
{
    if (edit == nullptr)
        return;

    te::Track* bus = busName == "master" ? nullptr : trackByExactName (busName);

    if (bus == nullptr)
        return;

    const auto tail = busName.fromFirstOccurrenceOf ("bus:", false, false);
    auto colour = PelPalette::trackColour (tail.isNotEmpty() ? tail.hashCode() : 1);

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (track->getOutput().getDestinationTrack() == bus)
        {
            if (! track->getColour().isTransparent())
                colour = track->getColour();

            break;
        }
    }

    std::vector<std::pair<te::Track*, juce::Colour>> members;

    for (const auto& name : dawsession::groupFamilyNames (*this, busName))
        if (name != busName)
            if (auto* member = trackByExactName (name))
                members.emplace_back (member, member->getColour());

    dawsession::recolourTrack (*this, busName, colour, alsoGroup);

    for (auto& [member, before] : members)
        dawsession::notePreGroupColour (*member, before);
}

//==============================================================================
juce::StringArray DawComponent::tracksThatPlayAStem() const
{
    return dawcore::stems::playedByTracks (*session);
}

void DawComponent::retireStemsNoTrackPlays (const juce::var& strip)
{
    juce::StringArray renamed;
    {
        const juce::ScopedLock sl (renameLock);

        for (const auto& rename : pendingRenames)
        {
            renamed.add (rename.upToFirstOccurrenceOf ("\n", false, false));
            renamed.add (rename.fromFirstOccurrenceOf ("\n", false, false));
        }
    }

    dawcore::stems::retireNoTrackPlays (*session, strip, renamed);
}

void DawComponent::takeStemsOutOfTheMix (const juce::StringArray& stems)
{
    dawcore::stems::takeOutOfTheMix (*session, stems);
}

void DawComponent::watchStemsNoTrackPlays()
{
    if (edit == nullptr || ! brainChainsSeen)
        return;

    // Whatever is under way may give a stem its track back.
    const auto busy = [this]
    {
        if (runThread.isThreadRunning() || coeditFlushInFlight.load() || ! afterTurnJobs.empty())
            return true;

        {
            const juce::ScopedLock sl (registerLock);

            if (! registerQueue.isEmpty() || ! restoreStems.isEmpty())
                return true;
        }
        {
            const juce::ScopedLock sl (renameLock);

            if (! pendingRenames.isEmpty())
                return true;
        }

        const juce::ScopedLock sl (coeditLock);
        return ! coeditQueue.isEmpty();
    };

    dawcore::stems::watchNoTrackPlays (*session, busy(), nowHiResMs());
}

//==============================================================================
void DawComponent::registerTracksOfAStemlessBrain (const juce::var& chains, const juce::var& strip)
{
    if (edit == nullptr)
        return;

    for (const auto* source : { &chains, &strip })
        if (auto* o = source->getDynamicObject())
            for (const auto& p : o->getProperties())
                if (const auto key = p.name.toString(); key != "master" && ! key.containsChar (':'))
                    return;

    int told = 0;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (isRoutingTrackName (name) || name == "sink:null" || dawsession::isMidiTrack (*track))
            continue;

        // A stem the brain was given as it plays now is not given again: its answer (or its
        // refusal) is what stands.
        if (const auto source = dawsession::trackStemSource (*track); source.file != juce::File())
        {
            const auto path = source.file.getFullPathName();

            if (const auto known = registeredStems.find (name);
                known == registeredStems.end() || known->second != stemRegistration (path, source.startS))
            {
                enqueueRegister (path, name, busOfTrack (name), {}, false, false, source.startS);
                ++told;
            }
        }
    }

    if (told > 0)
        setStatus (juce::String::fromUTF8 ("telling the engineer about ") + juce::String (told)
                   + (told == 1 ? " track" : " tracks") + juce::String::fromUTF8 ("\xe2\x80\xa6"));
}

void DawComponent::followStemFacts (const juce::String& stem)
{
    dawcore::enginefacts::follow (*session, stem);
}
