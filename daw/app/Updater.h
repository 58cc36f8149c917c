#pragma once

#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The application's update state: the feed check, the offer, the download and the
    hand-over to the installer script, and the files by which an installation reports back
    across a relaunch ("update.started", "update.result", "update.log" in the log folder). */
namespace qupdate
{
    /** One validated appcast entry. */
    struct Info
    {
        juce::String version;
        juce::int64 build = 0;
        juce::String url;
        juce::String sha256;
        juce::String notes;
        /** The feed's "signature": the hexadecimal Ed25519 signature of the entry's build and
            digest (empty when the feed gives none). It plays no part in accepting an entry. */
        juce::String signature;
        bool localFeed = false;
    };

    /** What the installer left for the next launch. */
    struct Outcome
    {
        bool present = false;
        bool ok = false;
        bool told = false;
        juce::int64 build = 0;
        juce::String reason;
    };

    //==============================================================================
    /** The log folder: QUORVEL_LOG_DIR when set and not empty, else
        "~/.local/state/Quorvel/logs". Not created here. */
    juce::File stateDir();

    /** Notes that this build started: writes "update.started" (the build number) in the log
        folder and removes the ".quorvel-old" and ".quorvel-bad" copies an installer left
        beside the application, on a short background thread. */
    void noteStarted (const juce::File& application, juce::int64 build);

    /** The maker's feed: the product's web address and "/v1/updates/daw/appcast.json". */
    juce::String defaultFeedUrl();

    /** QUORVEL_UPDATE_URL when set and not empty; else the baked-in address when usable;
        else the default. */
    juce::String feedUrl (const juce::String& defaultUrl, const juce::String& bakedUrl);

    /** False for "", true for anything but "file://"; a "file://" address only when the file
        after the first "file://" exists. */
    bool bakedDefaultUsable (const juce::String& url);

    /** The feed text, or "" on any failure. "file://" (exactly that case) reads a local
        file; "https://" (any case) is fetched with a 10 s connection time-out and the
        certificate checked; everything else reads nothing. Any thread. */
    juce::String fetchText (const juce::String& url);

    std::optional<Info> parseAppcast (const juce::String& text);

    /** A "file://" feed may name a "file://" or "https://" archive, any feed an "https://" one. */
    bool channelAllowsUpdateUrl (const juce::String& feedUrl, const juce::String& updateUrl);

    /** Fetches and validates the appcast on a short thread; the callback runs on the message thread. */
    void checkAsync (const juce::String& feedUrl, std::function<void (std::optional<Info>)> callback);

    Outcome readOutcome (const juce::File& resultFile);
    juce::String outcomeNotice (const Outcome&, const juce::String& currentVersion);
    void markOutcomeTold (const juce::File& resultFile);

    //==============================================================================
    /** The update key's id: the first 10 hexadecimal digits, upper case, of the SHA-256 of
        the 32 bytes of the update key built into the program; "" when it has none. */
    juce::String ownTeamId();

    /** The key id every update must be signed for (ownTeamId; nothing else is read). */
    juce::String expectedTeamIdForUpdate();

    /** The text an update feed entry's signature covers. */
    juce::String signedText (juce::int64 build, const juce::String& sha256);

    /** True when the entry's signature (128 hexadecimal digits) is the Ed25519 signature of
        its build and digest by the built-in update key. False without a key. */
    bool signatureVerifies (const Info&);

    /** "" when this copy can replace itself, else the reason shown to the user. */
    juce::String installBlocker (const juce::File& application);

    /** True when a process other than this one runs from "<application>/bin/" (its command
        line or its executable), leaving out the engine's plug-in scanner children. */
    bool otherInstanceRunning (const juce::File& application);

    /** The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, "" when it
        cannot be opened. Reads in 64 KiB chunks. */
    juce::String sha256Of (const juce::File&);

    /** Copies ("file://" exactly) or downloads ("https://", any case) into the destination,
        which is removed first and created new, never followed through a link. True when the
        copy worked, or when a download wrote more than 0 bytes. */
    bool fetchFile (const juce::String& url, const juce::File& destination);

    /** "" when the archive is there, not empty and has the expected digest (any case). */
    juce::String downloadProblem (const juce::File& archive, const juce::String& expectedSha256);

    /** Makes a private folder ("quorvel-update-XXXXXX", mode 0700) in the temporary folder
        (TMPDIR, else /tmp) and answers the archive's place in it; an empty file on failure. */
    juce::File makeDownloadPlace (juce::int64 build);

    /** Downloads and checks the archive on a short thread; the callback (message thread)
        gets the archive and "" or the problem. A problem leaves no archive and no folder. */
    void downloadAsync (const Info&, std::function<void (juce::File archive, juce::String problem)> callback);

    /** "/bin/sh", the script, then the installer's eight arguments ("-" for empty ones). */
    juce::StringArray installerArgv (const juce::File& script, int processId, const juce::File& archive,
                                     const juce::File& application, const juce::String& sha256,
                                     const juce::String& relaunchCommand, const juce::String& expectedTeam,
                                     juce::int64 build, int waitSeconds);

    /** The installer script's text (the build makes it from quorvel-install-update.sh). */
    const char* installerScriptText();

    //==============================================================================
    /** What the update flow needs of the application. Each session of the flow takes a copy;
        `alive` tells, on the message thread, whether the application still exists. */
    struct Host
    {
        juce::File application;             // the app root being updated
        bool buildTree = false;             // runs from a build tree: never updates
        juce::int64 build = 0;
        juce::String versionText;           // "0.19.7 (1963)"
        int processId = 0;
        std::function<bool()> alive;
        std::function<juce::Component*()> parent;
        std::function<void (const juce::String& verb, std::function<void()>)> askAboutRunningExport;
        std::function<void (const juce::String& label, std::function<void()>, bool honourDeclines)> confirmSaveThen;
        std::function<void()> quit;
    };

    /** Starts one check against the feed; interactive checks report every result, the
        automatic one only an offer. */
    void checkForUpdates (const Host&, bool interactive);

    /** The message-thread half of a check. */
    void handleCheckResult (const Host&, bool interactive, const juce::String& feed, const std::optional<Info>&);

    /** At start-up: removes the outcome of an update that worked and tells, once, about one
        that failed. Nothing from a build tree. */
    void reportLastOutcome (const Host&);

    void offerUpdate (const Host&, const Info&);
    void beginInstall (const Host&, const Info&);
    void finishInstall (const Host&, const juce::File& archive, const Info&, const juce::String& expectedTeam);

    /** Writes the script beside the archive, starts it and asks the application to quit.
        False (and no quit) when the script could not be written or started. */
    bool installAndRelaunch (const Host&, const juce::File& archive, const Info&, const juce::String& expectedTeam);
}
