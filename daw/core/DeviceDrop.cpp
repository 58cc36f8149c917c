// What a drop of a device, a plug-in or an instrument on a track runs, read from the drag's
// description.
#include "daw/core/DeviceDrop.h"
#include "daw/core/VarObjects.h"

namespace device_drop_detail
{
    // Each prefix includes its closing colon, so what follows its length is the payload itself.
    const juce::String deviceBox ("peldevice:"), browserDevice ("pelbrowser:device:"), browserPlugin ("pelbrowser:plugin:"),
                       browserInstrument ("pelbrowser:instrument:");
}

namespace dawcore::devicedrop
{
bool parse (const juce::String& description, juce::String& type, int& occurrence, juce::String& fromTrack)
{
    using namespace device_drop_detail;

    if (! description.startsWith (deviceBox))
        return false;

    const auto rest = description.substring (deviceBox.length());
    const auto head = rest.upToFirstOccurrenceOf ("|", false, false);
    // Cut at the first bar, so a track name may itself contain one.
    fromTrack = rest.contains ("|") ? rest.fromFirstOccurrenceOf ("|", false, false) : juce::String();

    // The last colon separates the occurrence, so a type may contain colons:
    // "peldevice:a:b:2|lead" gives the type "a:b", occurrence 2 and the track "lead".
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

    // "peldevice::1" has an empty type and answers false with the outputs already written, so they
    // count only when the answer is true.
    return type.isNotEmpty();
}

Drop read (const juce::String& description, const juce::String& target, bool copy)
{
    using namespace device_drop_detail;
    using Kind = Drop::Kind;

    // Tested before the description is read, so without a target any description answers noTarget.
    if (target.isEmpty())
        return { Kind::noTarget, {}, {}, {} };

    if (description.startsWith (browserDevice))
        return { Kind::device, "device.add",
                 objectOf ({ { "track", target }, { "type", description.substring (browserDevice.length()) } }), {} };

    if (description.startsWith (browserPlugin))
        return { Kind::plugin, "plugin.add",
                 objectOf ({ { "track", target }, { "name", description.substring (browserPlugin.length()) } }), {} };

    if (description.startsWith (browserInstrument))
    {
        const auto kind = description.substring (browserInstrument.length());
        return { Kind::instrument, "track.set_instrument", instrumentArgs (target, kind), kind };
    }

    juce::String type, fromTrack;
    int occurrence = 0;

    // What is neither a browser item nor a device box gives a default Drop, whose kind is none.
    if (! parse (description, type, occurrence, fromTrack))
        return {};

    auto args = objectOf ({ { "type", type }, { "occ", occurrence } });
    // Points into the object that args holds, so the properties set below become part of the
    // arguments returned.
    auto* object = args.getDynamicObject();

    // Left out when the drag names no source track, rather than sent empty; "copy" likewise
    // appears only when it is true.
    if (fromTrack.isNotEmpty())
        object->setProperty ("from", fromTrack);

    object->setProperty ("to", target);

    if (copy)
        object->setProperty ("copy", true);

    return { Kind::move, "device.move_to_track", args, {} };
}

juce::var instrumentArgs (const juce::String& track, const juce::String& kind)
{
    auto args = objectOf ({ { "track", track }, { "instrument", kind } });

    if (kind == "drums")
        args.getDynamicObject()->setProperty ("kit", "gm");

    return args;
}

juce::String moveRefusal (const juce::var& reply)
{
    // A reply that is not an object has no error to read and falls through to the stock line.
    const auto error = reply.getProperty ("error", {}).toString();
    return error.isNotEmpty() ? error : juce::String ("could not move the device");
}
}
