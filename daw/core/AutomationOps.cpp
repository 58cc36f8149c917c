// Automation on a session alone: which chain and which parameter a lane belongs to, found
// from the edit (or, in the session window, from the chains it registered), and the mode
// recording arms in.
#include "daw/core/AutomationOps.h"
#include "daw/core/DeviceOps.h"

#include "daw/app/Prefs.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawAutomationRegions.h"
#include "daw/session/DawHostedParams.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <set>

namespace te = tracktion::engine;

namespace automation_ops_detail
{
    /** Names the parameter resolvers answer: rack macros, hosted parameters and instrument
        knobs (send levels begin with "send:"). */
    bool isPrefixedName (const juce::String& name)
    {
        // The prefix alone decides which resolver is asked; whether such a parameter exists is
        // found out there.
        return name.startsWith ("macro:") || name.startsWith ("plugin#") || name.startsWith ("instrument.");
    }
}

namespace dawcore
{
te::DeviceChainPlugin* chainFor (Session& session, const juce::String& id)
{
    // Once a lookup is installed its answer is final: a null from it is returned as it is, and the
    // edit is not searched as well.
    if (const auto& lookup = session.chainLookup(); lookup.find != nullptr)
        return lookup.find (id);

    return devices::chainNode (session.tracks(), id);
}

std::vector<te::DeviceChainPlugin*> everyChain (Session& session)
{
    if (const auto& lookup = session.chainLookup(); lookup.all != nullptr)
        return lookup.all();

    std::vector<te::DeviceChainPlugin*> chains;
    auto* edit = session.edit();

    if (edit == nullptr)
        return chains;

    // The set only remembers which chains were met, while the vector keeps the order of first
    // meeting: A, B, A gives A, B.
    std::set<te::DeviceChainPlugin*> seen;

    for (auto* chain : dawsession::everyChainNode (*edit))
        if (chain != nullptr && seen.insert (chain).second)
            chains.push_back (chain);

    return chains;
}

te::AutomatableParameter::Ptr automatableParam (Session& session, const juce::String& channel, const juce::String& name)
{
    using namespace automation_ops_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return {};

    const bool master = channel == "master";
    auto& tracks = session.tracks();

    if (isPrefixedName (name) || name.startsWith ("send:"))
    {
        // Null has two meanings here, the master or a channel that was not found, and `master`
        // tells them apart below.
        auto* owner = master ? nullptr : tracks.channelById (channel);

        // Macros are the one prefixed kind the master can have, passed on as a null owner. An
        // unknown channel must be stopped here, or its null would be taken for the master.
        if (name.startsWith ("macro:"))
            return (master || owner != nullptr) ? dawsession::macroParameterFor (*edit, owner, name) : nullptr;

        // Hosted, instrument and send parameters need a track, so this turns away both the master
        // and an unknown channel.
        if (owner == nullptr)
            return {};

        if (name.startsWith ("plugin#"))
            return dawsession::hostedParameterFor (*owner, name);

        if (name.startsWith ("instrument."))
            return dawsession::instrumentParameterFor (*owner, name);

        // Only names beginning with "send:" are left at this point.
        return dawsession::sendParameterFor (*owner, name);
    }

    // Names without a prefix belong to the channel's volume and pan plugin, which stays null when
    // the channel is not found or has none.
    te::VolumeAndPanPlugin* volume = nullptr;

    if (master)
        volume = edit->getMasterVolumePlugin();
    else if (auto* track = tracks.channelById (channel))
        volume = track->getVolumePlugin();

    if (volume == nullptr)
        return {};

    if (name == "pan")
        return volume->panParam;

    // On a track, any name other than "pan" ends at the volume parameter, so a misspelt name is
    // not refused here. On the master, only "pan" is answered.
    return master ? nullptr : volume->volParam;
}

te::AutomationMode preferredAutomationMode()
{
    using Mode = te::AutomationMode;
    const auto& chosen = dawprefs::live().automationRecordMode;
    // Latch stands for every other value, an empty one included. The preference is read on each
    // call, so a change counts from the next one.
    return chosen == "touch" ? Mode::touch : chosen == "write" ? Mode::write : Mode::latch;
}
}
