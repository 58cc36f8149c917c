// What a device box shows for its fold state, the console of a device shown in the zoom view
// and the glass look of the boxes' keys.
#include "daw/devices/chainview/DeviceBox.h"

// Decides which parts of a device box are visible and where its knobs and keys sit on the console.
// syncFoldVisibility derives visibility from the fold state, with typeShows tying some buttons to
// one device type. For the console, layoutConsole gathers the controls, layoutFocusConsole places
// them, and updateConsoleReveal then shows them. Within these methods the later setVisible wins,
// so the steps that hide must stay behind those that show.
bool DeviceChainView::DeviceBox::typeShows (const juce::Component& c) const
{
    if (&c == &osButton || &c == &deltaButton)
        return type == "clip";

    if (&c == &midButton || &c == &sideButton)
        return type == "width";

    if (&c == &scButton)
        return type == "deess";

    return true;
}

void DeviceChainView::DeviceBox::syncFoldVisibility()
{
    const bool unfolded = ! folded;
    // The power button stays visible on a folded box too.
    powerButton.setVisible (true);
    removeButton.setVisible (unfolded && ! view.isZoomView());

    if (face != nullptr)
        face->setVisible (unfolded);

    for (auto* c : { (juce::Component*) keyCombo.get(), (juce::Component*) scAutoButton.get() })
        if (c != nullptr)
            c->setVisible (unfolded);

    for (auto* c : { (juce::Component*) &scButton, (juce::Component*) &osButton, (juce::Component*) &deltaButton,
                     (juce::Component*) &midButton, (juce::Component*) &sideButton })
        c->setVisible (unfolded && typeShows (*c));

    bool controls = unfolded;

    // The match EQ's knob block shows only while the pointer is over the box.
    if (type == "match_eq")
    {
        // Marks the block as not shown, in step with the controls hidden below.
        miniShown = false;
        controls = false;
    }

    for (auto* k : knobs)
        k->setVisible (controls);

    for (auto* l : knobLabels)
        l->setVisible (controls);

    for (auto* t : toggles)
        t->setVisible (controls);

    smokedStrip.setVisible (controls && (! knobs.isEmpty() || ! toggles.isEmpty()));

    // Must follow the loops above, which have just shown these controls. baseKeys runs parallel to
    // knobs, so index j names the same parameter in both.
    if (isKnobFace (type) || type == "saturation")
    {
        for (auto* l : knobLabels)
            l->setVisible (false);

        for (int j = 0; j < knobs.size(); ++j)
            if (faceHidden (type, baseKeys[j]))
                knobs[j]->setVisible (false);

        smokedStrip.setVisible (false);
    }

    // Folding hides the console, but unfolding does not show it here; that is left to
    // updateConsoleReveal.
    if (folded)
        console.setVisible (false);
}

void DeviceChainView::DeviceBox::updateConsoleReveal()
{
    // A knob face carries the knobs on its own deck, in the zoom view as well.
    if (! view.isZoomView() || folded || (face != nullptr && (isKnobFace (type) || type == "saturation")))
        return;

    const bool wanted = ! knobs.isEmpty() || ! toggles.isEmpty() || keyCombo != nullptr || scAutoButton != nullptr;

    // The field has three states: 1 shown, 0 hidden and -1 not known. An equal state returns
    // early, so repeated calls do not touch the components.
    if (consoleRevealShown == (wanted ? 1 : 0))
        return;

    consoleRevealShown = wanted ? 1 : 0;
    console.setVisible (wanted);

    for (auto* k : knobs)
        k->setVisible (wanted);

    for (auto* t : toggles)
        t->setVisible (wanted);

    for (auto* c : { (juce::Component*) keyCombo.get(), (juce::Component*) scAutoButton.get() })
        if (c != nullptr)
            c->setVisible (wanted);

    // The captions are in the panel's caps, so visible labels would show the names twice.
    for (auto* l : knobLabels)
        l->setVisible (false);
}

void DeviceChainView::DeviceBox::layoutConsole (juce::Rectangle<int> body)
{
    auto band = body;

    if (face != nullptr)
    {
        face->setBounds (body);
        // The strip is at most 112 high and ends 16 above the bottom. A body 200 high gives 112,
        // starting 72 below its top; one 100 high gives 84, starting at its top.
        const int c = juce::jmin (juce::jmax (body.getHeight() - 16, 0), 112);
        band = { body.getX(), body.getBottom() - 16 - c, body.getWidth(), c };

        if (type == "match_eq")
        {
            // A column at the right is kept free, its size stepped by the face's width. At 600,
            // side is 120 and gap 8, leaving a band of 594 - 120 - 8 = 466. Below 240 the full
            // body width stays.
            const int W = face->getWidth();
            int side = 0, gap = 0;

            if (W >= 750)       { side = 150; gap = 8; }
            else if (W >= 560)  { side = juce::jmin (W / 5, 230); gap = 8; }
            else if (W >= 440)  { side = 112; gap = 6; }
            else if (W >= 240)  { side = juce::jmax (W / 4, 72); gap = 4; }

            if (W >= 240)
                band = { face->getX() + 3, band.getY(), juce::jmax (juce::jmax (juce::jmax (W - 6, 0) - side, 0) - gap, 0), c };
        }
    }

    smokedStrip.setVisible (false);

    juce::Array<juce::Slider*> sliders;
    juce::Array<juce::Label*> labels;
    std::vector<ConsoleExtra> extras;

    for (int j = 0; j < knobs.size(); ++j)
    {
        sliders.add (knobs[j]);
        labels.add (knobLabels[j]);
    }

    if (keyCombo != nullptr)
        extras.push_back ({ keyCombo.get(), 96 });

    for (auto* tg : toggles)
        extras.push_back ({ tg, 46 });

    DeviceChainView::layoutFocusConsole (console, band, sliders, labels, baseKeys, extras);
    // Resets the state to unknown, as otherwise updateConsoleReveal could return early and leave
    // the freshly placed controls as they were.
    consoleRevealShown = -1;
    updateConsoleReveal();
}

