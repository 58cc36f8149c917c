// The command palette: search, rows, keys, mouse and painting.
#include "daw/look/CommandPalette.h"

#include "daw/look/PelPalette.h"
#include "daw/window/KeyMappings.h"

namespace
{
    using P = PelPalette;

    constexpr int rowHeight = 24, firstRowY = 38;

    // Compares whole keys, so only exactly these commands are kept out of the list.
    bool hiddenFromPalette (const char* key)
    {
        static const juce::StringArray hidden { "view.gate_tape", "view.clip_scope", "view.od_scope",
                                                "view.sat_tape", "view.delay_tape", "view.rev_tape" };
        return hidden.contains (key);
    }
}

bool CommandPalette::SearchBox::keyPressed (const juce::KeyPress& key)
{
    // Refusing the arrow keys lets them travel up to the palette, whose keyPressed moves the
    // selection while the typing focus stays in the search box.
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey))
        return false;

    return TextEditor::keyPressed (key);
}

CommandPalette::CommandPalette (juce::ApplicationCommandManager& manager) : commands (manager)
{
    search.setTextToShowWhenEmpty (juce::String::fromUTF8 ("Search commands\xe2\x80\xa6"), P::textFaint);
    search.setJustification (juce::Justification::centredLeft);
    search.setColour (juce::TextEditor::backgroundColourId, P::panel);
    search.setColour (juce::TextEditor::textColourId, P::text);
    search.setColour (juce::TextEditor::outlineColourId, P::panelHi);
    search.addListener (this);
    addAndMakeVisible (search);
    setWantsKeyboardFocus (true);
    rebuild();
}

CommandPalette::~CommandPalette()
{
    // Leaves the modal state first if the palette is destroyed while still open, without calling
    // onDismiss.
    if (isCurrentlyModal (false))
        exitModalState (0);

    search.removeListener (this);
}

// Refills `rows` and `enabledFlags` from the command table and the search text. The two lists run
// in parallel, one flag per row, so they must be filled and cleared together.
void CommandPalette::rebuild()
{
    rows.clear();
    enabledFlags.clear();

    juce::StringArray words;
    words.addTokens (search.getText().trim().toLowerCase(), " ", "");
    words.removeEmptyStrings();

    for (const auto& spec : dawcmd::specs())
    {
        if (hiddenFromPalette (spec.key))
            continue;

        const auto text = (juce::String::fromUTF8 (spec.title) + " " + spec.key + " " + spec.category).toLowerCase();
        bool matches = true;

        // Each typed word has to occur somewhere in the title, key or category, in any order and
        // also inside longer words. With no words typed, each command that is not hidden matches.
        for (const auto& w : words)
            matches = matches && text.contains (w);

        if (! matches)
            continue;

        juce::ApplicationCommandInfo info (spec.id);
        auto* target = commands.getTargetForCommand (spec.id, info);
        // Only a pointer is stored, so the entries of dawcmd::specs() must stay in place as long
        // as the palette uses them.
        rows.push_back (&spec);
        // A command without a target counts as enabled; only a target that reports it as disabled
        // greys it out.
        enabledFlags.push_back (target == nullptr || (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0);
    }

    const int count = (int) rows.size();
    // The inner maximum keeps the upper limit from becoming -1 on an empty list. `selected` is
    // then 0 with no row behind it, which is why invokeSelected checks the range again.
    selected = juce::jlimit (0, juce::jmax (count - 1, 0), selected);

    // Moves from a disabled row to the next enabled one below. If there is none the selection
    // stays where it is, and invoking it does nothing.
    if (count > 0 && ! enabledFlags[(size_t) selected])
        for (int i = selected + 1; i < count; ++i)
            if (enabledFlags[(size_t) i])
            {
                selected = i;
                break;
            }

    // The row numbers have changed meaning, so the old hover is dropped until the mouse moves
    // again.
    hover = -1;
}

juce::Rectangle<int> CommandPalette::placementFor (int pw, int ph)
{
    // An 800 wide parent gives a 540 wide palette at x = 130; a 500 wide one gives 440 at x = 30.
    // The height follows the parent between limits: 600 is capped at 410 and yields 330.
    const int wanted = pw < 600 ? pw - 60 : 540;
    return { (pw - wanted) / 2, 48, juce::jmax (wanted, 240), juce::jlimit (188, 410, ph) - 80 };
}

int CommandPalette::visibleRows() const
{
    const int h = getHeight();
    // Counts whole rows only, and at least one: a height of 330 gives 290 / 24 = 12 rows.
    return h - 36 > 4 ? juce::jmax (1, (h - 40) / rowHeight) : 1;
}

int CommandPalette::rowAt (juce::Point<int> p) const
{
    const int areaBottom = firstRowY + juce::jmax (getHeight() - 36, 4) - 4;

    if (p.x < 4 || p.x >= getWidth() - 4 || p.y < firstRowY || p.y >= areaBottom)
        return -1;

    const int visibleIndex = (p.y - firstRowY) / rowHeight;
    const int row = scrollTop + visibleIndex;
    // Rejects the strip below the last whole row, which paint leaves empty, and positions past the
    // end of the list. At a height of 330, y = 327 gives index 12, which is one too many.
    return visibleIndex < visibleRows() && row < (int) rows.size() ? row : -1;
}

juce::String CommandPalette::shortcutText (int commandId) const
{
    if (auto* mappings = commands.getKeyMappings())
    {
        const auto keys = mappings->getKeyPressesAssignedToCommand (commandId);

        if (! keys.isEmpty())
            return dawui::keyPressText (keys.getLast());
    }

    return {};
}

void CommandPalette::resized()
{
    search.setBounds (8, 6, juce::jmax (getWidth() - 16, 0), juce::jmax (juce::jmin (getHeight(), 36) - 12, 0));
}

void CommandPalette::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (placementFor (parent->getWidth(), parent->getHeight()));
}

