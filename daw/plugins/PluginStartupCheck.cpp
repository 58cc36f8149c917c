/*
 * Works out at start-up why the last session ended and which plug-ins to quarantine for it.
 * startupCheck reads the suspects from the pedal file, picks a crash log close to it in time, and
 * passes the log's text to the parsers here. The part before the backtrace marker tells of lost
 * files and saved work; the part after it is searched for the suspects' names. A lost file rules
 * out quarantine, so the two outcomes exclude each other. The pedal is deleted at the end, after
 * its time and names have been used, and startupAlertText turns the finished report into the
 * message.
 */
#include "PluginStartupCheck.h"
#include "engine/io/OutsideText.h"

namespace dawguard
{

StartupReport g_lastStartupReport;
juce::String g_programFileName;

namespace startup_check_detail
{
    const juce::String marker { "stack backtrace:" };
    constexpr int lostReadSeconds = 20;
    constexpr juce::int64 logOlderThanPedalMs = 60000;

    // A log without the marker counts as header in full, and backtraceToSearch likewise searches
    // such a log in full.
    juce::String headerOf (const juce::String& text)
    {
        const int at = text.indexOf (marker);
        return at < 0 ? text : text.substring (0, at);
    }

    bool isAsciiLetter (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    /** The image of a frame line as glibc's backtrace_symbols_fd writes it
        ("image(symbol+0x1f) [0x…]" or "image(+0x1f) [0x…]"); empty for any other line. */
    juce::String frameImage (const juce::String& line)
    {
        // Traced on "/opt/Foo.so(run+0x1f) [0x7f]": the address is cut off, leaving
        // "/opt/Foo.so(run+0x1f)", and the text before the last "(" is the image, "/opt/Foo.so".
        const auto trimmed = line.trimEnd();
        const int bracket = trimmed.lastIndexOf (" [");

        if (bracket <= 0 || ! trimmed.endsWithChar (']'))
            return {};

        const auto call = trimmed.substring (0, bracket);

        if (! call.endsWithChar (')'))
            return {};

        // The last parenthesis is taken so that a path with its own, such as "/opt/Foo
        // (x64).so(+0x1f)", keeps them.
        const int open = call.lastIndexOfChar ('(');

        if (open <= 0 || ! call.substring (open).containsChar ('+'))
            return {};

        return call.substring (0, open);
    }

    // A plug-in bundle may be installed under a system root, so the root alone does not decide.
    // "/usr/lib/libc.so.6" is a system library, while "/usr/lib/vst3/Foo.vst3/Contents/Foo.so" is
    // not, because its path runs through a bundle folder.
    bool isSystemLibrary (const juce::String& image)
    {
        static const char* bundleMarkers[] = { ".component/", ".vst3/", ".vst/", ".clap/", ".appex/", ".aaxplugin/", ".lv2/" };

        for (auto* root : { "/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/" })
            if (image.startsWith (root))
            {
                for (auto* m : bundleMarkers)
                    if (image.contains (m))
                        return false;
                return true;
            }

        return false;
    }

    juce::String fileNamePart (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    /** The latest "crash-*.log" no more than a minute older than the pedal; the first of
        equal times wins. */
    juce::File chooseLog (const juce::File& logDir, juce::int64 pedalMs)
    {
        juce::File best;
        juce::int64 bestMs = 0;

        if (! logDir.isDirectory())
            return best;

        for (auto& f : logDir.findChildFiles (juce::File::findFiles, false, "crash-*.log"))
        {
            const auto ms = f.getLastModificationTime().toMilliseconds();

            // With the pedal at 100000 ms, a log from 40000 is still accepted and one from 39999
            // is skipped.
            if (ms < pedalMs - logOlderThanPedalMs)
                continue;

            if (best == juce::File() || ms > bestMs)
            {
                best = f;
                bestMs = ms;
            }
        }

        return best;
    }
}

// Frames of the program itself and of system libraries are dropped, because a suspect whose name
// happens to occur in them would otherwise be blamed. Lines that frameImage cannot read are kept
// and searched.
juce::String backtraceToSearch (const juce::String& logText, const juce::String& programFileName)
{
    using namespace startup_check_detail;
    const int at = logText.indexOf (marker);
    const auto part = at < 0 ? logText : logText.substring (at + marker.length());

    juce::StringArray kept;

    for (auto& line : juce::StringArray::fromLines (part))
    {
        const auto image = frameImage (line);

        if (image.isNotEmpty()
             && ((programFileName.isNotEmpty() && fileNamePart (image) == programFileName) || isSystemLibrary (image)))
            continue;

        kept.add (line);
    }

    return kept.joinIntoString ("\n");
}

// Only ASCII letters on either side spoil a match; digits, underscores and punctuation count as
// word edges. "Verb" is found in "Verb2.so" but not in "libReverb.so". Case is ignored.
bool namedAsWord (const juce::String& text, const juce::String& name)
{
    using namespace startup_check_detail;

    if (name.isEmpty())
        return false;

    for (int from = 0;;)
    {
        const int at = text.indexOfIgnoreCase (from, name);

        if (at < 0)
            return false;

        const int end = at + name.length();
        const bool letterBefore = at > 0 && isAsciiLetter (text[at - 1]);
        const bool letterAfter = end < text.length() && isAsciiLetter (text[end]);

        if (! letterBefore && ! letterAfter)
            return true;

        // Moves on by one character, not by the name's length, so an overlapping later occurrence
        // is still tried.
        from = at + 1;
    }
}

// Reads header lines of five fields split by "|". For example "lost file map: /s/kick.wav |
// plug-in: Foo | track: Bass | code: /x/foo.so | 3 s" becomes "Foo on Bass lost kick.wav".
juce::StringArray lostFilesBeforeCrash (const juce::String& logText, int maxSeconds)
{
    using namespace startup_check_detail;
    juce::StringArray sentences;
    const juce::String prefix ("lost file map: ");

    for (auto& line : juce::StringArray::fromLines (headerOf (logText)))
    {
        if (! line.startsWith (prefix))
            continue;

        auto fields = juce::StringArray::fromTokens (line.substring (prefix.length()), "|", {});
        fields.trim();

        // Shorter lines are skipped, since the code below indexes up to field 4.
        if (fields.size() < 5)
            continue;

        // Only the leading number is read, and the limit itself still counts. A field that does
        // not start with a number reads as 0 and so passes.
        if (fields[4].upToFirstOccurrenceOf (" ", false, false).getIntValue() > maxSeconds)
            continue;

        const auto lost = fields[0];
        const auto file = lost.isEmpty() || lost == "-" ? juce::String ("a file") : fileNamePart (lost);
        const auto plugin = fields[1].fromFirstOccurrenceOf ("plug-in:", false, false).trim();
        const auto track = fields[2].fromFirstOccurrenceOf ("track:", false, false).trim();
        const auto code = fields[3].fromFirstOccurrenceOf ("code:", false, false).trim();

        const auto given = [] (const juce::String& s) { return s.isNotEmpty() && s != "-"; };
        juce::String subject;

        // The subject falls back from the plug-in's name to the file name of its code, then to a
        // general phrase. The track is mentioned only beside a plug-in name.
        if (given (plugin))
            subject = plugin + (given (track) ? " on " + track : juce::String());
        else if (given (code))
            subject = "a plug-in of " + fileNamePart (code);
        else
            subject = "a hosted plug-in";

        sentences.addIfNotAlreadyThere (subject + " lost " + file);
    }

    return sentences;
}

// The first matching header line decides. An empty result means no work was saved, so a line
// without a usable path returns "the project" instead.
juce::String savedBeforeCrash (const juce::String& logText)
{
    using namespace startup_check_detail;

    for (auto& line : juce::StringArray::fromLines (headerOf (logText)))
        if (line.startsWith ("unsaved work: saved "))
        {
            const auto name = fileNamePart (line.fromFirstOccurrenceOf ("|", false, false).trim());
            return name.isNotEmpty() ? name : juce::String ("the project");
        }

    return {};
}

StartupReport startupCheck (const GuardPaths& paths)
{
    using namespace startup_check_detail;
    StartupReport report;
    const auto pedal = pedalFile (paths);
    const auto names = readPedal (paths);

    if (! names.has_value())
    {
        // A malformed or empty pedal goes too.
        if (pedal.existsAsFile())
            pedal.deleteFile();
        return report;
    }

    report.pedalFound = true;
    report.suspects = *names;

    const auto log = chooseLog (paths.logDir, pedal.getLastModificationTime().toMilliseconds());

    if (log != juce::File())
    {
        const auto text = tracktion::engine::outsideFileText (log, tracktion::engine::OutsideTextLimits::logFile);
        report.lostFiles = lostFilesBeforeCrash (text, lostReadSeconds);

        // A lost file explains the crash by itself, so the backtrace is not searched and no
        // suspect is quarantined.
        if (! report.lostFiles.isEmpty())
        {
            report.savedWorkIn = savedBeforeCrash (text);
        }
        else
        {
            const auto programName = g_programFileName.isNotEmpty()
                                       ? g_programFileName
                                       : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
            const auto stack = backtraceToSearch (text, programName);

            for (auto& name : report.suspects)
            {
                // File names often leave out spaces, so "Big Verb" is also tried as "BigVerb". The
                // squeezed form needs at least 3 characters, because something like "A1" would
                // match by chance too easily.
                const auto squeezed = name.removeCharacters (" ");
                const bool named = namedAsWord (stack, name)
                                    || (squeezed.length() >= 3 && squeezed != name && namedAsWord (stack, squeezed));

                if (named)
                {
                    quarantineAdd (paths, name);
                    report.quarantined.add (name);
                }
            }
        }
    }

    // Left in place, the pedal would make the next start report this same session again.
    pedal.deleteFile();
    return report;
}

// An empty text means there is nothing to tell the user.
juce::String startupAlertText (const StartupReport& r)
{
    if (! r.pedalFound || (r.suspects.isEmpty() && r.quarantined.isEmpty()))
        return {};

    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    juce::String text;

    if (! r.lostFiles.isEmpty())
    {
        text << "The last session ended when a hosted plug-in lost a file it was reading" << dash
             << "a drive unplugged, or its samples moved: " << r.lostFiles.joinIntoString ("; ")
             << ". The plug-in could not carry on without it. Nothing was quarantined.";

        if (r.savedWorkIn.isNotEmpty())
            text << "\r\n\r\nYour unsaved work in \"" << r.savedWorkIn
                 << "\" was saved as that happened: it is offered for recovery when the project opens.";
    }

    // No blank line is needed before this part, since startupCheck does not fill both lostFiles
    // and quarantined.
    if (! r.quarantined.isEmpty())
        text << r.quarantined.joinIntoString (", ") << " crashed the last session and "
             << (r.quarantined.size() == 1 ? "was" : "were") << " quarantined" << dash
             << "right-click its device box (or plugin.trust) to re-enable.";

    juce::StringArray others;
    // Suspects stay in the list after quarantine, so they are filtered out here. With suspects A
    // and B and only A quarantined, A is named as the crasher and B as merely active.
    for (auto& name : r.suspects)
        if (! r.quarantined.contains (name, true))
            others.add (name);

    if (! others.isEmpty() && r.lostFiles.isEmpty())
    {
        if (text.isNotEmpty())
            text << "\r\n\r\n";
        text << "The app closed unexpectedly while these plug-ins were active: " << others.joinIntoString (", ")
             << " (not disabled).";
    }

    return text;
}

} // namespace dawguard
