#pragma once

/** Pieces of the crash reporter that are safe inside a signal handler: write(2), a
    hand-made decimal form, the monotonic clock and thread identity. Shared by the crash
    handler and the lost-file-map guard. */
namespace crashreport::crash_detail
{
    /** Writes the whole text to fd (when not negative); a failed write ends the piece. */
    void put (int fd, const char* text);

    /** put to fd and to standard error. */
    void putBoth (int fd, const char* text);

    /** The decimal text of a number, formatted from the last digit backwards. */
    const char* decimal (long long value, char (&buffer)[32]);

    long long monotonicMs();

    /** The calling thread is the process's first thread (the message thread). */
    bool isMainThread();

    /** The calling thread is the rescue-save thread. */
    bool isRescueThread();
}
