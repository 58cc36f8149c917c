// The table of the cases that run on a session alone, with no window.
#include "daw/commands/interpreter/Call.h"

#include <vector>

namespace dawcmd
{
    // The registration functions, one per source unit of session cases.
    void registerMarkerSessionCases (SessionCaseTable&);
    // A unit joins the table only when it is named twice: declared in this block and listed in
    // table() below. With the declaration alone the program still builds, but the unit's function
    // is not called from here and its commands get no session case. Listed without a definition
    // anywhere, it fails at link time.
    void registerClipSessionCases (SessionCaseTable&);
    void registerMidiClipSessionCases (SessionCaseTable&);
    void registerTrackSessionCases (SessionCaseTable&);
    void registerEditSessionCases (SessionCaseTable&);
    void registerVcaSessionCases (SessionCaseTable&);
    void registerChannelSessionCases (SessionCaseTable&);
    void registerInputSessionCases (SessionCaseTable&);
    void registerTrackColourSessionCases (SessionCaseTable&);
    void registerTransportSessionCases (SessionCaseTable&);
    void registerLauncherLoopSessionCases (SessionCaseTable&);
    void registerAutomationSessionCases (SessionCaseTable&);
    void registerLauncherSnapshotSessionCases (SessionCaseTable&);
    void registerLauncherSceneSessionCases (SessionCaseTable&);
    void registerLauncherSlotSessionCases (SessionCaseTable&);
    void registerInstrumentSessionCases (SessionCaseTable&);
    void registerSynthPresetSessionCases (SessionCaseTable&);
    void registerSamplerSessionCases (SessionCaseTable&);
    void registerDrumSessionCases (SessionCaseTable&);
    void registerRackSessionCases (SessionCaseTable&);
    void registerRackMacroSessionCases (SessionCaseTable&);
    void registerRackDeviceSessionCases (SessionCaseTable&);
    void registerDeviceSessionCases (SessionCaseTable&);
    void registerDeviceMoveSessionCases (SessionCaseTable&);
    void registerRackGroupSessionCases (SessionCaseTable&);
    void registerWarpSessionCases (SessionCaseTable&);
    void registerGrooveSessionCases (SessionCaseTable&);
    void registerMidiSessionCases (SessionCaseTable&);
    void registerClipboardSessionCases (SessionCaseTable&);
    void registerAudioClipSessionCases (SessionCaseTable&);
    void registerMidiDeviceSessionCases (SessionCaseTable&);
    void registerTimeSessionCases (SessionCaseTable&);
    void registerRoutingSessionCases (SessionCaseTable&);
    void registerRenderSessionCases (SessionCaseTable&);
    void registerExportSessionCases (SessionCaseTable&);
    void registerPackSessionCases (SessionCaseTable&);
    void registerLibrarySessionCases (SessionCaseTable&);
    void registerPluginGuardSessionCases (SessionCaseTable&);
    void registerProjectSessionCases (SessionCaseTable&);
    void registerRecordingSessionCases (SessionCaseTable&);
    void registerMidiLearnSessionCases (SessionCaseTable&);
    void registerPluginSessionCases (SessionCaseTable&);
    void registerSoundSessionCases (SessionCaseTable&);
    // The declarations stand in the same order as the list in table(), so the two can be compared
    // side by side when a unit is added or removed.
    void registerAgentSessionCases (SessionCaseTable&);
}

