// The export window's facts of the session and the choices it keeps: read from the edit, the
// audio device and the preferences, and written back to the preferences as the export starts.
#include "daw/core/export/ExportChoices.h"

#include "daw/app/Prefs.h"
#include "daw/core/PrefsOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportFolders.h"
#include "daw/core/export/ExportRun.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>

namespace dawcore::exportchoices
{
namespace
{
    // The host is asked first: when prefsChosen answers true, nothing is written here. Nothing is
    // passed in either, so a caller must have changed dawprefs::live() before this call, or the
    // old choices are what gets stored.
    void storeChosenPrefs (Session& session)
    {
        if (! session.host().prefsChosen())
        {
            prefsops::storeLive();
            prefsops::applyToSession (session);
        }
    }
}

std::optional<Offer> offer (Session& session)
{
    namespace te = tracktion::engine;
    auto* edit = session.edit();

    if (edit == nullptr)
        return std::nullopt;

    const auto& prefs = dawprefs::live();
    const auto projectFolder = session.folder();
    Offer o;
    o.name = projectFolder.getFileName();
    o.folder = dawexport::folderToOffer (projectFolder, prefs.exportFolder);
    o.editLength = edit->getLength().inSeconds();

    auto* device = session.engine().getDeviceManager().getCurrentAudioDevice();
    // No device counts as a rate of 0, so the floor decides: no device gives 44100, a device at
    // 22050 gives 44100, one at 96000 gives 96000.
    o.sessionRate = std::max (44100.0, device != nullptr ? device->getCurrentSampleRate() : 0.0);

    const auto loop = edit->getTransport().getLoopRange();
    o.loopStart = loop.getStart().inSeconds();
    o.loopEnd = loop.getEnd().inSeconds();
    // The start and end are filled in even when there is no usable loop, so a reader must ask
    // hasLoop first: a range from 4.000 to 4.005 s leaves it false.
    o.hasLoop = o.loopEnd - o.loopStart > 0.01;

    // The name's prefix alone tells a bus or a return from a track, and the match is
    // case-sensitive.
    for (auto* track : te::getAudioTracks (*edit))
        if (! track->getName().startsWith ("bus:") && ! track->getName().startsWith ("return:"))
            ++o.trackCount;

    o.last.format = prefs.exportFormat;
    o.last.bitDepth = prefs.exportBitDepth;
    o.last.sampleRate = prefs.exportSampleRate;
    o.last.dither = prefs.exportDither;
    o.last.normalise = prefs.exportNormalise;
    o.last.normaliseDb = prefs.exportNormaliseDb;
    o.last.trimSilence = prefs.exportTrimSilence;
    o.last.stems = prefs.exportStems;
    return o;
}

exportops::ExportRequest keep (Session& session, const dawexport::Settings& s)
{
    auto& prefs = dawprefs::live();
    prefs.exportFormat = s.format;
    prefs.exportBitDepth = s.bitDepth;
    prefs.exportSampleRate = s.sampleRate;
    prefs.exportDither = s.dither;
    prefs.exportNormalise = s.normalise;
    prefs.exportNormaliseDb = s.normaliseDb;
    prefs.exportTrimSilence = s.trimSilence;
    prefs.exportStems = s.stems;
    // A folder inside the project is kept relative, so the choice follows the user to other
    // projects: "/songs/A/bounces/v2" chosen in "/songs/A" is stored as "bounces/v2" and offered
    // in "/songs/B" as "/songs/B/bounces/v2".
    prefs.exportFolder = dawexport::folderToStore (session.folder(), juce::File (s.folder));
    storeChosenPrefs (session);

    exportops::ExportRequest request;
    request.format = s.format;
    request.stems = s.stems;
    // The request takes the folder as chosen, not in its stored form. The extension is appended,
    // not swapped, so "Mix 1.2" in wav becomes "Mix 1.2.wav".
    request.file = juce::File (s.folder).getChildFile (s.fileName + "." + s.format).getFullPathName();
    request.bitDepth = s.bitDepth;
    request.sampleRate = (double) s.sampleRate;
    request.dither = s.dither;
    request.normalise = s.normalise;
    request.normaliseDb = s.normaliseDb;
    request.trimSilence = s.trimSilence;
    request.loopOnly = s.loopOnly;
    request.measure = false;
    return request;
}

void keepFolder (Session& session, const juce::File& chosen)
{
    dawprefs::live().exportFolder = dawexport::folderToStore (session.folder(), chosen);
    storeChosenPrefs (session);
}

ByHand startByHand (Session& session, const dawexport::Settings& chosen)
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    auto& run = session.exportRun();

    // This comes before the request, cancel and progress are touched, since a rendering export is
    // still using them.
    if (run.inProgress())
        return { ByHand::Outcome::refused, "an export is still rendering" + dash + "try again in a moment" };

    // The run is filled in before the errand starts, because its thread may read it at once. A
    // caller told to wait passes here again, so its latest choices replace these.
    run.request = keep (session, chosen);
    run.cancel = false;
    run.progress = 0.0f;

    if (session.startErrand ("export"))
        return { ByHand::Outcome::started, {} };

    auto& errands = session.errands();
    const bool running = errands.thread().isThreadRunning();
    const auto busy = Errands::words (running ? errands.current : juce::String()) + dash + "try again in a moment";

    if (running && ! Errands::isAgentTurn (errands.current))
        return { ByHand::Outcome::waits, busy };

    return { ByHand::Outcome::refused, busy };
}
}
