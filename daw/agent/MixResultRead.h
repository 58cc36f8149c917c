#pragma once

#include "daw/agent/AgentRecords.h"

namespace dawagent
{
    /** The members of a mix result the message-thread half reads (everything but the
        summary and the caller's flags). */
    /** A routing member as a plan: only an object is one. A list names no bus and no return,
        and made real it would delete every bus and return of the edit. */
    inline juce::var planMember (const juce::var& value)
    {
        return value.getDynamicObject() != nullptr ? value : juce::var();
    }

    inline MixResultTaken readMixResult (const juce::var& result)
    {
        MixResultTaken t;
        t.whole = result;
        t.chains = result["chains"];
        t.readout = result["readout"];
        t.buses = planMember (result["buses"]);
        t.busOutputs = planMember (result["bus_outputs"]);
        t.sendReturns = planMember (result["send_returns"]);
        t.routingUids = planMember (result["routing_uids"]);

        for (auto [key, list] : { std::pair { "remove_return", &t.removedReturns }, std::pair { "remove_bus", &t.removedBuses } })
            if (auto* ids = result[key].getArray())
                for (auto& id : *ids)
                    list->addIfNotAlreadyThere (id.toString());

        t.strip = result["strip"];
        t.hasTempoMap = result.hasProperty ("tempo_map");
        t.tempoMap = result["tempo_map"];
        t.moves = result["moves"];
        t.gesture = result["gesture"].toString();
        t.lufsBefore = result["lufs_before"];
        t.passes = result.getProperty ("passes", 0);
        t.costUsd = result.getProperty ("cost_usd", 0.0);
        t.stopReason = result["stop_reason"].toString();
        return t;
    }
}
