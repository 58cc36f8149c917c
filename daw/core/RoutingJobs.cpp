// The routing errands queued while the brain was busy, read back into their requests as the
// commands read their arguments.
#include "daw/core/RoutingJobs.h"

#include "engine/model/NameLimits.h"

namespace routing_jobs_detail
{
    /** The text after a kind prefix ("bus:", "return:"). */
    juce::String withoutPrefix (const juce::String& text, const char* prefix)
    {
        // The cut falls after the first colon and only when the prefix leads the text, so
        // "bus:Drums:L" gives "Drums:L" while a bare "Drums" comes back unchanged.
        return text.startsWith (prefix) ? text.fromFirstOccurrenceOf (":", false, false) : text;
    }

    juce::String textOf (const juce::var& args, const char* name)
    {
        // A missing argument reads as empty text, so callers can't tell it from one given empty.
        return args.getProperty (name, juce::String()).toString();
    }

    /** The text of the first of the two names the arguments hold. */
    juce::String eitherOf (const juce::var& args, const char* first, const char* second)
    {
        // An empty first counts as missing: with "id" empty and "return" set to "Hall" the answer
        // is "Hall".
        const auto text = textOf (args, first);
        return text.isNotEmpty() ? text : textOf (args, second);
    }
}

namespace dawcore::routingops
{
juce::String fitLaneName (const juce::String& text, const juce::String& prefix)
{
    namespace names = tracktion::engine::names;
    // Trimmed before the cut so outer blanks use up no room, and again after it because the cut
    // can end on a space. The prefix is only counted here, not added.
    return names::limitName (text.trim(), names::maxTrackNameLength - prefix.length()).trim();
}

// Writes the fields of its own kind and leaves the others as the caller handed them in; `refusal`
// is touched only where the answer is false.
bool requestOfJob (const juce::String& kind, const juce::var& a, RoutingRequest& r, juce::String& refusal)
{
    using namespace routing_jobs_detail;

    if (kind == "route_stem")
    {
        r.stem = textOf (a, "stem");
        r.bus = textOf (a, "bus");
    }
    else if (kind == "add_return")
    {
        const auto returnKind = textOf (a, "kind");
        // A return asked for without a kind becomes a "blank" one.
        r.returnKind = returnKind.isNotEmpty() ? returnKind : juce::String ("blank");
    }
    else if (kind == "remove_return")
    {
        r.returnId = withoutPrefix (textOf (a, "id"), "return:");
    }
    else if (kind == "set_return_prefader")
    {
        r.returnId = withoutPrefix (eitherOf (a, "id", "return"), "return:");
        // An errand that leaves the flag out asks for post-fader.
        r.preFader = (bool) a.getProperty ("pre_fader", false);
    }
    else if (kind == "remove_bus")
    {
        r.removeBusId = withoutPrefix (textOf (a, "id"), "bus:");
    }
    else if (kind == "route_bus")
    {
        r.routeBus = withoutPrefix (textOf (a, "bus"), "bus:");
        r.routeTarget = withoutPrefix (textOf (a, "target"), "bus:");
    }
    else if (kind == "rename_bus")
    {
        r.renameBusOld = withoutPrefix (eitherOf (a, "bus", "id"), "bus:");
        // Stored without the prefix, though the four characters of "bus:" are taken off its
        // allowed length.
        r.renameBusNew = fitLaneName (textOf (a, "new_name"), "bus:");
    }
    else if (kind == "rename_return")
    {
        r.renameReturnOld = withoutPrefix (eitherOf (a, "id", "return"), "return:");
        r.renameReturnNew = fitLaneName (textOf (a, "new_name"), "return:");
    }
    else if (kind == "group_stems")
    {
        r.stems.clear();

        // Anything but an array leaves the list empty and ends in the refusal below. "master" is
        // matched in any case, the prefixes exactly: "Kick", "Master", "bus:Drums", "Kick" leaves
        // one stem, "Kick".
        if (auto* stems = a["stems"].getArray())
            for (const auto& s : *stems)
                if (const auto stem = s.toString();
                    stem.isNotEmpty() && ! stem.equalsIgnoreCase ("master") && ! stem.startsWith ("bus:") && ! stem.startsWith ("return:"))
                    r.stems.addIfNotAlreadyThere (stem);

        if (r.stems.isEmpty())
        {
            refusal = "group.create: no tracks to group";
            return false;
        }
    }
    else
    {
        refusal = "unknown queued routing job: " + kind;
        return false;
    }

    return true;
}
}
