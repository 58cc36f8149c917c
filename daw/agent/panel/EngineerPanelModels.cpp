// The Model, Effort, Ask and Agent controls of the composer: their captions, the model and
// effort menus with the effort menu's described items, and the stored choice coming back.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/AgentModels.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"

#include <cmath>

// The order is fixed by use: the row at rank r is item r + 1 of the effort menu, and
// effortMenuResult reads the same table back. The table is static, so the pointer stays valid;
// count receives its length.
const EngineerPanel::EffortLevel* EngineerPanel::effortLadder (int& count)
{
    static const EffortLevel levels[] = {
        { "low", "Questions and quick moves. Faster, and far fewer tokens. For a full mix, pick a higher level." },
        { "medium", "The default, and Anthropic's own for Opus 5.5. Fewer steps and shorter replies than High." },
        { "high", "Thinks longer at every step: slower, and more tokens than Medium." },
        { "xhigh", "Big builds and stubborn mixes. Thinks longer than High: slower, and more tokens per message." },
        { "max", "The hardest problems only. No ceiling on thinking: the slowest and most expensive level." },
    };

    count = (int) std::size (levels);
    return levels;
}

// Kept out of the ladder because fast output is a switch beside the effort level and not a level
// itself; it has its own item, 98.
const EngineerPanel::EffortLevel& EngineerPanel::fastRow()
{
    static const EffortLevel row { "fast", "Anthropic's fast mode: the same model, replies up to 2.5 times faster, at twice the price. "
                                           "Your own API key only, and only once Anthropic has switched it on for your account; "
                                           "otherwise a turn runs at normal speed and price." };
    return row;
}

// ---- the effort menu's item

EngineerPanel::EffortItem::EffortItem (const EffortLevel& l, bool tick, const juce::String& text)
    : juce::PopupMenu::CustomComponent (true), level (l), ticked (tick), caption (text)
{
    // The text is laid out already here because getIdealSize needs its height, possibly before the
    // first paint.
    useLayout (PelPalette::textFaint);
}

// The colour is part of the finished layout, so another colour means building it again. The width
// stays at 322, so the height given to the menu remains right.
void EngineerPanel::EffortItem::useLayout (juce::Colour colour)
{
    juce::AttributedString text;
    text.append (juce::String::fromUTF8 (level.description), juce::Font (11.0f), colour);
    layout.createLayout (text, 322.0f);
}

void EngineerPanel::EffortItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 360;
    // The description starts 21 pixels down, below the caption, which leaves 5 below it.
    idealHeight = (int) std::ceil (layout.getHeight()) + 26;
}

void EngineerPanel::EffortItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto& lf = getLookAndFeel();
    const bool lit = isItemHighlighted();
    const auto textColour = lf.findColour (lit ? juce::PopupMenu::highlightedTextColourId : juce::PopupMenu::textColourId);

    if (lit)
    {
        g.setColour (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (1, 0, w - 2, h);
    }

    if (ticked)
    {
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (lit ? textColour : PelPalette::accent);
        g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), 1, 5, 24, 16, juce::Justification::centred, false);
    }

    g.setFont (juce::Font (13.5f));
    g.setColour (textColour);
    // The fast row brings its own caption; a level passes an empty one and is named by its id.
    g.drawText (caption.isNotEmpty() ? caption : agentmodels::effortLabel (level.id), 25, 5, w - 26, 16,
                juce::Justification::centredLeft, true);

    // Built again on each paint, since the highlight decides the colour.
    useLayout (lit ? textColour.withAlpha (0.78f) : PelPalette::textFaint);
    layout.draw (g, { 25.0f, 21.0f, 322.0f, (float) (h - 21) });
}

// ---- captions and the stored choice

juce::String EngineerPanel::modelLabel (const juce::String& id)
{
    return dawcore::modelchoice::modelLabel (id);
}

void EngineerPanel::refreshModelLabel()
{
    modelButton.setButtonText (modelLabel (modelId));
    resized();
    repaint();
}

void EngineerPanel::refreshEffortLabel()
{
    dawcore::ModelChoice shown;
    shown.model = modelId;
    shown.effort = effort;
    shown.fast = fastOutput;
    effortButton.setButtonText (dawcore::modelchoice::effortCaption (shown));
    resized();
    repaint();
}

// Takes over a stored choice without calling onLlmChanged or onFastChanged, so showing it is not
// reported back as a change by the user. The fields are set first because the labels are made from
// them.
void EngineerPanel::showChoice (const dawcore::ModelChoice& choice)
{
    modelId = choice.model;
    effort = choice.effort;
    fastOutput = choice.fast;
    agentMode = choice.agentMode;
    refreshModelLabel();
    refreshEffortLabel();
    applyColours();
    askButton.repaint();
    agentButton.repaint();
}

