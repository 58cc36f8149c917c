#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <vector>

namespace juce { class ApplicationCommandManager; }

/** The one table of the workstation's named commands. Every menu item, shortcut, palette
    entry, assistant request and remote message names one of these rows; the table is
    constant, built once on first use, and may be read from any thread. */
namespace dawcmd
{
    /** One command: plain constant data pointing at string literals. */
    struct Spec
    {
        int id;                 // also the command manager's CommandID
        const char* key;        // "area.verb", ASCII
        const char* title;      // shown in menus, the palette and the key editor; UTF-8
        const char* category;   // ASCII
        int keyCode;            // default shortcut key; 0 = none
        int modifiers;          // 1 shift, 2 ctrl, 4 alt, 8 command
        bool wants_args;
        bool user_only;
        bool needs_confirm;
    };

    /** Every row in catalogue order; the command manager, the JSON catalogue and every
        first-match scan follow this order. */
    const std::vector<Spec>& specs();

    /** The row with this id, or nullptr when no command has it. */
    const Spec* specForId (int id);

    /** The key of the row with this id; empty when no command has it. */
    juce::String keyForId (int id);

    /** The id of the first row whose key equals `key` exactly (case-sensitive, nothing
        trimmed), or -1 when none does. Every caller that turns a key into an id uses this. */
    int idForKey (const juce::String& key);

    /** The catalogue as a JSON-like array of row objects, in row order. With a manager that
        finds a target for a row, the object also says whether the command is enabled and
        ticked right now. */
    juce::var catalogToVar (juce::ApplicationCommandManager* manager);

    /** One command's state as a catalogue row says it. */
    struct RowState
    {
        bool enabled = true, ticked = false;
    };

    /** The catalogue with every row's state as `stateOf` answers it for the row's id (the
        session's own checks, daw/core/CommandDoors.h): each object says whether the command
        is enabled and ticked. Its rows are kept apart from the manager's catalogue. */
    juce::var catalogToVar (const std::function<RowState (int commandId)>& stateOf);
}
