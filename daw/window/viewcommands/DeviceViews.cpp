// How the device dock draws the built-in devices and how the mixer draws its meters: the
// face switches, the width scope, the spectrogram's three switches, the expanded device
// view, folding a box, the meter look and a strip's meter history. They change only looks:
// no undo step, nothing in the edit.
#include "daw/window/viewcommands/ViewCall.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/MeterLook.h"

#include <array>

namespace device_view_commands_detail
{
    using Call = dawwindow::ViewCall;
    using FaceViews = dawwindow::SnapshotState::FaceViews;

    /** One face switch: its argument, the window's flag, the chain views' setter (null: the
        views' member is written directly) and the reply's name when the reply is the
        face-flag reply (null: {"ok": true}). */
    struct FaceSwitch
    {
        // The number this row's command is registered under in the operation table.
        int id;
        const char* arg;
        bool FaceViews::* flag;
        // Each row sets either this or `member`. faceSwitch tests the setter first and otherwise
        // writes through `member`, so a row with both null would write through a null member
        // pointer.
        void (DeviceChainView::* setter) (bool);
        bool DeviceChainView::* member;
        const char* flagReply;
    };

    // The count must grow with the rows. Too small a number does not compile; too large a one
    // leaves zeroed rows at the end, which would be registered under id 0.
    constexpr std::array<FaceSwitch, 11> faceSwitches { {
        { 11000, "scope", &FaceViews::compScope, &DeviceChainView::setCompScope, nullptr, nullptr },
        { 11057, "tape", &FaceViews::gateTape, &DeviceChainView::setGateTape, nullptr, "tape" },
        { 11058, "tapes", &FaceViews::multibandTapes, &DeviceChainView::setMbTapes, nullptr, nullptr },
        { 11059, "cards", &FaceViews::saturationCards, &DeviceChainView::setSatCards, nullptr, nullptr },
        { 11060, "tapes", &FaceViews::ottTapes, nullptr, &DeviceChainView::ottTapes, nullptr },
        { 11061, "scope", &FaceViews::clipperScope, &DeviceChainView::setClipScope, nullptr, "scope" },
        { 11062, "scope", &FaceViews::overdriveScope, &DeviceChainView::setOdScope, nullptr, "scope" },
        { 11063, "tape", &FaceViews::saturationTape, &DeviceChainView::setSatTape, nullptr, "tape" },
        { 11064, "tape", &FaceViews::delayTape, &DeviceChainView::setDelayTape, nullptr, "tape" },
        { 11065, "tape", &FaceViews::reverbTape, &DeviceChainView::setRevTape, nullptr, "tape" },
        { 11066, "print", &FaceViews::irPrint, &DeviceChainView::setIrPrint, nullptr, nullptr },
    } };

    /** The expanded device view in the lower band, when it is open. */
    DeviceChainView* zoomViewOf (DawComponent& window)
    {
        return dawsession::deviceZoomView (window);
    }

    /** Calls the function on the dock's chain view and on the zoom view, each when there is one. */
    template <typename Fn>
    void onBothViews (DawComponent& window, Fn&& fn)
    {
        // Both views get the same call, so the dock and the expanded view draw a device alike;
        // either pointer may be null.
        for (auto* view : { window.deviceView.get(), zoomViewOf (window) })
            if (view != nullptr)
                fn (*view);
    }

    // The shared body of all face switches: it works out the new state, keeps it in the window,
    // hands it to the views and owes a snapshot. The row supplies everything that differs.
    juce::var faceSwitch (Call& call, const FaceSwitch& row)
    {
        auto& window = call.window;
        auto& flag = window.faceViews.*row.flag;
        const bool on = call.hasArg (row.arg) ? call.boolArg (row.arg, true) : ! flag;
        // The window keeps the flag itself, so the choice holds even when neither chain view
        // exists, and snapshotViews reads it from there.
        flag = on;

        onBothViews (window, [&row, on] (DeviceChainView& view)
        {
            if (row.setter != nullptr)
                (view.*row.setter) (on);
            else
                view.*row.member = on;
        });

        window.freshSnapshotOwed = true;
        return row.flagReply != nullptr ? DawComponent::faceViewFlagReply (row.flagReply, on) : Call::ok();
    }

    // A table entry receives only the call, so the row number is built into a function of its own
    // for each row.
    template <size_t Row>
    juce::var faceSwitchCase (Call& call)
    {
        return faceSwitch (call, faceSwitches[Row]);
    }

