#pragma once

#include "daw/session/LostMapReads.h"

#include <vector>

namespace tracktion::engine
{
class Edit;
class ExternalPlugin;
}

/** Which hosted plug-in lost a file it was reading from a file map, and the notice that
    tells the user. A drained lost-map read names the running plug-in, the bundle whose code
    read, or only the path and the drive: each is tried in turn against an edit's hosted
    plug-ins, down to searching their saved state for the path. Message thread only. */
namespace dawsession
{
    /** A hosted external plug-in and where it sits: the track's name or "the master", with
        " (rack <name>)" for each rack level around it. */
    struct HostedExternal
    {
        tracktion::engine::ExternalPlugin* plugin = nullptr;
        juce::String where;
    };

    /** Who of an edit lost the file of one read. */
    struct LostFilesWho
    {
        std::vector<HostedExternal> plugins;
        bool identified = false;   // pinned down: one plug-in, or all that hold the file or drive
        bool byState = false;      // their saved state names the lost file
        bool byDrive = false;      // their saved state names the gone drive
        bool elsewhere = false;    // a running plug-in that this edit does not host
        juce::String drive;        // the one gone drive the found plug-in names
        juce::StringArray drives;  // the candidate gone drives
    };

    /** The external plug-ins of the audio tracks, then of the master, each rack type's once. */
    std::vector<HostedExternal> hostedExternals (tracktion::engine::Edit&);

    LostFilesWho whoLostFiles (tracktion::engine::Edit&, const LostMapReadSeen&);

    /** Whether the plug-in's code comes from the bundle (its file, or for Audio Units and
        LV2 its components or its name); never for an empty bundle. */
    bool pluginIsOfBundle (tracktion::engine::ExternalPlugin&, const juce::String& bundle, const juce::String& file);

    /** Whether the plug-in's stored state names the path (also without a leading "/private"
        of "/private/var/", "/private/tmp/" and "/private/etc/"), in its bytes or in the
        Base64 children of the state's XML. */
    bool pluginStateNames (tracktion::engine::ExternalPlugin&, const juce::String& path);

    /** Whether the bytes hold the path as UTF-8, percent-encoded, or UTF-16 of either byte
        order. */
    bool bytesHoldPath (const void* data, size_t size, const juce::String& path);

    /** The drives, in order, that some plug-in's state names (the drive followed by "/"). */
    juce::StringArray drivesTheirSettingsName (const std::vector<HostedExternal>&, const juce::StringArray& drives);

    /** The drives' last path components in double quotes: "A", "B" or "C". */
    juce::String drivesListed (const juce::StringArray& drives);

    /** The notice for a read and who lost it; activeText is the crash log's active plug-ins. */
    juce::String lostFilesNotice (const LostMapReadSeen&, const LostFilesWho&, const juce::String& activeText);

    /** What a window records as lost for a read: the file, or the drive, or empty. */
    juce::String lostFilesText (const LostMapReadSeen&, const LostFilesWho&);
}
