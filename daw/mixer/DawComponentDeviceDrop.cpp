// What a drop on a mixer strip or an arrangement lane does: a built-in device, a hosted
// plug-in or an instrument from the browser lands on the target track; a device box dragged
// out of a chain moves (or with Alt copies) to it.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/mixer/DeviceDrop.h"

bool parseDeviceDrag (const juce::String& description, juce::String& type, int& occurrence, juce::String& fromTrack)
{
    static const juce::String prefix ("peldevice:");

    if (! description.startsWith (prefix))
        return false;

    const auto rest = description.substring (prefix.length());
    const auto head = rest.upToFirstOccurrenceOf ("|", false, false);
    fromTrack = rest.contains ("|") ? rest.fromFirstOccurrenceOf ("|", false, false) : juce::String();

    if (head.contains (":"))
    {
        type = head.upToLastOccurrenceOf (":", false, false);
        occurrence = head.fromLastOccurrenceOf (":", false, false).getIntValue();
    }
    else
    {
        type = head;
        occurrence = head.getIntValue();
    }

    return type.isNotEmpty();
}

namespace
{
    juce::var dropArgs (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : entries)
            object->setProperty (name, value);
        return juce::var (object);
    }
}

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
    static const juce::String browserDevice ("pelbrowser:device:"), browserPlugin ("pelbrowser:plugin:"),
                              browserInstrument ("pelbrowser:instrument:");

    if (target.isEmpty())
    {
        setStatus ("Drop the device onto a track");
        return;
    }

    if (description.startsWith (browserDevice))
    {
        selectNode (target);

        // The device lands in the chain the focus now shows.
        if (deviceView != nullptr)
            invokeChecked (dawcmd::idForKey ("device.add"),
                           dropArgs ({ { "track", target }, { "type", description.substring (browserDevice.length()) } }));
        return;
    }

    if (description.startsWith (browserPlugin))
    {
        invokeChecked (dawcmd::idForKey ("plugin.add"),
                       dropArgs ({ { "track", target }, { "name", description.substring (browserPlugin.length()) } }));
        return;
    }

    if (description.startsWith (browserInstrument))
    {
        setInstrumentOnTrack (target, description.substring (browserInstrument.length()));
        return;
    }

    juce::String type, fromTrack;
    int occurrence = 0;

    if (! parseDeviceDrag (description, type, occurrence, fromTrack))
        return;

    auto* args = new juce::DynamicObject();
    args->setProperty ("type", type);
    args->setProperty ("occ", occurrence);

    if (fromTrack.isNotEmpty())
        args->setProperty ("from", fromTrack);

    args->setProperty ("to", target);

    if (copy)
        args->setProperty ("copy", true);

    const auto reply = invokeCommand (dawcmd::idForKey ("device.move_to_track"), juce::var (args));

    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto error = reply.getProperty ("error", {}).toString();
        setStatus (error.isNotEmpty() ? error : juce::String ("could not move the device"));
    }
}
