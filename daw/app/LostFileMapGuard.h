#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/** The lost-file-map guard: a SIGBUS from reading a memory-mapped file whose file went
    away (its drive vanished, or it was cut short) is answered with zero pages instead of
    ending the process. Before the zeros go in, the rescue-save thread is asked to put
    unsaved edits on disk; each such read is recorded in a 16-slot ring that the session
    drains on the message thread, and the crash log lists the latest ones.

    Everything the handler touches is prepared in advance: it reads /proc/self/maps with
    raw open/read into buffers on its own stack, uses atomics, mmap, write, poll and
    clock_gettime, and never allocates or locks. */
namespace crashreport
{
    /** One lost read: the handler's working record and the element of the ring. */
    struct LostMapRead
    {
        std::atomic<int> stamp { 0 };          // in the ring: 0 while written, claim + 1 when complete
        long long when = 0;                    // Unix seconds of the read
        char file[768] = {};                   // the mapped file's path, empty when not found
        char plugin[160] = {};                 // hosted plug-in running on the reading thread
        char track[160] = {};                  // that plug-in's track
        unsigned long long pluginId = 0;       // that plug-in instance's identity, 0 when none
        int frameCount = 0;                    // valid entries of frames, 0..24
        unsigned long long frames[24] = {};    // program counter, then the frame-pointer chain
    };

    inline constexpr int lostMapRingSize = 16;

    extern LostMapRead g_lostMapReads[lostMapRingSize];
    extern std::atomic<int> g_lostMapClaimed;      // next claim number
    extern std::atomic<int> g_lostMapConsumed;     // claims the consumer has finished with
    extern std::atomic<long long> g_lastLostMapWhen;

    extern struct sigaction g_busActionBefore;
    extern std::atomic<unsigned long long> g_lastZeroedPage;
    extern std::atomic<int> g_zeroedSamePage;

    /** A mapping for which a rescue was asked; end is stored last so a reader never sees
        half a range. */
    struct RescuedMap
    {
        std::atomic<unsigned long long> start { 0 }, end { 0 };
        std::atomic<long long> whenMs { 0 };
    };
    extern RescuedMap g_rescuedMaps[32];
    extern std::atomic<unsigned int> g_rescuedMapNext;

    /** For the engine's own guard: when the action in force is the engine guard's handler,
        gives the action that guard chains to and answers true. Null until wired. */
    extern bool (*g_engineGuardChains) (const struct sigaction& inForce, struct sigaction& chained);

    /** Takes SIGBUS over, keeping the action in force for every other bus error; starts
        the map-name scanner. Call after the framework's crash handler is registered. */
    void installLostFileMapHandler();

    /** The SIGBUS handler. */
    void onBusError (int signal, siginfo_t* info, void* context);

    /** Decides whether the fault is a read of a lost file map and, when it is, records it
        and maps zeros over the lost pages. */
    bool readLostFileMapAsZeros (void* address, void* context, LostMapRead& record, int siCode);

    /** Fills a record: time, file, hosted plug-in and code addresses. */
    void describeLostMapRead (LostMapRead& record, void* address, void* context);

    /** Asks the rescue-save thread to write unsaved edits and waits for it, at most once
        per mapping in 30 s. Safe in a signal handler. */
    void saveBeforeZeros (void* address, unsigned long long regionStart, unsigned long long regionEnd);

    /** The crash log's lost-file-map section, to fd (when not negative) and stderr. */
    void putLostMapReads (int fd, long long now);

    /** An image path up to and including its first plug-in bundle marker's extension
        (".vst3", ".lv2" …, no final "/"); empty when it holds no marker or the bundle path
        would not fit (1024 bytes or more). */
    const char* bundleOfImage (const char* image, char (&out)[1024]) noexcept;

    /** The path of the loaded image holding a code address, up to and including its
        plug-in bundle's extension; empty when the image lies in no bundle. */
    const char* bundleOfAddress (unsigned long long address, char (&out)[1024]) noexcept;

    /** The first bundle among the frames, or empty. */
    const char* bundleOfFrames (const unsigned long long* frames, int count, char (&out)[1024]) noexcept;

    //==============================================================================
    /** A named file mapping. */
    struct MapName
    {
        unsigned long long start = 0, end = 0;
        char name[400] = {};
    };

    inline constexpr int mapNamesMax = 512;

    extern MapName g_mapNames[2][mapNamesMax];
    extern std::atomic<int> g_mapNameCount[2];
    extern std::atomic<int> g_mapNamesActive;      // -1 until a table is published

    /** Builds the unpublished table from /proc/self/maps and publishes it; answers the
        count, or -1 when a scan is already running. */
    int scanMapNames();

    /** Starts the scanner thread, once per process. */
    void startMapNameScanner();

    /** Ends the scanner thread, waiting up to 2000 ms for the pass it is in: the program
        calls it on its way out, before the statics a pass reads are destroyed. */
    void stopMapNameScanner();

    //==============================================================================
    struct Volume
    {
        juce::String mountPath;
        long long goneSinceMs = 0;   // monotonic ms when first seen missing, 0 while mounted
    };

    extern std::vector<Volume> g_volumes;
    extern juce::CriticalSection g_volumesLock;
    extern std::atomic<int> g_volumesArrived;

    /** The mount table refreshVolumes reads; "/proc/self/mounts" unless replaced (tests,
        under g_volumesLock). */
    extern std::function<juce::String()> g_readMountTable;

    /** Brings the volume list in line with the mount table. */
    void refreshVolumes();

    /** The volume a path lies on and whether it is missing. */
    std::pair<juce::String, bool> volumeOfPath (const juce::String& path);

    /** Volumes gone within the last seconds, in list order. */
    juce::StringArray volumesGoneWithin (int seconds);

    /** Sets the calling thread's name as the program shows it and, cut to the 15 bytes the
        system accepts, as the operating system's thread name. */
    void setThreadName (const juce::String& name);
}
