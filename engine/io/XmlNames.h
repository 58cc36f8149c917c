#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/** Element and attribute names as XML files hold them.

    The program's trees take any string as a type or property name ("my param", "1st", a
    name with an emoji); XML takes only its Name production (and the project's reader,
    libexpat, only the characters of the Basic Multilingual Plane that XML 1.0 names). A
    name XML cannot hold is written as "_-" followed by the lowercase hexadecimal of its
    UTF-8 bytes ("my param" as "_-6d7920706172616d"), and so is a name that itself starts
    with "_-"; the reader turns such a name back. Every other valid name is written as it
    stands, so files of valid names are unchanged. */
namespace tracktion::engine::xmlnames
{
    /** Whether the project's reader reads these UTF-8 bytes as an element or attribute
        name just as they are. */
    bool isReadableName (std::string_view utf8);

    /** Whether the name must be written in its encoded form. */
    bool needsEncoding (std::string_view utf8);

    /** The name as it is written: unchanged when it needs no encoding. */
    juce::String encoded (const juce::String& name);

    /** Whether the name as read is an encoded one: "_-" and an even number of lowercase
        hexadecimal digits. */
    bool isEncoded (std::string_view utf8) noexcept;

    /** The name an encoded one stands for (its bytes checked as text from outside). */
    juce::String decoded (std::string_view utf8);
}
