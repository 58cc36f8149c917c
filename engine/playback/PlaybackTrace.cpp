/*
 * Looks up DAW_TRACE_STOP afresh on each query and prints stack traces to standard output.
 */
#include "PlaybackTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>

namespace tracktion::engine::playbacktrace
{

bool isRequested() noexcept
{
    return std::getenv ("DAW_TRACE_STOP") != nullptr;
}

bool isRequestedInFull() noexcept
{
    auto* v = std::getenv ("DAW_TRACE_STOP");
    return v != nullptr && std::strcmp (v, "1") == 0;
}

void write (const char* heading) noexcept
{
    std::fputs (heading, stdout);
    std::fputc ('\n', stdout);
    std::fflush (stdout);

    // A deeper stack loses its outermost callers.
    void* frames[64];
    auto n = ::backtrace (frames, 64);
    ::backtrace_symbols_fd (frames, n, fileno (stdout));

    std::fputc ('\n', stdout);
    std::fflush (stdout);
}

} // namespace tracktion::engine::playbacktrace
