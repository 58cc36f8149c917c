// The brain's strips on the tracks and the routing follow-ups of a mix result as the window
// hands them to the session (daw/core/brain/MixResults.cpp, StemRegistry.cpp, MixApply.h),
// with what its errands hold.

#include "daw/app/StoredIds.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixApply.h"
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

    // Matches the start of the name, case included: "bus:Drums" and "return:Verb" pass, while
    // "Bus:Drums" and "my bus:Drums" do not.
    bool isRoutingTrackName (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }
}

using namespace brain_strips_detail;

//==============================================================================
dawcore::mixresults::CoeditsWaiting DawComponent::coeditsWaiting() const
{
    // Asked of the session at each call and not stored here, so a result is good only for the
    // moment it was taken; applyBrainStrip and clearOutputsTheBrainRouted each fetch their own.
    return dawcore::mixresults::coeditsWaiting (*session);
}

void DawComponent::applyBrainStrip (const juce::var& strip)
{
    dawcore::mixresults::applyStrip (*session, strip, coeditsWaiting(), recoveryOffered);
    // repaint() only marks the window for drawing; the paint itself comes later, when the strip
    // has already been applied.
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
    dawcore::mixapply::noteSendsNotPlaced (*session, sends, defer);
}

void DawComponent::colourNewBusFamily (const juce::String& busName, bool alsoGroup)
{
    dawcore::mixapply::colourNewBusFamily (*session, busName, alsoGroup);
}

//==============================================================================
juce::StringArray DawComponent::tracksThatPlayAStem() const
{
    return dawcore::stems::playedByTracks (*session);
}

void DawComponent::retireStemsNoTrackPlays (const juce::var& strip)
{
    // The names that renames still owe are collected from the session here and passed along with
    // the strip, so the call works with the list as it stands at this moment and not with one kept
    // from earlier.
    dawcore::stems::retireNoTrackPlays (*session, strip, dawcore::stems::owedRenameNames (*session));
}

void DawComponent::takeStemsOutOfTheMix (const juce::StringArray& stems)
{
    dawcore::stems::takeOutOfTheMix (*session, stems);
}

void DawComponent::watchStemsNoTrackPlays()
{
    // The current time is handed in as an argument, so the watch runs on the window's nowHiResMs()
    // clock; a value from another clock would not compare with the times given to it before.
    dawcore::stems::watch (*session, nowHiResMs());
}

//==============================================================================
void DawComponent::registerTracksOfAStemlessBrain (const juce::var& chains, const juce::var& strip)
{
    dawcore::mixapply::registerTracksOfAStemlessBrain (*session, chains, strip);
}

void DawComponent::followStemFacts (const juce::String& stem)
{
    dawcore::enginefacts::follow (*session, stem);
}
