/*
 * Builds popup menu options, sorts long item lists into submenus and delays the answer to a choice
 * until the windows are painted again. The option helpers all start from base(), so menus share
 * one column and one row height. addGrouped() changes where an item appears but not its id, so
 * callers map an answer back by subtracting `firstId`.
 */
#include "daw/look/Menus.h"

#include "daw/look/TextScale.h"

#include <vector>

namespace menus
{

juce::PopupMenu::Options base()
{
    return juce::PopupMenu::Options()
        .withMinimumNumColumns (1)
        .withMaximumNumColumns (1)
        .withStandardItemHeight (juce::roundToInt (28.0f * textscale::get()));
}

juce::PopupMenu::Options atMouse()
{
    const auto mouse = juce::Desktop::getMousePosition();
    return base().withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 });
}

juce::PopupMenu::Options under (juce::Rectangle<int> screenArea)
{
    // An area without size gives nothing to open under, so the mouse position stands in.
    if (screenArea.getWidth() < 1 || screenArea.getHeight() < 1)
        return atMouse();

    return base().withTargetScreenArea (screenArea);
}

juce::String groupKey (const juce::String& name)
{
    const auto t = name.trim();
    const int space = t.lastIndexOfChar (' ');

    if (space <= 0)
        return t;

    // Only a last word that starts as a number is cut off, with its unit: "Delay 250ms" gives
    // "Delay". "Hall Large" has no digit there and "Take v2" keeps its "v", so both stay whole and
    // form their own keys.
    auto w = t.substring (space + 1);

    while (w.isNotEmpty() && ! juce::CharacterFunctions::isDigit (w.getLastCharacter()))
        w = w.dropLastCharacters (1);

    if (w.isNotEmpty() && w.containsOnly ("0123456789.-"))
        return t.substring (0, space).trim();

    return t;
}

int addGrouped (juce::PopupMenu& menu, const juce::StringArray& items, int firstId, const juce::String& current,
                std::function<juce::String (const juce::String&)> keyOf, int minGroup, int flatUpTo)
{
    if (items.size() <= flatUpTo)
    {
        for (int i = 0; i < items.size(); ++i)
            menu.addItem (firstId + i, items[i], true, items[i] == current);

        return items.size();
    }

    if (keyOf == nullptr)
        keyOf = groupKey;

    // A vector keeps the groups in the order their first items appear; the positions point back
    // into `items` for ids and labels.
    struct Group { juce::String key; std::vector<int> positions; };
    std::vector<Group> groups;

    for (int i = 0; i < items.size(); ++i)
    {
        const auto key = keyOf (items[i]);
        auto found = std::find_if (groups.begin(), groups.end(), [&] (const Group& g) { return g.key == key; });

        if (found == groups.end())
            groups.push_back ({ key, { i } });
        else
            found->positions.push_back (i);
    }

    int loose = 0, submenus = 0;
    bool anyGroup = false;

    // Groups smaller than `minGroup` go in first as plain items; the second pass adds the rest as
    // submenus below the separator.
    for (const auto& g : groups)
    {
        if ((int) g.positions.size() >= minGroup)
        {
            anyGroup = true;
            continue;
        }

        for (int i : g.positions)
        {
            menu.addItem (firstId + i, items[i], true, items[i] == current);
            ++loose;
        }
    }

    if (anyGroup && loose > 0)
        menu.addSeparator();

    for (const auto& g : groups)
    {
        if ((int) g.positions.size() < minGroup)
            continue;

        juce::PopupMenu sub;
        bool ticked = false;

        for (int i : g.positions)
        {
            // Cuts by the key's length, so a caller's `keyOf` should return the start of the name:
            // "Delay 250ms" under "Delay" shows "250ms". A name equal to its key would leave
            // nothing and is shown whole.
            auto label = items[i].substring (g.key.length()).trim();

            if (label.isEmpty())
                label = items[i];

            const bool isCurrent = items[i] == current;
            ticked = ticked || isCurrent;
            sub.addItem (firstId + i, label, true, isCurrent);
        }

        menu.addSubMenu (g.key, sub, true, nullptr, ticked);
        ++submenus;
    }

    // Counts top-level rows without the separator; the flat case above returns the number of
    // items.
    return loose + submenus;
}

std::function<void (int)> afterRepaint (std::function<void (int)> answer)
{
    return [answer = std::move (answer)] (int chosen)
    {
        // 0 means the menu closed without a choice, so there is no work to hold back.
        if (chosen == 0)
        {
            answer (0);
            return;
        }

        // The menu's window goes right after this answer returns; the work waits for that,
        // then for the windows painted again where it lay. A window still waiting for its
        // last picture to reach the display paints on its next frame: the work gives it a
        // few frames.
        juce::MessageManager::callAsync ([answer, chosen]
        {
            // Runs from the message queue, when the menu's callback may be gone; that is why the
            // lambdas carry copies of `answer`.
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                {
                    window->repaint();

                    // repaint() only marks the window; this makes its peer paint now, before the
                    // timer starts.
                    if (auto* peer = window->getPeer())
                        peer->performAnyPendingRepaintsNow();
                }

            juce::Timer::callAfterDelay (50, [answer, chosen] { answer (chosen); });
        });
    };
}

} // namespace menus
