/*
 * Paints and drives the small controls of the sampler editor: a text chip, a segmented row, a
 * draggable number cell and the pop-up box for typing a value. The number cell changes its own
 * value while dragged and reports through onCommit on release, so one gesture gives one commit. A
 * double-click goes through launchTypeIn, which shows a TypeInContent in a call-out box; the typed
 * text comes back to the cell's enter, which parses, limits and commits it. The box outlives the
 * call that opened it, so the cell is held by a safe pointer.
 */
#include "SimplerEditorView.h"

#include <cmath>

//==============================================================================
void SimplerEditorView::Chip::paint (juce::Graphics& g)
{
    const bool hover = isMouseOver();

    if (hover)
    {
        g.setColour (PelPalette::panelHi.withAlpha (0.5f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f, 2.0f), 3.0f);
    }

    g.setFont (editkit::boldFont (10.0f));
    g.setColour (on ? litColour : hover ? PelPalette::textDim : PelPalette::textFaint);
    g.drawText (caption, getLocalBounds(), juce::Justification::centred, false);
}

void SimplerEditorView::SegRow::paint (juce::Graphics& g)
{
    const auto n = juce::jmax (labels.size(), 1);
    const auto w = getWidth(), h = getHeight();
    g.setFont (editkit::boldFont (9.0f));

    for (int j = 0; j < labels.size(); ++j)
    {
        // Both edges come from the same integer formula, so neighbours meet without a gap and the
        // last one ends at w: 100 px in three parts gives edges 0, 33, 66 and 100.
        const juce::Rectangle<int> seg (j * w / n, 0, (j + 1) * w / n - j * w / n, h);

        if (j == hovered && j != selected)
        {
            g.setColour (PelPalette::panelHi.withAlpha (0.5f));
            g.fillRoundedRectangle (seg.toFloat().reduced (1.0f), 3.0f);
        }

        g.setColour (j == selected ? selColour : j == hovered ? PelPalette::textDim : PelPalette::textFaint);
        g.drawText (labels[j], seg, juce::Justification::centred, false);
    }
}

//==============================================================================
double SimplerEditorView::HeaderCell::tidy (double v) const
{
    const auto scale = std::pow (10.0, decimals);
    // Limits first, then rounds to the cell's decimals: with one decimal, 3.14 becomes 31.4, then
    // 31, then 3.1.
    return std::round (juce::jlimit (minimum, maximum, v) * scale) / scale;
}

juce::String SimplerEditorView::HeaderCell::text() const
{
    return format ? format (value) : juce::String (value, decimals);
}

void SimplerEditorView::HeaderCell::enter (const juce::String& typed)
{
    // Typed values pass through the same limits as dragged ones; without a parse function the text
    // is read as a plain number.
    value = tidy (parse ? parse (typed) : typed.getDoubleValue());
    repaint();
    if (onCommit)
        onCommit (value);
}

void SimplerEditorView::HeaderCell::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragStartValue = value;
    dragStartY = e.position.y;
    repaint();
}

void SimplerEditorView::HeaderCell::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto perPixel = step * (e.mods.isShiftDown() ? 0.1 : 1.0);
    // Measured from the press rather than from the last event, so rounding in tidy can't pile up.
    // With step 0.5 and a start of 10, 20 px upwards gives 20, or 11 with Shift held.
    const auto next = tidy (dragStartValue + perPixel * (dragStartY - e.position.y));

    if (next != value)
    {
        value = next;
        repaint();
    }
}

void SimplerEditorView::HeaderCell::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    dragging = false;

    // A drag that ends on its starting value commits nothing; with Alt held, an unchanged value
    // commits resetValue instead.
    if (value != dragStartValue)
    {
        if (onCommit)
            onCommit (value);
    }
    else if (e.mods.isAltDown() && onCommit)
    {
        onCommit (resetValue);
    }

    repaint();
}

void SimplerEditorView::HeaderCell::mouseDoubleClick (const juce::MouseEvent&)
{
    juce::Component::SafePointer<HeaderCell> safe (this);
    SimplerEditorView::launchTypeIn (*this, getLocalBounds(), text(), [safe] (const juce::String& typed)
    {
        if (safe != nullptr)
            safe->enter (typed);
    });
}

void SimplerEditorView::HeaderCell::paint (juce::Graphics& g)
{
    const auto strip = juce::jmin (getWidth(), 28);
    auto area = getLocalBounds();
    const auto captionArea = area.removeFromRight (strip);

    g.setFont (editkit::boldFont (11.0f));
    g.setColour (dragging ? PelPalette::accent.brighter (0.25f) : PelPalette::accent);
    g.drawText (text(), area, juce::Justification::centredRight, false);

    g.setFont (editkit::boldFont (8.0f));
    g.setColour (PelPalette::textFaint);
    g.drawText (caption, captionArea, juce::Justification::centred, false);
}

//==============================================================================
SimplerEditorView::TypeInContent::TypeInContent (const juce::String& initial, std::function<void (const juce::String&)> callback)
    : onEntry (std::move (callback))
{
    editor.setFont (editkit::boldFont (13.0f));
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::backgroundColourId, PelPalette::lcd);
    editor.setColour (juce::TextEditor::highlightColourId, PelPalette::accent.withAlpha (0.35f));
    editor.setSelectAllWhenFocused (true);
    editor.setText (initial, false);

    editor.onReturnKey = [this]
    {
        const auto typed = editor.getText().trim();
        // Text and callback are held in locals before the box is dismissed, so the call below
        // doesn't lean on this component's members. Blank input closes the box without a callback.
        auto callback = onEntry;

        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();

        if (typed.isNotEmpty() && callback)
            callback (typed);
    };
    editor.onEscapeKey = [this]
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };

    addAndMakeVisible (editor);
    // Sized last, so resized() runs with the editor already in place.
    setSize (84, 24);
}

void SimplerEditorView::TypeInContent::resized()
{
    editor.setBounds (getLocalBounds());
}

void SimplerEditorView::TypeInContent::visibilityChanged()
{
    if (isShowing())
        editor.grabKeyboardFocus();
}

void SimplerEditorView::launchTypeIn (juce::Component& anchor, juce::Rectangle<int> area, const juce::String& initial,
                                      std::function<void (const juce::String&)> callback)
{
    auto* top = anchor.getTopLevelComponent();

    // The box is placed inside the top-level component, which must be on the desktop for that.
    if (top == nullptr || top->getPeer() == nullptr)
        return;

    auto content = std::make_unique<TypeInContent> (initial, std::move (callback));
    // The box takes ownership of the content below; the raw pointer is kept to reach the editor
    // afterwards.
    auto* raw = content.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), top->getLocalArea (&anchor, area), top);
    juce::ignoreUnused (box);
    raw->editor.grabKeyboardFocus();
}
