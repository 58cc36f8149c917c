// What the edit keeps of how the project was shown: the folded groups and devices, the
// arrangement's span and start, and the reference track's file.
#include "daw/core/project/StoredView.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"

#include "engine/io/JsonWriter.h"
#include "engine/io/SafeParse.h"
#include "engine/model/Edit.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawcore::storedview
{
// Turns the JSON text and the path held as properties of the edit's state into a View, and packs
// the view back into that text. Reading takes each field by itself, so one that is absent or out
// of range keeps the View's default while the others still load. Writing covers the folds and the
// arrangement only and leaves the reference path property alone.
View read (Session& session)
{
    View kept;
    auto* edit = session.edit();

    if (edit == nullptr)
        return kept;

    const auto view = te::safeParseJson (edit->state[storedids::view].toString());
    auto& tracks = session.tracks();

    // A group whose bus went away stays unfolded; each name counts once.
    if (auto* groups = view["folded_groups"].getArray())
        for (const auto& item : *groups)
            if (const auto name = item.toString(); name.isNotEmpty() && tracks.channelById ("bus:" + name) != nullptr)
                kept.foldedGroups.addIfNotAlreadyThere (name);

    // Unlike the groups, these keys are not checked against what the edit holds, so a key whose
    // device is gone is kept too.
    if (auto* folded = view["folded_devices"].getArray())
        for (const auto& item : *folded)
            kept.foldedDevices.addIfNotAlreadyThere (item.toString());

    // The fallback 0.0 fails both tests below, so an absent property ends as none kept.
    const auto span = (double) view.getProperty ("span_s", 0.0), scroll = (double) view.getProperty ("scroll_s", 0.0);

    if (std::isfinite (span) && span > 0.05)
        kept.spanSeconds = span;

    if (std::isfinite (scroll) && scroll > 0.0)
        kept.scrollSeconds = scroll;

    if (const auto stored = edit->state[storedids::referencePath].toString(); stored.isNotEmpty())
        kept.referencePath = juce::File::isAbsolutePath (stored) ? stored : session.folder().getChildFile (stored).getFullPathName();

    return kept;
}

void write (te::Edit& edit, const juce::StringArray& foldedGroups, const juce::StringArray& foldedDevices,
            std::optional<std::pair<double, double>> arrangement)
{
    auto* view = new juce::DynamicObject();
    juce::Array<juce::var> groups, devices;

    for (const auto& name : foldedGroups)
        groups.add (name);

    for (const auto& key : foldedDevices)
        devices.add (key);

    view->setProperty ("folded_groups", groups);
    view->setProperty ("folded_devices", devices);

    // The object is built anew on each call, so writing without an arrangement drops a span and
    // start stored earlier, and the next read gives 0 for both.
    if (arrangement.has_value())
    {
        view->setProperty ("span_s", arrangement->first);
        view->setProperty ("scroll_s", arrangement->second);
    }

    const auto text = te::json::toString (juce::var (view), true, 15);

    if (edit.state[storedids::view].toString() != text)
        edit.state.setProperty (storedids::view, text, nullptr);
}
}
