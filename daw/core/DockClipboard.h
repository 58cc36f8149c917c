#pragma once

#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace dawcmd { struct Call; }

namespace dawcore
{
    /** A bare clip.copy, clip.cut or clip.paste in the device dock: the built-in devices the
        dock has selected copied or cut onto the device clipboard, or the copied ones pasted
        onto the chain it shows. A cut removes only what it copied: a hosted plug-in's state is
        its own, so a selected plug-in stays on its track (and with nothing copied the cut
        removes nothing). Message thread. */
    namespace dockclipboard
    {
        /** The dock as the clipboard works on it: its channel, its selection and its chain,
            which the host's view holds. */
        struct Dock
        {
            virtual ~Dock() = default;
            /** The channel whose chain the dock shows. */
            virtual juce::String channel() const = 0;
            virtual bool hasSelection() const = 0;
            /** Fills the device clipboard with the selected built-in devices (what drives them
                with them; controller mappings only for a cut): how many it holds now. */
            virtual int copySelection (bool cut) = 0;
            /** Pastes the device clipboard onto the chain: how many devices went in. */
            virtual int pasteClipboard() = 0;
            /** Removes the selected built-in devices, the selected hosted plug-ins left out of
                the selection first: false when the chain refused. */
            virtual bool removeSelectedDevices() = 0;
            /** The built-in devices the chain shows, the fader left out. */
            virtual int shownDeviceCount() const = 0;
        };

        /** Runs the clipboard act on the dock, in the command's own step: the command's reply;
            none when the dock has nothing for it (nothing copied to paste, no device selected,
            a cut while the engineer works), and the clips' clipboard serves. A paste while the
            engineer works is refused. */
        std::optional<juce::var> run (SessionHost::DockClipboard act, dawcmd::Call&, Dock&);
    }
}