    template <size_t... Rows>
    void registerFaceSwitches (dawwindow::ViewOperationTable& table, std::index_sequence<Rows...>)
    {
        ((table[faceSwitches[Rows].id] = faceSwitchCase<Rows>), ...);
    }

    // The order is the stored value: polar is 0, level 1, lissa 2. The setter, the cycling and the
    // reply's names in widthField rely on it, so they change together.
    const char* const scopeNames[] = { "polar", "level", "lissa" };

    juce::var widthField (Call& call)
    {
        auto& window = call.window;
        // Without an argument the scope moves on by one and wraps: from 2, (2 + 1) % 3 gives 0. A
        // given scope replaces this value.
        int scope = (window.faceViews.widthScope + 1) % 3;

        if (call.hasArg ("scope"))
        {
            const auto text = call.strArg ("scope");
            const auto* found = std::find_if (std::begin (scopeNames), std::end (scopeNames), [&text] (const char* n) { return text == n; });

            // An unknown name is refused before anything is stored, so the current scope stays.
            if (found == std::end (scopeNames))
                return Call::fail ("scope is one of polar, level, lissa (got \"" + text + "\")");

            // The distance from the start of the array is the index, so "lissa" gives 2.
            scope = (int) (found - std::begin (scopeNames));
        }

        window.faceViews.widthScope = scope;
        onBothViews (window, [scope] (DeviceChainView& view) { view.setWidthScope (scope); });
        window.freshSnapshotOwed = true;

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("scope", scope == 1 ? "level" : scope == 2 ? "lissa" : "polar");
        return reply;
    }

    juce::var spectrogramView (Call& call)
    {
        auto& window = call.window;
        // Tells a call with settings from a bare one; only the bare call flips the picture further
        // down.
        const bool any = call.hasArg ("picture") || call.hasArg ("under") || call.hasArg ("full");

        if (call.hasArg ("picture"))
        {
            // Spaces and capitals are forgiven, so " Ridge " counts as ridge.
            const auto picture = call.args.getProperty ("picture", "tape").toString().trim().toLowerCase();

            if (picture != "tape" && picture != "ridge")
                return Call::fail ("picture must be \"tape\" or \"ridge\"");

            window.spectrogramPicture = picture == "ridge" ? 1 : 0;
        }

        if (call.hasArg ("under"))
        {
            const auto under = call.args.getProperty ("under", "bands").toString().trim().toLowerCase();
            // The stored modes are 0 for off, 1 for bands and 2 for notes; -1 only marks an
            // unknown word and is never stored.
            const int mode = under == "off" ? 0 : under == "bands" ? 1 : under == "notes" ? 2 : -1;

            // The picture read above stays.
            if (mode < 0)
                return Call::fail ("under must be \"off\", \"bands\" or \"notes\"");

            window.spectrogramUnder = mode;
        }

        if (call.hasArg ("full"))
            window.spectrogramFull = call.boolArg ("full", false);

        if (! any)
            window.spectrogramPicture = window.spectrogramPicture == 1 ? 0 : 1;

        // The views take all three settings together, so the ones this call did not name are
        // passed on with their current values. The copies let the function capture plain values.
        const int picture = window.spectrogramPicture, under = window.spectrogramUnder;
        const bool full = window.spectrogramFull;
        onBothViews (window, [=] (DeviceChainView& view) { view.setSpectrogramView (picture, under, full); });
        window.freshSnapshotOwed = true;
        return Call::ok();
    }

    /** The first device of the focused chain that has an expanded view: an EQ or dynamic-EQ
        bank, or a device with knobs other than the gain and the send-return; empty for none. */
    juce::String firstExpandableType (DawComponent& window)
    {
        if (window.deviceView == nullptr)
            return {};

        // The chain the engine plays; one it does not play yet reads as it was set.
        auto& host = window.deviceView->getHost();
        auto chain = host.getMonitor().getChain();

        if (! chain.getProperty ("entries", {}).isArray())
            chain = host.chainAsSet();

        if (auto* entries = chain["entries"].getArray())
            for (const auto& entry : *entries)
            {
                const auto type = entry["type"].toString();

                // Both EQ types are accepted by name, without asking for parameter specs.
                if (type == "eq" || type == "dynamic_eq")
                    return type;

                // A device without specs is passed over and the search goes on. In a chain of
                // gain, comp and eq the answer is "comp" if it has specs, otherwise "eq".
                if (type.isNotEmpty() && type != "gain" && type != "send_return" && ! deviceParamSpecs (type).empty())
                    return type;
            }

        return {};
    }

