/*
 * Checks which trace blocks restarting and stopping the transport write to standard output under
 * different values of DAW_TRACE_STOP. Each test sets the variable for a scope, runs the transport
 * calls inside it with descriptor 1 pointed at a file in the temporary home, then searches the
 * text read back. A trace block counts only as a whole heading line, at least one frame line and
 * an empty line.
 */
#include "EngineTransportSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace transport_test;

namespace transport_trace_tests
{
    /** Sets DAW_TRACE_STOP (or removes it) for its lifetime. */
    struct ScopedTraceVariable
    {
        explicit ScopedTraceVariable (const char* value)
        {
            // Copied before the variable changes, as setenv or unsetenv may invalidate the pointer
            // getenv returned.
            if (auto* old = std::getenv ("DAW_TRACE_STOP"))
                saved = std::string (old);
            if (value != nullptr)
                ::setenv ("DAW_TRACE_STOP", value, 1);
            else
                ::unsetenv ("DAW_TRACE_STOP");
        }

        ~ScopedTraceVariable()
        {
            if (saved)
                ::setenv ("DAW_TRACE_STOP", saved->c_str(), 1);
            else
                ::unsetenv ("DAW_TRACE_STOP");
        }

        // Empty when the variable was unset, which differs from set to "": the destructor then
        // removes it again.
        std::optional<std::string> saved;
    };

    /** What the process writes to its standard output descriptor while fn runs. */
    inline std::string captureStdout (const juce::File& file, const std::function<void()>& fn)
    {
        // Text still buffered from before would otherwise land in the file.
        std::fflush (stdout);
        auto saved = ::dup (1);
        // O_TRUNC lets the cases share one file name without seeing each other's text.
        auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 1);
        ::close (fd);

        fn();

        // Must come before descriptor 1 is put back, or what fn left in the buffer would miss the
        // file.
        std::fflush (stdout);
        ::dup2 (saved, 1);
        ::close (saved);
        return file.loadFileAsString().toStdString();
    }

    /** Where a heading line starts, or npos. */
    inline size_t findLine (const std::string& text, const std::string& line)
    {
        // A hit inside a longer line is skipped and the search goes on one character later. A last
        // line without its newline doesn't match either.
        for (size_t at = text.find (line); at != std::string::npos; at = text.find (line, at + 1))
            if ((at == 0 || text[at - 1] == '\n') && text.compare (at + line.size(), 1, "\n") == 0)
                return at;
        return std::string::npos;
    }

    /** A heading line followed by at least one frame line and then an empty line. */
    inline bool hasTraceBlock (const std::string& text, const std::string& heading)
    {
        auto at = findLine (text, heading);
        if (at == std::string::npos)
            return false;

        auto framesStart = at + heading.size() + 1;
        // In "H\nf\n\n" the frames start at 2 and the blank is found at 3, so there is a frame; a
        // blank found at 2 would mean none.
        auto blank = text.find ("\n\n", framesStart);
        return blank != std::string::npos && blank > framesStart;
    }

    constexpr const char* restartLine = "[RESTART-TRACE] restartPlayback()";
    constexpr const char* playHeadLine = "[PLAYHEAD-TRACE] stop()";
    constexpr const char* stopLine0 = "[STOP-TRACE] TransportControl::stop discard=0";
    constexpr const char* stopLine1 = "[STOP-TRACE] TransportControl::stop discard=1";
}

using namespace transport_trace_tests;

class EngineTransportTrace : public EngineTransportTest {};

TEST_F (EngineTransportTrace, TracesAppearOnlyUnderTheValuesThatAskForThem)
{
    struct Case
    {
        const char* value;   // null: unset
        bool restartAndPlayHead, transportStop;
    };

    // Being set is enough for the restart and play head traces, even to "" or "0"; the transport's
    // own needs exactly "1", so "11" doesn't bring it.
    const Case cases[] = {
        { nullptr, false, false },
        { "",      true,  false },
        { "0",     true,  false },
        { "1",     true,  true },
        { "11",    true,  false },
        { "yes",   true,  false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "(unset)" : c.value);
        // Each case ends stopped, so playback has to start afresh.
        transport().play (false);
        run (512);

        std::string text;
        {
            ScopedTraceVariable variable (c.value);
            text = captureStdout (home().getChildFile ("out.txt"), [&]
            {
                edit->restartPlayback();
                transport().stop (false, false, true);
            });
        }

        if (c.value == nullptr)
        {
            // Stricter than looking for headings: unset, nothing at all may be printed.
            EXPECT_TRUE (text.empty()) << text;
            continue;
        }

        EXPECT_EQ (hasTraceBlock (text, restartLine), c.restartAndPlayHead) << text;
        EXPECT_EQ (hasTraceBlock (text, playHeadLine), c.restartAndPlayHead) << text;
        EXPECT_EQ (hasTraceBlock (text, stopLine0), c.transportStop) << text;
        EXPECT_EQ (findLine (text, stopLine1), std::string::npos);

        // The transport's line comes before the play head it stops.
        if (c.transportStop)
            EXPECT_LT (findLine (text, stopLine0), findLine (text, playHeadLine));

        // The restart still happened, and so did the stop.
        EXPECT_FALSE (transport().isPlaying());
    }
}

TEST_F (EngineTransportTrace, TheStopTraceNamesTheDiscardFlag)
{
    ScopedTraceVariable variable ("1");
    // Nothing has played here, yet the transport's heading is still expected.
    auto text = captureStdout (home().getChildFile ("out.txt"), [&] { transport().stop (true, true, false); });
    EXPECT_TRUE (hasTraceBlock (text, stopLine1)) << text;
    EXPECT_EQ (findLine (text, stopLine0), std::string::npos);
    // Without a playback context there is no play head to stop.
    EXPECT_EQ (findLine (text, playHeadLine), std::string::npos);
}
