// The session window's plug-in scan window: opening it on the session's scan, its panel's
// callbacks into this window, and what the snapshot says of it.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DockCommands.h"
#include "daw/core/PluginScan.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/PelPalette.h"
#include "daw/plugins/PluginScanPanel.h"

#include "engine/model/Edit.h"

namespace te = tracktion::engine;

namespace
{
    /** The scan window: deletes itself (and its panel) once asked to close. */
    class ScanDialogWindow : public juce::DialogWindow
    {
    public:
        ScanDialogWindow()
            : juce::DialogWindow (juce::String::fromUTF8 ("Plug-ins \xe2\x80\x94 scan & manage"), PelPalette::bg, true, true)
        {
            setUsingNativeTitleBar (true);
            setResizable (true, false);
        }

        void closeButtonPressed() override
        {
            setVisible (false);
            juce::Component::SafePointer<juce::Component> self (this);
            juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
        }
    };
}

void DawComponent::openPluginScanDialog()
{
    if (edit == nullptr)
        return;

    if (auto* open = dynamic_cast<juce::DialogWindow*> (pluginScanWindow.getComponent()))
    {
        open->toFront (true);
        return;
    }

    // The panel shows the session's scan, whose cancel ends a file's wait through the
    // engine's abort hook; its pedal lives in the user's own cache folder.
    auto panel = std::make_unique<PluginScanPanel> (dawcore::pluginscan::of (getSession()));
    juce::WeakReference<DawComponent> self (this);

    panel->onListChanged = [self]
    {
        if (auto* window = self.get())
        {
            window->refreshPluginBrowser();
            window->markSnapshotOwed (false);
        }
    };
    panel->onQuarantineChange = [self] (const juce::String& name, bool quarantine)
    {
        auto* window = self.get();

        if (window == nullptr)
            return;

        const auto command = dawcore::dockcommands::trustPlugin (name, quarantine);
        window->invokeCommand (dawcmd::idForKey (command.key), command.args);
        window->refreshPluginBrowser();

        if (window->deviceView != nullptr)
            window->deviceView->scheduleRebuild();
    };

    // Not modal: the rest of the program stays usable while the window is open.
    auto* window = new ScanDialogWindow();
    window->setContentOwned (panel.release(), true);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->toFront (true);
    pluginScanWindow = window;
}

PluginScanPanel* DawComponent::pluginScanPanel() const
{
    if (auto* window = dynamic_cast<juce::DialogWindow*> (pluginScanWindow.getComponent()))
        return dynamic_cast<PluginScanPanel*> (window->getContentComponent());

    return nullptr;
}

juce::var DawComponent::pluginScanVar() const
{
    auto* panel = pluginScanPanel();

    if (panel == nullptr)
        return {};

    return panel->scan.snapshotVar();
}
