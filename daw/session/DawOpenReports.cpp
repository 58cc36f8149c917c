/*
 * Supports opening a folder or a fresh edit: it clears default tracks, makes sure the master has a
 * metronome, and words the status messages about files that were or were not brought in. The
 * message builders return an empty text when they have nothing to tell, and separate reports are
 * joined with a middle dot.
 */
#include "DawOpenReports.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"

namespace te = tracktion::engine;

namespace dawopenreports_detail
{
    static const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    static const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    // Two names give "a.wav, b.wav were left out".
    static juce::String leftOut (const juce::StringArray& names)
    {
        return names.joinIntoString (", ") + (names.size() == 1 ? " was left out" : " were left out");
    }
}

juce::StringArray dawsession::folderAudioNotImported (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        // Looks only at the folder's top level and skips dot files. Wav is absent from the list
        // because those files are the ones a folder opening does read.
        if (! file.getFileName().startsWith (".") && file.hasFileExtension ("aif;aiff;flac;mp3;ogg;m4a;caf"))
            names.add (file.getFileName());
    }

    // Sorted without regard to case, so the message does not depend on the order in which the disk
    // lists files.
    names.sort (true);
    return names;
}

void dawsession::makeFreshEditTrackless (te::Edit& edit)
{
    // The tracks are collected before the loop begins, so deleting them does not disturb the walk.
    for (auto* track : te::getAudioTracks (edit))
        edit.deleteTrack (track);
}

te::ClickPlugin* dawsession::ensureMetronome (te::Edit& edit)
{
    auto& master = edit.getMasterPluginList();

    // An existing click is reused, so repeated calls do not stack metronomes on the master.
    if (auto* click = master.findFirstPluginOfType<te::ClickPlugin>())
        return click;

    auto plugin = edit.getPluginCache().createNewPlugin (te::ClickPlugin::xmlTypeName, {});

    // Index -1 puts the plug-in at the end of the list. Once inserted, the master list keeps it
    // alive, which is why a raw pointer can be returned after the local reference goes.
    if (plugin == nullptr || master.insertPlugin (plugin, -1) == nullptr)
        return nullptr;

    return dynamic_cast<te::ClickPlugin*> (plugin.get());
}

juce::String dawsession::filesLeftOutMessage (const juce::StringArray& namedMaster, const juce::StringArray& sameName)
{
    using namespace dawopenreports_detail;
    juce::String message;

    // Neither part ends with a full stop, so the separator below can join them when both kinds of
    // file were left out.
    if (! namedMaster.isEmpty())
        message << leftOut (namedMaster) << dash << "a track cannot be called \"master\" (that name is the master bus). "
                << "Rename the file and drop it in to bring it in as a track, or load it as a reference";

    if (! sameName.isEmpty())
    {
        if (message.isNotEmpty())
            message << ". ";

        message << leftOut (sameName) << dash << "its name begins with the same 64 characters as another file's, "
                << "and a track's name holds 64. Rename the file and drop it in to bring it in as a track";
    }

    return message;
}

juce::String dawsession::folderOpenedMessage (int tracksMade, bool stillScratch, const juce::StringArray& notBroughtIn)
{
    using namespace dawopenreports_detail;
    juce::StringArray parts;

    // The promise that nothing is written holds only while the session is still scratch, so
    // otherwise this part is dropped.
    if (tracksMade > 0 && stillScratch)
        parts.add ("opened " + juce::String (tracksMade) + (tracksMade == 1 ? " audio file as a track" : " audio files as tracks")
                   + dash + "nothing is written into this folder until you save, change something or ask the engineer");

    if (! notBroughtIn.isEmpty())
    {
        juce::StringArray shown;

        // Names at most six files: with 8, six are listed followed by "and 2 more". The verb
        // further down follows the full count, not the number shown.
        for (int i = 0; i < juce::jmin (6, notBroughtIn.size()); ++i)
            shown.add (notBroughtIn[i]);

        auto line = shown.joinIntoString (", ");

        if (notBroughtIn.size() > 6)
            line << " and " << (notBroughtIn.size() - 6) << " more";

        line << (notBroughtIn.size() == 1 ? " was" : " were") << " not brought in" << dash
             << "opening a folder reads its .wav files; drag the others in from the browser to make them tracks";
        parts.add (line);
    }

    return parts.joinIntoString (dot);
}

juce::String dawsession::withReport (const juce::String& status, const juce::String& report)
{
    // "idle" carries no news, so the report replaces it; any other status stays in front of the
    // report.
    if (status.isEmpty() || status == "idle")
        return report;

    return status + dawopenreports_detail::dot + report;
}
