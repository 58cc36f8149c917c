#pragma once

// The outside programs the tests read sound files with: sox and soxi (format, length, the
// level of a mix of files) and the loudness reference built on libebur128.
#include "tests/support/TestPaths.h"
#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

namespace qtest::tools
{
    /** Runs a command line, answering its output (stdout, and stderr unless only stdout is wanted). */
    inline juce::String run (const juce::StringArray& args, bool stdoutOnly = false)
    {
        juce::ChildProcess p;
        if (! p.start (args, stdoutOnly ? juce::ChildProcess::wantStdOut : juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        auto out = p.readAllProcessOutput();
        p.waitForProcessToFinish (60000);
        return out;
    }

    inline bool hasSox()   { return run ({ "sox", "--version" }).contains ("SoX"); }

    /** What `soxi <flag> <file>` prints, trimmed ("-D" the length in seconds, "-b" the bits,
        "-e" the encoding, "-r" the rate, "-c" the channels). */
    inline juce::String soxi (const char* flag, const juce::File& f)
    {
        return run ({ "soxi", flag, f.getFullPathName() }, true).trim();
    }

    /** The "Pk lev dB" figure of `sox <inputs> -n <effects> stats` (-1000 for minus infinity,
        NaN when sox printed none). */
    inline double soxStatsPeakDb (const juce::StringArray& inputs, const juce::StringArray& effects = {})
    {
        juce::StringArray args { "sox" };
        args.addArray (inputs);
        args.add ("-n");
        args.addArray (effects);
        args.add ("stats");
        const auto out = run (args);
        if (! out.contains ("Pk lev dB"))
            return std::numeric_limits<double>::quiet_NaN();
        auto line = out.fromFirstOccurrenceOf ("Pk lev dB", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        return line.startsWith ("-inf") ? -1000.0 : line.getDoubleValue();
    }

    /** libebur128's figures for a file: integrated loudness (LUFS) and sample peak (dBFS). */
    struct LoudnessReference { bool ok = false; double lufs = 0, peak = 0; };

    /** True when the reference program (libebur128 reading through libsndfile) was built. */
    inline bool hasLoudnessReference()
    {
        return loudnessReferenceProgram().existsAsFile();
    }

    inline LoudnessReference loudnessReference (const juce::File& f)
    {
        juce::ChildProcess p;
        if (! hasLoudnessReference()
            || ! p.start (juce::StringArray { loudnessReferenceProgram().getFullPathName(), f.getFullPathName() }, juce::ChildProcess::wantStdOut))
            return {};
        auto words = juce::StringArray::fromTokens (p.readAllProcessOutput().trim(), " ", "");
        p.waitForProcessToFinish (60000);
        if (words.size() != 2)
            return {};
        return { true, words[0].getDoubleValue(), words[1].getDoubleValue() };
    }

    /** libebur128's momentary and short-term loudness after exactly `positions` frames of a
        file (ascending), with its integrated loudness of the whole file. A mono file is
        measured as one plain channel when `singleChannel`, else as dual mono. */
    struct LoudnessReferenceAt
    {
        bool ok = false;
        double lufs = 0;
        std::vector<double> momentary, shortTerm;
    };

    inline LoudnessReferenceAt loudnessReferenceAt (const juce::File& f, const std::vector<juce::int64>& positions,
                                                    bool singleChannel)
    {
        if (! hasLoudnessReference())
            return {};

        juce::StringArray args { loudnessReferenceProgram().getFullPathName() };
        if (singleChannel)
            args.add ("--single");
        args.add (f.getFullPathName());
        for (auto p : positions)
            args.add (juce::String (p));

        juce::ChildProcess p;
        if (! p.start (args, juce::ChildProcess::wantStdOut))
            return {};
        auto lines = juce::StringArray::fromLines (p.readAllProcessOutput().trim());
        p.waitForProcessToFinish (60000);
        if (lines.size() != (int) positions.size() + 1)
            return {};

        LoudnessReferenceAt out;
        out.lufs = juce::StringArray::fromTokens (lines[0], " ", "")[0].getDoubleValue();
        for (int i = 1; i < lines.size(); ++i)
        {
            auto words = juce::StringArray::fromTokens (lines[i], " ", "");
            if (words.size() != 3 || words[0].getLargeIntValue() != positions[(size_t) i - 1])
                return {};
            out.momentary.push_back (words[1].getDoubleValue());
            out.shortTerm.push_back (words[2].getDoubleValue());
        }
        out.ok = true;
        return out;
    }
}
