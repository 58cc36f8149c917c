// How the application look-and-feel draws and sizes popup menus and tooltips, parks the
// keyboard focus of a text field while a menu is open and lays a scroll rail into long menus.
#include "daw/look/PelvaronLookAndFeel.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"

#include <cmath>

namespace
{
    using P = PelPalette;

    // Counts the rails alive at the moment: the constructor adds one and the destructor takes it
    // off, so a value that stays above zero after the menus have closed means a rail was not
    // released.
    std::atomic<int> liveRails { 0 };

    // A thin rail at the right edge of a menu window showing where a long menu is scrolled.
    // It is never owned by the window: it deletes itself when the window lets go of it.
    class MenuScrollRail : public juce::Component, private juce::ComponentListener
    {
    public:
        MenuScrollRail()
        {
            // The rail lies over the menu's right edge, so clicks must fall through to whatever is
            // under it.
            setInterceptsMouseClicks (false, false);
            ++liveRails;
        }

        // Unregisters only if the rail dies while still attached. On the usual path
        // parentHierarchyChanged() has already cleared watched, so the listener is not removed
        // twice.
        ~MenuScrollRail() override
        {
            if (watched != nullptr)
                watched->removeComponentListener (this);

            --liveRails;
        }

        // Moves the listener from the old parent to the new one, and ends the rail's life once it
        // is detached. A rail must therefore be created with new and never be held by an owning
        // pointer or on the stack.
        void parentHierarchyChanged() override
        {
            auto* parent = getParentComponent();

            // The framework also calls this when something further up the hierarchy changes. With
            // the direct parent unchanged there is nothing to move over, and registering again
            // would be pointless.
            if (parent == watched)
                return;

            if (watched != nullptr)
                watched->removeComponentListener (this);

            watched = parent;

            if (parent == nullptr)
            {
                // After this delete the object is gone, so nothing on the way out may touch a
                // member.
                if (hadParent)
                    delete this;

                return;
            }

            hadParent = true;
            parent->addComponentListener (this);
            place();
        }

        // Works out the scroll position from the other visible children, since scrolling moves
        // them up past the window's top. With a 310 px window and items from -145 to 455, total is
        // 600 and visible 300; the track is 292 long, the thumb 146, the fraction (5 + 145) / 300
        // = 0.5, and the thumb starts at 4 + 146 * 0.5 = 77.
        void paint (juce::Graphics& g) override
        {
            auto* parent = getParentComponent();

            if (parent == nullptr)
                return;

            int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();

            for (auto* child : parent->getChildren())
                if (child != this && child->isVisible())
                {
                    top = juce::jmin (top, child->getY());
                    bottom = juce::jmax (bottom, child->getBottom());
                }

            // The two extremes are still in place when no other child is visible, which leaves top
            // above bottom and nothing to measure.
            if (top > bottom)
                return;

            const float total = (float) (bottom - top), visible = (float) (parent->getHeight() - 10);

            // A menu that fits needs no rail. This test also keeps total - visible above zero for
            // the division below.
            if (total <= 0.0f || total <= visible)
                return;

            const float track = (float) juce::jmax (getHeight() - 8, 0);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRoundedRectangle (0.0f, 4.0f, (float) getWidth(), track, 2.0f);

            // The thumb shrinks with the visible share but not below 18 px, so it can still be
            // seen in a very long menu.
            const float length = juce::jmax (juce::jlimit (0.05f, 1.0f, visible / total) * track, 18.0f);
            // An unscrolled menu has its first item at y = 5, the border size, which gives 0. The
            // limit holds the thumb inside the track if the items are moved beyond either end.
            const float fraction = juce::jlimit (0.0f, 1.0f, (5.0f - (float) top) / (total - visible));
            g.setColour (juce::Colours::white.withAlpha (0.3f));
            g.fillRoundedRectangle (0.0f, 4.0f + (track - length) * fraction, (float) getWidth(), length, 2.0f);
        }

    private:
        // Keeps the rail 4 px wide with 5 px free to its right, and inset by the 5 px menu border
        // at the top and bottom.
        void place()
        {
            if (auto* parent = getParentComponent())
                setBounds (parent->getWidth() - 9, 5, 4, parent->getHeight() - 10);
        }

        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            // The bounds are relative to the parent, so a mere move of the window needs no new
            // placement.
            if (wasResized)
                place();
        }

