// quorvel_fuzz_replay [--memory-mb N] [--seconds-per-file S] <entry> <file or folder>...
// quorvel_fuzz_replay --list
// quorvel_fuzz_replay --write-seeds <corpus folder>
//
// Runs each file (a folder: each file in it, by name) through the fuzz entry, in this one
// process, in the normal build: the test command replays the corpora and every input that
// ever crashed or hung with it. Before each file it prints "replay: <path>" and after it
// "replayed: <path>", so that whoever started it can name the file a crash, a hang or a
// memory blow-up came from. --list prints the entries' names, one a line; --write-seeds writes the seed
// corpora (SeedWriter.h). With --memory-mb the process's address space is limited to N
// megabytes first (a blow-up then ends in a failed allocation instead of the machine's swap);
// with --seconds-per-file a file that takes longer ends the process (SIGALRM).
#include "SeedWriter.h"
#include "fuzz/FuzzEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
    int usage()
    {
        std::fprintf (stderr, "usage: quorvel_fuzz_replay [--memory-mb N] [--seconds-per-file S] <entry> <file or folder>...\nentries:");
        for (auto* e = fuzzentries::all(); e->name != nullptr; ++e)
            std::fprintf (stderr, " %s", e->name);
        std::fprintf (stderr, "\n");
        return 2;
    }

    std::vector<std::filesystem::path> filesOf (const std::vector<std::string>& args)
    {
        std::vector<std::filesystem::path> files;

        for (const auto& arg : args)
        {
            std::error_code ec;

            if (std::filesystem::is_directory (arg, ec))
            {
                std::vector<std::filesystem::path> inside;
                for (const auto& entry : std::filesystem::directory_iterator (arg, ec))
                    if (entry.is_regular_file (ec))
                        inside.push_back (entry.path());
                std::sort (inside.begin(), inside.end());
                files.insert (files.end(), inside.begin(), inside.end());
            }
            else
            {
                files.emplace_back (arg);
            }
        }

        return files;
    }
}

int main (int argc, char** argv)
{
    if (argc == 2 && std::strcmp (argv[1], "--list") == 0)
    {
        for (auto* e = fuzzentries::all(); e->name != nullptr; ++e)
            std::printf ("%s\n", e->name);
        return 0;
    }

    if (argc == 3 && std::strcmp (argv[1], "--write-seeds") == 0)
    {
        const auto written = fuzzseeds::writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        std::printf ("replay: %d seeds written\n", written);
        return written > 0 ? 0 : 1;
    }

    int next = 1;

    if (next + 1 < argc && std::strcmp (argv[next], "--memory-mb") == 0)
    {
        const auto mb = std::strtoull (argv[next + 1], nullptr, 10);
        const rlimit limit { (rlim_t) mb * 1024 * 1024, (rlim_t) mb * 1024 * 1024 };

        if (mb == 0 || ::setrlimit (RLIMIT_AS, &limit) != 0)
        {
            std::perror ("replay: memory limit");
            return 2;
        }

        next += 2;
    }

    unsigned secondsPerFile = 0;

    if (next + 1 < argc && std::strcmp (argv[next], "--seconds-per-file") == 0)
    {
        secondsPerFile = (unsigned) std::strtoul (argv[next + 1], nullptr, 10);
        next += 2;
    }

    if (next >= argc)
        return usage();

    const auto entry = fuzzentries::find (argv[next]);

    if (entry == nullptr)
        return usage();

    const auto files = filesOf ({ argv + next + 1, argv + argc });

    for (const auto& path : files)
    {
        std::ifstream in (path, std::ios::binary);

        if (! in)
        {
            std::printf ("replay: cannot read %s\n", path.c_str());
            return 3;
        }

        const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        std::printf ("replay: %s\n", path.c_str());
        std::fflush (stdout);
        ::alarm (secondsPerFile);
        entry (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size());
        ::alarm (0);
        std::printf ("replayed: %s\n", path.c_str());
        std::fflush (stdout);
    }

    std::printf ("replay: %zu files through %s\n", files.size(), argv[next]);
    return 0;
}