void CommandPalette::visibilityChanged()
{
    // A component can take the keyboard focus only once it is really on screen, so being flagged
    // visible is not enough.
    if (isVisible() && isShowing())
        search.grabKeyboardFocus();
}

void CommandPalette::dismiss()
{
    if (isCurrentlyModal (false))
        exitModalState (0);

    if (onDismiss != nullptr)
        onDismiss();
}

// Steps over disabled rows and does not wrap round. With rows enabled, disabled, enabled, going
// down from row 0 lands on row 2; with no enabled row that way the selection stays.
void CommandPalette::moveSelection (int direction)
{
    for (int i = selected + direction; i >= 0 && i < (int) rows.size(); i += direction)
        if (enabledFlags[(size_t) i])
        {
            selected = i;
            break;
        }

    repaint();
}

bool CommandPalette::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        if (selected > 0)
            moveSelection (-1);
        else
            repaint();

        return true;
    }

    if (key.isKeyCode (juce::KeyPress::downKey))
    {
        moveSelection (+1);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        invokeSelected();
        return true;
    }

    return false;
}

void CommandPalette::textEditorTextChanged (juce::TextEditor&)
{
    // New text gives a new list, so selection and scrolling start again at the top; this has to
    // come before rebuild, which then moves on to an enabled row.
    selected = 0;
    scrollTop = 0;
    rebuild();
    repaint();
}

void CommandPalette::textEditorReturnKeyPressed (juce::TextEditor&)
{
    invokeSelected();
}

void CommandPalette::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismiss();
}

void CommandPalette::invokeSelected()
{
    if (selected < 0 || selected >= (int) rows.size() || ! enabledFlags[(size_t) selected])
        return;

    // The id and the callback are copied before dismiss, because onDismiss runs in it and may let
    // the owner delete the palette. After that call only the local copies are used, and the
    // command runs with the palette already closed.
    const int id = rows[(size_t) selected]->id;
    auto invoke = onInvoke;
    dismiss();

    if (invoke != nullptr)
        invoke (id);
}