namespace session_cases_detail
{
    /** The table, filled once on first use. */
    const dawcmd::SessionCaseTable& table()
    {
        // The lambda is called on the spot, so the table can be filled as an ordinary local and
        // still end up const. The language runs a local static's initializer under a guard:
        // threads that arrive during the first call wait until it is done. A registration function
        // must not call table() or sessionCaseFor() itself, since entering the initializer again
        // on the same thread is undefined behaviour.
        static const dawcmd::SessionCaseTable cases = []
        {
            // Naming the functions here, instead of letting each unit register itself from a
            // global object, keeps the table independent of the order in which source units
            // initialize their globals. The element type is a plain function pointer, so each
            // entry must have exactly this signature: a non-const reference to the table, and
            // nothing returned. The list is needed only while the table is built.
            const std::vector<void (*) (dawcmd::SessionCaseTable&)> registrations { dawcmd::registerMarkerSessionCases,
                                                                                     dawcmd::registerClipSessionCases,
                                                                                     dawcmd::registerMidiClipSessionCases,
                                                                                     dawcmd::registerTrackSessionCases,
                                                                                     dawcmd::registerEditSessionCases,
                                                                                     dawcmd::registerVcaSessionCases,
                                                                                     dawcmd::registerChannelSessionCases,
                                                                                     dawcmd::registerInputSessionCases,
                                                                                     dawcmd::registerTrackColourSessionCases,
                                                                                     dawcmd::registerTransportSessionCases,
                                                                                     dawcmd::registerLauncherLoopSessionCases,
                                                                                     dawcmd::registerAutomationSessionCases,
                                                                                     dawcmd::registerLauncherSnapshotSessionCases,
                                                                                     dawcmd::registerLauncherSceneSessionCases,
                                                                                     dawcmd::registerLauncherSlotSessionCases,
                                                                                     dawcmd::registerInstrumentSessionCases,
                                                                                     dawcmd::registerSynthPresetSessionCases,
                                                                                     dawcmd::registerSamplerSessionCases,
                                                                                     dawcmd::registerDrumSessionCases,
                                                                                     dawcmd::registerRackSessionCases,
                                                                                     dawcmd::registerRackMacroSessionCases,
                                                                                     dawcmd::registerRackDeviceSessionCases,
                                                                                     dawcmd::registerDeviceSessionCases,
                                                                                     dawcmd::registerDeviceMoveSessionCases,
                                                                                     dawcmd::registerRackGroupSessionCases,
                                                                                     dawcmd::registerWarpSessionCases,
                                                                                     dawcmd::registerGrooveSessionCases,
                                                                                     dawcmd::registerMidiSessionCases,
                                                                                     dawcmd::registerClipboardSessionCases,
                                                                                     dawcmd::registerAudioClipSessionCases,
                                                                                     dawcmd::registerMidiDeviceSessionCases,
                                                                                     dawcmd::registerTimeSessionCases,
                                                                                     dawcmd::registerRoutingSessionCases,
                                                                                     dawcmd::registerRenderSessionCases,
                                                                                     dawcmd::registerExportSessionCases,
                                                                                     dawcmd::registerPackSessionCases,
                                                                                     dawcmd::registerLibrarySessionCases,
                                                                                     dawcmd::registerPluginGuardSessionCases,
                                                                                     dawcmd::registerProjectSessionCases,
                                                                                     dawcmd::registerRecordingSessionCases,
                                                                                     dawcmd::registerMidiLearnSessionCases,
                                                                                     dawcmd::registerPluginSessionCases,
                                                                                     dawcmd::registerSoundSessionCases,
                                                                                     dawcmd::registerAgentSessionCases };
            // Starts empty and is shared by the registration functions, each adding to what the
            // earlier ones left in it.
            dawcmd::SessionCaseTable t;

            // Runs in list order, so if two units register the same command id, the order of the
            // list and the way the units write their entries decide which case stays. If one of
            // the calls throws, the static counts as not initialized, the partly filled table is
            // dropped, and the next call to table() starts again from the first function.
            for (auto* fill : registrations)
                fill (t);

            // The local ends here and its contents become the static, so a registration function
            // must not keep the address of the table it was given.
            return t;
        }();

        // The reference stays good until the program destroys its statics at exit. Nothing changes
        // the table after it is built, so lookups need no lock.
        return cases;
    }
}

namespace dawcmd
{
// Gives the case registered for a command id, or a null one when the id has none. An unknown id is
// an ordinary answer here, not an error, so the caller must test the result before calling it.
SessionCase sessionCaseFor (int commandId)
{
    // The first lookup pays for building the whole table; later ones only fetch the reference.
    // Binding by reference matters, as a plain auto would copy the table on each lookup.
    const auto& cases = session_cases_detail::table();
    // Uses find because the table is const and a lookup must not add an entry for an id that is
    // not there.
    const auto it = cases.find (commandId);
    // The end test has to come before the entry is read, since the end iterator points at no
    // entry. For an id that no unit registered, find gives end and the result is null; for a
    // registered id it is the stored case. A unit that stored a null case would look the same to
    // the caller as one that registered nothing.
    return it != cases.end() ? it->second : nullptr;
}
}
