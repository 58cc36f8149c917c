#pragma once

#include <cstddef>

/** Fixed text buffers the crash reporter reads when the program dies. Writers keep them
    current while the program runs; the crash handler only reads them, so they are plain
    arrays that exist before main and are never freed. */
namespace crashreport
{
    /** The version text given to the crash reporter. */
    extern char g_version[32];

    /** The last action ("command: " and the command key before each command). */
    extern char g_breadcrumb[512];

    /** The hosted plug-ins being run. */
    extern char g_activePlugins[1024];

    /** The open project folder. */
    extern char g_projectDir[1024];

    /** Copies a UTF-8 text into a fixed buffer, cut to fit without splitting a character,
        always terminated. */
    void copyBounded (char* dest, size_t destSize, const char* utf8);

    template <size_t N>
    void copyBounded (char (&dest)[N], const char* utf8) { copyBounded (dest, N, utf8); }
}
