// The reference card's window side: its callbacks, the match that becomes an agent run (the
// session's: daw/core/brain/ReferenceMatch.h), the bands for the EQ views, and listening to
// the reference in place of the mix through the file browser's preview player (the song's
// side of it is the session's: daw/core/ReferencePlay.h).

#include "daw/window/DawComponent.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/app/AppBoundary.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ReferencePlay.h"
#include "daw/core/brain/ReferenceMatch.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/chainview/DeviceChainView.h"

namespace reference_detail
{
    /** The frequency range of a reference band by its name; false for a name outside the table. */
    bool bandRange (const juce::String& band, double& lo, double& hi)
    {
        struct Row { const char* name; double lo, hi; };
        static const Row kEdges[] = { { "sub", 20.0, 60.0 },          { "bass", 60.0, 150.0 },
                                      { "low_mid", 150.0, 400.0 },    { "mid", 400.0, 1000.0 },
                                      { "high_mid", 1000.0, 2000.0 }, { "presence", 2000.0, 4000.0 },
                                      { "brilliance", 4000.0, 8000.0 }, { "air", 8000.0, 20000.0 } };

        for (const auto& r : kEdges)
            if (band == r.name)
            {
                lo = r.lo;
                hi = r.hi;
                return true;
            }

        return false;
    }
}

void DawComponent::wireReferenceCard()
{
    if (referenceCard == nullptr)
        return;

    auto& card = *referenceCard;
    card.onLoad = [this] { invokeCommand (dawcmd::idForKey ("agent.reference"), juce::var (new juce::DynamicObject())); };
    card.onListen = [this] { invokeChecked (dawcmd::idForKey ("reference.listen"), juce::var (new juce::DynamicObject())); };
    card.onChanged = [this] { pushReferenceToEq(); };
    card.onMatch = [this] (const juce::String& brief) { matchReference (brief); };
}

void DawComponent::matchReference (const juce::String& brief)
{
    if (engineerPanel != nullptr)
        dawcore::referencematch::match (*session, brief);
}

void DawComponent::pushReferenceToEq()
{
    juce::Array<DeviceChainView::ReferenceBand> list;
    juce::String name;

    if (referenceCard != nullptr)
    {
        name = referenceCard->matched ? referenceCard->name : juce::String();

        for (const auto& b : referenceCard->bands)
        {
            DeviceChainView::ReferenceBand band;

            if (reference_detail::bandRange (b.band, band.lo, band.hi))
            {
                band.deltaDb = b.deltaDb;
                band.name = b.band;
                list.add (band);
            }
        }
    }

    if (deviceView != nullptr)
        deviceView->setReferenceBands (list, name);

    if (auto* zoom = dawsession::deviceZoomView (*this); zoom != nullptr && zoom != deviceView.get())
        zoom->setReferenceBands (list, name);
}

//==============================================================================
juce::String DawComponent::referenceListenRefusal() const
{
    if (referenceCard == nullptr || ! referenceCard->matched)
        return "no reference is loaded - agent.reference loads one";

    if (browser == nullptr)
        return "the browser's player is not there";

    const auto& path = referenceCard->path;

    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return "the reference's file is gone: " + appboundary::homeAsTilde (path);

    return {};
}

void DawComponent::startReferenceListen()
{
    if (edit == nullptr || referenceCard == nullptr || browser == nullptr)
        return;

    dawcore::referenceplay::begin (*session, juce::File (referenceCard->path), referenceCard->loudnessDelta);
}

void DawComponent::stopReferenceListen (bool returnToPlayhead)
{
    dawcore::referenceplay::end (*session, returnToPlayhead);
}

void DawComponent::playReference (const juce::File& file, float gain, double fraction)
{
    if (browser == nullptr)
        return;

    if (browser->auditioningFile() == file)
        browser->stopPreview();

    browser->playPlainOnce();
    browser->preview (file, true, 0.0, gain, fraction);

    if (referenceCard != nullptr)
        referenceCard->listenButton.setToggleState (true, juce::dontSendNotification);
}

void DawComponent::stopReference()
{
    if (browser != nullptr)
        browser->stopPreview();

    if (referenceCard != nullptr)
        referenceCard->listenButton.setToggleState (false, juce::dontSendNotification);
}
