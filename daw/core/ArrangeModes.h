#pragma once

namespace dawcore
{
    /** The arrangement's editing modes, held by the session (`Session::arrangeModes`): the
        automation edit mode, the draw mode inside it, and whether the draw mode switched the
        automation edit mode on (it then goes off with it). automation.edit_toggle sets them;
        the arrangement view reads and writes the same state and shows a change when the host
        hears `arrangeModesChanged`. Message thread. */
    struct ArrangeModes
    {
        bool automationEdit = false, drawMode = false, drawTurnedAutoOn = false;

        /** The automation edit mode on or off, as the user's own switch leaves it: standing on
            its own, and off with the draw mode off too. */
        void setAutomationEdit (bool on) noexcept
        {
            automationEdit = on;
            drawTurnedAutoOn = false;

            if (! on)
                drawMode = false;
        }
    };
}
