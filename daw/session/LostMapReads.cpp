/*
 * Moves lost-read records from the crash reporter's ring into a bounded list of session objects. A
 * drain walks the record numbers between the consumed and claimed counts, converts each complete
 * slot to text, path and drive details, and checks the slot's stamp before and after the copy. The
 * list and its running number are plain globals without a lock, so they belong to one thread.
 */
#include "LostMapReads.h"

#include "daw/app/LostFileMapGuard.h"
#include "engine/io/OutsideText.h"

#include <cstring>

namespace dawsession
{

std::vector<LostMapReadSeen> g_lostMapReadsSeen;
std::uint32_t g_lostMapReadsSeq = 0;

namespace lost_reads_detail
{
    constexpr size_t keptReads = 64;

    LostMapReadSeen seenFrom (const crashreport::LostMapRead& r)
    {
        LostMapReadSeen seen;
        seen.seq = ++g_lostMapReadsSeq;
        seen.when = r.when;
        // The length is bounded by the array size, so a text that fills its array without a
        // terminator is not read past the end.
        seen.path = tracktion::engine::textFromOutsideUtf8 (r.file, ::strnlen (r.file, sizeof (r.file)));
        seen.fileName = seen.path.isEmpty() ? juce::String() : seen.path.fromLastOccurrenceOf ("/", false, false);
        seen.pluginId = r.pluginId;
        seen.pluginName = tracktion::engine::textFromOutsideUtf8 (r.plugin, ::strnlen (r.plugin, sizeof (r.plugin)));
        seen.trackName = tracktion::engine::textFromOutsideUtf8 (r.track, ::strnlen (r.track, sizeof (r.track)));

        char bundle[1024];
        const auto* bundleName = crashreport::bundleOfFrames (r.frames, juce::jlimit (0, 24, r.frameCount), bundle);
        seen.bundle = tracktion::engine::textFromOutsideUtf8 (bundleName, std::strlen (bundleName));

        if (seen.path.isNotEmpty())
        {
            const auto [volume, missing] = crashreport::volumeOfPath (seen.path);
            seen.drive = volume;
            seen.driveGone = missing;
        }
        else
        {
            // Without a path the drive can only be inferred: exactly one volume gone lately is
            // taken as the cause, while none or several leave drive empty and go into drivesGone
            // as they are.
            const auto gone = crashreport::volumesGoneWithin (60);

            if (gone.size() == 1)
            {
                seen.drive = gone[0];
                seen.driveGone = true;
            }
            else
            {
                seen.drivesGone = gone;
            }
        }

        return seen;
    }
}

int drainLostMapReads()
{
    using namespace crashreport;

    const int claimed = g_lostMapClaimed.load();
    const int consumed = g_lostMapConsumed.load();
    int appended = 0;

    for (int n = consumed; n < claimed; ++n)
    {
        const auto& slot = g_lostMapReads[n % lostMapRingSize];

        // Record n is complete when its slot holds stamp n + 1, so record 70 needs stamp 71; a
        // slot reused for a later record shows another number.
        if (slot.stamp.load() != n + 1)
            continue;

        auto seen = lost_reads_detail::seenFrom (slot);

        // Overwritten while it was read: dropped for good.
        if (slot.stamp.load() != n + 1)
            continue;

        g_lostMapReadsSeen.push_back (std::move (seen));
        ++appended;
    }

    // Skipped records count as consumed too, so a later drain does not return to them.
    g_lostMapConsumed.store (claimed);

    if (g_lostMapReadsSeen.size() > lost_reads_detail::keptReads)
        g_lostMapReadsSeen.erase (g_lostMapReadsSeen.begin(),
                                  g_lostMapReadsSeen.end() - (long) lost_reads_detail::keptReads);

    return appended;
}

}
