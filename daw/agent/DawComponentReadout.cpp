// The brain's readout of the song fetched for the session (the session keeps it and aligns the
// grid, daw/core/brain/Readout.cpp), and the brain's observations for the engineer panel's
// observation card.

#include "daw/core/brain/Readout.h"
#include "daw/export/HeardMix.h"
#include "daw/window/DawComponent.h"

//==============================================================================
void DawComponent::fetchReadout()
{
    // The brain hears the mix as it plays: the window renders it, through every device.
    const auto heard = dawexport::heardMixFile (this);
    const bool rendered = edit != nullptr && ! freezeRendering && dawexport::renderHeardMix (engine, *edit, exportRunning, exportCancel, heard);
    const auto none = [&] { return dawexport::withHeardMix (juce::var (new juce::DynamicObject()), heard, rendered); };
    const auto state = brain.request ("boot_sync", withEditRouting (none()), bootSyncWaitMs);

    if (state.isObject())
    {
        applyChainsAndReadout (state, {}, true, false, 0, {});
    }
    else
    {
        const auto analysed = brain.request ("analyze", none(), 60000);

        if (! analysed.isObject())
        {
            heard.deleteFile();
            return;
        }

        juce::Component::SafePointer<DawComponent> safe (this);
        const auto readout = analysed.hasProperty ("readout") ? analysed["readout"] : analysed;
        juce::MessageManager::callAsync ([safe, readout]
        {
            if (auto* w = safe.getComponent())
                w->applyReadout (readout);
        });
    }

    const auto seen = brain.request ("observations", none(), 120000);

    if (seen["observations"].isArray())
    {
        juce::Component::SafePointer<DawComponent> safe (this);
        const auto observations = seen["observations"];
        juce::MessageManager::callAsync ([safe, observations]
        {
            if (auto* w = safe.getComponent())
                w->takeObservations (observations);
        });
    }
    else if (! seen.isObject() && brain.lastError.isNotEmpty())
    {
        setStatus ("observations unavailable: " + brain.lastError);
    }

    heard.deleteFile();
}

void DawComponent::takeObservations (const juce::var& observations)
{
    brainObservations.clear();

    if (auto* items = observations.getArray())
        for (const auto& item : *items)
            brainObservations.push_back ({ item.getProperty ("text", "").toString() + juce::String::fromUTF8 (" \xe2\x80\x94"),
                                           item.getProperty ("verb", "").toString(),
                                           item.getProperty ("brief", "").toString() });

    // The card takes the new observations at once; the session timer rebuilds it while
    // the chat is empty.
    const auto* meter = masterMeterSnapshot();
    observationCard = computeObservations (meter != nullptr && meter->active, -1.0f);
}

//==============================================================================
void DawComponent::applyReadout (const juce::var& readout)
{
    if ((bool) readout.getProperty ("silent", false))
        return;

    dawcore::readout::apply (*session, readout);
    repaint();
}