    // A named type is opened. Without one the command works as a switch: it closes an expanded
    // view that is open, or else expands the first suitable device of the focused chain.
    juce::var deviceZoom (Call& call)
    {
        auto& window = call.window;
        auto type = call.strArg ("type").trim();

        if (type.isEmpty())
        {
            if (zoomViewOf (window) != nullptr)
            {
                window.closeDeviceZoom();
                return Call::ok();
            }

            type = firstExpandableType (window);

            if (type.isEmpty())
                return Call::fail ("no device to expand on the focused track");
        }

        // The -1 asks for no particular occurrence; viewChoices writes a type with a negative
        // occurrence without a "#" number.
        window.openDeviceZoom (type, -1, {});
        return Call::ok();
    }

    juce::var deviceFold (Call& call)
    {
        auto& window = call.window;

        if (window.deviceView == nullptr)
            return Call::fail ("no device dock");

        const auto device = call.strArg ("device").trim();

        if (device.isEmpty())
            return Call::fail ("view.device_fold needs a device: comp | comp#1 | eq | dynamic_eq | plugin:<index>");

        // Three wishes in one number: 1 folds, 0 unfolds, and -1 says that the call named no
        // state.
        const int mode = call.hasArg ("folded") ? (call.boolArg ("folded", false) ? 1 : 0) : -1;
        const int state = window.deviceView->setDeviceFolded (device, mode);

        // A negative state means the dock has no such box. The text names the focused node,
        // because the device may well sit on another track.
        if (state < 0)
            return Call::fail ("no " + device + " box on the device dock (it shows " + window.focusedNode + ")");

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("device", device);
        reply.getDynamicObject()->setProperty ("folded", state == 1);
        return reply;
    }

    juce::var meterStyle (Call& call)
    {
        // Starts from the current look, and fromName fills in the named one. A name it does not
        // know ends the command before any look is applied.
        auto style = meterlook::current();

        if (! meterlook::fromName (call.strArg ("style"), style))
            return Call::fail ("style must be one of phosphor|solid|blocks|dots|scan|mono");

        applyMeterStyle (style);
        call.window.repaint();
        call.window.freshSnapshotOwed = true;
        return Call::ok();
    }

    juce::var meterHistory (Call& call)
    {
        auto& window = call.window;
        auto name = call.strArg ("track");

        // Without a track the command acts on the focused node, and the reply carries the name
        // that was really used.
        if (name.isEmpty())
            name = window.focusedNode;

        ChannelStrip* strip = nullptr;

        for (auto* s : window.strips)
            if (s->key == name)
                strip = s;

        if (strip == nullptr)
            return Call::fail ("no mixer strip named '" + name + "'");

        const bool shown = call.hasArg ("history") ? call.boolArg ("history", true) : ! strip->levelHistoryShown;

        // The strip tells its callback itself when it changes; an unchanged state is told too.
        if (shown != strip->levelHistoryShown)
            strip->setLevelHistoryShown (shown);
        else if (strip->onLevelHistoryChanged != nullptr)
            strip->onLevelHistoryChanged (shown);

        window.freshSnapshotOwed = true;
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("track", name);
        // Read back from the strip, not from the wish, so the reply tells the state the strip
        // ended up in.
        reply.getDynamicObject()->setProperty ("history", strip->levelHistoryShown);
        return reply;
    }
}

juce::var DawComponent::faceViewFlagReply (const char* name, bool on)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty (name, on);
    // The text is the same for on and off; it tells the caller that the flag was taken although
    // the picture stays the same.
    reply->setProperty ("note", "a view flag only: this device's face is one picture, so nothing on screen changes");
    return juce::var (reply);
}

namespace dawwindow
{
void registerDeviceViews (ViewOperationTable& table)
{
    using namespace device_view_commands_detail;
    // The face switches register themselves from their array, so a new row there needs no line
    // here; the other commands are entered one by one.
    registerFaceSwitches (table, std::make_index_sequence<faceSwitches.size()>());
    table[11067] = widthField;
    table[11068] = spectrogramView;
    table[10934] = deviceZoom;
    table[11077] = deviceFold;
    table[11002] = meterStyle;
    table[10999] = meterHistory;
}
}
