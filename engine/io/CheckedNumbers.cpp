/*
 * Turns decimal text into finite doubles independently of the program's locale. textToDouble finds
 * the sign and the extent of the number, then passes the unsigned part to decimalToDouble, which
 * converts it and clamps an overflow.
 */
#include "CheckedNumbers.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace tracktion::engine::checked
{
double decimalToDouble (const char* text, size_t length)
{
    // Created once and kept for the life of the program; if that fails, strtod is used with the
    // current locale.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);

    // strtod reads up to a NUL: the text is copied (on the stack when short).
    char small[64];
    std::string large;
    const char* terminated = small;

    // Up to 63 characters fit, leaving one for the NUL.
    if (length < sizeof (small))
    {
        std::memcpy (small, text, length);
        small[length] = 0;
    }
    else
    {
        large.assign (text, length);
        terminated = large.c_str();
    }

    const auto value = cLocale != (locale_t) 0 ? strtod_l (terminated, nullptr, cLocale) : std::strtod (terminated, nullptr);
    return finite (value, 0.0);
}

double textToDouble (const juce::String& text, double fallback)
{
    const auto* p = text.toRawUTF8();
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';

    const auto* start = p;
    bool digits = false;

    for (; isDigit (*p); ++p)
        digits = true;

    if (*p == '.')
        for (++p; isDigit (*p); ++p)
            digits = true;

    if (! digits)
        return fallback;

    // An exponent counts only if a digit follows: "3e+x" leaves p at the 'e' and reads as 3, while
    // "-.5e2" gives -50.
    if (*p == 'e' || *p == 'E')
    {
        auto* q = p + 1;
        if (*q == '-' || *q == '+')
            ++q;
        if (isDigit (*q))
            for (p = q; isDigit (*p); ++p) {}
    }

    const auto d = decimalToDouble (start, (size_t) (p - start));
    return negative ? -d : d;
}
}
