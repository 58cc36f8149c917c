// The Appearance page: skin, meter look, interface and text size (handed to the window at
// once; the application keeps them in its look files) and the tooltip switch.
#include "daw/prefs/PrefsPanel.h"

#include "daw/app/LookFiles.h"
#include "daw/look/TextScale.h"

#include <cmath>

namespace dawprefs
{
    namespace
    {
        /** A factor as a whole percentage, computed in single precision, halves to even. */
        int percentOf (float factor)
        {
            // Rounding matters because the product can land just under a whole number: 1.05f times
            // 100 comes out slightly below 105 in single precision, and a plain cast would give
            // 104. For exact halves, 0.125 gives 12 and 0.375 gives 38.
            return (int) std::nearbyint (factor * 100.0f);
        }

        juce::StringArray percentItems (const juce::Array<int>& steps)
        {
            juce::StringArray items;
            for (auto step : steps)
                items.add (juce::String (step) + "%");
            return items;
        }
    }

    int PrefsPanel::zoomIndex (float factor)
    {
        const int r = percentOf (factor);
        const auto& steps = lookfiles::zoomSteps();
        // Index 2 is the answer only when no step lies within 999 of r, an empty list included.
        int best = 2, bestDistance = 1000;

        for (int i = 0; i < steps.size(); ++i)
        {
            const int d = std::abs (steps[i] - r);
            // The strict comparison keeps the earlier step on a tie: with steps of 100 and 110, a
            // factor of 1.05 is 5 away from both and selects 100.
            if (d < bestDistance)
            {
                best = i;
                bestDistance = d;
            }
        }

        return best;
    }

    // Adds rows without clearing the page first, so the page must be empty when this runs; the
    // constructor and refreshAll see to that.
    void PrefsPanel::buildAppearance()
    {
        using namespace detail;
        auto& p = *pages[5];

        p.add (std::make_unique<SectionHeader> ("Look"), 26);
        p.add (std::make_unique<Row> ("Skin", makeCombo (data.skinNames, data.skinIndex, [this] (int i)
        {
            data.skinIndex = i;
            if (callbacks.setSkin)
                callbacks.setSkin (i);
        }), 224), 28);

        const auto& ids = data.meterStyleIds;
        // Labels are used only when there is one for each id. Otherwise the ids themselves are
        // listed, so that item i still stands for id i in the callback.
        const auto meterItems = data.meterStyleLabels.size() == ids.size() ? data.meterStyleLabels : ids;
        // A style that is not in the list shows the first item, but data.meterStyle keeps its
        // value until the user picks something.
        p.add (std::make_unique<Row> ("Meters", makeCombo (meterItems, std::max (0, ids.indexOf (data.meterStyle)), [this] (int i)
        {
            if (! juce::isPositiveAndBelow (i, data.meterStyleIds.size()))
                return;
            data.meterStyle = data.meterStyleIds[i];
            if (callbacks.setMeterStyle)
                callbacks.setMeterStyle (data.meterStyle);
        }), 224), 28);

        const auto& zooms = lookfiles::zoomSteps();
        p.add (std::make_unique<Row> ("Interface size", makeCombo (percentItems (zooms), zoomIndex (data.interfaceSize), [this] (int i)
        {
            const auto& steps = lookfiles::zoomSteps();
            if (! juce::isPositiveAndBelow (i, steps.size()))
                return;
            // The cast comes before the division because whole-number division would turn 125 into
            // 1 instead of 1.25.
            data.interfaceSize = (float) steps[i] / 100.0f;
            if (callbacks.setInterfaceSize)
                callbacks.setInterfaceSize (data.interfaceSize);
        }), 224), 28);

        const auto& texts = textscale::steps();
        // Unlike the interface size, the text size needs an exact match: a percentage that is not
        // a step shows the first item, not the nearest one.
        p.add (std::make_unique<Row> ("Text size", makeCombo (percentItems (texts), std::max (0, texts.indexOf (percentOf (data.textSize))),
                                                              [this] (int i)
        {
            const auto& steps = textscale::steps();
            if (! juce::isPositiveAndBelow (i, steps.size()))
                return;
            data.textSize = (float) steps[i] / 100.0f;
            if (callbacks.setTextSize)
                callbacks.setTextSize (data.textSize);
        }), 200, "The Engineer, the browser, menus, tooltips and this window"), 28);

        p.add (std::make_unique<Note> ("The same settings live under the View menu."), 28);
        p.add (std::make_unique<SectionHeader> ("Help"), 26);
        p.add (std::make_unique<Row> ("Tooltips", makeToggle ("Show on hover", prefs.tooltips, [this] (bool on)
        {
            prefs.tooltips = on;
            if (callbacks.prefsChanged)
                callbacks.prefsChanged();
        }), 200, "Names and explains whatever the mouse is over"), 28);
    }
}
