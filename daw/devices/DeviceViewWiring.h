#pragma once

class DawComponent;
class DeviceChainView;

namespace dawsession
{
    /** Fills the chain view's callbacks that its copy, paste and delete reach: the status
        line, the window's refusal of device changes on the focused channel (a VCA, a frozen
        track), whether a hosted plug-in is the track's instrument, the removal of a hosted
        plug-in (as the command "plugin.remove" on a later turn of the message loop) and the
        follow-up of a removed device (what drove later devices of its type moves down one
        occurrence with them; folds follow). */
    void wireDeviceViewCallbacks (DawComponent& window, DeviceChainView& view);
}