void DeviceChainView::layoutFocusConsole (ConsolePanel& panel, juce::Rectangle<int> area, const juce::Array<juce::Slider*>& sliders,
                                          const juce::Array<juce::Label*>& labels, const juce::StringArray& names,
                                          const std::vector<ConsoleExtra>& extras)
{
    juce::Component* channel = nullptr;
    int w = 0, s = 0;

    // The first extra with the channelDots property gets its own place straight after the knobs;
    // the widths of the others add up in s, each with a gap of 8.
    for (const auto& [component, width] : extras)
    {
        if (component != nullptr && channel == nullptr && component->getProperties().contains ("channelDots"))
        {
            channel = component;
            w = width;
        }
        else
        {
            s += width + 8;
        }
    }

    const int n = sliders.size();
    const int space = area.getWidth() - 24;
    const int fixed = s + w + 48;
    // Knob columns shrink from 58 to 30 as room runs out, and n == 0 avoids a division by zero.
    // With an area 500 wide, 6 knobs and one extra of 96, space is 476 and fixed 152, so each
    // column gets 324 / 6 = 54.
    const int a = n == 0 ? 58 : juce::jlimit (30, 58, (space - fixed) / n);
    const int row = juce::jmin (space, n * a + fixed);
    // Spare room balances the extras at the right so that the knobs sit in the middle. At 800 wide
    // with the same controls, margin is 76, width 576 and the first column 114, which leaves 114
    // to the right of the knobs as well.
    const int margin = juce::jmin (space - row, std::abs (s - 28));
    const int width = row + margin;
    const int x = area.getX() + area.getWidth() / 2 - width / 2;
    const int y = juce::jmax (area.getY(), area.getY() + (area.getHeight() - 88) / 2);

    panel.setBounds (x, y, width, 88);
    panel.setVisible (true);
    panel.toFront (false);
    panel.caps.clear();
    panel.sliders.clear();
    panel.placed.clear();
    panel.columnWidth = a;
    panel.rowWidth = n * a + w;
    panel.firstColumnX = s > 28 ? margin + 38 : 38;
    panel.valueRowY = 52;
    panel.sliderTop = 6;
    panel.powerSize = 20;
    panel.powerArea = { 10, 18, 20, 20 };

    // Components are placed in the coordinates of the panel's parent, hence the added origin,
    // while the caps are relative to the panel.
    const auto origin = panel.getPosition();
    int column = panel.firstColumnX;

    // The column advances in the loop header, so a null slider leaves its place empty and the rest
    // stay aligned.
    for (int j = 0; j < n; ++j, column += a)
    {
        auto* slider = sliders[j];

        if (slider == nullptr)
            continue;

        auto* label = labels[j];
        const auto labelText = label != nullptr ? label->getText() : juce::String();

        // A tooltip set earlier is kept.
        if (slider->getTooltip().isEmpty())
        {
            const auto name = labelText.isNotEmpty() ? labelText : names[j].isNotEmpty() ? names[j] : juce::String ("Parameter");
            slider->setTooltip (knobTooltip (name, *slider));
        }

        slider->setBounds (origin.x + column, origin.y + 6, a, 44);
        slider->toFront (false);
        panel.sliders.push_back (slider);
        panel.placed.push_back (slider);

        if (label != nullptr)
            label->setVisible (false);

        panel.caps.push_back ({ a > 43 ? consoleCaption (labelText, names[j]) : labelText.toUpperCase(), { column, 71, a, 10 } });
    }

    if (channel != nullptr)
    {
        channel->setBounds (origin.x + column, origin.y + 8, w, 42);
        channel->toFront (false);
        panel.placed.push_back (channel);
        panel.caps.push_back ({ "CHANNEL", { column, 71, w, 10 } });
        column += w;
    }

    column += 8;

    for (const auto& [component, extraWidth] : extras)
    {
        // The channel extra already has its place and must not be laid out twice.
        if (component == nullptr || component == channel)
            continue;

        component->setBounds (origin.x + column, origin.y + 18, extraWidth, 20);
        component->toFront (false);
        panel.placed.push_back (component);
        column += extraWidth + 8;
    }
}

juce::String DeviceChainView::knobTooltip (const juce::String& name, const juce::Slider& knob)
{
    // The range is given to one decimal, as in "0.0 … 1.0"; the ellipsis and dot are not ASCII and
    // so are decoded from UTF-8.
    return name + "\n" + juce::String (knob.getMinimum(), 1) + juce::String::fromUTF8 (" \xe2\x80\xa6 ") + juce::String (knob.getMaximum(), 1)
           + juce::String::fromUTF8 (" \xc2\xb7 drag to change, double-click to type a value.");
}

void DeviceChainView::glassKeysOn (juce::Component& box)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            auto& props = button->getProperties();

            // Only direct children are visited. The mere presence of one of these properties,
            // whatever its value, exempts a key, so a second call changes nothing.
            if (! props.contains ("noBorder") && ! props.contains ("well") && ! props.contains ("glass"))
                props.set ("glass", true);
        }
}
