/*
 * Finds out whether a newer build is published, offers it, and reports how the last install ended.
 * checkAsync() fetches and parses the feed on a background thread, then handleCheckResult()
 * decides on the message thread whether to speak up, and offerUpdate() leads into beginInstall().
 * The outcome of the last install is kept in update.result in stateDir(): reportLastOutcome()
 * tells the user of a failure once, and handleCheckResult() reads the same file so that a failed
 * build is not offered again unasked.
 */
#include "Updater.h"
#include "BuildInfo.h"
#include "CrashReporter.h"
#include "WholeFile.h"

#include "daw/look/Alerts.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"
#include "engine/io/CheckedNumbers.h"

#include <thread>

namespace qupdate
{

namespace
{
    bool startsWithFile (const juce::String& url)    { return url.startsWithIgnoreCase ("file://"); }
    bool startsWithHttps (const juce::String& url)   { return url.startsWithIgnoreCase ("https://"); }

    bool isHexDigest (const juce::String& s)
    {
        return s.length() == 64 && s.containsOnly ("0123456789abcdefABCDEF");
    }

    juce::String lineOf (const juce::StringArray& lines, int i)
    {
        return i < lines.size() ? lines[i].trim() : juce::String();
    }

    void showInfo (const Host& host, const juce::String& title, const juce::String& text)
    {
        dawalerts::show (title, text, juce::MessageBoxIconType::NoIcon, { { "OK", 0, dawalerts::Key::both } },
                         host.parent != nullptr ? host.parent() : nullptr);
    }
}

//==============================================================================
juce::File stateDir()
{
    return crashreport::reportDir();
}

void noteStarted (const juce::File& application, juce::int64 build)
{
    auto logs = stateDir();
    logs.createDirectory();
    wholefile::write (logs.getChildFile ("update.started"), juce::String (build) + "\n", "\n");

    const auto base = application.getFullPathName();
    // Deleting whole folders can take a while, so it happens off the calling thread. The detached
    // thread may outlive this call and therefore holds its own copy of the path.
    std::thread ([base]
    {
        juce::File (base + ".quorvel-old").deleteRecursively();
        juce::File (base + ".quorvel-bad").deleteRecursively();
    }).detach();
}

juce::String defaultFeedUrl()
{
    return juce::String (buildinfo::webAddress) + "/v1/updates/daw/appcast.json";
}

// The environment variable wins, then a usable baked address, then the default. The variable's
// value is not checked here; fetchText() gives empty text for an address it can't use.
juce::String feedUrl (const juce::String& defaultUrl, const juce::String& bakedUrl)
{
    auto fromEnvironment = tracktion::engine::environmentText ("QUORVEL_UPDATE_URL", {});

    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

    return bakedDefaultUsable (bakedUrl) ? bakedUrl : defaultUrl;
}

bool bakedDefaultUsable (const juce::String& url)
{
    if (url.isEmpty())
        return false;

    if (! startsWithFile (url))
        return true;

    return juce::File::createFileWithoutCheckingPath (url.fromFirstOccurrenceOf ("file://", false, true)).existsAsFile();
}

// Failures give empty text, which parseAppcast() turns into no update, so handleCheckResult() sees
// an unreachable feed and a malformed one alike.
juce::String fetchText (const juce::String& url)
{
    if (url.startsWith ("file://"))
    {
        auto path = url.substring (7);
        if (! juce::File::isAbsolutePath (path))
            return {};
        return tracktion::engine::outsideFileText (juce::File (path), tracktion::engine::OutsideTextLimits::settingsFile);
    }

    if (! startsWithHttps (url))
        return {};

    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (10000);

    if (auto stream = juce::URL (url).createInputStream (options))
        return tracktion::engine::outsideStreamText (*stream, tracktion::engine::OutsideTextLimits::settingsFile);

    return {};
}

std::optional<Info> parseAppcast (const juce::String& text)
{
    auto json = tracktion::engine::safeParseJson (text);
    auto* object = json.getDynamicObject();

    if (object == nullptr)
        return std::nullopt;

    if (object->getProperty ("product").toString() != "quorvel-daw")
        return std::nullopt;

    Info info;
    info.version = object->getProperty ("version").toString();
    info.build = tracktion::engine::checked::toInt64 (object->getProperty ("build"));
    info.url = object->getProperty ("url").toString();
    info.sha256 = object->getProperty ("sha256").toString();
    info.notes = object->getProperty ("notes").toString();
    info.signature = object->getProperty ("signature").toString();

    if (info.build < 1 || ! (startsWithFile (info.url) || startsWithHttps (info.url)) || ! isHexDigest (info.sha256))
        return std::nullopt;

    return info;
}

bool channelAllowsUpdateUrl (const juce::String& feed, const juce::String& updateUrl)
{
    return (startsWithFile (feed) && startsWithFile (updateUrl)) || startsWithHttps (updateUrl);
}

void checkAsync (const juce::String& feed, std::function<void (std::optional<Info>)> callback)
{
    juce::Thread::launch ([feed, callback]
    {
        auto info = parseAppcast (fetchText (feed));

        if (info.has_value() && ! channelAllowsUpdateUrl (feed, info->url))
            info.reset();

        if (info.has_value())
            info->localFeed = startsWithFile (feed);

        juce::MessageManager::callAsync ([callback, info] { callback (info); });
    });
}

//==============================================================================
Outcome readOutcome (const juce::File& resultFile)
{
    Outcome o;

    if (! resultFile.existsAsFile())
        return o;

    // The line order is fixed: ok or failed, build, reason, told. The lines "failed", "42", "disk
    // full" read as a failure of build 42 that the user has not been told about; a missing line
    // reads as empty text.
    juce::StringArray lines;
    lines.addLines (tracktion::engine::outsideFileText (resultFile, tracktion::engine::OutsideTextLimits::markerFile));
    auto first = lineOf (lines, 0);

    if (first != "ok" && first != "failed")
        return o;

    o.present = true;
    o.ok = first == "ok";
    o.build = lineOf (lines, 1).getLargeIntValue();
    o.reason = lineOf (lines, 2);
    o.told = lineOf (lines, 3) == "told";
    return o;
}

// Empty text means there is nothing to tell: no outcome, a success, or a failure already told.
// Build 42 with the reason "disk full" begins "The update to build 42 was not installed: disk
// full."; the full stop is added here.
juce::String outcomeNotice (const Outcome& o, const juce::String& currentVersion)
{
    if (! o.present || o.ok || o.told)
        return {};

    juce::String text = o.build >= 1 ? "The update to build " + juce::String (o.build) + " was not installed: "
                                     : juce::String ("The update was not installed: ");
    text << (o.reason.isNotEmpty() ? o.reason : juce::String ("the installer did not say why")) << ".\n\n"
         << "You are still on Quorvel " << currentVersion << ". That build will not be offered again by "
         << juce::String::fromUTF8 ("itself \xe2\x80\x94 File \xe2\x96\xb8 Check for Updates\xe2\x80\xa6 tries it again.");
    return text;
}

void markOutcomeTold (const juce::File& resultFile)
{
    auto o = readOutcome (resultFile);

    if (! o.present || o.told)
        return;

    // Build and reason are written back as they were read, since handleCheckResult() still needs
    // the build to hold back that update.
    wholefile::write (resultFile, juce::String (o.ok ? "ok" : "failed") + "\n" + juce::String (o.build) + "\n"
                                      + o.reason + "\ntold\n", "\n");
}

//==============================================================================
void checkForUpdates (const Host& host, bool interactive)
{
    auto feed = feedUrl (defaultFeedUrl(), {});

    checkAsync (feed, [host, interactive, feed] (std::optional<Info> info)
    {
        handleCheckResult (host, interactive, feed, info);
    });
}

void handleCheckResult (const Host& host, bool interactive, const juce::String& feed, const std::optional<Info>& info)
{
    // This comes first because the result can arrive after the host has gone, and the steps below
    // call the host's functions.
    if (host.alive != nullptr && ! host.alive())
        return;

    if (! info.has_value())
    {
        if (interactive)
            showInfo (host, "Check for Updates", "Couldn't reach the update channel.\n\n" + feed);
        return;
    }

    if (info->build <= host.build)
    {
        if (interactive)
            showInfo (host, "Check for Updates",
                      juce::String::fromUTF8 ("You're up to date \xe2\x80\x94 Quorvel ") + host.versionText + ".");
        return;
    }

    if (host.buildTree)
    {
        if (interactive)
            showInfo (host, "Check for Updates",
                      "Build " + juce::String (info->build) + " is on the channel, but this is a dev build-tree copy. "
                      "Updates install only into the installed app (launch it with quorvel-beta).");
        return;
    }

    if (! interactive)
    {
        auto outcome = readOutcome (stateDir().getChildFile ("update.result"));

        // Only the very build that failed is held back: after a failure of 42, 42 is skipped and
        // 43 is offered. A check the user asked for bypasses this test.
        if (outcome.present && ! outcome.ok && outcome.build >= 1 && outcome.build == info->build)
            return;
    }

    offerUpdate (host, *info);
}

void reportLastOutcome (const Host& host)
{
    if (host.buildTree)
        return;

    auto file = stateDir().getChildFile ("update.result");
    auto outcome = readOutcome (file);

    if (! outcome.present)
        return;

    if (outcome.ok)
    {
        file.deleteFile();
        return;
    }

    auto notice = outcomeNotice (outcome, host.versionText);

    if (notice.isEmpty())
        return;

    // Marked before the alert opens, so quitting with the alert still up does not bring it back at
    // the next launch. The file itself stays, unlike after a success.
    markOutcomeTold (file);
    dawalerts::show ("Update not installed", notice, juce::MessageBoxIconType::WarningIcon,
                     { { "OK", 0, dawalerts::Key::returnKey } }, host.parent != nullptr ? host.parent() : nullptr);
}

void offerUpdate (const Host& host, const Info& info)
{
    auto text = "Quorvel " + info.version + " (" + juce::String (info.build) + juce::String::fromUTF8 (") is available \xe2\x80\x94 you're on ")
              + host.versionText + ".";

    if (info.notes.isNotEmpty())
        text << "\n\n" << info.notes;

    dawalerts::show ("Update available", text, juce::MessageBoxIconType::NoIcon,
                     { { "Install & Relaunch", 1, dawalerts::Key::returnKey }, { "Later", 0, dawalerts::Key::escapeKey } },
                     host.parent != nullptr ? host.parent() : nullptr,
                     [host, info] (int result)
    {
        // The answer can come long after offerUpdate() has returned, so host and info are captured
        // by value. alive() is asked here and once more after the export and save questions, which
        // can take just as long.
        if (result != 1 || (host.alive != nullptr && ! host.alive()))
            return;

        host.askAboutRunningExport ("Install", [host, info]
        {
            host.confirmSaveThen ("installing the update", [host, info]
            {
                if (host.alive == nullptr || host.alive())
                    beginInstall (host, info);
            }, false);
        });
    });
}

} // namespace qupdate
