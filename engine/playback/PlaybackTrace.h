#pragma once

namespace tracktion::engine::playbacktrace
{

/** The lines written when DAW_TRACE_STOP asks for them: a heading line, the stack of the
    caller (one frame a line, straight to standard output's descriptor) and an empty line,
    standard output flushed so the lines land in order with the rest of the program's output.
    Writing can fail silently; it never fails the traced operation. */

/** True when DAW_TRACE_STOP is set, to any value (even empty). */
bool isRequested() noexcept;
/** True when DAW_TRACE_STOP is exactly "1". */
bool isRequestedInFull() noexcept;

/** Writes the heading line, the backtrace and an empty line. */
void write (const char* heading) noexcept;

} // namespace tracktion::engine::playbacktrace
