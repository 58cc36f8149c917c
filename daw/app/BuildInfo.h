#pragma once

/** The product strings and build constants of this build. */
namespace buildinfo
{
    inline constexpr const char* productName = "Quorvel";
    inline constexpr const char* versionNumber = "0.19.7";
    inline constexpr int buildNumber = 1963;

    /** "0.19.7 (1963)" */
    inline constexpr const char* versionText = "0.19.7 (1963)";

    /** The line "--self-check" prints, line break included. */
    inline constexpr const char* selfCheckLine = "quorvel-self-check 1963\n";

    /** The product's web address. */
    inline constexpr const char* webAddress = "https://quorvel.app";
}
