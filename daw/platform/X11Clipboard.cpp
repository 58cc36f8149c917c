/*
 * Asks the CLIPBOARD owner for one target at a time and collects the answer. `types` and `data`
 * both go through `convert`, which opens a connection, makes a window to receive the answer, and
 * runs its own small event loop until the data is complete or the time is up. A long answer comes
 * in chunks by the INCR protocol, which the same loop follows. TARGETS arrives as atoms, which
 * `types` turns into names.
 */
#include "daw/platform/X11Clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

namespace x11clipboard
{
namespace x11_clipboard_detail
{
    /** How long the owner has to answer one request. */
    constexpr int answerWaitMs = 400;

    /** Whether the selection's owner is one of this program's own windows (text copied
        in its own editors): the program would have to answer the request on the thread
        that waits for the answer, so nothing is asked. The server gives each client its
        own range of ids; the ids of one client agree above the server's usual 21-bit
        per-client part. */
    bool ownedByThisProgram (Window owner)
    {
        // Only the bits above the lowest 21 are compared: 0x4400007 and 0x4400123 both give 0x22
        // and count as one client, while 0x4600001 gives 0x23.
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                if (const auto handle = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()); handle != 0)
                    if ((handle >> 21) == (owner >> 21))
                        return true;

        return false;
    }

    /** One request for the selection converted to a target; the property's bytes (and its
        type) once the owner answered, following an incremental transfer to its end. */
    bool convert (const char* target, juce::MemoryBlock& bytes, juce::String* typeName = nullptr, juce::Array<Atom>* atoms = nullptr)
    {
        Display* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        const Atom clipboard = XInternAtom (display, "CLIPBOARD", False);
        const Atom wanted = XInternAtom (display, target, False);
        const Atom property = XInternAtom (display, "QUORVEL_CLIPBOARD", False);
        const Atom incr = XInternAtom (display, "INCR", False);
        bool answered = false;

        const Window owner = XGetSelectionOwner (display, clipboard);

        if (owner != None && ! ownedByThisProgram (owner))
        {
            const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
            // Selected before the request goes out, since the chunks of an incremental transfer
            // are announced only by property events on this window, which is never mapped.
            XSelectInput (display, window, PropertyChangeMask);
            XConvertSelection (display, clipboard, wanted, property, window, CurrentTime);
            XFlush (display);

            auto readProperty = [&] (Atom& type, bool remove) -> bool
            {
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;

                if (XGetWindowProperty (display, window, property, 0, 0x7fffffff, remove ? True : False, AnyPropertyType,
                                        &type, &format, &count, &after, &data) != Success)
                    return false;

                if (data != nullptr)
                {
                    // Xlib hands out format 32 items as longs, whatever their size on the machine:
                    // with 8-byte longs, three atoms take 24 bytes, not 12. Formats 8 and 16 use 1
                    // and 2 bytes an item.
                    const size_t unit = format == 32 ? sizeof (long) : (size_t) format / 8;

                    if (atoms != nullptr && format == 32)
                        for (unsigned long i = 0; i < count; ++i)
                            atoms->add ((Atom) reinterpret_cast<long*> (data)[i]);
                    else
                        bytes.append (data, count * unit);

                    XFree (data);
                }

                return true;
            };

            // One deadline covers the whole exchange; chunks that arrive do not extend it.
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) answerWaitMs;
            bool incremental = false;

            for (;;)
            {
                const auto now = juce::Time::getMillisecondCounter();

                if (now >= deadline)
                    break;

                // Events Xlib has already read from the socket would not wake poll, so its queue
                // is checked first and poll runs only when that is empty, for no longer than the
                // time left.
                if (XPending (display) == 0)
                {
                    pollfd fd { ConnectionNumber (display), POLLIN, 0 };
                    ::poll (&fd, 1, (int) (deadline - now));
                    continue;
                }

                XEvent event;
                XNextEvent (display, &event);

                if (! incremental && event.type == SelectionNotify)
                {
                    // No property in the notice means the owner refused the target.
                    if (event.xselection.property == None)
                        break;

                    Atom type = None;

                    if (! readProperty (type, false))
                        break;

                    if (type == incr)
                    {
                        // The property holds only a size hint at this point, so it is dropped from
                        // the bytes. Deleting the property tells the owner to write the first
                        // chunk; without that the transfer would never begin.
                        bytes.reset();
                        XDeleteProperty (display, window, property);
                        XFlush (display);
                        incremental = true;
                        continue;
                    }

                    XDeleteProperty (display, window, property);

                    if (typeName != nullptr && type != None)
                        if (char* name = XGetAtomName (display, type))
                        {
                            *typeName = name;
                            XFree (name);
                        }

                    answered = true;
                    break;
                }

                // Deletions raise PropertyNotify as well, so only a new value counts as a chunk.
                if (incremental && event.type == PropertyNotify && event.xproperty.atom == property
                     && event.xproperty.state == PropertyNewValue)
                {
                    const auto before = bytes.getSize();
                    Atom type = None;

                    // Reading with removal both takes the chunk and asks for the next one;
                    // `readProperty` appends, so the chunks join up in order.
                    if (! readProperty (type, true))
                        break;

                    XFlush (display);

                    if (bytes.getSize() == before)
                    {
                        answered = true;   // the empty chunk ends the transfer
                        break;
                    }
                }
            }

            XDestroyWindow (display, window);
        }

        XCloseDisplay (display);
        return answered;
    }
}

juce::StringArray types()
{
    juce::StringArray names;
    juce::MemoryBlock unused;
    juce::Array<Atom> atoms;

    if (! x11_clipboard_detail::convert ("TARGETS", unused, nullptr, &atoms) || atoms.isEmpty())
        return names;

    if (Display* display = XOpenDisplay (nullptr))
    {
        // Atoms belong to the server, not to a connection, so those received in `convert` can
        // still be named here after its display was closed.
        for (auto atom : atoms)
            if (atom != None)
                if (char* name = XGetAtomName (display, atom))
                {
                    names.addIfNotAlreadyThere (name);
                    XFree (name);
                }

        XCloseDisplay (display);
    }

    return names;
}

juce::MemoryBlock data (const juce::String& type)
{
    juce::MemoryBlock bytes;

    // A transfer cut off by the deadline can leave some chunks behind; they are discarded so that
    // a caller never gets part of the data.
    if (! x11_clipboard_detail::convert (type.toRawUTF8(), bytes))
        bytes.reset();

    return bytes;
}
}
