/*
 * Fills the rack surface's macro bank with knobs and labels, sizes them, and runs the dialogs that
 * save a rack preset. A knob and its label share one index, and that index is the macro number put
 * into commands. Turning a knob or clicking a label leaves rackDesc alone: the change goes out
 * through command(), or through onArmMacro when a macro is to be armed. Labels read armedMacro
 * from their owner each time they paint.
 */
#include "RackSurface.h"

#include "daw/look/Alerts.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "engine/io/CheckedNumbers.h"

namespace
{
    // Byte escapes decoded by fromUTF8 keep these characters independent of the encoding assumed
    // for the source.
    const juce::String touchText = juce::String::fromUTF8 ("TOUCH\xe2\x80\xa6");
    const juce::String cross = juce::String::fromUTF8 ("\xc3\x97");
}

// Appends without clearing, so rebuild() empties both arrays first. A second call on a filled bank
// would make 16 knobs, with the one at index 8 sending macro 0.
void RackSurface::buildMacros()
{
    const auto& macros = rackDesc["macros"];
    const int count = macros.isArray() ? macros.size() : 0;

    // Eight pairs are made whatever the description holds. With three macros listed, indices 3 to
    // 7 read from a void var and start at 0 with no target.
    for (int m = 0; m < 8; ++m)
    {
        const auto macro = m < count ? macros[m] : juce::var();

        auto* knob = macroKnobs.add (new juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox));
        knob->setRange (0.0, 1.0, 0.001);
        // The range is set first because setValue constrains to it, and the callback is attached
        // afterwards, so building the bank sends no rack.macro_set.
        knob->setValue ((double) macro["value"], juce::dontSendNotification);
        knob->onValueChange = [this, m, knob]
        {
            juce::DynamicObject::Ptr args = new juce::DynamicObject();
            args->setProperty ("macro", m);
            // Rounds to the knob's own step, dropping floating-point residue: 0.30000000000000004
            // goes out as 0.3.
            args->setProperty ("value", std::round (knob->getValue() * 1000.0) / 1000.0);
            command ("rack.macro_set", args);
        };
        hw::attachKnobUX (*knob, nullptr);

        auto* label = macroLabels.add (new MacroLabel (this, m));
        const auto& targets = macro["targets"];

        // The label takes its name and its unmap address from the first target; further targets
        // are not shown here.
        if (targets.isArray() && targets.size() > 0)
        {
            const auto& first = targets[0];
            label->targetName = first["param_name"].toString();
            label->targetChain = tracktion::engine::checked::toInt (first["chain"]);
            label->targetSlot = tracktion::engine::checked::toInt (first["slot"]);
            label->targetParam = tracktion::engine::checked::toInt (first["param"]);
        }

        knob->setTooltip ("Macro " + juce::String (m + 1)
                          + (label->mapped() ? juce::String::fromUTF8 (" \xe2\x86\x92 ") + label->targetName
                                             : juce::String (" (unmapped: click its number, then touch a control)")));
        addAndMakeVisible (knob);
        addAndMakeVisible (label);
    }
}

// Worked example for a height of 100. Open and 216 wide: rows are 46 high, cells 52 wide, knobs 26
// square, the first at by + 7 with its label at by + 36. Folded and 104 wide: rows are 23 high,
// knobs 12 square, the first at by + 4, and its label ends at by + 27, where the next row starts.
void RackSurface::layoutMacros()
{
    const int bx = macroBankArea.getX(), by = macroBankArea.getY();
    const int iw = juce::jmax (macroBankArea.getWidth() - 8, 0), ih = juce::jmax (macroBankArea.getHeight() - 8, 0);
    const int x0 = bx + 4;
    const bool open = macrosOpen;

    // Open: two rows of four; folded: four rows of two.
    const int perRow = open ? 4 : 2;
    // The minimum row heights win over the available height, so a very short bank runs past its
    // area instead of shrinking further.
    const int rh = open ? juce::jmax (ih / 2, 34) : juce::jmax (ih / 4, 22);
    const int cw = iw / perRow;
    const int k = open ? juce::jmax (juce::jmin (rh - 14, cw), 24) : juce::jmax (juce::jmin (rh - 12, cw), 14);
    const int s = open ? k - 6 : k - 2;
    const int top = by + (rh - k - (open ? 8 : 9)) / 2 + 4;

    // Does nothing until the bank has been built, which lets resized() run before the first
    // description arrives.
    for (int j = 0; j < juce::jmin (macroKnobs.size(), macroLabels.size()); ++j)
    {
        const int column = j % perRow, row = j / perRow;
        macroKnobs[j]->setBounds (x0 + column * cw + (cw - s) / 2, top + row * rh, s, s);

        auto* label = macroLabels[j];
        label->compact = ! open;
        label->setVisible (true);
        label->setBounds (x0 + column * cw, top + row * rh + k + (open ? -3 : -1), cw, open ? 11 : 10);
    }
}