// Ignores an id that is not in the list. The effort is left as it was, even if the new model does
// not accept it; effortMenu asks for the effective one when it sets the tick.
void EngineerPanel::pickModel (const juce::String& id)
{
    if (! agentmodels::ids().contains (id))
        return;

    modelId = id;
    refreshModelLabel();
    refreshEffortLabel();

    if (onLlmChanged)
        onLlmChanged (modelId, effort);
}

// ---- the menus

void EngineerPanel::addModelItems (juce::PopupMenu& menu, int base) const
{
    int count = 0;
    const auto* rows = agentmodels::models (count);
    bool sharedFamily = false;

    // Family headers are worth their space only if some family has two neighbouring rows: A, A, B
    // gets headers, A, B, C gets none.
    for (int i = 1; i < count; ++i)
        sharedFamily = sharedFamily || juce::String (rows[i].family) == rows[i - 1].family;

    for (int i = 0; i < count; ++i)
    {
        // Starts a header wherever the family changes, so rows of one family must stand together
        // or its header appears twice.
        if (sharedFamily && (i == 0 || juce::String (rows[i].family) != rows[i - 1].family))
            menu.addSectionHeader (rows[i].family);

        menu.addItem (base + i + 1, rows[i].label, true, modelId == rows[i].id);
    }
}

juce::PopupMenu EngineerPanel::modelMenu() const
{
    juce::PopupMenu menu;
    addModelItems (menu, 0);
    return menu;
}

juce::PopupMenu EngineerPanel::effortMenu() const
{
    juce::PopupMenu menu;
    const auto accepted = agentmodels::effortsFor (modelId);
    // The tick follows the level in effect for this model, which need not be the one stored in
    // effort.
    const auto e = agentmodels::effectiveEffort (modelId, effort);
    menu.addSectionHeader ("Effort");

    // Disabled, so it only explains the missing levels; effortMenuResult has no branch for 99.
    if (accepted.isEmpty())
        menu.addItem (99, modelLabel (modelId) + " takes no effort level", false, false);

    int count = 0;
    const auto* levels = effortLadder (count);

    // The id comes from the rank in the whole ladder, not from the place in the menu. If a model
    // does not accept "low", "medium" is still item 2, and the result can be looked up without
    // knowing which rows were left out.
    for (int rank = 0; rank < count; ++rank)
        if (accepted.contains (levels[rank].id))
            menu.addCustomItem (rank + 1, std::make_unique<EffortItem> (levels[rank], e == levels[rank].id, juce::String()), nullptr,
                                agentmodels::effortLabel (levels[rank].id));

    if (agentmodels::hasFast (modelId))
    {
        menu.addSeparator();
        menu.addCustomItem (98, std::make_unique<EffortItem> (fastRow(), fastOutput, "Fast output"), nullptr, "Fast output");
    }

    menu.addSeparator();
    juce::PopupMenu sub;
    // Items of a submenu report through the same result as those of the main menu, so with base 0
    // the first models would be mistaken for effort levels.
    addModelItems (sub, 100);
    menu.addSubMenu ("Model: " + modelLabel (modelId), sub, true);
    return menu;
}

void EngineerPanel::showModelMenu()
{
    modelMenu().showMenuAsync (menus::base().withTargetComponent (&modelButton),
                               [self = juce::Component::SafePointer<EngineerPanel> (this)] (int result)
                               {
                                   if (self != nullptr)
                                       self->modelMenuResult (result);
                               });
}

void EngineerPanel::showEffortMenu()
{
    effortMenu().showMenuAsync (menus::base().withTargetComponent (&effortButton),
                                [self = juce::Component::SafePointer<EngineerPanel> (this)] (int result)
                                {
                                    if (self != nullptr)
                                        self->effortMenuResult (result);
                                });
}

// Result 3 picks the third id, which needs ids() in the same order as the rows of addModelItems. A
// dismissed menu gives 0 and changes nothing.
void EngineerPanel::modelMenuResult (int result)
{
    const auto all = agentmodels::ids();

    if (result >= 1 && result <= all.size())
        pickModel (all[result - 1]);
}

// Tells the three kinds of item apart by their ranges: the ladder from 1, the fast switch at 98
// and the models from 101. Results outside these, such as 0 for a dismissed menu, change nothing.
void EngineerPanel::effortMenuResult (int result)
{
    int count = 0;
    const auto* levels = effortLadder (count);

    if (result >= 1 && result <= count)
    {
        effort = levels[result - 1].id;
        refreshModelLabel();
        refreshEffortLabel();

        if (onLlmChanged)
            onLlmChanged (modelId, effort);
    }
    else if (result == 98)
    {
        // The item works as a toggle and has its own callback; model and effort stay as they are,
        // so onLlmChanged is not called.
        fastOutput = ! fastOutput;
        refreshEffortLabel();

        if (onFastChanged)
            onFastChanged (fastOutput);
    }
    else if (result >= 101 && result <= 100 + agentmodels::ids().size())
    {
        // Takes the base of 100 and the counting from 1 off again: 101 is the first model.
        pickModel (agentmodels::ids()[result - 101]);
    }
}
