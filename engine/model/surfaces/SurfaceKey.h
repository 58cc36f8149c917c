#pragma once

namespace tracktion::engine
{

/** The non-channel keys and transport controls of a control surface, as they are handed
    to the host's key hook. The numbers are stable: hosts keep tables indexed by them. */
enum class SurfaceKey : int
{
    play = 0,
    stop = 1,
    record = 2,
    home = 3,
    end = 4,
    rewind = 5,             // value 1 pressed, 0 released
    fastForward = 6,        // value 1 pressed, 0 released
    jogWheel = 7,           // value: the jog amount
    markIn = 8,
    markOut = 9,
    jumpToMarkIn = 10,
    jumpToMarkOut = 11,
    automationReading = 12,
    automationWriting = 13,
    beatsSecondsMode = 14,
    save = 15,
    saveAs = 16,
    armAll = 17,
    zoomIn = 18,
    zoomOut = 19,
    zoomToFit = 20,
    zoomFitToTracks = 21,
    zoomToSelection = 22,
    zoomTracksIn = 23,
    zoomTracksOut = 24,
    createMarker = 25,
    nextMarker = 26,
    previousMarker = 27,
    goToMarker = 28,        // value: the marker index, bank offset added
    undo = 29,
    redo = 30,
    abort = 31,
    abortRestart = 32,
    cut = 33,
    copy = 34,
    paste = 35,
    insertPaste = 36,
    deleteSelected = 37,
    deleteRegion = 38,
    split = 39,
    freeze = 40,
    insertTempoChange = 41,
    insertPitchChange = 42,
    insertTimeSigChange = 43,
    setTempo = 44,          // value: the tempo in BPM
    videoWindow = 45,
    mixerWindow = 46,       // value 1 show, 0 hide (also the next two)
    midiEditorWindow = 47,
    trackEditorWindow = 48,
    browserWindow = 49,
    actionsWindow = 50,
    userAction = 51,        // value: the action number
    clearAllSolo = 52,
    clearAllMute = 53,
    loop = 54,
    punch = 55,
    click = 56,
    snap = 57,
    followTimecode = 58,
    inputMonitor = 59,
    scroll = 60,
    nudgeLeft = 61,
    nudgeRight = 62,
    scrollTracksUp = 63,
    scrollTracksDown = 64,
    scrollTracksLeft = 65,
    scrollTracksRight = 66,
    pluginOnOff = 67,
    soloPluginTrack = 68,
    trackPluginsOnOff = 69,
    masterPluginsOnOff = 70,
    pluginPreset = 71       // value: the preset step
};

/** How many keys there are; every key is below this. */
inline constexpr int numSurfaceKeys = 72;

} // namespace tracktion::engine
