// The keyboard-shortcuts editor: the framework's key-mapping editor on the window's command
// manager, in a dialog of its own that one window keeps at most once.
#include "daw/window/DawComponent.h"

#include "daw/app/AppBoundary.h"
#include "daw/look/PelPalette.h"

#include <juce_gui_extra/juce_gui_extra.h>

void DawComponent::showShortcutsEditor()
{
    if (shortcutsWindow != nullptr)
    {
        shortcutsWindow->toFront (true);
        return;
    }

    auto* mappings = commandManager.getKeyMappings();

    if (mappings == nullptr)
        return;

    auto editor = std::make_unique<juce::KeyMappingEditorComponent> (*mappings, true);
    editor->setColours (PelPalette::bg, PelPalette::text);
    editor->setSize (640, 560);
    appboundary::capitaliseButtons (*editor);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (editor.release());
    options.dialogTitle = "Keyboard shortcuts";
    options.dialogBackgroundColour = PelPalette::bg;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    shortcutsWindow = options.launchAsync();
}
