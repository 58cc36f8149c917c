#pragma once

#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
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

        /** The line showing now, then every line shown until what was posted before this
            call has run: what a test reads after an act that may post its line. */
        static juce::StringArray showingAndPosted (DawComponent& w)
        {
            StatusLines lines (w);
            lines.shown.add (w.statusText);
            return lines.settled();
        }

        /** Whether that exact line is among showingAndPosted, naming the lines when not. */
        static ::testing::AssertionResult showsLine (DawComponent& w, const juce::String& text)
        {
            const auto lines = showingAndPosted (w);

            if (lines.contains (text))
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure() << "\"" << text << "\" is not among: " << lines.joinIntoString (" | ");
        }

        juce::StringArray shown;

    private:
        DawComponent& window;

        JUCE_DECLARE_NON_COPYABLE (StatusLines)
    };
}
