// The keyboard-shortcuts editor: the framework's key-mapping editor on the window's command
// manager, in a dialog of its own that one window keeps at most once.
#include "daw/window/DawComponent.h"

#include "daw/look/PelPalette.h"
#include "daw/window/DialogLaunch.h"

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
    shortcutsWindow = dawwindow::launchOwnDialog (std::move (editor), "Keyboard shortcuts");
}

void DawComponent::pressChordOf (int commandId)
{
    juce::Array<juce::KeyPress> keys;

    if (auto* mappings = commandManager.getKeyMappings())
        keys = mappings->getKeyPressesAssignedToCommand (commandId);

    // A typed key takes the route of every key: the focused component first.
    if (auto* peer = getPeer(); peer != nullptr && ! keys.isEmpty())
    {
        peer->handleKeyPress (keys.getLast());
        return;
    }

    invokeChecked (commandId, {});
}
