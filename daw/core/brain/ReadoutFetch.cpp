// The "readout" errand: the brain's readout of the song fetched for the session (the session
// keeps it and aligns the grid, Readout.cpp), and the brain's observations for the host.

#include "daw/core/brain/RoutingErrands.h"
#include "daw/core/brain/Readout.h"

#include "daw/core/Session.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/export/ExportRun.h"
#include "daw/export/HeardMix.h"

namespace dawcore::readout
{
void fetch (Session& session)
{
    auto& link = session.brain();
    auto& brain = link.client();
    auto* edit = session.edit();
    auto& exportRun = session.exportRun();

    // The brain hears the mix as it plays: the session renders it, through every device.
    const auto heard = dawexport::heardMixFile (&session);
    const bool rendered = edit != nullptr && ! session.rendering()
                          && dawexport::renderHeardMix (session.engine(), *edit, exportRun.running, exportRun.cancel, heard);
    const auto none = [&] { return dawexport::withHeardMix (juce::var (new juce::DynamicObject()), heard, rendered); };
    const auto state = brain.request ("boot_sync", routingerrands::withEditRouting (session, none()), bootSyncWaitMs);

    if (state.isObject())
    {
        mixapply::take (session, state, {}, true, false, 0, {});
    }
    else
    {
        const auto analysed = brain.request ("analyze", none(), 60000);

        if (! analysed.isObject())
        {
            heard.deleteFile();
            return;
        }

        const auto readout = analysed.hasProperty ("readout") ? analysed["readout"] : analysed;
        link.later ([readout] (BrainLink& l)
        {
            if (! (bool) readout.getProperty ("silent", false))
                apply (l.owner(), readout);

            l.owner().host().readoutTaken();
        });
    }

    const auto seen = brain.request ("observations", none(), 120000);

    if (seen["observations"].isArray())
    {
        const auto observations = seen["observations"];
        link.later ([observations] (BrainLink& l) { l.owner().host().observationsArrived (observations); });
    }
    else if (! seen.isObject() && brain.lastError.isNotEmpty())
    {
        session.host().status ("observations unavailable: " + brain.lastError);
    }

    heard.deleteFile();
}
}
