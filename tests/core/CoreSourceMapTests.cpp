// The map of the source tree stays true: daw/README.md's table of areas names folders and files
// that exist, names every folder of daw/ and every command-key prefix of the catalogue, and the
// README of each folder of daw/ and engine/ names every folder its code includes.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace
{
    class CoreSourceMap : public qtest::TempHomeTest {};

    /** The texts between backticks in a cell, in order. */
    juce::StringArray sourceMapBackticked (const juce::String& cell)
    {
        juce::StringArray out;
        auto rest = cell;

        for (;;)
        {
            const int open = rest.indexOfChar ('`');
            const int close = open < 0 ? -1 : rest.indexOfChar (open + 1, '`');

            if (close < 0)
                return out;

            out.add (rest.substring (open + 1, close));
            rest = rest.substring (close + 1);
        }
    }

    /** One row of the table of areas: its command keys, folders, main files and the files
        where its work happens, as written. */
    struct SourceMapRow
    {
        juce::String area;
        juce::StringArray keys, folders, files, work;
        int line = 0;
    };

    /** The rows of the table under "## Where each area lives" (header and rule left out). */
    std::vector<SourceMapRow> sourceMapRows (const juce::String& readme)
    {
        std::vector<SourceMapRow> rows;
        const auto lines = juce::StringArray::fromLines (readme);
        bool inSection = false, headerSeen = false;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();

            if (line.startsWith ("## "))
            {
                inSection = line == "## Where each area lives";
                continue;
            }

            if (! inSection || ! line.startsWith ("|"))
                continue;

            // The cells between the bars, empty ones kept.
            juce::StringArray cells;
            const auto inner = line.substring (1, line.endsWithChar ('|') ? line.length() - 1 : line.length());
            for (int from = 0;;)
            {
                const int bar = inner.indexOfChar (from, '|');
                cells.add (inner.substring (from, bar < 0 ? inner.length() : bar));
                if (bar < 0)
                    break;
                from = bar + 1;
            }
            if (! headerSeen)
            {
                headerSeen = true;
                continue;
            }

            if (line.containsOnly ("|-: "))
                continue;

            SourceMapRow row;
            row.line = i + 1;
            row.area = cells[0].trim();
            row.keys = sourceMapBackticked (cells[1]);
            row.folders = sourceMapBackticked (cells[2]);
            row.files = sourceMapBackticked (cells[3]);
            row.work = sourceMapBackticked (cells[4]);
            rows.push_back (row);
        }

        return rows;
    }

    /** What the table gets wrong about the folder it maps (paths relative to it): a folder
        or file it names that is not there, a folder of the tree it does not name. */
    juce::StringArray sourceMapProblems (const juce::File& folder, const juce::String& readme)
    {
        juce::StringArray problems;
        std::set<juce::String> named;
        const auto rows = sourceMapRows (readme);

        if (rows.empty())
            problems.add ("no table of areas");

        // One row per area: a second one (a merge keeping both sides) hides where files went.
        std::map<juce::String, int> rowOfArea;
        for (auto& row : rows)
            if (const auto [it, fresh] = rowOfArea.emplace (row.area, row.line); ! fresh)
                problems.add ("the area " + row.area + " has two rows (lines " + juce::String (it->second) + " and "
                              + juce::String (row.line) + ")");

        for (auto& row : rows)
        {
            const auto at = " (line " + juce::String (row.line) + ")";

            if (row.folders.isEmpty())
                problems.add ("a row names no folder" + at);

            for (auto& f : row.folders)
            {
                if (! f.endsWithChar ('/') || ! folder.getChildFile (f).isDirectory())
                    problems.add ("no folder " + f + at);
                named.insert (f.trimCharactersAtEnd ("/"));
            }

            if (row.files.isEmpty())
                problems.add ("a row names no file" + at);

            for (auto& f : row.files)
                if (! folder.getChildFile (f).existsAsFile())
                    problems.add ("no file " + f + at);

            // Where the work happens: files of the folder, or of the checkout's root for the
            // brain's modules and the engine.
            if (row.work.isEmpty())
                problems.add ("a row names no file where its work happens" + at);

            for (auto& f : row.work)
            {
                const bool fromRoot = f.startsWith ("tools/") || f.startsWith ("engine/");
                if (! (fromRoot ? folder.getParentDirectory() : folder).getChildFile (f).existsAsFile())
                    problems.add ("no file " + f + " where the work happens" + at);
            }
        }

        for (auto& dir : folder.findChildFiles (juce::File::findDirectories, true))
        {
            const auto relative = dir.getRelativePathFrom (folder);

            if (named.count (relative) == 0)
                problems.add ("the folder " + relative + "/ is not in the table");
        }

        return problems;
    }

    /** The files under the root that a source file's include lines name ("daw/window/DawComponent.h"),
        written from the root or relative to the including file. */
    juce::StringArray sourceMapIncludes (const juce::File& root, const juce::File& file)
    {
        juce::StringArray out;

        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            const auto t = line.trimStart();

            if (! t.startsWith ("#include \""))
                continue;

            const auto path = t.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto target = path.startsWith ("daw/") || path.startsWith ("engine/") ? root.getChildFile (path)
                                                                                          : file.getParentDirectory().getChildFile (path);
            out.add (target.getRelativePathFrom (root).replaceCharacter ('\\', '/'));
        }

        return out;
    }

    /** The source files under a folder, as paths from the root ("daw/session/DawSaving.cpp"). */
    juce::StringArray sourceMapSources (const juce::File& root, const juce::String& folder)
    {
        juce::StringArray out;

        for (auto& file : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h;*.inc;*.in"))
            out.add (file.getRelativePathFrom (root).replaceCharacter ('\\', '/'));

        out.sort (false);
        return out;
    }

    /** A unit's text without its comments (line and block), string literals left as they are. */
    juce::String sourceMapCodeOf (const juce::String& text)
    {
        juce::String out;
        auto p = text.getCharPointer();
        bool inString = false;

        while (! p.isEmpty())
        {
            const auto c = *p;

            if (! inString && c == '/' && p[1] == '/')
            {
                while (! p.isEmpty() && *p != '\n')
                    ++p;
                continue;
            }

            if (! inString && c == '/' && p[1] == '*')
            {
                p += 2;
                while (! p.isEmpty() && ! (*p == '*' && p[1] == '/'))
                    ++p;
                if (! p.isEmpty())
                    p += 2;
                continue;
            }

            if (c == '"' && (out.isEmpty() || out.getLastCharacter() != '\\'))
                inString = ! inString;

            out += c;
            ++p;
        }

        return out;
    }

    /** The top folders ("daw/session", "engine/model") the code under a top folder includes,
        besides itself, leaving out the files `skip` answers true for (paths from the root). */
    std::set<juce::String> sourceMapIncludedFolders (const juce::File& root, const juce::String& top,
                                                     const std::function<bool (const juce::String&)>& skip = {})
    {
        std::set<juce::String> found;

        for (auto& source : sourceMapSources (root, top))
        {
            if (skip && skip (source))
                continue;

            for (auto& included : sourceMapIncludes (root, root.getChildFile (source)))
            {
                const auto parts = juce::StringArray::fromTokens (included, "/", "");

                if (parts.size() >= 2 && (parts[0] == "daw" || parts[0] == "engine"))
                    if (const auto folder = parts[0] + "/" + parts[1]; folder != top && root.getChildFile (folder).isDirectory())
                        found.insert (folder);
            }
        }

        return found;
    }

    /** The folders of the session's core: the project's operations without a screen. Their
        code includes no header of the window or of a view. */
    const juce::StringArray sourceMapCoreFolders { "daw/core", "daw/commands", "daw/session", "daw/snapshot" };

    /** The views: their top folders, and the views' sub-folders of other folders. */
    const juce::StringArray sourceMapViewFolders { "daw/window", "daw/timeline", "daw/mixer", "daw/launcher", "daw/noteeditors",
                                                   "daw/clipeditor", "daw/look", "daw/prefs", "daw/transport" };
    const juce::StringArray sourceMapViewPaths { "daw/devices/chainview/", "daw/devices/faces/", "daw/agent/panel/",
                                                 "daw/instruments/sampleredit/", "daw/instruments/drumedit/",
                                                 "daw/instruments/synthedit/", "daw/instruments/arpedit/",
                                                 "daw/instruments/editkit/" };

    /** What of the window or the views an include line names: the view folder or path it lies
        in ("daw/timeline/"), else empty. */
    juce::String sourceMapViewOf (const juce::String& included)
    {
        for (auto& folder : sourceMapViewFolders)
            if (included.startsWith (folder + "/"))
                return folder + "/";

        for (auto& path : sourceMapViewPaths)
            if (included.startsWith (path))
                return path;

        return {};
    }

    /** The units of the core's folders that include the window or a view today, each with the
        reason. Their includes are left out of their folders' allowed sets; each entry must still
        hold (an entry that no longer does is to be removed), and the list only shrinks as the
        window's work moves into the core. An entry is a path from the root, a folder (ending
        in "/"), or a file-name pattern with "*". */
    struct SourceMapException
    {
        const char* pattern;
        const char* why;
    };

    const std::vector<SourceMapException> sourceMapCoreExceptions {
        { "daw/session/DawprojectStructure.cpp", "an imported track's colour is the nearest swatch of look/PelPalette.h" },
        { "daw/snapshot/EditSnapshot.cpp", "the snapshot reports the meter style of mixer/MeterLook.h" },
    };

    bool sourceMapExceptionMatches (const SourceMapException& e, const juce::String& source)
    {
        const juce::String pattern (e.pattern);

        if (pattern.containsChar ('*'))
            return source.fromLastOccurrenceOf ("/", false, false).matchesWildcard (pattern, false);

        if (pattern.endsWithChar ('/'))
            return source.startsWith (pattern);

        return source == pattern;
    }

    bool sourceMapIsCoreException (const juce::String& source)
    {
        for (auto& e : sourceMapCoreExceptions)
            if (sourceMapExceptionMatches (e, source))
                return true;

        return false;
    }

    /** The include lines of a source file that name the window or a view, as "file: view". */
    juce::StringArray sourceMapViewIncludes (const juce::File& root, const juce::String& source)
    {
        juce::StringArray out;

        for (auto& included : sourceMapIncludes (root, root.getChildFile (source)))
            if (const auto view = sourceMapViewOf (included); view.isNotEmpty())
                out.add (source + ": " + included);

        return out;
    }

    /** What a top folder's README gets wrong: missing, no "Includes:" line, a folder the
        code includes and the line does not name, or (in engine/) anything of daw/. */
    juce::StringArray sourceMapIncludeProblems (const juce::File& root, const juce::String& top,
                                                const std::function<bool (const juce::String&)>& skip = {})
    {
        juce::StringArray problems;
        const auto readme = root.getChildFile (top).getChildFile ("README.md");

        if (! readme.existsAsFile())
            return { top + " has no README.md" };

        const auto text = readme.loadFileAsString();
        const int at = text.indexOf ("\nIncludes:");

        if (at < 0)
            return { top + "/README.md has no \"Includes:\" paragraph" };

        const auto paragraph = text.substring (at).upToFirstOccurrenceOf ("\n\n", false, false);
        std::set<juce::String> listed;

        for (auto& f : sourceMapBackticked (paragraph))
            listed.insert (f.trimCharactersAtEnd ("/"));

        for (auto& f : sourceMapIncludedFolders (root, top, skip))
        {
            if (top.startsWith ("engine/") && f.startsWith ("daw/"))
                problems.add (top + " includes " + f + ": the engine never includes the application");
            else if (listed.count (f) == 0)
                problems.add (top + " includes " + f + " but its README does not name it");
        }

        return problems;
    }

    /** The top folders of daw/ and engine/ ("daw/agent" …). */
    juce::StringArray sourceMapTopFolders (const juce::File& root)
    {
        juce::StringArray tops;

        for (auto* side : { "daw", "engine" })
            for (auto& dir : root.getChildFile (side).findChildFiles (juce::File::findDirectories, false))
                tops.add (juce::String (side) + "/" + dir.getFileName());

        tops.sort (false);
        return tops;
    }

    void sourceMapWrite (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }
}