        // A plain pointer is enough because a parent detaches its children while it is being
        // destroyed, and parentHierarchyChanged() then lets go of it.
        juce::Component* watched = nullptr;
        bool hadParent = false;
    };
}

int PelvaronLookAndFeel::liveMenuScrollRails()
{
    return liveRails.load();
}

// Needed when the look-and-feel goes before the menu window does, as the window would otherwise
// keep a dangling listener. If the window went first, the safe pointer is already null.
PelvaronLookAndFeel::PopupFocusParker::~PopupFocusParker()
{
    if (watched != nullptr)
        watched->removeComponentListener (this);
}

void PelvaronLookAndFeel::PopupFocusParker::park (juce::Component& menuWindow)
{
    // One window is followed at a time. A submenu opened while the first window is still there
    // changes nothing, so the focus returns when the window that caused the parking goes, not when
    // a submenu closes.
    if (watched != nullptr)
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Only components that take typed text are parked; a focused button, for example, keeps its
    // focus.
    if (focused == nullptr || (dynamic_cast<juce::TextEditor*> (focused) == nullptr
                               && dynamic_cast<juce::TextInputTarget*> (focused) == nullptr))
        return;

    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    // The focus also stays where it is while the mouse is over the field itself, over something
    // inside it, or over a component that contains it.
    if (under != nullptr && (under == focused || under->isParentOf (focused) || focused->isParentOf (under)))
        return;

    // The field is remembered before it loses focus. Losing focus can run callbacks that delete
    // it, and the safe pointer then becomes null instead of dangling.
    parked = focused;
    watched = &menuWindow;
    juce::Component::unfocusAllComponents();
    menuWindow.addComponentListener (this);
}

// Ends the parking when the watched window dies. Both pointers are cleared before the focus is
// given back, because grabbing it can run callbacks that open another menu, and park() would
// refuse that one while watched was still set.
void PelvaronLookAndFeel::PopupFocusParker::componentBeingDeleted (juce::Component& component)
{
    if (&component != watched.getComponent())
        return;

    component.removeComponentListener (this);
    watched = nullptr;
    auto* target = parked.getComponent();
    parked = nullptr;

    // The field gets the focus back only if it still exists, is on screen and nobody else has
    // taken the focus in the meantime.
    if (target != nullptr && target->isShowing() && juce::Component::getCurrentlyFocusedComponent() == nullptr)
        target->grabKeyboardFocus();
}

void PelvaronLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    LookAndFeel_V4::preparePopupMenuWindow (window);
    focusParker.park (window);
    // The window does not take ownership of a child added by pointer; adding it calls
    // parentHierarchyChanged(), which places the rail and starts it listening.
    window.addAndMakeVisible (new MenuScrollRail());
}

juce::Font PelvaronLookAndFeel::getPopupMenuFont()
{
    return juce::Font (13.5f * textscale::get());
}

// MenuScrollRail has this border written into its own numbers (5 at the top, 10 for both ends), so
// a change here must be made there too.
int PelvaronLookAndFeel::getPopupMenuBorderSize()
{
    return 5;
}

// Adds 66 px to the text width. drawPopupMenuItem() leaves the text 42 px less than the row, so 24
// px remain spare, which also covers the fraction lost in the cast. A standard height of zero or
// less falls back to 28 px times the text scale, for example 35 at a scale of 1.25.
void PelvaronLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight, int& width, int& height)
{
    if (isSeparator)
    {
        width = 60;
        height = 9;
        return;
    }

    height = standardHeight > 0 ? standardHeight : juce::roundToInt (28.0f * textscale::get());
    width = (int) getPopupMenuFont().getStringWidthFloat (text) + 66;
}

void PelvaronLookAndFeel::getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int, int& width, int& height,
                                                                         const juce::PopupMenu::Options&)
{
    const float f = textscale::get();
    height = juce::roundToInt (26.0f * f);
    width = (int) juce::Font (10.5f * f, juce::Font::bold).getStringWidthFloat (text) + 40;
}

void PelvaronLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardHeight,
                                                                int& width, int& height, const juce::PopupMenu::Options& options)
{
    // The framework sizes a section header as an item of standard height -1 and then grows it
    // by a half in height and a quarter in width: answer the sizes that grow into the header's.
    if (standardHeight == -1 && ! isSeparator)
    {
        int w = 0, h = 0;
        getIdealPopupMenuSectionHeaderSizeWithOptions (text, standardHeight, w, h, options);
        // Integer division rounds down, so the loops step up to the smallest size that still grows
        // to at least the wanted one. For h = 26 the start is 17, which grows to only 25, so 18 is
        // answered and becomes 27. For w = 101 the start is 80, which grows to 100, so 81 is
        // answered and becomes 101.
        height = (2 * h) / 3;

        while (height + height / 2 < h)
            ++height;

        width = (4 * w) / 5;

        while (width + width / 4 < w)
            ++width;

        return;
    }

    getIdealPopupMenuItemSize (text, isSeparator, standardHeight, width, height);
}

void PelvaronLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The dark lower half sits 1.5 px lower than the body painted over it, so it shows only around
    // the rounded bottom corners.
    g.fillRoundedRectangle (0.0f, (float) (height / 2) + 1.5f, (float) width, (float) (height - height / 2), 4.0f);

    const auto base = findColour (juce::PopupMenu::backgroundColourId);
    juce::ColourGradient body (base.brighter (0.055f), 0.0f, 0.0f, base.darker (0.2f), 0.0f, (float) height, false);
    body.addColour (0.35, base);
    g.setGradientFill (body);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // The half-pixel inset puts the 1 px stroke on whole pixels; on the edge itself half of it
    // would be clipped.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawLine (4.0f, 1.0f, (float) width - 4.0f, 1.0f, 1.0f);
}

// Paints a row from back to front: lit key, tick, icon, text, shortcut, submenu arrow. A separator
// returns early and ignores everything else. The jmax calls keep widths and heights from going
// negative in very small rows.
void PelvaronLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                             bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                             const juce::String& shortcutText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float f = textscale::get();

    if (isSeparator)
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (x, y + (h - 2) / 2, w, 2);
        return;
    }

    const bool lit = isActive && isHighlighted;

    if (lit)
        hw::glassKey (g, { (float) x + 2.0f, (float) y + 0.5f, (float) juce::jmax (w - 4, 0), (float) juce::jmax (h - 1, 0) }, true, false,
                      false, findColour (juce::PopupMenu::highlightedBackgroundColourId), 2.5f);

    auto c = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    // An inactive row is faint even if the caller gave a colour, and a lit row takes the highlight
    // colour over it. The caller's colour counts only for an active row that is not highlighted.
    if (! isActive)
        c = P::textFaint;
    else if (lit)
        c = findColour (juce::PopupMenu::highlightedTextColourId);

    const auto font = getPopupMenuFont();

    if (isTicked)
    {
        g.setFont (juce::Font (13.0f * f, juce::Font::bold));
        g.setColour (isHighlighted ? c : P::accent);
        g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), x + 1, y, 24, h, juce::Justification::centred, false);
    }

    g.setColour (c);
    g.setFont (font);
    // The first 25 px are kept for the tick whether or not the row has one, so the texts of all
    // rows line up.
    auto textArea = juce::Rectangle<int> (x + 25, y, juce::jmax (w - 42, 0), h);

    if (icon != nullptr)
    {
        const int iconWidth = juce::jmin (textArea.getWidth(), 30);
        icon->drawWithin (g, juce::Rectangle<float> ((float) textArea.getX(), (float) y + 7.0f, (float) iconWidth, (float) juce::jmax (h - 14, 0)),
                          juce::RectanglePlacement::centred, isActive ? 1.0f : 0.4f);
        // The icon and then the gap take no more than what is left. In a text area of 33 px the
        // icon gets 30, the gap 3 and the text nothing.
        const int gap = juce::jmin (textArea.getWidth() - iconWidth, 6);
        textArea.removeFromLeft (iconWidth + gap);
    }

    // A minimum scale of 1 forbids squeezing the letters, so text that is too long ends in an
    // ellipsis.
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 1.0f);

    if (shortcutText.isNotEmpty())
    {
        g.setColour (lit ? c.withMultipliedAlpha (0.8f) : P::textDim);
        g.drawText (shortcutText, x + 1, y, juce::jmax (w - 20, 0), h, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        const float ax = (float) (x + 1 + juce::jmax (w - 2, 6) - 18), cy = (float) y + (float) h / 2.0f;
        juce::Path arrow;
        arrow.addTriangle (ax + 3.0f, cy, ax - 3.0f, cy - 4.0f, ax - 3.0f, cy + 4.0f);
        g.setColour (c);
        g.fillPath (arrow);
    }
}

