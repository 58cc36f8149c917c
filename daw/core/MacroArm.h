#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/EditItemID.h"

namespace tracktion::engine { class RackType; }

namespace dawcore
{
    class Session;

    /** The map-by-touch of a rack macro, held by the session: the macro being mapped through
        the learn state (-1 while none is), the slot of the shown channel whose rack is armed
        (-1 none), when the arm gives up (seconds of the high-resolution millisecond counter;
        0 while idle), the note shown beside the rack, and the armed rack (by id, so a rack
        deleted meanwhile is simply not found). */
    struct RackMacroArm
    {
        int macro = -1;
        int slot = -1;
        double deadline = 0.0;
        juce::String note;
        tracktion::engine::EditItemID rack;
        /** The last touched target a mapping was refused for: its refusal is said once while
            the same target is touched again. */
        juce::String refusedTarget;
    };

    /** Arming and finding the rack macro mapped by touch (daw/core/MacroArm.cpp). The session
        window's functions of these names forward here. */
    namespace macroarm
    {
        /** The rack the arm points at while a macro is armed; none otherwise, or once the
            rack is gone. */
        tracktion::engine::RackType* armedRack (Session&);

        /** Arms the macro (macroIndex 0..7) of the rack at plug-in position `slot` of the
            focused channel, to be mapped onto the next control touched, until `nowSeconds` +
            600: the learn state goes on and a pending learn parameter is dropped, the host
            hears "Touch a control in the plug-in's editor to map it" (without a rack there:
            "No rack there to map", nothing armed). A macroIndex below 0 disarms: the learn
            state goes off unless a MIDI learn waits, and an arm that stood says "Macro mapping
            cancelled". Nothing without an edit. */
        void arm (Session&, int slot, int macroIndex, double nowSeconds);

        /** A built-in device's control `target` ("comp.ratio") of the chain `chainKey` was
            touched while a macro is armed: the armed macro (the rack's macros made up to eight)
            is mapped onto it over its whole range and the arm ends (see `arm`), the host
            hearing "Macro <n> → <target>" (or "Could not map that control") and that the
            plug-ins changed. A chain outside the armed rack or a control that cannot be mapped
            is refused on the status line, once for the same target in a row, and the arm
            stays. Nothing while no macro is armed, without an edit, or for an unknown chain. */
        void catchTouched (Session&, const juce::String& chainKey, const juce::String& target, double nowSeconds);
        /** One look of the timer while a macro is armed: past its deadline the arm gives up
            ("Macro mapping cancelled (nothing touched)"); a control of a hosted plug-in of the
            armed rack touched since (the learn state's pending parameter) is mapped onto the
            macro through rack.macro_map, the line naming it ("Macro <n> → <name>") or the
            command's refusal; a control outside the rack is refused and the arm stays. The
            lines are said at once. Nothing while no macro is armed or without an edit. */
        void poll (Session&, double nowSeconds);
    }
}
