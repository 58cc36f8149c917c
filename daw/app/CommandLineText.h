#pragma once

#include <string>
#include <vector>

/** The program's arguments as checked text. The framework makes its texts of the arguments
    as they stand, so main hands it these copies instead: an argument that is clean UTF-8 is
    kept byte for byte, any other has each bad sequence replaced by U+FFFD. */
namespace commandline
{
    std::vector<std::string> checkedArguments (int argc, const char* const* argv);
}
