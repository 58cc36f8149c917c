// The lost-file-map guard's map-name scan in a process holding 4000 file mappings, against
// one plain read of /proc/self/maps: the scan's own work over the cost of reading the table.
#include "bench/Compare.h"
#include "daw/app/LostFileMapGuard.h"
#include "tests/support/TempHome.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lost_map_bench
{
    constexpr int mappings = 4000;

    /** 4000 read-only mappings of one file, each page apart so the kernel keeps them apart. */
    struct ManyMappings
    {
        ManyMappings()
        {
            // The folder and its file stay until the destructor, because the mappings held in kept
            // are backed by that file.
            folder = qtest::makeTempFolder ("quorvel-bench-maps");
            const auto file = folder.getChildFile ("mapped.bin");
            const auto page = (size_t) ::sysconf (_SC_PAGESIZE);
            // Two pages long, so that both offsets used below, 0 and one page, lie inside the
            // file.
            juce::MemoryBlock bytes (page * 2, true);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);

            // The descriptor is needed only while mapping. A mapping stays valid after its
            // descriptor is closed.
            for (int i = 0; i < mappings; ++i)
            {
                // Alternate the file offset so neighbouring mappings never merge into one.
                auto* p = ::mmap (nullptr, page, PROT_READ, MAP_SHARED, fd, (off_t) ((i % 2) * page));
                // Failed calls are left out, so the destructor unmaps only real addresses and the
                // printed mappings figure counts successful calls.
                if (p != MAP_FAILED)
                    kept.push_back (p);
            }

            ::close (fd);
        }

        ~ManyMappings()
        {
            for (auto* p : kept)
                ::munmap (p, (size_t) ::sysconf (_SC_PAGESIZE));
            folder.deleteRecursively();
        }

        juce::File folder;
        std::vector<void*> kept;
    };

    // Filled by the first lambda below and emptied by the last. The figures callback dereferences
    // it, so it must run while held is still set.
    std::unique_ptr<ManyMappings> held;
    int lastCount = 0;
    size_t lastBytes = 0;

    size_t readMapsOnce()
    {
        const int fd = ::open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        char chunk[65536];
        size_t total = 0;

        // One read may return only part of the table, so it repeats until read gives 0 at the end
        // or a negative value on error. If the open failed, the total stays 0.
        for (ssize_t n; (n = ::read (fd, chunk, sizeof (chunk))) > 0;)
            total += (size_t) n;

        ::close (fd);
        return total;
    }

    benchcmp::Comparison scanComparison()
    {
        benchcmp::Comparison c { "lostmap_scan_4000_vs_read_maps",
                                 [] { held = std::make_unique<ManyMappings>(); },
                                 [] { lastCount = crashreport::scanMapNames(); },
                                 [] { lastBytes = readMapsOnce(); },
                                 20,
                                 [] { held.reset(); } };
        c.budgetOnly = "the scan turns the table into named entries and the plain read only reads it; "
                       "nothing alike to compare, the scan must stay well inside its 200 ms period";
        // Only the scan's time is used. A scan of 5 ms prints a share of 5 / 200 = 0.0250.
        c.figures = [] (double scanMs, double)
        {
            std::printf ("lostmap_scan_4000_vs_read_maps.mappings %d\n", (int) held->kept.size());
            std::printf ("lostmap_scan_4000_vs_read_maps.entries %d\n", lastCount);
            std::printf ("lostmap_scan_4000_vs_read_maps.share_of_200ms_period %.4f\n", scanMs / 200.0);
        };
        return c;
    }

    // Initialising this constant is what registers the comparison, so no other code has to call
    // it.
    const bool registered = benchcmp::add (scanComparison());
}
