// The window as the command target of its command manager: every catalogue command is a
// framework command with the same id, so menus, shortcuts and the palette all reach the
// interpreter here; and the user's key mappings, kept in a file.
#include "daw/window/DawComponent.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/CommandDoors.h"
#include "daw/look/CommandPalette.h"
#include "daw/window/KeyMappings.h"

#include <optional>

namespace dawcomponent_commands_detail
{
    /** The catalogue's modifier flags (1 shift, 2 ctrl, 4 alt, 8 command) as the framework's. */
    juce::ModifierKeys modifiersOf (int flags)
    {
        int m = 0;

        if ((flags & 1) != 0) m |= juce::ModifierKeys::shiftModifier;
        if ((flags & 2) != 0) m |= juce::ModifierKeys::ctrlModifier;
        if ((flags & 4) != 0) m |= juce::ModifierKeys::altModifier;
        if ((flags & 8) != 0) m |= juce::ModifierKeys::commandModifier;

        return juce::ModifierKeys (m);
    }

    constexpr int clipDeleteId = 10780, timeDeleteId = 10972, commandPaletteId = 10988, undoId = 10778;
}

juce::ApplicationCommandTarget* DawComponent::getNextCommandTarget()
{
    return nullptr;
}

void DawComponent::getAllCommands (juce::Array<juce::CommandID>& out)
{
    for (auto& row : dawcmd::specs())
        out.add (row.id);
}

void DawComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    using namespace dawcomponent_commands_detail;
    const auto* row = dawcmd::specForId (id);

    if (row == nullptr)
        return;

    const auto title = juce::String::fromUTF8 (row->title);
    info.setInfo (title, title, row->category, 0);
    const auto modifiers = modifiersOf (row->modifiers);

    if (row->keyCode != 0)
        info.addDefaultKeypress (row->keyCode, modifiers);

    // Backspace works as forward-Delete does, on keyboards that have no forward-Delete.
    if (id == clipDeleteId || id == timeDeleteId)
        info.addDefaultKeypress (juce::KeyPress::backspaceKey, modifiers);

    if (id == commandPaletteId)
    {
        info.addDefaultKeypress ('?', juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier);
        info.setActive (true);
        info.setTicked (false);
        return;
    }

    info.setActive (commandEnabled (id));
    info.setTicked (commandTicked (id));
}

bool DawComponent::commandTicked (int id) const
{
    // The panels' toggles are ticked while their panels show.
    switch (id)
    {
        case 10911: return browserShown && ! browserHiddenForSpace;
        case 10912: return chatShown && ! chatHiddenForSpace;
        case 10913: return sessionRailShown;
        case 10914: return dockShown;
        case 10942: return launcherShown;
        case 11106: return mixerShown;
        // The arrangement's follow and draw modes and the zoomed device belong to
        // views this window does not build yet.
        default:    return false;
    }
}

bool DawComponent::perform (const InvocationInfo& invocation)
{
    using namespace dawcomponent_commands_detail;
    const int id = invocation.commandID;

    // Undo may leave a later mix move of the engineer in place; say so.
    std::optional<dawcore::commanddoors::UndoWatch> undo;

    if (id == undoId)
        undo = dawcore::commanddoors::watchUndo (edit.get(), agentMixMarks);

    invokeChecked (id, keyDoorArgs (id));

    if (undo.has_value())
        if (const auto hint = dawcore::commanddoors::undoHintAfter (*undo, edit.get()); hint.isNotEmpty())
            setStatus (hint);

    return true;
}

bool DawComponent::commandEnabled (int id) const
{
    return dawcore::commanddoors::isEnabled (id, { runThread.isThreadRunning(), buildingSnapshot, arrangeView != nullptr });
}

juce::var DawComponent::keyDoorArgs (int id)
{
    return dawcore::commanddoors::argsOf (id);
}

void DawComponent::showCommandPalette()
{
    commandPalette.reset();
    auto palette = std::make_unique<CommandPalette> (commandManager);
    auto* p = palette.get();
    const juce::Component::SafePointer<DawComponent> weak (this);

    p->onInvoke = [weak] (int id) -> juce::var
    {
        return weak != nullptr ? weak->invokeChecked (id, keyDoorArgs (id)) : juce::var();
    };

    // Posted, never done inside the palette's own callbacks; a newer palette is left alone.
    p->onDismiss = [weak, closing = juce::Component::SafePointer<juce::Component> (p)]
    {
        juce::MessageManager::callAsync ([weak, closing]
        {
            if (weak != nullptr && closing != nullptr && weak->commandPalette.get() == closing.getComponent())
                weak->commandPalette.reset();
        });
    };

    commandPalette = std::move (palette);
    addAndMakeVisible (*p);
    p->toFront (false);
    p->setBounds (CommandPalette::placementFor (getWidth(), getHeight()));
    p->enterModalState (false);

    if (p->isShowing())
        p->search.grabKeyboardFocus();
}

void DawComponent::setUpCommandKeys()
{
    // Every command of this manager is the window's: it is their target wherever the
    // keyboard focus rests.
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);
    auto* mappings = commandManager.getKeyMappings();
    mappings->resetToDefaultMappings();
    keyClashWatch.listenTo (*this);
    dawui::loadKeyMappings (dawui::defaultKeyMappingsFile(), commandManager);

    // What start-up itself changed is not the user's change: it is not written back.
    mappings->dispatchPendingMessages();
    keyMapSaver.listenTo (commandManager);

    // Offered to the last added first: the typing keys' notes, then the Tab guard, then
    // the shortcuts.
    addKeyListener (mappings);
    addKeyListener (&tabGuard);
    addKeyListener (&computerKeyboard);
}

//==============================================================================
dawwindow::KeyMapSaver::~KeyMapSaver()
{
    if (manager != nullptr)
        manager->getKeyMappings()->removeChangeListener (this);
}

void dawwindow::KeyMapSaver::listenTo (juce::ApplicationCommandManager& m)
{
    manager = &m;
    manager->getKeyMappings()->addChangeListener (this);
}

void dawwindow::KeyMapSaver::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (manager != nullptr)
        dawui::saveKeyMappings (dawui::defaultKeyMappingsFile(), *manager);
}

dawwindow::KeyClashWatch::~KeyClashWatch()
{
    if (window != nullptr)
        window->commandManager.getKeyMappings()->removeChangeListener (this);
}

void dawwindow::KeyClashWatch::listenTo (DawComponent& w)
{
    window = &w;
    table = dawui::keyTableOf (w.commandManager);
    w.commandManager.getKeyMappings()->addChangeListener (this);
}

void dawwindow::KeyClashWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (window == nullptr)
        return;

    const auto said = dawui::takeBackMenuChords (window->commandManager, table, window->menuCommandNameFor);
    table = dawui::keyTableOf (window->commandManager);

    if (! said.isEmpty())
        window->setStatus (said.joinIntoString ("; "));

    if (window->onMenusChanged != nullptr)
        window->onMenusChanged();
}

bool dawwindow::TextFieldTabGuard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return key.getKeyCode() == juce::KeyPress::tabKey && ComputerKeyboard::typingInTextField();
}