TEST_F (CoreSourceMap, TheChecksFindWhatAMapGetsWrong)
{
    // A unit's code is read without its comments; what a string holds stays.
    EXPECT_EQ (sourceMapCodeOf ("int a; // DawComponent::x\nint b; /* DawComponent::y\n */ int c = f (\"// kept\");"),
               "int a; \nint b;  int c = f (\"// kept\");");
    EXPECT_TRUE (sourceMapCodeOf ("void DawComponent::run() {}").contains ("DawComponent::"));

    // A small tree: daw/ with two areas (one with a subfolder) and engine/ with one folder.
    const auto root = home().getChildFile ("tree");
    const auto daw = root.getChildFile ("daw");
    sourceMapWrite (daw.getChildFile ("alpha/Alpha.cpp"), "#include \"daw/beta/Beta.h\"\n#include \"Alpha.h\"\n");
    sourceMapWrite (daw.getChildFile ("alpha/Alpha.h"), "#pragma once\n");
    sourceMapWrite (daw.getChildFile ("alpha/inner/Inner.cpp"), "#include \"../../beta/Beta.h\"\n");
    sourceMapWrite (daw.getChildFile ("beta/Beta.h"), "#include \"engine/model/Model.h\"\n");
    sourceMapWrite (root.getChildFile ("engine/model/Model.h"), "#include \"daw/alpha/Alpha.h\"\n");

    sourceMapWrite (root.getChildFile ("tools/brain/brainlib/alpha.py"), "\n");
    const juce::String header = "# daw/\n\n## Where each area lives\n\n| Area | Command keys | Folder | Main files | Where the work happens |\n|---|---|---|---|---|\n";
    const juce::String alphaRow = "| Alpha | `alpha.` | `alpha/`, `alpha/inner/` | `alpha/Alpha.cpp`, `alpha/inner/Inner.cpp` | `alpha/inner/Inner.cpp`, `tools/brain/brainlib/alpha.py` |\n";
    const juce::String betaRow = "| Beta | | `beta/` | `beta/Beta.h` | `engine/model/Model.h` |\n";

    EXPECT_EQ (sourceMapProblems (daw, header + alphaRow + betaRow + "\n## Threads\n\n| a | `gamma/` | `x/` | `y.cpp` |\n"),
               juce::StringArray());
    EXPECT_EQ (sourceMapRows (header + alphaRow + betaRow)[0].keys, juce::StringArray ("alpha."));

    const std::vector<std::pair<juce::String, juce::String>> faults {
        { header + alphaRow, "the folder beta/ is not in the table" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/Gone.cpp` | `beta/Beta.h` |\n", "no file beta/Gone.cpp (line 8)" },
        { header + alphaRow + "| Beta | | `beta/`, `delta/` | `beta/Beta.h` | `beta/Beta.h` |\n", "no folder delta/ (line 8)" },
        { header + alphaRow + "| Beta | | `beta` | `beta/Beta.h` | `beta/Beta.h` |\n", "no folder beta (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/` | `beta/Beta.h` |\n", "no file beta/ (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | | `beta/Beta.h` |\n", "a row names no file (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/Beta.h` | |\n", "a row names no file where its work happens (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/Beta.h` |\n", "a row names no file where its work happens (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/Beta.h` | `tools/brain/brainlib/beta.py` |\n",
          "no file tools/brain/brainlib/beta.py where the work happens (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/Beta.h` | `model/Model.h` |\n", "no file model/Model.h where the work happens (line 8)" },
        { "# daw/\n\n## Threads\n\n" + alphaRow, "no table of areas" },
        { header + alphaRow + betaRow + betaRow, "the area Beta has two rows (lines 8 and 9)" },
    };

    for (auto& [readme, problem] : faults)
        EXPECT_TRUE (sourceMapProblems (daw, readme).contains (problem)) << problem << "\n" << sourceMapProblems (daw, readme).joinIntoString ("\n");

    // The folders' READMEs and what their code includes.
    EXPECT_EQ (sourceMapIncludedFolders (root, "daw/alpha"), (std::set<juce::String> { "daw/beta" }));
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray ("daw/alpha has no README.md"));
    sourceMapWrite (daw.getChildFile ("alpha/README.md"), "# daw/alpha/\n\nHolds alpha.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray ("daw/alpha/README.md has no \"Includes:\" paragraph"));
    sourceMapWrite (daw.getChildFile ("alpha/README.md"), "# daw/alpha/\n\nHolds alpha.\n\nIncludes: JUCE.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray ("daw/alpha includes daw/beta but its README does not name it"));
    sourceMapWrite (daw.getChildFile ("alpha/README.md"), "# daw/alpha/\n\nHolds alpha.\n\nIncludes: `daw/beta/`\nand JUCE.\n\nNot `daw/gamma/`.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray());
    sourceMapWrite (root.getChildFile ("engine/model/README.md"), "# engine/model/\n\nIncludes: `daw/alpha/`.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "engine/model"),
               juce::StringArray ("engine/model includes daw/alpha: the engine never includes the application"));
    EXPECT_EQ (sourceMapTopFolders (root), juce::StringArray ({ "daw/alpha", "daw/beta", "engine/model" }));

    // A unit that includes the window or a view, found by either spelling of its include, and
    // left out of its folder's includes when it is an exception.
    sourceMapWrite (daw.getChildFile ("window/Win.h"), "#pragma once\n");
    sourceMapWrite (daw.getChildFile ("devices/chainview/Box.h"), "#pragma once\n");
    sourceMapWrite (daw.getChildFile ("alpha/Shows.cpp"), "#include \"../window/Win.h\"\n  #include \"daw/devices/chainview/Box.h\"\n#include \"daw/devices/Dsp.h\"\n");
    EXPECT_EQ (sourceMapViewIncludes (root, "daw/alpha/Shows.cpp"),
               juce::StringArray ({ "daw/alpha/Shows.cpp: daw/window/Win.h", "daw/alpha/Shows.cpp: daw/devices/chainview/Box.h" }));
    EXPECT_EQ (sourceMapViewIncludes (root, "daw/alpha/Alpha.cpp"), juce::StringArray());
    EXPECT_EQ (sourceMapIncludedFolders (root, "daw/alpha"), (std::set<juce::String> { "daw/beta", "daw/devices", "daw/window" }));
    EXPECT_EQ (sourceMapIncludedFolders (root, "daw/alpha", [] (const juce::String& f) { return f == "daw/alpha/Shows.cpp"; }),
               (std::set<juce::String> { "daw/beta" }));
    EXPECT_EQ (sourceMapViewOf ("daw/timeline/ArrangeView.h"), "daw/timeline/");
    EXPECT_EQ (sourceMapViewOf ("daw/timelines/Other.h"), "");
    EXPECT_EQ (sourceMapViewOf ("daw/devices/DeviceChainPlugin.h"), "");

    const std::vector<std::tuple<const char*, juce::String, bool>> matches {
        { "DawComponent*", "daw/session/DawComponentTracks.cpp", true },
        { "DawComponent*", "daw/session/DawTrackVerbs.cpp", false },
        { "daw/commands/interpreter/", "daw/commands/interpreter/TrackCommands.cpp", true },
        { "daw/commands/interpreter/", "daw/commands/core/TrackSessionCommands.cpp", false },
        { "daw/session/DawTrackVerbs.cpp", "daw/session/DawTrackVerbs.cpp", true },
        { "daw/session/DawTrackVerbs.cpp", "daw/session/DawTrackVerbs.h", false },
    };

    for (auto& [pattern, source, expected] : matches)
        EXPECT_EQ (sourceMapExceptionMatches ({ pattern, "" }, source), expected) << pattern << " " << source;
}

TEST_F (CoreSourceMap, TheDawReadmeNamesEveryFolderAndOnlyFilesThatExist)
{
    const auto daw = qtest::sourceDir().getChildFile ("daw");
    const auto readme = daw.getChildFile ("README.md").loadFileAsString();

    EXPECT_GE (sourceMapRows (readme).size(), (size_t) 25) << "the table has a row per area";
    const auto problems = sourceMapProblems (daw, readme);
    EXPECT_TRUE (problems.isEmpty()) << "daw/README.md: " << problems.joinIntoString ("\n");

    // Where the session window's members live: every member file included into the class
    // body and every state struct it derives from.
    int memberFiles = 0;
    for (auto& line : juce::StringArray::fromLines (daw.getChildFile ("window/DawComponent.h").loadFileAsString()))
    {
        const auto t = line.trim();
        if (t.startsWith ("#include \"daw/") && t.endsWith (".inc\""))
        {
            ++memberFiles;
            const auto path = t.fromFirstOccurrenceOf ("\"daw/", false, false).upToLastOccurrenceOf ("\"", false, false);
            EXPECT_TRUE (readme.contains ("`" + path + "`")) << "daw/README.md does not name the member file " << path;
        }
    }
    EXPECT_GE (memberFiles, 10);

    for (auto& state : daw.getChildFile ("window").findChildFiles (juce::File::findFiles, false, "Window*State.h"))
        EXPECT_TRUE (readme.contains ("`" + state.getFileName() + "`")) << "daw/README.md does not name " << state.getFileName();
}

TEST_F (CoreSourceMap, EveryCommandKeyPrefixHasARow)
{
    const auto rows = sourceMapRows (qtest::sourceDir().getChildFile ("daw/README.md").loadFileAsString());
    std::set<juce::String> written;

    for (auto& row : rows)
        for (auto& k : row.keys)
            written.insert (k);

    ASSERT_GT (dawcmd::specs().size(), (size_t) 300);

    for (auto& spec : dawcmd::specs())
    {
        const juce::String key (spec.key);
        const auto prefix = key.upToFirstOccurrenceOf (".", true, false);
        EXPECT_TRUE (written.count (prefix) > 0 || written.count (key) > 0)
            << key << ": daw/README.md's table names neither " << prefix << " nor the key";
    }
}

TEST_F (CoreSourceMap, EveryFolderReadmeNamesWhatItsCodeIncludes)
{
    const auto root = qtest::sourceDir();
    const auto tops = sourceMapTopFolders (root);
    ASSERT_GE (tops.size(), 25);

    // Each folder's "Includes:" paragraph is the set of folders its code may include; in the
    // core's folders the known exceptions (the window's own units there) are left out.
    for (auto& top : tops)
    {
        const auto problems = sourceMapCoreFolders.contains (top) ? sourceMapIncludeProblems (root, top, sourceMapIsCoreException)
                                                                  : sourceMapIncludeProblems (root, top);
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    }
}

TEST_F (CoreSourceMap, TheCoreIncludesNeitherTheWindowNorAView)
{
    // The session's core shows nothing: outside the known exceptions, no unit of its folders
    // includes a header of the window or of a view, and no folder's allowed set names one.
    const auto root = qtest::sourceDir();

    for (auto& top : sourceMapCoreFolders)
    {
        const auto sources = sourceMapSources (root, top);
        EXPECT_GT (sources.size(), 5) << top;

        for (auto& source : sources)
        {
            if (! sourceMapIsCoreException (source))
                EXPECT_EQ (sourceMapViewIncludes (root, source), juce::StringArray()) << source << " includes the window or a view";

            // The window's own methods live with the window (daw/window/session/, commands/,
            // snapshot/), never in the core's folders: no unit's code there (its comments
            // aside) names one.
            EXPECT_FALSE (sourceMapCodeOf (root.getChildFile (source).loadFileAsString()).contains ("DawComponent::"))
                << source << " holds a method of the session window";
        }

        const auto readme = root.getChildFile (top + "/README.md").loadFileAsString();
        const auto paragraph = readme.fromFirstOccurrenceOf ("\nIncludes:", false, false).upToFirstOccurrenceOf ("\n\n", false, false);
        ASSERT_TRUE (paragraph.isNotEmpty()) << top;

        for (auto& named : sourceMapBackticked (paragraph))
            EXPECT_TRUE (sourceMapViewOf (named.trimCharactersAtEnd ("/") + "/").isEmpty()) << top << "/README.md allows " << named;
    }

    // The core itself, the command cases and the call they get have no exception at all.
    juce::StringArray strict;
    strict.addArray (sourceMapSources (root, "daw/core"));
    strict.addArray (sourceMapSources (root, "daw/commands/core"));
    strict.add ("daw/commands/interpreter/Call.h");
    strict.add ("daw/commands/interpreter/Call.cpp");
    EXPECT_GT (strict.size(), 20);

    for (auto& source : strict)
    {
        EXPECT_TRUE (root.getChildFile (source).existsAsFile()) << source;
        EXPECT_EQ (sourceMapViewIncludes (root, source), juce::StringArray()) << source;

        if (source != "daw/commands/interpreter/Call.h" && source != "daw/commands/interpreter/Call.cpp")
            for (auto& e : sourceMapCoreExceptions)
                EXPECT_FALSE (sourceMapExceptionMatches (e, source)) << source << " falls under the exception " << e.pattern;
    }

    // Every exception still holds: a unit it names includes the window or a view. When one
    // no longer does, its entry goes.
    for (auto& e : sourceMapCoreExceptions)
    {
        int holding = 0;

        for (auto& top : sourceMapCoreFolders)
            for (auto& source : sourceMapSources (root, top))
                if (sourceMapExceptionMatches (e, source) && ! sourceMapViewIncludes (root, source).isEmpty())
                    ++holding;

        EXPECT_GT (holding, 0) << "no unit of the core's folders that " << e.pattern << " names includes the window or a view ("
                               << e.why << "): remove the exception";
    }
}

TEST_F (CoreSourceMap, TheCoresTestsAndTheirSupportIncludeNoWindowTestHeader)
{
    // A helper the core's tests share lives in tests/support; the window's tests' own headers
    // (tests/app) are theirs alone.
    const auto root = qtest::sourceDir();
    int files = 0;

    for (auto folder : { "tests/core", "tests/support", "tests/engine", "tests/daw" })
        for (auto& source : sourceMapSources (root, folder))
        {
            ++files;

            for (auto& line : juce::StringArray::fromLines (root.getChildFile (source).loadFileAsString()))
                EXPECT_FALSE (line.trimStart().startsWith ("#include \"tests/app/")) << source << ": " << line;
        }

    EXPECT_GT (files, 100);
}

TEST_F (CoreSourceMap, TheTestsOfTheApplicationsPartsMakeNoWindowAndTouchNoDisplay)
{
    // tests/daw runs with no display: none of its files, nor a header of the tests they include
    // (followed through the headers it includes in turn), names the window, puts a component on
    // the desktop or uses the display's helpers (the X server's input and pictures, a virtual
    // display of a test's own).
    const auto root = qtest::sourceDir();
    const juce::StringArray forbidden { "DawComponent", "addToDesktop", "tests/support/X11", "DisplayFixture.h",
                                        "PeerMouse.h", "xinput::" };
    std::set<juce::String> seen;
    juce::StringArray todo = sourceMapSources (root, "tests/daw");
    EXPECT_GT (todo.size(), 200);

    while (! todo.isEmpty())
    {
        const auto source = todo[0];
        todo.remove (0);
        if (! seen.insert (source).second)
            continue;

        const auto file = root.getChildFile (source);
        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            for (auto& word : forbidden)
                EXPECT_FALSE (line.contains (word)) << source << ": " << line;

            const auto trimmed = line.trimStart();
            if (! trimmed.startsWith ("#include \""))
                continue;

            const auto named = trimmed.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto beside = file.getParentDirectory().getChildFile (named);
            if (named.startsWith ("tests/"))
                todo.add (named);
            else if (beside.existsAsFile() && beside.isAChildOf (root.getChildFile ("tests")))
                todo.add (beside.getRelativePathFrom (root).replaceCharacter ('\\', '/'));
        }
    }
}
