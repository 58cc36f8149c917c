#pragma once

/** How the side panels of the session window share its width with the arrangement, which
    keeps at least 360 px: panels are narrowed first, then hidden one by one. */
namespace dawui
{
    /** One side panel as the fit sees it. */
    struct FitPanel
    {
        bool shown = false;
        int width = 0;          // wanted width
        int minWidth = 0;       // hard minimum
        int softMinWidth = 0;   // a first minimum tried before minWidth; 0 for none

        bool operator== (const FitPanel& o) const noexcept
        {
            return shown == o.shown && width == o.width && minWidth == o.minWidth && softMinWidth == o.softMinWidth;
        }
    };

    /** The three side panels, in this order. */
    struct WorkspacePanels
    {
        FitPanel chat, browser, launcher;
    };

    /** The panel to hide last. */
    enum class FitKeep { none = 0, chat = 1, browser = 2, launcher = 3 };

    /** The width the arrangement keeps whenever the panels can make room for it. */
    constexpr int arrangementMinWidth = 360;

    /** Which panels stay shown and how wide: shown panels are narrowed (browser, launcher to
        its soft minimum, chat, launcher to its minimum) while less than 360 px are free;
        when that is not enough, panels are hidden in the order browser, launcher, chat (the
        kept one moved last), each time narrowing again from the wanted widths. */
    WorkspacePanels fitWorkspace (int available, int fixed, int gap, WorkspacePanels panels, FitKeep keep);
}
