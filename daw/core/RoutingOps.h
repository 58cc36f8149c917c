#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawcore
{
    class Session;

    /** The inputs of a routing errand: what the routing commands ask the brain to plan (a
        return to add, remove or rename, stems to group or route, a bus to route, rename or
        remove), written just before the errand starts. */
    struct RoutingRequest
    {
        juce::String returnKind, returnId, stem, bus, removeBusId, routeBus, routeTarget;
        juce::String renameBusOld, renameBusNew, renameReturnOld, renameReturnNew;
        juce::Colour renameBusColour;
        juce::StringArray stems;
        bool preFader = false;
        /** The routing the running request carried (dawsession::editRouting): the answer
            is held against it. */
        juce::var sent;
    };

    /** The session's live routing on the edit alone: the returns' bus numbers, the sends a
        track makes into them and the returns' levels, written at once (the brain hears of
        them as co-edits; its plans of returns and buses come through the routing errands).
        Message thread. */
    namespace routingops
    {
        /** The params of the routing errand's brain request, from the request's fields (less the
            routing the edit holds, which every request carries besides): "kind" of add_return,
            "id" of remove_return and remove_bus, "return" and "pre_fader" of
            set_return_prefader, "stem" and "bus" of route_stem, "stems" of group_stems, "bus"
            and "target" of route_bus, the old id and "new_name" of rename_bus and
            rename_return; an empty object for another errand. */
        juce::var requestParams (const juce::String& errand, const RoutingRequest& request);

        /** The bus number of the return's first aux return ("return:<id>"); 0 when there is none. */
        int returnBusNumber (Session&, const juce::String& returnId);

        /** The return's sends go before the fader (the brain's plan says so). */
        bool returnIsPreFader (Session&, const juce::String& returnId);

        /** Sets, makes (above -60 dB, on the return's side of the fader) or removes (at or below)
            the track's send to the return; false when it cannot be made (no such return, no
            room on the track). */
        bool wireSend (Session&, tracktion::engine::AudioTrack* track, const juce::String& returnId, double gainDb);

        /** Live send changes of this track stay in the edit (the brain does not carry them): a
            MIDI track's, and a lane the brain holds no stem of. */
        bool sendsLiveInEditOnly (Session&, tracktion::engine::AudioTrack& track);

        /** Sets the source's send to the return (a return only into a later return), marks the
            edit changed, holds a send set by hand over its automation lane, and tells the brain
            when it carries the source's sends; false when the send cannot be set. */
        bool setSendLive (Session&, const juce::String& source, const juce::String& returnId, double gainDb);

        /** Sets the return's level on its chain and tells the brain; false when the return has
            no chain (the brain is told all the same). */
        bool setReturnLevelLive (Session&, const juce::String& returnId, float gainDb);
    }
}
