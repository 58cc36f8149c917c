// The map of the source tree stays true: daw/README.md's table of areas names folders and files
// that exist, names every folder of daw/ and every command-key prefix of the catalogue, and the
// README of each folder of daw/ and engine/ names every folder its code includes.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // Reads README files and source files as plain text and compares what they say with the
    // folders on disk, the command catalogue and the #include lines. The helpers return lists of
    // problems in words, where an empty list means that all is well, so a failing test can print
    // what to correct. The first test runs the helpers on a small tree made in the temporary home,
    // with known mistakes; the others run them on the real source tree. Most tests on the real
    // tree also demand a minimum count, because a parser that found nothing would otherwise pass.
    class AppSourceMap : public qtest::TempHomeTest {};

    /** The texts between backticks in a cell, in order. */
    juce::StringArray sourceMapBackticked (const juce::String& cell)
    {
        juce::StringArray out;
        auto rest = cell;

        // Takes one pair of backticks a time and goes on with the text after it. From "`a/`, `b/`"
        // the first pass adds "a/" and leaves ", `b/`", the second adds "b/". A last backtick
        // without a partner is dropped.
        for (;;)
        {
            const int open = rest.indexOfChar ('`');
            // Without an opening backtick close is -1 too, so the one test below ends the loop in
            // both cases.
            const int close = open < 0 ? -1 : rest.indexOfChar (open + 1, '`');

            if (close < 0)
                return out;

            out.add (rest.substring (open + 1, close));
            rest = rest.substring (close + 1);
        }
    }

    /** One row of the table of areas: its command keys, folders and files as written. */
    struct SourceMapRow
    {
        juce::StringArray keys, folders, files;
        // Counted from 1, as an editor shows it, for use in the problem texts.
        int line = 0;
    };

    /** The rows of the table under "## Where each area lives" (header and rule left out). */
    std::vector<SourceMapRow> sourceMapRows (const juce::String& readme)
    {
        std::vector<SourceMapRow> rows;
        const auto lines = juce::StringArray::fromLines (readme);
        // headerSeen is never set back, so only the first table line of the section is taken as
        // the header.
        bool inSection = false, headerSeen = false;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();

            if (line.startsWith ("## "))
            {
                // Any other "## " heading ends the section, so tables further down are not read. A
                // "### " heading does not match and leaves the section open.
                inSection = line == "## Where each area lives";
                continue;
            }

            if (! inSection || ! line.startsWith ("|"))
                continue;

            // The cells between the bars, empty ones kept.
            juce::StringArray cells;
            // The outer bars go first; otherwise an empty cell would stand in front and shift
            // every column by one.
            const auto inner = line.substring (1, line.endsWithChar ('|') ? line.length() - 1 : line.length());
            // Empty cells must stay because the columns are read by position: "a||b" gives "a", ""
            // and "b". The piece after the last bar is added before the loop ends.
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

            // The rule under the header is made of these characters alone.
            if (line.containsOnly ("|-: "))
                continue;

            SourceMapRow row;
            row.line = i + 1;
            // Column 0 is the area's title and is not needed. A row with too few cells gives empty
            // lists here, as StringArray returns an empty string for an index past its end, and
            // sourceMapProblems then reports it.
            row.keys = sourceMapBackticked (cells[1]);
            row.folders = sourceMapBackticked (cells[2]);
            row.files = sourceMapBackticked (cells[3]);
            rows.push_back (row);
        }

        return rows;
    }

    /** What the table gets wrong about the folder it maps (paths relative to it): a folder
        or file it names that is not there, a folder of the tree it does not name. */
    juce::StringArray sourceMapProblems (const juce::File& folder, const juce::String& readme)
    {
        juce::StringArray problems;
        // Folders the table mentions, without the slash at the end, so that they compare equal to
        // the relative paths found on disk.
        std::set<juce::String> named;
        const auto rows = sourceMapRows (readme);

        // No early return: with an empty table each folder of the tree is reported below as well.
        if (rows.empty())
            problems.add ("no table of areas");

        for (auto& row : rows)
        {
            const auto at = " (line " + juce::String (row.line) + ")";

            if (row.folders.isEmpty())
                problems.add ("a row names no folder" + at);

            for (auto& f : row.folders)
            {
                // The slash is part of the rule: `beta` is a problem even where the folder beta
                // exists.
                if (! f.endsWithChar ('/') || ! folder.getChildFile (f).isDirectory())
                    problems.add ("no folder " + f + at);
                // Added even when it was reported, so a folder written without its slash gives one
                // problem and not a second one for being absent from the table.
                named.insert (f.trimCharactersAtEnd ("/"));
            }

            if (row.files.isEmpty())
                problems.add ("a row names no file" + at);

            // A folder is not a file here, so `beta/` in the files column is reported although it
            // exists.
            for (auto& f : row.files)
                if (! folder.getChildFile (f).existsAsFile())
                    problems.add ("no file " + f + at);
        }

        // The search goes into subfolders, and a parent's entry does not cover them: alpha/inner
        // needs its own mention beside alpha.
        for (auto& dir : folder.findChildFiles (juce::File::findDirectories, true))
        {
            const auto relative = dir.getRelativePathFrom (folder);

            if (named.count (relative) == 0)
                problems.add ("the folder " + relative + "/ is not in the table");
        }

        return problems;
    }

    /** The top folders ("daw/session", "engine/model") the code under a top folder includes,
        besides itself; includes are written from the root or relative to the including file. */
    std::set<juce::String> sourceMapIncludedFolders (const juce::File& root, const juce::String& top)
    {
        std::set<juce::String> found;

        // Templates (.in) and member files (.inc) count as code, since their includes tie folders
        // together just the same.
        for (auto& file : root.getChildFile (top).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h;*.inc;*.in"))
        {
            for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            {
                const auto t = line.trimStart();

                // Only quoted includes matter; those in angle brackets are passed over.
                if (! t.startsWith ("#include \""))
                    continue;

                const auto path = t.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                // "../../beta/Beta.h" in daw/alpha/inner resolves to daw/beta/Beta.h, so a
                // relative include counts like one written from the root.
                auto target = path.startsWith ("daw/") || path.startsWith ("engine/") ? root.getChildFile (path)
                                                                                        : file.getParentDirectory().getChildFile (path);
                const auto parts = juce::StringArray::fromTokens (target.getRelativePathFrom (root), "/", "");

                // The first two parts name the top folder: daw/beta/Beta.h gives "daw/beta". The
                // directory test drops a header that lies directly in daw/ or engine/, where the
                // second part is a file name. Includes within the same top folder are left out.
                if (parts.size() >= 2 && (parts[0] == "daw" || parts[0] == "engine"))
                    if (const auto folder = parts[0] + "/" + parts[1]; folder != top && root.getChildFile (folder).isDirectory())
                        found.insert (folder);
            }
        }

        return found;
    }

    /** What a top folder's README gets wrong: missing, no "Includes:" line, a folder the
        code includes and the line does not name, or (in engine/) anything of daw/. */
    juce::StringArray sourceMapIncludeProblems (const juce::File& root, const juce::String& top)
    {
        juce::StringArray problems;
        const auto readme = root.getChildFile (top).getChildFile ("README.md");

        if (! readme.existsAsFile())
            return { top + " has no README.md" };

        const auto text = readme.loadFileAsString();
        // The line break in the search text makes sure that the word starts a line and is not
        // found in the middle of a sentence.
        const int at = text.indexOf ("\nIncludes:");

        if (at < 0)
            return { top + "/README.md has no \"Includes:\" paragraph" };

        // The paragraph may run over several lines and ends at the first empty one, or at the end
        // of the file if none follows.
        const auto paragraph = text.substring (at).upToFirstOccurrenceOf ("\n\n", false, false);
        std::set<juce::String> listed;

        for (auto& f : sourceMapBackticked (paragraph))
            listed.insert (f.trimCharactersAtEnd ("/"));

        for (auto& f : sourceMapIncludedFolders (root, top))
        {
            // Tested before the list, so an engine README cannot permit such an include by naming
            // it. The check goes one way: a folder that is listed but no longer included is not
            // reported.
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

        // The order in which a file system lists folders is not fixed; sorting lets the result be
        // compared and keeps messages steady.
        tops.sort (false);
        return tops;
    }

    // A failed ASSERT returns from this helper only; the calling test carries on and is still
    // marked as failed.
    void sourceMapWrite (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }
}

TEST_F (AppSourceMap, TheChecksFindWhatAMapGetsWrong)
{
    // A small tree: daw/ with two areas (one with a subfolder) and engine/ with one folder.
    const auto root = home().getChildFile ("tree");
    const auto daw = root.getChildFile ("daw");
    // The include of Alpha.h stays within daw/alpha and must not show up among the included
    // folders.
    sourceMapWrite (daw.getChildFile ("alpha/Alpha.cpp"), "#include \"daw/beta/Beta.h\"\n#include \"Alpha.h\"\n");
    sourceMapWrite (daw.getChildFile ("alpha/Alpha.h"), "#pragma once\n");
    sourceMapWrite (daw.getChildFile ("alpha/inner/Inner.cpp"), "#include \"../../beta/Beta.h\"\n");
    sourceMapWrite (daw.getChildFile ("beta/Beta.h"), "#include \"engine/model/Model.h\"\n");
    // An engine header that includes the application, for the strictest rule further down.
    sourceMapWrite (root.getChildFile ("engine/model/Model.h"), "#include \"daw/alpha/Alpha.h\"\n");

    const juce::String header = "# daw/\n\n## Where each area lives\n\n| Area | Command keys | Folder | Main files |\n|---|---|---|---|\n";
    const juce::String alphaRow = "| Alpha | `alpha.` | `alpha/`, `alpha/inner/` | `alpha/Alpha.cpp`, `alpha/inner/Inner.cpp` |\n";
    const juce::String betaRow = "| Beta | | `beta/` | `beta/Beta.h` |\n";

    // A correct map gives no problems. The table under "## Threads" names things that do not exist
    // and would be reported if the section did not end there.
    EXPECT_EQ (sourceMapProblems (daw, header + alphaRow + betaRow + "\n## Threads\n\n| a | `gamma/` | `x/` | `y.cpp` |\n"),
               juce::StringArray());
    EXPECT_EQ (sourceMapRows (header + alphaRow + betaRow)[0].keys, juce::StringArray ("alpha."));

    // Each README has one mistake, paired with the exact problem it must cause. Membership is
    // tested and not equality, because one mistake can bring others: without the table both areas
    // are missing too.
    const std::vector<std::pair<juce::String, juce::String>> faults {
        { header + alphaRow, "the folder beta/ is not in the table" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/Gone.cpp` |\n", "no file beta/Gone.cpp (line 8)" },
        { header + alphaRow + "| Beta | | `beta/`, `delta/` | `beta/Beta.h` |\n", "no folder delta/ (line 8)" },
        { header + alphaRow + "| Beta | | `beta` | `beta/Beta.h` |\n", "no folder beta (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | `beta/` |\n", "no file beta/ (line 8)" },
        { header + alphaRow + "| Beta | | `beta/` | |\n", "a row names no file (line 8)" },
        { "# daw/\n\n## Threads\n\n" + alphaRow, "no table of areas" },
    };

    for (auto& [readme, problem] : faults)
        EXPECT_TRUE (sourceMapProblems (daw, readme).contains (problem)) << problem << "\n" << sourceMapProblems (daw, readme).joinIntoString ("\n");

    // The folders' READMEs and what their code includes.
    EXPECT_EQ (sourceMapIncludedFolders (root, "daw/alpha"), (std::set<juce::String> { "daw/beta" }));
    // The README of alpha is built up step by step from here, and each expectation depends on the
    // write before it: no file, no paragraph, a paragraph without the folder, and then one that
    // names it.
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray ("daw/alpha has no README.md"));
    sourceMapWrite (daw.getChildFile ("alpha/README.md"), "# daw/alpha/\n\nHolds alpha.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray ("daw/alpha/README.md has no \"Includes:\" paragraph"));
    sourceMapWrite (daw.getChildFile ("alpha/README.md"), "# daw/alpha/\n\nHolds alpha.\n\nIncludes: JUCE.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray ("daw/alpha includes daw/beta but its README does not name it"));
    // The paragraph spans two lines and is closed by an empty one, so the `daw/gamma/` after it is
    // not part of the list.
    sourceMapWrite (daw.getChildFile ("alpha/README.md"), "# daw/alpha/\n\nHolds alpha.\n\nIncludes: `daw/beta/`\nand JUCE.\n\nNot `daw/gamma/`.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "daw/alpha"), juce::StringArray());
    // The include is named here and must still be refused.
    sourceMapWrite (root.getChildFile ("engine/model/README.md"), "# engine/model/\n\nIncludes: `daw/alpha/`.\n");
    EXPECT_EQ (sourceMapIncludeProblems (root, "engine/model"),
               juce::StringArray ("engine/model includes daw/alpha: the engine never includes the application"));
    // daw/alpha/inner is missing on purpose: only the first level below daw/ and engine/ counts.
    EXPECT_EQ (sourceMapTopFolders (root), juce::StringArray ({ "daw/alpha", "daw/beta", "engine/model" }));
}

TEST_F (AppSourceMap, TheDawReadmeNamesEveryFolderAndOnlyFilesThatExist)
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
        // Member files are told from ordinary headers by their .inc ending.
        if (t.startsWith ("#include \"daw/") && t.endsWith (".inc\""))
        {
            ++memberFiles;
            // The README writes paths relative to daw/, so "daw/a/B.inc" is looked up as
            // "a/B.inc".
            const auto path = t.fromFirstOccurrenceOf ("\"daw/", false, false).upToLastOccurrenceOf ("\"", false, false);
            // The search covers the whole README, not just the table. The backticks on both sides
            // keep a longer path that contains this one from counting.
            EXPECT_TRUE (readme.contains ("`" + path + "`")) << "daw/README.md does not name the member file " << path;
        }
    }
    EXPECT_GE (memberFiles, 10);

    // For these the file name alone is enough, without its folder.
    for (auto& state : daw.getChildFile ("window").findChildFiles (juce::File::findFiles, false, "Window*State.h"))
        EXPECT_TRUE (readme.contains ("`" + state.getFileName() + "`")) << "daw/README.md does not name " << state.getFileName();
}

TEST_F (AppSourceMap, EveryCommandKeyPrefixHasARow)
{
    const auto rows = sourceMapRows (qtest::sourceDir().getChildFile ("daw/README.md").loadFileAsString());
    std::set<juce::String> written;

    for (auto& row : rows)
        for (auto& k : row.keys)
            written.insert (k);

    // Guards the loop below, which would pass without a single check on an empty catalogue.
    ASSERT_GT (dawcmd::specs().size(), (size_t) 300);

    for (auto& spec : dawcmd::specs())
    {
        const juce::String key (spec.key);
        // The dot stays on: "alpha.load" gives "alpha.", the form the table uses. A key without a
        // dot comes back whole.
        const auto prefix = key.upToFirstOccurrenceOf (".", true, false);
        // A row may also name a complete key, for a command that lives apart from the others with
        // its prefix.
        EXPECT_TRUE (written.count (prefix) > 0 || written.count (key) > 0)
            << key << ": daw/README.md's table names neither " << prefix << " nor the key";
    }
}

TEST_F (AppSourceMap, EveryFolderReadmeNamesWhatItsCodeIncludes)
{
    const auto root = qtest::sourceDir();
    const auto tops = sourceMapTopFolders (root);
    // The loop below proves nothing if the folder search comes back empty, so a minimum is
    // required first.
    ASSERT_GE (tops.size(), 25);

    for (auto& top : tops)
    {
        const auto problems = sourceMapIncludeProblems (root, top);
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    }
}

TEST_F (AppSourceMap, TheCoreIncludesNeitherTheWindowNorAView)
{
    // The session's core shows nothing: its code and its README's allowed set name neither
    // the window nor a folder or header of the views.
    const auto root = qtest::sourceDir();
    // Whole top folders of views, written without a slash to match what sourceMapIncludedFolders
    // returns.
    const juce::StringArray viewFolders { "daw/window", "daw/timeline", "daw/mixer", "daw/launcher", "daw/noteeditors",
                                          "daw/clipeditor", "daw/look", "daw/prefs" };
    // Views that lie deeper, inside top folders the core may use. The two-part folder names cannot
    // tell them apart, so they are compared with the include lines themselves.
    const juce::StringArray viewPaths { "daw/devices/chainview/", "daw/devices/faces/", "daw/agent/panel/",
                                        "daw/instruments/sampleredit/", "daw/instruments/drumedit/",
                                        "daw/instruments/synthedit/", "daw/instruments/arpedit/", "daw/instruments/editkit/" };

    const auto included = sourceMapIncludedFolders (root, "daw/core");
    EXPECT_FALSE (included.empty()) << "daw/core includes the session's helpers and the engine";

    for (auto& folder : viewFolders)
        EXPECT_EQ (included.count (folder), (size_t) 0) << "daw/core includes " << folder;

    // The core, the command cases a session runs on its own and the call they take: none of
    // them includes the window, a view, or the window's own call.
    juce::Array<juce::File> coreFiles;
    coreFiles.addArray (root.getChildFile ("daw/core").findChildFiles (juce::File::findFiles, true, "*.cpp;*.h;*.inc"));
    coreFiles.addArray (root.getChildFile ("daw/commands/core").findChildFiles (juce::File::findFiles, true, "*.cpp;*.h;*.inc"));
    // Only these two files of the interpreter folder fall under the rule, so they are named one by
    // one.
    coreFiles.add (root.getChildFile ("daw/commands/interpreter/Call.h"));
    coreFiles.add (root.getChildFile ("daw/commands/interpreter/Call.cpp"));
    EXPECT_GT (coreFiles.size(), 20);

    juce::StringArray forbidden (viewPaths);
    forbidden.add ("daw/commands/interpreter/CommandCall.h");

    // The slash at the end keeps a folder whose name merely begins the same from matching.
    for (auto& folder : viewFolders)
        forbidden.add (folder + "/");

    for (auto& file : coreFiles)
    {
        // A file that is not there loads as empty text and would pass the line checks unseen.
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();

        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            for (auto& path : forbidden)
                EXPECT_FALSE (line.trimStart().startsWith ("#include \"" + path))
                    << file.getRelativePathFrom (root) << ": " << line;
    }

    const auto readme = root.getChildFile ("daw/core/README.md").loadFileAsString();
    const auto paragraph = readme.fromFirstOccurrenceOf ("\nIncludes:", false, false).upToFirstOccurrenceOf ("\n\n", false, false);
    // fromFirstOccurrenceOf gives an empty string when the text is not found, so this also catches
    // a README without the paragraph.
    ASSERT_TRUE (paragraph.isNotEmpty());

    // The code is covered above; this keeps the README from allowing a view folder before any code
    // includes it.
    for (auto& named : sourceMapBackticked (paragraph))
        for (auto& folder : viewFolders)
            EXPECT_FALSE (named.trimCharactersAtEnd ("/") == folder) << "daw/core/README.md allows " << named;
}
