// What follows a project's load once it is open: the load's own steps taken out of the history
// and the automation the re-fitted devices could not keep said once.
#include "daw/core/project/LoadSettle.h"

#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/Track.h"

namespace te = tracktion::engine;

namespace dawcore::loadsettle
{
void settleHistory (te::Edit& edit, bool scratch)
{
    auto& undo = edit.getUndoManager();
    bool named = false;

    for (const auto& step : undo.getUndoDescriptions())
        named = named || step.isNotEmpty();

    // The load's own steps are not the user's to undo.
    if (undo.canUndo() && ! named)
        undo.clearUndoHistory();

    // In a scratch folder what the opening made is no change; only the user's is.
    if (scratch && ! named)
        edit.resetChangedStatus();
}

juce::StringArray takeDroppedRides (te::Edit& edit)
{
    juce::StringArray dropped;

    for (auto* plugin : edit.getAllPlugins())
        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
        {
            const auto rides = chain->droppedRides;
            chain->droppedRides.clear();
            auto* owner = chain->getOwnerTrack();

            for (const auto& ride : rides)
                dropped.addIfNotAlreadyThere (owner != nullptr ? owner->getName() + ": " + ride : ride);
        }

    return dropped;
}

juce::String ridesDroppedMessage (const juce::StringArray& dropped)
{
    if (dropped.isEmpty())
        return {};

    constexpr int named = 6;
    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (named, dropped.size()); ++i)
        shown.add (dropped[i]);

    auto message = juce::String (dropped.size())
                 + " automation lane(s) or modulator(s) rode a control the re-fitted devices no longer have, and were left out: "
                 + shown.joinIntoString (", ");

    if (dropped.size() > named)
        message << " and " << (dropped.size() - named) << " more";

    return message;
}

void sayRidesDropped (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    if (const auto dropped = takeDroppedRides (*edit); ! dropped.isEmpty())
        session.brain().sayNotices (juce::Array<juce::var> { ridesDroppedMessage (dropped) });
}

void settle (Session& session)
{
    if (auto* edit = session.edit())
        settleHistory (*edit, session.isScratch());

    sayRidesDropped (session);
}
}