// Text and rule are both set from the bottom edge, so extra height goes above the text. In a row
// 26 px high at y = 0 the text stands on 21 and the rule lies at 23.
void PelvaronLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& text)
{
    const float f = textscale::get();
    g.setColour (P::textFaint);
    g.setFont (juce::Font (10.5f * f, juce::Font::bold).withExtraKerningFactor (0.16f));
    g.drawText (text.toUpperCase(), area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 24, 0), juce::jmax (area.getHeight() - 5, 0),
                juce::Justification::bottomLeft, false);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (area.getX() + 12, area.getY() + juce::jmax (area.getHeight() - 3, 0), juce::jmax (area.getWidth() - 24, 0), 1);
}

void PelvaronLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool scrollsUp)
{
    // The colour is made opaque so that the rows under the arrow are fully hidden at the window's
    // edge and fade in towards the middle of the menu.
    const auto base = findColour (juce::PopupMenu::backgroundColourId).withAlpha (1.0f);
    const float edge = scrollsUp ? 0.0f : (float) height, other = scrollsUp ? (float) height : 0.0f;
    g.setGradientFill (juce::ColourGradient (base, 0.0f, edge, base.withAlpha (0.0f), 0.0f, other, false));
    g.fillRect (0, 0, width, height);

    // A d of -1 turns the chevron over: its ends lie 3 px below the centre and its tip 3 px above,
    // pointing up.
    const float cx = (float) width / 2.0f, cy = (float) height / 2.0f, d = scrollsUp ? -1.0f : 1.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 5.0f, cy - 3.0f * d);
    chevron.lineTo (cx, cy + 3.0f * d);
    chevron.lineTo (cx + 5.0f, cy - 3.0f * d);
    g.setColour (P::textFaint);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Both getTooltipBounds() and drawTooltip() lay the text out here, so the measured and painted
// text agree. Only the first line break splits title from body; later ones stay in the body. A
// text whose remainder is blank after trimming is set as one plain line.
juce::TextLayout PelvaronLookAndFeel::tooltipLayout (const juce::String& text, float maxWidth)
{
    const float f = textscale::get();
    const int lineBreak = text.indexOfChar ('\n');
    const auto title = (lineBreak < 0 ? text : text.substring (0, lineBreak)).trim();
    const auto body = (lineBreak < 0 ? juce::String() : text.substring (lineBreak + 1)).trim();

    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setLineSpacing (2.0f);
    s.setWordWrap (juce::AttributedString::byWord);

    if (body.isNotEmpty())
    {
        s.append (title + "\n", juce::Font (12.5f * f, juce::Font::bold), P::text);
        s.append (body, juce::Font (12.0f * f), P::textFaint);
    }
    else
    {
        s.append (title, juce::Font (12.5f * f), P::text);
    }

    juce::TextLayout layout;
    layout.createLayout (s, maxWidth);
    return layout;
}

juce::Rectangle<int> PelvaronLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> pos, juce::Rectangle<int> area)
{
    const auto layout = tooltipLayout (text, 300.0f * textscale::get());
    // The extra 22 and 14 px are the margins of 11 and 7 px on each side that drawTooltip() uses.
    // Rounding up matters, as a box narrower than the measured text could wrap it onto another
    // line.
    const int W = (int) std::ceil (layout.getWidth()) + 22, H = (int) std::ceil (layout.getHeight()) + 14;
    // The tip goes right of the pointer if it fits there, else left. With the right edge at 1000,
    // the pointer at 900 and W = 120, 1044 is too far, so x becomes 770. The vertical choice works
    // the same way.
    const int x = pos.x + W + 24 < area.getRight() ? pos.x + 18 : pos.x - W - 10;
    const int y = pos.y + H + 22 < area.getBottom() ? pos.y + 16 : pos.y - H - 8;
    const int w = juce::jmin (W, area.getWidth()), h = juce::jmin (H, area.getHeight());
    // The final limit keeps the tip inside the area. If it is larger than the area, the upper
    // limit falls back to the near edge, so the range is never reversed.
    return { juce::jlimit (area.getX(), area.getX() + juce::jmax (area.getWidth() - W, 0), x),
             juce::jlimit (area.getY(), area.getY() + juce::jmax (area.getHeight() - H, 0), y), w, h };
}

void PelvaronLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillRoundedRectangle (0.0f, 1.0f, (float) width, (float) height, 3.0f);
    hw::panel (g, { 0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f }, 3.0f);
    tooltipLayout (text, (float) (width - 22)).draw (g, { 11.0f, 7.0f, (float) (width - 22), (float) (height - 14) });
}
