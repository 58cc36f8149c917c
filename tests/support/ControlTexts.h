#pragma once

// Texts that hold control characters, and a check with Python's own parsers that a written
// file is well-formed, for the tests of names and transcripts that hold them.
#include <juce_core/juce_core.h>

namespace qtest::controls
{
    /** Every C0 character (U+0000 is where a string ends, so it starts at U+0001), DEL and
        the C1 characters, between letters. */
    inline juce::String everyControl()
    {
        juce::String s ("a");

        for (juce::juce_wchar c = 1; c < 0x20; ++c)
            s += juce::String::charToString (c);

        s += "b" + juce::String::charToString (0x7f) + "c";

        for (juce::juce_wchar c = 0x80; c <= 0x9f; ++c)
            s += juce::String::charToString (c);

        return s + "d";
    }

    /** Runs Python's own parser on the file: "xml" (ElementTree) or "json"; empty when it
        took the file, else what it said. */
    inline juce::String pythonRefuses (const juce::File& file, const juce::String& how)
    {
        const juce::String program = how == "xml" ? "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])"
                                                  : "import sys, json; json.load(open(sys.argv[1], encoding='utf-8'))";
        juce::ChildProcess python;

        if (! python.start (juce::StringArray { "/usr/bin/python3", "-c", program, file.getFullPathName() },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return "python did not start";

        const auto said = python.readAllProcessOutput();
        return python.waitForProcessToFinish (30000) && python.getExitCode() == 0 ? juce::String() : said + "(failed)";
    }
}