void CommandPalette::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    const bool enabled = row >= 0 && enabledFlags[(size_t) row];
    setMouseCursor (enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (row != hover)
    {
        hover = row;
        repaint();
    }
}

void CommandPalette::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void CommandPalette::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());

    if (row < 0)
        return;

    selected = row;
    invokeSelected();
}

void CommandPalette::inputAttemptWhenModal()
{
    // The framework reports a window's gaining the focus as such an attempt too (the session
    // window does when it comes to the front); only a mouse press outside closes the palette.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        dismiss();
}

void CommandPalette::keepSelectionVisible()
{
    // With 12 visible rows, selecting row 15 from the top scrolls to 4, which puts it on the last
    // line. Otherwise the view moves up just far enough to show the selection and never leaves
    // blank lines at the end of a long list.
    const int v = visibleRows();

    if (selected >= scrollTop + v)
        scrollTop = selected - v + 1;
    else
        scrollTop = juce::jmin (scrollTop, selected, juce::jmax ((int) rows.size() - v, 0));
}

void CommandPalette::paint (juce::Graphics& g)
{
    // Scrolling is settled here, so code that changes the selection only has to repaint. Hit tests
    // use the `scrollTop` this leaves behind.
    keepSelectionVisible();
    const int w = getWidth(), h = getHeight(), v = visibleRows();

    g.setColour (P::bg);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (P::panelHi);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 6.0f, 1.0f);

    if (rows.empty())
    {
        g.setFont (juce::Font (13.0f));
        g.setColour (P::textFaint);
        g.drawText ("No matching command", 4, firstRowY, juce::jmax (w - 8, 0), juce::jmax (h - 36, 4) - 4, juce::Justification::centred, true);
        return;
    }

    g.setFont (juce::Font (13.0f));

    for (int row = scrollTop, drawn = 0; row < (int) rows.size() && drawn < v; ++row, ++drawn)
    {
        const int y = firstRowY + rowHeight * (row - scrollTop);
        const bool enabled = enabledFlags[(size_t) row];
        const auto band = juce::Rectangle<float> (4.0f, (float) y, (float) juce::jmax (w - 8, 0), (float) rowHeight);

        if (row == selected)
        {
            g.setColour (P::accent.withAlpha (enabled ? 0.16f : 0.05f));
            g.fillRoundedRectangle (band, 4.0f);
        }
        else if (row == hover && enabled)
        {
            g.setColour (P::panelHi.withAlpha (0.55f));
            g.fillRoundedRectangle (band, 4.0f);
        }

        const auto& spec = *rows[(size_t) row];
        // Columns are given out from the right: shortcut up to 110, category up to 90, and the
        // title takes the rest. At a width of 540, `t` is 516, the category starts at x = 328 and
        // the title gets 316. Without a shortcut the category moves to the right edge.
        const int t = w > 16 ? w - 24 : 0, s = juce::jmin (t, 110);
        int space = t;
        const auto shortcut = shortcutText (spec.id);

        if (shortcut.isNotEmpty())
        {
            g.setColour (P::textFaint);
            g.drawText (shortcut, 12 + t - s, y, s, rowHeight, juce::Justification::centredRight, true);
            space = t - s;
        }

        const int categoryWidth = juce::jmin (space, 90);
        g.setColour (P::textFaint);
        g.drawText (spec.category, 12 + space - categoryWidth, y, categoryWidth, rowHeight, juce::Justification::centredRight, true);

        g.setColour (! enabled ? P::textFaint : (row == selected ? P::text : P::text.withAlpha (0.85f)));
        g.drawText (juce::String::fromUTF8 (spec.title), 12, y, juce::jmax (space - categoryWidth, 0), rowHeight,
                    juce::Justification::centredLeft, true);
    }
}
