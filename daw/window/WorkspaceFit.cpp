/*
 * Computes panel widths and visibility from plain numbers, holding no state between calls.
 * fitWorkspace first tries narrowing alone through fitShrink, then hides one more panel per pass
 * and shrinks again. Both judge the outcome with fitFreeWidth, which goes negative when the shown
 * panels ask for more than there is.
 */
#include "daw/window/WorkspaceFit.h"

#include <algorithm>
#include <array>

namespace dawui
{
    namespace
    {
        int fitFreeWidth (int available, int fixed, int gap, const WorkspacePanels& p)
        {
            int free = available - fixed;

            for (const auto* panel : { &p.chat, &p.browser, &p.launcher })
                if (panel->shown)
                    free -= panel->width + gap;

            return free;
        }

        WorkspacePanels fitShrink (int available, int fixed, int gap, WorkspacePanels p)
        {
            // One step narrows one panel towards a minimum by what the arrangement lacks.
            auto narrow = [&] (FitPanel& panel, int minimum)
            {
                const int free = fitFreeWidth (available, fixed, gap, p);

                // With 300 px free, a 250 px panel gives up the missing 60 and becomes 190; with a
                // minimum of 220 it stops there, leaving 30 for the next step. A panel already
                // below its minimum is not widened.
                if (panel.shown && free < arrangementMinWidth && minimum < panel.width)
                    panel.width = std::max (minimum, panel.width + free - arrangementMinWidth);
            };

            const int launcherFirst = p.launcher.softMinWidth > 0 && p.launcher.softMinWidth > p.launcher.minWidth
                                        ? p.launcher.softMinWidth : p.launcher.minWidth;
            narrow (p.browser, p.browser.minWidth);
            narrow (p.launcher, launcherFirst);
            narrow (p.chat, p.chat.minWidth);
            narrow (p.launcher, p.launcher.minWidth);
            return p;
        }
    }

    WorkspacePanels fitWorkspace (int available, int fixed, int gap, WorkspacePanels panels, FitKeep keep)
    {
        auto result = fitShrink (available, fixed, gap, panels);

        if (fitFreeWidth (available, fixed, gap, result) >= arrangementMinWidth)
            return result;

        std::array<FitPanel WorkspacePanels::*, 3> order { &WorkspacePanels::browser, &WorkspacePanels::launcher, &WorkspacePanels::chat };
        const auto kept = keep == FitKeep::chat      ? &WorkspacePanels::chat
                        : keep == FitKeep::browser   ? &WorkspacePanels::browser
                        : keep == FitKeep::launcher  ? &WorkspacePanels::launcher
                                                     : nullptr;

        // Stable, so the other two keep their order: keeping browser gives launcher, chat,
        // browser.
        if (kept != nullptr)
            std::stable_partition (order.begin(), order.end(), [kept] (auto member) { return member != kept; });

        for (size_t i = 0; i < order.size(); ++i)
        {
            (panels.*(order[i])).shown = false;
            // Hidden panels stay hidden in panels, but its widths are still the wanted ones, so
            // room won by hiding goes back to the rest.
            result = fitShrink (available, fixed, gap, panels);

            // The last pass returns even if the arrangement still lacks room, with the kept panel
            // hidden too.
            if (i + 1 == order.size() || fitFreeWidth (available, fixed, gap, result) >= arrangementMinWidth)
                return result;
        }

        return result;
    }
}
