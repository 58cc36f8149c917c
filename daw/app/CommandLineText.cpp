/*
 * Copies the arguments into strings of its own, so the result doesn't depend on argv staying
 * alive.
 */
#include "CommandLineText.h"

#include "engine/io/OutsideText.h"

#include <cstring>

std::vector<std::string> commandline::checkedArguments (int argc, const char* const* argv)
{
    std::vector<std::string> texts;

    // Ends at a null entry too, as strlen can't take one.
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
    {
        const auto length = std::strlen (argv[i]);
        texts.push_back (tracktion::engine::isCleanUtf8 (argv[i], length)
                             ? std::string (argv[i], length)
                             : tracktion::engine::textFromOutsideUtf8 (argv[i], length).toStdString());
    }

    return texts;
}
