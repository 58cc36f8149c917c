// What a drop on a mixer strip or an arrangement lane does, always after the drop call has
// returned: what it runs is the session's reading of the drag (daw/core/DeviceDrop.h); a
// browser device lands in the chain of the target the focus moves to first, an instrument is
// swapped in and named.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DeviceDrop.h"

void DawComponent::handleDeviceDrop (const juce::String& description, const juce::String& targetTrack, bool copy)
{
    juce::MessageManager::callAsync ([weak = weakSelf, description, targetTrack, copy]
    {
        if (auto* w = weak.get())
            w->applyDeviceDrop (description, targetTrack, copy);
    });
}

void DawComponent::applyDeviceDrop (const juce::String& description, const juce::String& target, bool copy)
{
    using Kind = dawcore::devicedrop::Drop::Kind;
    const auto drop = dawcore::devicedrop::read (description, target, copy);

    switch (drop.kind)
    {
        case Kind::none:
            return;

        case Kind::noTarget:
            setStatus (dawcore::devicedrop::noTargetLine);
            return;

        case Kind::device:
            selectNode (target);

            // The device lands in the chain the focus now shows.
            if (deviceView != nullptr)
                invokeChecked (dawcmd::idForKey (drop.key), drop.args);
            return;

        case Kind::plugin:
            invokeChecked (dawcmd::idForKey (drop.key), drop.args);
            return;

        case Kind::instrument:
            setInstrumentOnTrack (target, drop.instrument);
            return;

        case Kind::move:
            if (const auto reply = invokeCommand (dawcmd::idForKey (drop.key), drop.args); ! (bool) reply.getProperty ("ok", false))
                setStatus (dawcore::devicedrop::moveRefusal (reply));
            return;
    }
}
