#pragma once

// What the routing tests of the window and of the headless session share: the brain's routing
// plans realised as its routing step realises them, where a track plays into, a track's
// plug-in layout, and the routing errands' table of commands and the brain params each sends.
#include "daw/session/DawRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"

#include <functional>
#include <vector>

namespace qtest::routing
{
    /** Realises the plans in one "agent routing" step, deleting only the returns and buses the
        answer's "remove_return" and "remove_bus" name; `keepLocal` names the tracks that keep
        their own sends. */
    inline void realize (tracktion::engine::Edit& edit, const juce::String& json, dawsession::ChainNodeMap& chains,
                         const std::function<bool (tracktion::engine::AudioTrack&)>& keepLocal,
                         std::vector<dawsession::SendNotPlaced>* notPlaced = nullptr)
    {
        const auto plan = juce::JSON::parse (json);
        edit.getUndoManager().beginNewTransaction ("agent routing");

        // As the answer names them: the only returns and buses deleted.
        auto ids = [&plan] (const char* key)
        {
            juce::StringArray out;

            if (auto* list = plan[key].getArray())
                for (auto& id : *list)
                    out.add (id.toString());

            return out;
        };

        if (plan.hasProperty ("buses"))
            dawsession::realizeBuses (edit, plan["buses"], chains, plan["bus_outputs"], ids ("remove_bus"));

        if (plan.hasProperty ("send_returns"))
            dawsession::realizeReturns (edit, plan["send_returns"], chains, keepLocal, notPlaced, ids ("remove_return"));
    }

    /** The name of the track the track plays into; "master" for the default output, "?" for no track. */
    inline juce::String destinationOf (tracktion::engine::AudioTrack* t)
    {
        if (t == nullptr)
            return "?";

        if (auto* d = t->getOutput().getDestinationTrack())
            return d->getName();

        return t->getOutput().usesDefaultAudioOut() ? "master" : t->getOutput().getOutputName();
    }

    /** The track's plug-in list as type names joined with ","; empty for no track. */
    inline juce::String layoutOf (tracktion::engine::AudioTrack* t)
    {
        juce::StringArray types;

        if (t != nullptr)
            for (auto* p : t->pluginList)
                types.add (p->getPluginType());

        return types.joinIntoString (",");
    }

    /** A routing command that starts an errand: its key and arguments, the errand and the
        params of its brain request (less the routing every request carries), on a song with
        the returns A and B and the bus Drums. */
    struct ErrandStart
    {
        const char* key;
        const char* args;
        const char* errand;
        const char* params;
    };

    inline const std::vector<ErrandStart>& errandStarts()
    {
        static const std::vector<ErrandStart> starts {
            { "return.add", "{}", "add_return", R"({"kind":"blank"})" },
            { "return.remove", R"({"id":"return:B"})", "remove_return", R"({"id":"B"})" },
            { "return.set_prefader", R"({"return":"A","pre_fader":true})", "set_return_prefader", R"({"return":"A","pre_fader":true})" },
            { "group.create", R"({"stems":["Kick","Snare","Kick","master"]})", "group_stems", R"({"stems":["Kick","Snare"]})" },
            { "bus.remove", R"({"id":"bus:Drums"})", "remove_bus", R"({"id":"Drums"})" },
            { "bus.route", R"({"bus":"bus:Drums","target":"bus:Keys"})", "route_bus", R"({"bus":"Drums","target":"Keys"})" },
            { "bus.rename", R"({"id":"Drums","new_name":" Beats "})", "rename_bus", R"({"bus":"Drums","new_name":"Beats"})" },
            { "return.rename", R"({"return":"A","new_name":"Verb"})", "rename_return", R"({"return":"A","new_name":"Verb"})" },
        };

        return starts;
    }
}
