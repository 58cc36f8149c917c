// The reference card's window side: its callbacks, the match that becomes an agent run (the
// session's: daw/core/brain/ReferenceMatch.h), the bands for the EQ views, and the browser's
// preview player that plays the reference in place of the mix (the loaded reference and
// listening to it are the session's: daw/core/Reference.h, daw/core/ReferencePlay.h).

#include "daw/window/DawComponent.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/Reference.h"
#include "daw/core/brain/ReferenceMatch.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/chainview/DeviceChainView.h"

void DawComponent::wireReferenceCard()
{
    if (referenceCard == nullptr)
        return;

    auto& card = *referenceCard;
    // The callbacks hold a bare pointer to the window, so the card must not fire them once the
    // window is gone.
    card.onLoad = [this] { invokeCommand (dawcmd::idForKey ("agent.reference"), juce::var (new juce::DynamicObject())); };
    card.onListen = [this] { invokeChecked (dawcmd::idForKey ("reference.listen"), juce::var (new juce::DynamicObject())); };
    card.onChanged = [this] { pushReferenceToEq(); };
    card.onMatch = [this] (const juce::String& brief) { matchReference (brief); };
}

void DawComponent::matchReference (const juce::String& brief)
{
    // Without an engineer panel the brief is dropped and no match starts.
    if (engineerPanel != nullptr)
        dawcore::referencematch::match (*session, brief);
}

// Builds the whole list anew on each call. With no card, an empty list and name are pushed, which
// replace what the views were given before.
void DawComponent::pushReferenceToEq()
{
    juce::Array<DeviceChainView::ReferenceBand> list;
    juce::String name;

    if (referenceCard != nullptr)
    {
        // The name depends on a match, but the bands below are passed on either way.
        name = referenceCard->matched ? referenceCard->name : juce::String();

        for (const auto& b : referenceCard->bands)
        {
            DeviceChainView::ReferenceBand band;

            // bandRange fills in the band's limits; a band it does not know is left out.
            if (dawcore::reference::bandRange (b.band, band.lo, band.hi))
            {
                band.deltaDb = b.deltaDb;
                band.name = b.band;
                list.add (band);
            }
        }
    }

    if (deviceView != nullptr)
        deviceView->setReferenceBands (list, name);

    // The zoomed view can be the chain view itself, which already has its bands by now.
    if (auto* zoom = dawsession::deviceZoomView (*this); zoom != nullptr && zoom != deviceView.get())
        zoom->setReferenceBands (list, name);
}

//==============================================================================
juce::String DawComponent::referencePlayerMissing() const
{
    return browser == nullptr ? juce::String ("the browser's player is not there") : juce::String();
}

bool DawComponent::referencePlays (const juce::File& file) const
{
    return browser != nullptr && browser->auditioningFile() == file;
}

void DawComponent::playReference (const juce::File& file, float gain, double fraction)
{
    if (browser == nullptr)
        return;

    // A repeated play of the same file stops it first, so the new gain and position come with a
    // fresh preview.
    if (browser->auditioningFile() == file)
        browser->stopPreview();

    browser->playPlainOnce();
    browser->preview (file, true, 0.0, gain, fraction);

    // Set without notification, so that showing the state does not act like a click and call
    // onListen again.
    if (referenceCard != nullptr)
        referenceCard->listenButton.setToggleState (true, juce::dontSendNotification);
}

void DawComponent::stopReference()
{
    if (browser != nullptr)
        browser->stopPreview();

    // Reset even when there is no browser, so the button never stays lit.
    if (referenceCard != nullptr)
        referenceCard->listenButton.setToggleState (false, juce::dontSendNotification);
}
