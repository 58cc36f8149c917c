// The update download's digest against Debian's sha256sum on the same 256 MiB file.
#include "bench/Compare.h"
#include "daw/app/Updater.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TempHome.h"

#include <stdexcept>

namespace update_hash_bench
{
    struct Hashes
    {
        juce::File folder, file;
        juce::String quorvel, peer;
    };

    Hashes& hashes()
    {
        static Hashes h;
        return h;
    }

    void makeFile()
    {
        // The stream is local, so its destructor flushes the remaining bytes before either side
        // reads the file.
        auto& h = hashes();
        h.folder = qtest::makeTempFolder ("quorvel-bench-hash");
        h.file = h.folder.getChildFile ("archive.bin");

        juce::FileOutputStream out (h.file);
        if (out.failedToOpen())
            throw std::runtime_error ("cannot write the test file");

        // 256 MiB of bytes that are not all alike, so both sides hash real content.
        juce::HeapBlock<juce::uint32> block (1 << 16);
        // The generator must start from a non-zero value: shifts and exclusive-ors of zero give
        // zero for ever. The fixed start makes the same file on each run.
        juce::uint32 x = 2463534242u;
        // 1024 chunks of 65536 four-byte words make 256 MiB. x carries on from chunk to chunk, so
        // the block's content keeps changing.
        for (int chunk = 0; chunk < 1024; ++chunk)
        {
            for (int i = 0; i < (1 << 16); ++i)
            {
                x ^= x << 13; x ^= x >> 17; x ^= x << 5;
                block[i] = x;
            }
            if (! out.write (block.get(), (size_t) (1 << 18)))
                throw std::runtime_error ("the disk is full");
        }
    }

    const bool registered = benchcmp::add ({
        "update_sha256_256mib_vs_sha256sum",
        makeFile,
        [] { hashes().quorvel = qupdate::sha256Of (hashes().file); },
        []
        {
            // Starting the process is part of the time measured for this side.
            auto r = qtest::ChildRun::run ("/usr/bin/sha256sum", { hashes().file.getFullPathName().toStdString() }, {}, 600000);
            if (r.exitCode != 0)
                throw std::runtime_error ("sha256sum failed: " + r.err);
            // The tool prints the digest, spaces and then the path; the text before the first
            // space is the digest.
            hashes().peer = juce::String (r.out).upToFirstOccurrenceOf (" ", false, false).trim();
        },
        3,
        [] { hashes().folder.deleteRecursively(); },
        []
        {
            auto& h = hashes();
            auto r = benchcmp::SameResult::agree().figure ("mib", 256);
            // A SHA-256 digest is 64 hex digits. Checking the length stops two empty strings from
            // agreeing, and the comparison is case-sensitive.
            if (h.quorvel.length() != 64 || h.quorvel != h.peer)
                r.differ ("the digests differ: " + h.quorvel.toStdString() + " and " + h.peer.toStdString());
            return r;
        } });
}
