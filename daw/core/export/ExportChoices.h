#pragma once

#include "daw/core/ExportOps.h"
#include "daw/export/ExportStems.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace dawcore
{
    class Session;

    /** What the export window offers and keeps of an export the user sets up by hand
        (daw/core/export/ExportChoices.cpp): the facts of the session it shows, the user's last
        choices from the preferences, and the choices kept as preferences and turned into the
        export run's request. The window shows them and runs the request. Message thread. */
    namespace exportchoices
    {
        /** What the export window shows of the session. */
        struct Offer
        {
            /** The file name offered: the project folder's name. */
            juce::String name;
            /** The folder offered (dawexport::folderToOffer of the stored one), full path. */
            juce::String folder;
            double editLength = 0.0;
            /** The audio device's rate, at least 44.1 kHz. */
            double sessionRate = 44100.0;
            /** The loop range, and whether there is one (longer than 10 ms). */
            bool hasLoop = false;
            double loopStart = 0.0, loopEnd = 0.0;
            /** The tracks a stem export writes: neither buses nor returns. */
            int trackCount = 0;
            /** The user's last choices (format, depth, rate, dither, normalising, trimming,
                stems), from the preferences; no folder, file name or range. */
            dawexport::Settings last;
        };

        /** The offer for the session's edit; none when it has none. */
        std::optional<Offer> offer (Session&);

        /** Keeps the choices of an export started by hand as the user's export preferences
            (the folder as dawexport::folderToStore keeps it), stored the host's way
            (SessionHost::prefsChosen; else the session writes them), and answers the export
            run's request: the file "<folder>/<fileName>.<format>", no measure. */
        exportops::ExportRequest keep (Session&, const dawexport::Settings& chosen);

        /** Keeps a folder the user chose for exports as the preference, stored as `keep` does. */
        void keepFolder (Session&, const juce::File& chosen);

        /** What came of an export the user started by hand. */
        struct ByHand
        {
            enum class Outcome { started, waits, refused };
            Outcome outcome = Outcome::refused;
            /** Why it was refused, or, when it waits, why it would be refused by one that
                cannot wait (empty when it started). */
            juce::String refusal;
        };

        /** Starts an export the user set up by hand: refused while another export renders;
            else the choices kept (`keep`) as the run's request, its cancel and progress
            cleared, and the errand "export" started (Session::startErrand). While one of the
            session's own short errands holds the errand thread (a measurement, a file coming
            in, a routing change; not an assistant's turn, which is not short) it `waits`: the
            caller asks again in a moment. Else refused with what the errand thread is busy
            with. Message thread. */
        ByHand startByHand (Session&, const dawexport::Settings& chosen);
    }
}
