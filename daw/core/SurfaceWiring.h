#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace tracktion::engine
{
    class AudioTrack;
    class AutomatableParameter;
    class AuxSendPlugin;
    class DeviceChainPlugin;
    class Edit;
    class Track;
    enum class SurfaceKey;
}

namespace dawcore
{
    class Session;

    /** The session's side of the engine's control surfaces: the hooks the surfaces' manager
        calls for a strip's fader, pan, send and keys, a surface's other keys and parameter
        controls and its key lights, and the push of the tracks' levels and the lights back to
        the surfaces. Every move or key becomes a catalogue command run through Session::run
        (the window's frame where there is one) or a short notice through the host; a hand on
        a fader holds its feedback off for a moment. Message thread. */
    class SurfaceWiring
    {
    public:
        explicit SurfaceWiring (Session&);
        /** Empties the hooks when they are still this session's. */
        ~SurfaceWiring();

        /** Installs the hooks on the engine's control-surface manager: the key, parameter and
            light hooks, then the strip hooks. Every hook of an event answers true, also when
            it did nothing, so the manager never falls back to its own handling; a session the
            host holds off (`remoteHeldOff`) ignores the surfaces. */
        void wire();
        /** Empties every hook wire installed. */
        void unwire();

        /** Whether a track belongs to this session's edit. */
        bool isOurs (const tracktion::engine::Track& track) const;
        /** A short notice for the surface's user; the same one again within noticeQuietMs is
            not shown again. */
        void say (const juce::String& text);
        /** A command's arguments from key and value pairs. */
        static juce::var args (std::initializer_list<std::pair<const char*, juce::var>> pairs);
        /** Runs a catalogue command for the surface; a refusal is said, and false. */
        bool invoke (const juce::String& key, const juce::var& args);
        /** The surface fader position that shows a chain's level: the level its gain lane
            plays at the playhead when it has one, else the chain's own. */
        std::optional<float> faderPositionOf (tracktion::engine::DeviceChainPlugin* chain) const;

        bool movedFader (const juce::String& name, tracktion::engine::DeviceChainPlugin* chain, float value, bool isDelta);
        bool movedPan (tracktion::engine::Track& track, float value, bool isDelta);
        bool movedSend (tracktion::engine::AudioTrack& track, tracktion::engine::AuxSendPlugin& send, float position);
        /** A surface key (SurfaceKeys.cpp): a command, a notice or one of the key rules; false
            leaves the key to the engine (the wind, the fast-forward and the jog). */
        bool pressedKey (tracktion::engine::SurfaceKey key, float value);
        bool movedParameter (tracktion::engine::AutomatableParameter& parameter, float value, bool pressed);
        std::optional<bool> keyLight (tracktion::engine::SurfaceKey key) const;

        /** Moves the surface faders to the tracks' positions, leaving alone those a hand holds;
            a hold that ended releases the host's ride of that channel. */
        void syncFaders();
        /** Sends the automation, snap and follow lights when they changed. */
        void syncLights();
        /** Sends a channel's ("master" or a track's) fader position to the surfaces. */
        void pushFader (const juce::String& channel);

        /** How long a surface fader a hand moved is left alone after the move. */
        static constexpr juce::uint32 holdMs = 350;
        /** A repeat of the last notice within this long is not shown again. */
        static constexpr juce::uint32 noticeQuietMs = 2500;

        /** Until when a surface fader a hand moved is left alone, by channel name (the host's
            millisecond clock). */
        std::map<juce::String, juce::uint32> touchHolds;
        /** The fader position last sent to or received from the surfaces, by channel name. */
        std::map<juce::String, float> lastFader;
        /** The last notice and when it was shown. */
        juce::String noticeText;
        juce::uint32 noticeAt = 0;
        /** Whether a surface is in use (the host's look at the devices sets it), and the
            lights last sent (-1: none yet). */
        bool present = false;
        int lightBits = -1;
        /** Counts the pushes to the surface faders (tests read it). */
        int pushCount = 0;

    private:
        Session& session;
        bool wired = false;

        JUCE_DECLARE_NON_COPYABLE (SurfaceWiring)
    };

    /** True while any audio track of the session's edit writes automation (its mode is not
        read). */
    bool automationArmed (const Session&);

    /** Whether a track is armed to record: a MIDI track (by its stored kind, else by what it
        holds) through its MIDI input, an audio track through the input that feeds it. */
    bool trackArmedToRecord (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);
}
