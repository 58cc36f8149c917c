#include "CrashState.h"

#include <cstring>

namespace crashreport
{

char g_version[32] = "0.19.7";
char g_breadcrumb[512] = {};
char g_activePlugins[1024] = {};
char g_projectDir[1024] = {};

void copyBounded (char* dest, size_t destSize, const char* utf8)
{
    if (dest == nullptr || destSize == 0)
        return;

    size_t len = utf8 != nullptr ? std::strlen (utf8) : 0;

    if (len >= destSize)
    {
        len = destSize - 1;

        // Step back over continuation bytes so that no character is cut in two.
        while (len > 0 && (static_cast<unsigned char> (utf8[len]) & 0xC0) == 0x80)
            --len;
    }

    if (len > 0)
        std::memcpy (dest, utf8, len);
    dest[len] = '\0';
}

} // namespace crashreport
