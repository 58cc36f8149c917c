#pragma once

#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>

namespace qtest
{
    /** Every status line a window shows while this lives, in order: the window's own and the
        posted ones. A test waits for the line it needs among them, so that a late errand's
        line shown after it (a brain start, a resync) cannot hide it. */
    class StatusLines
    {
    public:
        explicit StatusLines (DawComponent& w) : window (w)
        {
            window.statusShownForTest = [this] (const juce::String& text) { shown.add (text); };
        }

        ~StatusLines() { window.statusShownForTest = nullptr; }

        /** Waits until a line for which the test holds has been shown. */
        bool waitFor (std::function<bool (const juce::String&)> test, int timeoutMs = 20000)
        {
            return pumpUntil ([this, &test] { return std::any_of (shown.begin(), shown.end(), test); }, timeoutMs);
        }

        /** Waits until exactly this line has been shown. */
        bool waitFor (const juce::String& text, int timeoutMs = 20000)
        {
            return waitFor ([text] (const juce::String& line) { return line == text; }, timeoutMs);
        }

        /** The lines shown so far, once everything posted before this call has run. */
        juce::StringArray settled()
        {
            runOnMessageThread ([] {});
            return shown;
        }

        juce::String all() const  { return shown.joinIntoString (" | "); }

        juce::StringArray shown;

    private:
        DawComponent& window;

        JUCE_DECLARE_NON_COPYABLE (StatusLines)
    };
}
