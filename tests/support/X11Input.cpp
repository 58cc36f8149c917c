// Synthetic input with XTest and file drops with XDND. Kept apart: Xlib's macros must not
// meet other sources.
#include "X11Input.h"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace qtest::xinput
{

// Keeps the Xlib types out of the header. `display` stays null when the connection failed, and
// `xtest` is then false as well.
struct Hands::State
{
    Display* display = nullptr;
    bool xtest = false;

    Atom atom (const char* name) const { return XInternAtom (display, name, False); }

    // Waits until the server has processed the requests sent so far. False keeps the received
    // events in the queue, where `dropFiles` reads them.
    void settle() const { XSync (display, False); }
};

Hands::Hands (const juce::String& displayName) : state (std::make_unique<State>())
{
    state->display = XOpenDisplay (displayName.toRawUTF8());

    if (state->display != nullptr)
    {
        int event = 0, error = 0, major = 0, minor = 0;
        state->xtest = XTestQueryExtension (state->display, &event, &error, &major, &minor) == True;
    }
}

Hands::~Hands()
{
    if (state->display != nullptr)
        XCloseDisplay (state->display);
}

bool Hands::isReady() const               { return state->display != nullptr && state->xtest; }
unsigned long Hands::rootWindow() const   { return state->display != nullptr ? DefaultRootWindow (state->display) : 0; }

// The input calls use the connection without checking it, so `isReady` must have answered true
// before them. Screen -1 means the one the pointer is on.
void Hands::moveTo (int x, int y)
{
    XTestFakeMotionEvent (state->display, -1, x, y, CurrentTime);
    state->settle();
}

void Hands::press (int button)
{
    XTestFakeButtonEvent (state->display, (unsigned) button, True, CurrentTime);
    state->settle();
}

void Hands::release (int button)
{
    XTestFakeButtonEvent (state->display, (unsigned) button, False, CurrentTime);
    state->settle();
}

void Hands::click (int x, int y, int button)
{
    moveTo (x, y);
    press (button);
    release (button);
}

// Both clicks go out without waiting for the server in between, which keeps them close enough
// together to count as a double click; two calls of `click` would wait after every step.
void Hands::doubleClick (int x, int y)
{
    moveTo (x, y);

    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (state->display, 1, True, CurrentTime);
        XTestFakeButtonEvent (state->display, 1, False, CurrentTime);
    }

    state->settle();
}

// "ctrl+shift+t" becomes Control_L, Shift_L and t, pressed in that order and released in reverse.
// The codes are looked up before the first press, so an unknown name returns false without leaving
// a modifier held down.
bool Hands::key (const std::string& combination)
{
    auto parts = juce::StringArray::fromTokens (juce::String (combination), "+", "");
    std::vector<KeyCode> codes;

    for (int i = 0; i < parts.size(); ++i)
    {
        auto name = parts[i].trim();
        const bool last = i == parts.size() - 1;

        // Only the parts before the last are translated, so the final part has to be an X key name
        // itself.
        if (! last)
            name = name.equalsIgnoreCase ("ctrl") ? "Control_L" : name.equalsIgnoreCase ("shift") ? "Shift_L"
                 : name.equalsIgnoreCase ("alt") ? "Alt_L" : name;

        // A key code says nothing about the shift level: "T" presses the same key as "t", and a
        // capital needs "shift+t".
        const auto sym = XStringToKeysym (name.toRawUTF8());
        const auto code = sym != NoSymbol ? XKeysymToKeycode (state->display, sym) : 0;

        if (code == 0)
            return false;

        codes.push_back (code);
    }

    for (auto code : codes)
        XTestFakeKeyEvent (state->display, code, True, CurrentTime);

    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent (state->display, *it, False, CurrentTime);

    state->settle();
    return true;
}

namespace
{
    /** The deepest window under the root point that takes XDND drops, and its version. */
    std::pair<Window, long> xinputDropTarget (Display* display, Atom aware, int x, int y)
    {
        // Walks down from the root, asking at each level which child holds the point; x and y stay
        // root coordinates throughout. A deeper window with the property replaces the one found
        // before, and one without it leaves that result standing. The walk ends where no child
        // lies under the point.
        const auto root = DefaultRootWindow (display);
        Window at = root, found = 0;
        long version = 0;

        for (;;)
        {
            int cx = 0, cy = 0;
            Window child = 0;

            if (! XTranslateCoordinates (display, root, at, x, y, &cx, &cy, &child) || child == 0)
                break;

            Atom type = 0;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;

            if (XGetWindowProperty (display, child, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &left, &data) == Success
                && data != nullptr && count == 1)
            {
                found = child;
                // Xlib hands out format 32 data as an array of C longs, 8 bytes each on 64-bit
                // Linux, so it must not be read as a 32-bit integer.
                version = (long) *reinterpret_cast<unsigned long*> (data);
            }

            if (data != nullptr)
                XFree (data);

            at = child;
        }

        return { found, version };
    }

    juce::String xinputUriList (const juce::StringArray& paths)
    {
        juce::String text;

        for (auto& p : paths)
            text << "file://" << juce::URL::addEscapeChars (p, false).replace ("%2F", "/") << "\r\n";

        return text;
    }
}

