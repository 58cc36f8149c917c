// The relink walk of a large folder against `find -L <tree> -type f` on the same tree: 20000
// files in nested folders, the entry limit's size, indexed by name.
#include "Compare.h"

#include "daw/session/DawRelink.h"
#include "tests/support/ChildRun.h"

#include <algorithm>
#include <stdexcept>

namespace relink_index_bench
{
    // The unused name is chosen on the first call and kept, so the walk, `find` and the clean-up
    // share one path. Choosing it creates no folder; `makeTree` does that.
    static juce::File& tree()
    {
        static juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getNonexistentChildFile ("quorvel-relink-bench", {}, false);
        return folder;
    }

    /** 20 folders of 10 folders of 100 files: 20000 files, names repeated across folders. */
    static void makeTree()
    {
        // Starts from nothing, so files left by an earlier set-up cannot change the count.
        tree().deleteRecursively();

        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 10; ++b)
            {
                const auto dir = tree().getChildFile ("take " + juce::String (a)).getChildFile ("part " + juce::String (b));

                if (! dir.createDirectory())
                    throw std::runtime_error ("could not make the tree");

                // The number depends on the part and not on the take: part 3, file 7 is "sample
                // 307.wav" in all 20 takes. That gives 1000 different names with 20 files each.
                for (int f = 0; f < 100; ++f)
                    if (! dir.getChildFile ("sample " + juce::String (b * 100 + f) + ".wav").replaceWithText ("x"))
                        throw std::runtime_error ("could not write the tree");
            }
    }

    static std::vector<std::string> indexedPaths()
    {
        const auto index = dawsession::indexForRelink (tree());
        std::vector<std::string> paths;

        // The index groups files under their name, so the groups are flattened to one path per
        // file.
        for (auto& [name, files] : index.files)
            for (auto& file : files)
                paths.push_back (file.getFullPathName().toStdString());

        // The two walks may list files in different orders; sorting both lets the vectors be
        // compared directly.
        std::sort (paths.begin(), paths.end());
        return paths;
    }

    static std::vector<std::string> foundPaths()
    {
        const auto r = qtest::ChildRun::run ("/usr/bin/find", { "-L", tree().getFullPathName().toStdString(), "-type", "f" }, {}, 600000);
        std::vector<std::string> paths;
        size_t start = 0;

        // Takes each path up to its newline: "a\nb\n" gives "a" and "b", then the search fails and
        // the loop ends. Text after the last newline would be dropped, but `find` ends each path
        // with one.
        for (size_t end; (end = r.out.find ('\n', start)) != std::string::npos; start = end + 1)
            paths.push_back (r.out.substr (start, end - start));

        std::sort (paths.begin(), paths.end());
        return paths;
    }

    static benchcmp::SameResult sameFiles()
    {
        const auto ours = indexedPaths();
        const auto theirs = foundPaths();
        auto result = benchcmp::SameResult::agree().figure ("files", (double) ours.size()).figure ("find_files", (double) theirs.size());

        if (ours != theirs)
            result.differ ("the index and find list different files");
        else if (ours.size() != 20000)
            result.differ ("the tree does not hold 20000 files");

        return result;
    }

    // Runs at registration, when the tree's path is fixed into the arguments for `find`; the files
    // are made later, by the set-up.
    static benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "relink_index_20000_files_vs_find",
                                 makeTree,
                                 []
                                 {
                                     // A walk that stopped early would look fast, so it fails the
                                     // run and gives no time.
                                     if (dawsession::indexForRelink (tree()).truncated)
                                         throw std::runtime_error ("the index gave up");
                                 },
                                 benchcmp::command ("/usr/bin/find", { "-L", tree().getFullPathName().toStdString(), "-type", "f" }),
                                 5,
                                 [] { tree().deleteRecursively(); } };
        c.sameResult = sameFiles;
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