void RackSurface::macroClicked (int macro, bool onCross)
{
    if (macro >= macroLabels.size() || macro < 0)
        return;

    auto* label = macroLabels[macro];

    if (onCross && label->mapped())
    {
        juce::DynamicObject::Ptr args = new juce::DynamicObject();
        args->setProperty ("macro", macro);
        args->setProperty ("chain", label->targetChain);
        args->setProperty ("slot", label->targetSlot);
        args->setProperty ("param", label->targetParam);
        command ("rack.macro_unmap", args);
        return;
    }

    // Clicking the armed macro passes -1 to disarm it; clicking another passes its own index.
    if (onArmMacro != nullptr)
        onArmMacro (macro == armedMacro ? -1 : macro);
}

//==============================================================================
RackSurface::MacroLabel::MacroLabel (RackSurface* surface, int macro) : owner (surface), macroIndex (macro) {}

// Armed text comes before the target name, and that before the unmapped text. Unmapped macro 0
// shows "1" in the folded bank, and "MAP" when hovered or when the bank is open.
juce::String RackSurface::MacroLabel::shownText() const
{
    if (owner->armedMacro == macroIndex)
        return touchText;
    if (mapped())
        return targetName;
    return compact && ! hovered ? juce::String (macroIndex + 1) : juce::String ("MAP");
}

void RackSurface::MacroLabel::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (8.5f));
    auto area = getLocalBounds();

    if (owner->armedMacro == macroIndex)
    {
        g.setColour (PelPalette::accent);
        g.drawText (touchText, area, juce::Justification::centred, false);
        return;
    }

    if (mapped())
    {
        g.setColour (PelPalette::textDim);

        if (hovered)
        {
            // The cross strip is cut off before the name is drawn, so the two cannot overlap: a 52
            // pixel label leaves 41 for the name. The 11 must match the hit test in mouseDown().
            const auto crossArea = area.removeFromRight (juce::jmin (area.getWidth(), 11));
            g.drawText (cross, crossArea, juce::Justification::centred, false);
        }

        g.drawText (targetName, area, juce::Justification::centred, true);
        return;
    }

    g.setColour (hovered ? PelPalette::accent : PelPalette::textFaint);
    g.drawText (shownText(), area, juce::Justification::centred, false);
}

void RackSurface::MacroLabel::mouseDown (const juce::MouseEvent& e)
{
    const int crossWidth = juce::jmin (getWidth(), 11);
    const bool onCross = mapped() && e.x >= getWidth() - crossWidth && e.y >= 0 && e.y < getHeight();
    // Stays the last statement: if the command leads straight back to setRack(), a rebuild deletes
    // this label.
    owner->macroClicked (macroIndex, onCross);
}

//==============================================================================
void RackSurface::promptSavePreset()
{
    // The dialog answers later, when the surface may be gone, so the callback holds a weak
    // reference and tests it.
    juce::WeakReference<RackSurface> safe (this);
    dawalerts::showWithText ("Save rack preset", "Save this rack as:", juce::MessageBoxIconType::NoIcon,
                             { { "Save", 1, dawalerts::Key::returnKey }, { "Cancel", 0, dawalerts::Key::escapeKey } },
                             rackDesc["name"].toString(), nullptr,
                             [safe] (int result, const juce::String& text)
                             {
                                 // A name made only of spaces trims to nothing and is ignored,
                                 // just like Cancel.
                                 const auto name = text.trim();

                                 if (result == 1 && name.isNotEmpty() && safe != nullptr)
                                     safe->savePresetNamed (name);
                             });
}

void RackSurface::savePresetNamed (const juce::String& name)
{
    // With no presetExists callback installed, the preset is saved without asking about
    // replacement.
    if (presetExists == nullptr || ! presetExists (name))
    {
        sendPresetSave (name);
        return;
    }

    juce::WeakReference<RackSurface> safe (this);
    dawalerts::show ("Replace rack preset?", "A preset called \"" + name + "\" already exists. Replace it with this rack?",
                     juce::MessageBoxIconType::NoIcon,
                     { { "Replace", 1, dawalerts::Key::returnKey }, { "Cancel", 0, dawalerts::Key::escapeKey } }, nullptr,
                     [safe, name] (int result)
                     {
                         // The name is captured by value because the caller's string may no longer
                         // exist when the answer comes.
                         if (result == 1 && safe != nullptr)
                             safe->sendPresetSave (name);
                     });
}

void RackSurface::sendPresetSave (const juce::String& name)
{
    juce::DynamicObject::Ptr args = new juce::DynamicObject();
    args->setProperty ("name", name);
    command ("rack.preset_save", args);
}
