// The audio input dialog of the session window: "Configure…" of a strip's input menus opens
// one window in which the device's input channels are paired, split and switched on or off.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/VarObjects.h"
#include "daw/look/PelPalette.h"
#include "daw/prefs/AudioInputConfigPanel.h"
#include "daw/snapshot/SessionDeviceLists.h"

namespace
{
    /** A dialog that stays open beside the window (not modal) and deletes itself once closed. */
    class AudioInputsDialog : public juce::DialogWindow
    {
    public:
        explicit AudioInputsDialog (std::unique_ptr<juce::Component> content)
            : juce::DialogWindow (juce::String::fromUTF8 ("Audio inputs \xe2\x80\x94 configure"), PelPalette::bg, true, true)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (content.release(), true);
            setResizable (true, false);
        }

        bool escapeKeyPressed() override
        {
            closeButtonPressed();
            return true;
        }

        void closeButtonPressed() override
        {
            setVisible (false);

            // Closing may come from one of the window's own buttons: delete it after that returns.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (this)]
            {
                delete safe.getComponent();
            });
        }
    };
}

void DawComponent::showAudioInputConfig()
{
    if (auto* open = audioInputDialog.getComponent())
    {
        open->setVisible (true);
        open->toFront (true);
        return;
    }

    if (! stripInputsUsable())
        return;

    // The dialog may outlive the window: its rows ask the window only while it exists.
    auto panel = std::make_unique<AudioInputConfigPanel>();
    panel->listChannels = [weak = weakSelf]
    {
        std::vector<AudioInputConfigPanel::Chan> channels;

        if (auto* w = weak.get())
            for (const auto& info : dawsession::listAudioInChannels (w->engine))
                channels.push_back ({ info.name, info.channel, info.enabled, info.stereoPair, info.canPair });

        return channels;
    };
    panel->onStereo = [weak = weakSelf] (int channel, bool stereo)
    {
        if (auto* w = weak.get())
            w->invokeCommand (dawcmd::idForKey ("audio_input.configure"), dawcore::objectOf ({ { "channel", channel }, { "stereo", stereo } }));
    };
    panel->onEnabled = [weak = weakSelf] (int channel, bool enabled)
    {
        if (auto* w = weak.get())
            w->invokeCommand (dawcmd::idForKey ("audio_input.configure"), dawcore::objectOf ({ { "channel", channel }, { "enabled", enabled } }));
    };
    panel->refresh();

    auto* dialog = new AudioInputsDialog (std::move (panel));
    dialog->centreAroundComponent (isShowing() ? this : nullptr, dialog->getWidth(), dialog->getHeight());
    dialog->setVisible (true);
    dialog->toFront (true);
    audioInputDialog = dialog;
}
