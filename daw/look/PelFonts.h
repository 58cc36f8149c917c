#pragma once

/** The resources compiled into the program: the two cuts of the interface typeface and the
    three pictures of the brand mark. The only reader of the generated table. */
namespace pelfonts
{
    /** The five resource names and their source file names, in the same order. */
    extern const char* const* const namedResourceList;
    extern const char* const* const originalFilenames;
    extern const int namedResourceListSize;

    extern const char* const& RajdhaniMedium_ttf;
    extern const int RajdhaniMedium_ttfSize;
    extern const char* const& RajdhaniSemiBold_ttf;
    extern const int RajdhaniSemiBold_ttfSize;
    extern const char* const& QuorvelMark_png;
    extern const int QuorvelMark_pngSize;
    extern const char* const& QuorvelMarkGlass_png;
    extern const int QuorvelMarkGlass_pngSize;
    extern const char* const& QuorvelMarkSolid_png;
    extern const int QuorvelMarkSolid_pngSize;

    /** The resource's bytes with their count in size; null and 0 for a null or empty name and
        for any name that is not exactly one in the table. */
    const char* getNamedResource (const char* name, int& size);

    /** The source file name of the resource called name; null for a null or unknown name. */
    const char* getNamedResourceOriginalFilename (const char* name);
}