bool Hands::dropFiles (int x, int y, const juce::StringArray& paths, int timeoutMs, juce::String& whyNot)
{
    auto* d = state->display;
    const Atom aware = state->atom ("XdndAware"), enter = state->atom ("XdndEnter"), position = state->atom ("XdndPosition"),
               status = state->atom ("XdndStatus"), drop = state->atom ("XdndDrop"), finished = state->atom ("XdndFinished"),
               leave = state->atom ("XdndLeave"), selection = state->atom ("XdndSelection"), copy = state->atom ("XdndActionCopy"),
               uriList = state->atom ("text/uri-list"), targets = state->atom ("TARGETS");

    moveTo (x, y);
    const auto [target, targetVersion] = xinputDropTarget (d, aware, x, y);

    if (target == 0)
    {
        whyNot = "no window under the point takes dropped files";
        return false;
    }

    // The dragging file manager's own window: unmapped, it owns the selection and gets the answers.
    const auto source = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    // The selection is owned before the first message goes out, because the window may ask for the
    // data as soon as it hears of the drag.
    XSetSelectionOwner (d, selection, source, CurrentTime);
    const auto payload = xinputUriList (paths).toStdString();

    // The first data field is the source window in every message, which tells the target whom to
    // answer.
    auto send = [&] (Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) source;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (d, target, False, NoEventMask, &e);
        XFlush (d);
    };

    // The version, at most 3 and no higher than the target's own, goes into the top byte: 3 gives
    // 0x3000000. The lowest bit stays clear, which says that the types are listed in the message
    // itself, here a single one.
    const long version = std::min (3L, targetVersion);
    send (enter, version << 24, (long) uriList, 0, 0);

    // `moving` lasts until a drop is sent and `dropped` until the target reports the end. Requests
    // for the data are served in both, since a window may also ask after the drop.
    enum class Stage { moving, dropped, done };
    auto stage = Stage::moving;
    bool accepted = false, servedData = false, finishedOk = false;
    int positionsSent = 0;
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Two positions, one pixel apart: the first makes the window ask for the data, the
    // second, once it holds the data, shows it the files under the pointer.
    auto sendPosition = [&]
    {
        // The root position is packed with x in the upper 16 bits and y in the lower: (300, 200)
        // gives 300 * 65536 + 200 = 19661000. The second call sends 301 for x.
        const int px = x + (positionsSent % 2);
        send (position, 0, ((long) px << 16) | (long) y, CurrentTime, (long) copy);
        ++positionsSent;
    };
    sendPosition();

    while (stage != Stage::done && juce::Time::getMillisecondCounter() < until)
    {
        // Xlib's own queue is asked first, since `poll` sees only the socket and would miss events
        // already read from it. The 50 ms limit brings the loop back to its deadline when nothing
        // arrives.
        if (XPending (d) == 0)
        {
            pollfd fd { ConnectionNumber (d), POLLIN, 0 };
            ::poll (&fd, 1, 50);

            if (XPending (d) == 0)
                continue;
        }

        XEvent e {};
        XNextEvent (d, &e);

        if (e.type == SelectionRequest)
        {
            const auto& r = e.xselectionrequest;
            XEvent answer {};
            answer.xselection.type = SelectionNotify;
            answer.xselection.display = d;
            answer.xselection.requestor = r.requestor;
            answer.xselection.selection = r.selection;
            answer.xselection.target = r.target;
            answer.xselection.time = r.time;
            // Naming the property tells the requestor where its data lies, so the property has to
            // be written before the answer is sent.
            answer.xselection.property = r.property;

            if (r.target == uriList)
            {
                XChangeProperty (d, r.requestor, r.property, uriList, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (payload.data()), (int) payload.size());
                servedData = true;
            }
            else if (r.target == targets)
            {
                // Format 32 data is passed as C longs, which is what `Atom` is; the count of 2
                // means items, not bytes.
                const Atom offered[] = { targets, uriList };
                XChangeProperty (d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (offered), 2);
            }
            else
            {
                // A property of 0 (None) tells the requestor that this type is refused.
                answer.xselection.property = 0;
            }

            XSendEvent (d, r.requestor, False, NoEventMask, &answer);
            XFlush (d);

            // The count keeps a further request for the data from sending a third position.
            if (servedData && positionsSent < 2)
                sendPosition();

            continue;
        }

        if (e.type != ClientMessage)
            continue;

        if (e.xclient.message_type == status && stage == Stage::moving)
        {
            // Bit 0 is the target's consent to a drop at this position. A later status overwrites
            // an earlier one, so a refusal of the first position does not settle the matter.
            accepted = (e.xclient.data.l[1] & 1) != 0;

            // Consent alone is not enough: the drop waits until the data has been served and the
            // second position is out.
            if (servedData && accepted && positionsSent >= 2)
            {
                send (drop, 0, CurrentTime, 0, 0);
                stage = Stage::dropped;
            }
        }
        else if (e.xclient.message_type == finished)
        {
            finishedOk = true;
            stage = Stage::done;
        }
    }

    // The reason names the earliest step that is missing: no request for the data, then no
    // consent, then no end reported.
    if (stage != Stage::done)
    {
        send (leave, 0, 0, 0, 0);
        whyNot = ! servedData ? "the window never asked for the files"
               : ! accepted ? "the window did not accept the files"
                            : "the window did not finish the drop";
    }

    // Destroying the window also gives up the selection, so it has to live until the handshake is
    // over.
    XDestroyWindow (d, source);
    state->settle();
    return finishedOk;
}

} // namespace qtest::xinput
