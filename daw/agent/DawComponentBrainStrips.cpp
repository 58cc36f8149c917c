// The brain's strips on the tracks (pan, mute, stems in or out of the mix, roles and the
// engine facts it stores) and the routing follow-ups of a mix result: outputs the brain
// cleared, sends that found no room, colours of new buses, and the stems no track plays.

#include "daw/app/StoredIds.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixResults.h"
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

    juce::String stripStemHead (const juce::String& stem)
    {
        return dawcore::mixresults::stemCoeditHead (stem);
    }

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
    juce::StringArray names;

    if (edit != nullptr)
        for (auto* track : te::getAudioTracks (*edit))
            if (! dawsession::isMidiTrack (*track))
                names.add (track->getName());

    return names;
}

void DawComponent::retireStemsNoTrackPlays (const juce::var& strip)
{
    auto* entries = strip.getDynamicObject();

    if (entries == nullptr || edit == nullptr)
        return;

    auto played = tracksThatPlayAStem();
    {
        const juce::ScopedLock sl (renameLock);

        for (const auto& rename : pendingRenames)
        {
            played.add (rename.upToFirstOccurrenceOf ("\n", false, false));
            played.add (rename.fromFirstOccurrenceOf ("\n", false, false));
        }
    }

    juce::StringArray gone;

    for (const auto& p : entries->getProperties())
    {
        const auto stem = p.name.toString();

        if (! stem.containsChar (':') && ! stem.equalsIgnoreCase ("master") && ! (bool) p.value.getProperty ("excluded", false)
             && ! played.contains (stem) && ! takenOutStems.contains (stem))
            gone.add (stem);
    }

    takeStemsOutOfTheMix (gone);
}

void DawComponent::takeStemsOutOfTheMix (const juce::StringArray& stems)
{
    if (stems.isEmpty() || edit == nullptr)
        return;

    const auto names = tracksThatPlayAStem();
    juce::StringArray allNames;

    for (auto* track : te::getAudioTracks (*edit))
        allNames.add (track->getName());

    for (const auto& stem : stems)
    {
        queueCoedit (stripStemHead (stem) + "&excluded=true", false);
        brainStems.removeString (stem);

        if (auto known = brainStrips.find (stem); known != brainStrips.end())
            known->second.excluded = true;

        if (! allNames.contains (stem))
            takenOutStems.addIfNotAlreadyThere (stem);
    }

    juce::StringArray listed;

    for (int i = 0; i < juce::jmin (4, stems.size()); ++i)
        listed.add (stems[i]);

    feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + juce::String (stems.size())
              + (stems.size() == 1 ? " stem that no track plays was" : " stems that no track plays were")
              + " taken out of the mix (" + listed.joinIntoString (", ")
              + (stems.size() > 4 ? juce::String::fromUTF8 ("\xe2\x80\xa6") : juce::String()) + ")");
}

void DawComponent::watchStemsNoTrackPlays()
{
    if (edit == nullptr || ! brainChainsSeen)
        return;

    // Whatever is under way may give a stem its track back: the dwell starts over after it.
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

    if (busy())
    {
        stemDwell.clear();
        return;
    }

    const auto played = tracksThatPlayAStem();
    const auto now = nowHiResMs();
    juce::StringArray candidates;

    for (const auto& stem : brainStems)
    {
        const auto strip = brainStrips.find (stem);

        if (! stem.containsChar (':') && ! stem.equalsIgnoreCase ("master") && ! played.contains (stem)
             && ! takenOutStems.contains (stem) && strip != brainStrips.end() && ! strip->second.excluded)
            candidates.addIfNotAlreadyThere (stem);
    }

    for (auto it = stemDwell.begin(); it != stemDwell.end();)
        it = candidates.contains (it->first) ? std::next (it) : stemDwell.erase (it);

    const double dwellMs = juce::jmax (dawsession::g_stemNoTrackDwellSeconds, 0.5) * 1000.0;
    juce::StringArray taken;

    for (const auto& stem : candidates)
    {
        const auto [entry, isNew] = stemDwell.try_emplace (stem, now);

        if (! isNew && now - entry->second >= dwellMs)
            taken.add (stem);
    }

    for (const auto& stem : taken)
        stemDwell.erase (stem);

    if (! taken.isEmpty())
        takeStemsOutOfTheMix (taken);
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
