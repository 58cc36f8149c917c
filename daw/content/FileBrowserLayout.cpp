// The browser frame's layout, its painting and its colours.
#include "daw/content/FileBrowserPanel.h"

#include "daw/look/PelPalette.h"

#include <cmath>

namespace
{
    // A strip of height h from the top or the bottom, never more than what remains.
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int h)     { return r.removeFromTop (juce::jmin (h, r.getHeight())); }
    juce::Rectangle<int> takeBottom (juce::Rectangle<int>& r, int h)  { return r.removeFromBottom (juce::jmin (h, r.getHeight())); }

    // A chip's width: its text in the bold chip font, plus one.
    int chipWidth (const juce::Button& chip)
    {
        // The width is taken in bold whatever the chip's state, so switching a chip on or off
        // never shifts its neighbours. Rounding up keeps the last letter whole: 42.3 gives 43,
        // plus one is 44.
        return (int) std::ceil (filebrowser::WordToggle::font (true).getStringWidthFloat (chip.getButtonText())) + 1;
    }

    void drawEmptyState (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title, const juce::String& body)
    {
        // An empty rectangle means there is no notice to show; resized() clears both notice areas
        // and fills one just when its tab is empty.
        if (r.getWidth() < 1 || r.getHeight() < 1)
            return;

        // The inset is clamped at zero so a small area cannot turn negative. An area 74 high
        // leaves 58 here: 16 for the title, 4 for the gap and 38 for the body.
        juce::Rectangle<int> inner (r.getX() + 10, r.getY() + 8, juce::jmax (r.getWidth() - 20, 0), juce::jmax (r.getHeight() - 16, 0));
        const auto titleArea = takeTop (inner, 16);
        g.setColour (PelPalette::textDim);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawText (title, titleArea, juce::Justification::centred, true);
        takeTop (inner, 4);
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (9.5f));
        g.drawFittedText (body, inner, juce::Justification::centredTop, 4);
    }
}

// Cuts strips off one shrinking rectangle, so the order of the cuts is the layout: whatever is
// taken first keeps its height in a small window, and the list gets what is left.
void FileBrowserPanel::resized()
{
    auto area = getLocalBounds().reduced (4);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    auto top = takeTop (area, 26);
    // The cue button has priority over the search box. At a width of 200 it takes 28, leaving 172,
    // of which the box gets 168 after the gap; at 30 the box shrinks to nothing.
    const int cueWidth = juce::jmin (top.getWidth(), 28);
    cueButton.setBounds (top.getRight() - cueWidth, top.getY(), cueWidth, top.getHeight());
    const int rest = top.getWidth() - cueWidth;
    searchBox.setBounds (top.getX(), top.getY(), rest - juce::jmin (rest, 4), top.getHeight());

    takeTop (area, 4);
    layoutTabs (takeTop (area, 24));
    takeTop (area, 5);

    // The strip is reserved only while there is text, so the layout has to run again when the
    // label goes from empty to filled or back.
    if (statusLabel.getText().isNotEmpty())
        statusLabel.setBounds (takeBottom (area, 18));
    else
        statusLabel.setBounds ({});

    // Both are cleared first because paint() draws from them; a rectangle left from an earlier
    // layout would keep its notice on screen.
    pluginsEmptyArea = {};
    libraryEmptyArea = {};
    // Has to come before the switch, which reserves the strip's 34 pixels only if it is visible.
    previewStrip.setVisible (tab == 0 && stripFile.existsAsFile());

    // Hidden components keep their old bounds, so visibility must be settled before this runs, and
    // a component shown later needs another layout.
    auto place = [] (juce::Component& c, juce::Rectangle<int> r)
    {
        if (c.isVisible())
            c.setBounds (r);
    };

    switch (tab)
    {
        case 0:
        {
            std::vector<std::vector<WordToggle*>> groups { { &drumsChip, &bassChip, &voxChip, &fxChip },
                                                           { &loopsChip },
                                                           { &tempoChip, &keyChip } };
            const bool searching = isSearching();

            // The search toggles become group 3, past the lastIndex of 2 given below, so they can
            // wrap to a new line without pulling the clear button down with them.
            if (searching)
                groups.push_back ({ &allPlacesToggle, &thisProjectToggle });

            // Moves the top of area below the last line of chips, which is why the strip and the
            // list are placed afterwards.
            layoutChipFlow (area, groups, 2);

            if (previewStrip.isVisible())
                previewStrip.setBounds (takeBottom (area, 34));

            place (searching ? searchList : treeList, area);
            break;
        }
        case 1:
            place (devicesList, area);
            break;
        case 2:
            if (pluginsEmpty)
            {
                // With no plug-ins the scan row sits directly under the notice; otherwise it is
                // pinned to the bottom with a gap of 4 above it.
                pluginsEmptyArea = takeTop (area, 74);
                place (scanRow, takeTop (area, 22));
                takeTop (area, 4);
                place (pluginsList, area);
            }
            else
            {
                place (scanRow, takeBottom (area, 22));
                place (pluginsList, area.withHeight (juce::jmax (0, area.getHeight() - 4)));
            }
            break;
        case 4:
            place (groovesList, area);
            break;
        default:
            place (browseRow, takeTop (area, 22));
            takeTop (area, 4);

            // The notice is cut from the bottom before the list is placed, so the two never
            // overlap.
            if (libraryEmpty)
                libraryEmptyArea = takeBottom (area, 64);

            place (libraryList, area);
            break;
    }
}

void FileBrowserPanel::layoutTabs (juce::Rectangle<int> area)
{
    std::vector<float> widths;
    float sum = 0.0f;

    for (auto* b : tabButtons)
    {
        const float w = TabButton::font (1.0f, true).getStringWidthFloat (b->getButtonText()) + 8.0f;
        widths.push_back (w);
        sum += w;
    }

    const float aw = (float) area.getWidth();
    // Tabs shrink only when their natural widths do not fit, and never below the floor. A sum of
    // 300 in 270 gives 0.9; in 200 the floor holds and the row runs past the right edge.
    const float c = sum > aw ? juce::jmax (aw / sum, 0.7826087f) : 1.0f;
    // Spare room is split into five equal shares, one added to each tab: 250 of text in 300 adds
    // 10 to each.
    const float spare = juce::jmax (aw - sum * c, 0.0f) / 5.0f;
    float x = (float) area.getX();

    for (int i = 0; i < tabButtons.size(); ++i)
    {
        auto* b = tabButtons[i];
        b->fontScale = c;
        // The position is carried on as a float and rounded only for the bounds. A tab's right
        // edge and the next one's left edge come from the same number, so no gap or overlap
        // appears and rounding errors do not add up.
        const float next = x + widths[(size_t) i] * c + spare;
        // Edges round halves to even, under the default rounding mode.
        const int left = (int) std::nearbyint (x), right = (int) std::nearbyint (next);
        b->setBounds (left, area.getY(), right - left, area.getHeight());
        x = next;
    }
}

// Flows the visible chips from left to right, keeping a group on one line where it fits, then
// trims area to what lies below. lastIndex is the last group whose line the clear button may
// follow.
void FileBrowserPanel::layoutChipFlow (juce::Rectangle<int>& area, const std::vector<std::vector<WordToggle*>>& groups, int lastIndex)
{
    // The right 18 pixels are kept free on every line for the clear button. An area from 4 to 204
    // gives a line from 6 to 186.
    const int lineStart = area.getX() + 2, limit = area.getRight() - 18;
    int x = lineStart, y = area.getY(), clearY = area.getY();
    bool placedAny = false;

    for (size_t gi = 0; gi < groups.size(); ++gi)
    {
        std::vector<std::pair<WordToggle*, int>> chips;

        for (auto* chip : groups[gi])
            if (chip->isVisible())
                chips.push_back ({ chip, chipWidth (*chip) });

        if (chips.empty())
            continue;

        int total = 8 * ((int) chips.size() - 1);
        for (auto& c : chips)
            total += c.second;

        // A group that would not fit even on a line of its own gains nothing from moving down, so
        // it starts where it is and wraps chip by chip.
        const bool widerThanLine = lineStart + total > limit;

        if (placedAny)
        {
            // With a limit of 186, a group 80 wide after x = 100 would end at 193, so it moves
            // down as a whole.
            if (widerThanLine || x + 13 + total <= limit)
                x += 13;
            else
            {
                y += 20;
                x = lineStart;
            }
        }

        for (size_t ci = 0; ci < chips.size(); ++ci)
        {
            auto [chip, w] = chips[ci];

            if (ci > 0)
            {
                if (widerThanLine && x + 8 + w > limit)
                {
                    y += 20;
                    x = lineStart;
                }
                else
                {
                    x += 8;
                }
            }

            chip->setBounds (x, y, w, 16);
            x += w;
        }

        placedAny = true;

        if ((int) gi <= lastIndex)
            clearY = y;
    }

    // With no visible chip, area keeps its full height and the clear button stays where it was.
    if (! placedAny)
        return;

    clearButton.setBounds (area.getRight() - 18, clearY, 18, 16);
    // The 22 is a chip's height of 16 plus a gap of 6. The bottom is held at or below the new top,
    // so area ends up with zero height rather than a negative one.
    const int newTop = y + 22;
    area = juce::Rectangle<int>::leftTopRightBottom (area.getX(), newTop, area.getRight(), juce::jmax (newTop, area.getBottom()));
}

void FileBrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);

    // The notice rectangles come from the last resized(). The library text is split after \x9c
    // because the letters of "Add" would otherwise be read as more hex digits of that escape.
    if (tab == 2)
        drawEmptyState (g, pluginsEmptyArea, "No plug-ins scanned yet",
                        "Scanning finds the VST3 and LV2 plug-ins installed on this computer. Crashy ones are isolated automatically.");
    else if (tab == 3)
        drawEmptyState (g, libraryEmptyArea, "Your library is empty",
                        juce::String::fromUTF8 ("Right-click a sample and choose \xe2\x80\x9c" "Add to Library\xe2\x80\x9d to keep it across edits."));
}

void FileBrowserPanel::applyColours()
{
    searchBox.setColour (juce::TextEditor::backgroundColourId, PelPalette::lcd);
    searchBox.setColour (juce::TextEditor::textColourId, PelPalette::text);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF060808));
    // Passes the current placeholder back in, since the call sets text and colour together and
    // only the colour is to change.
    searchBox.setTextToShowWhenEmpty (searchBox.getTextToShowWhenEmpty(), PelPalette::textFaint);
    statusLabel.setColour (juce::Label::textColourId, PelPalette::textFaint);

    for (auto* list : { &searchList, &devicesList, &pluginsList, &groovesList, &libraryList, &treeList })
        list->listBox.setColour (juce::ListBox::backgroundColourId, PelPalette::bg);

    // The element type is spelled out because these are pointers to different classes, from which
    // no common type could be deduced.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &scanRow, &browseRow, &allPlacesToggle, &thisProjectToggle,
                                                                        &drumsChip, &bassChip, &voxChip, &fxChip, &loopsChip,
                                                                        &tempoChip, &keyChip, &clearButton, &searchList, &devicesList,
                                                                        &pluginsList, &groovesList, &libraryList, &treeList, &cueButton })
        c->repaint();

    for (auto* b : tabButtons)
        b->repaint();

    repaint();
}
