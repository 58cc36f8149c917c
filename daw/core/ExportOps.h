#pragma once

#include "daw/export/ExportBorrow.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcmd { class Call; }

namespace dawcore
{
    class Session;
    struct ReferenceListen;

    /** What session.export and mix.measure ask for, read and checked from a command's
        arguments on the session's edit (daw/core/ExportOps.cpp). The run itself renders in the
        background where the host runs it (SessionHost::startExport). Message thread. */
    namespace exportops
    {
        /** The most parts one measure takes. */
        constexpr int maxMeasureParts = 8;

        /** An export or a measure to run: the file, its format and the render's settings. */
        struct ExportRequest
        {
            juce::String format { "wav" };
            bool stems = false;
            /** The master file's full path; empty: the next "export.<format>" in the
                project's "bounces" folder. */
            juce::String file;
            int bitDepth = 24;
            double sampleRate = 0.0;
            bool dither = false, normalise = false;
            double normaliseDb = -1.0;
            bool trimSilence = false, loopOnly = false;
            /** A measure of the mix rather than an export; with `parts`, each part alone. */
            bool measure = false;
            std::vector<dawsession::MeasurePart> parts;
        };

        /** Reads an export's arguments (format, file, normalize_db, bit_depth, sample_rate,
            range, stems, dither, trim_silence; the user's export preferences for what is not
            given) into `request`, refusing in the order the checks run; an export already
            running is refused once the range is read. Empty when the request is good. The
            format must be given (the caller offers the export window without one). */
        juce::String readExportRequest (const dawcmd::Call&, ExportRequest& request);

        /** Reads a measure's "parts" (at most eight, each named once, each naming plain
            tracks, with every track a part's track plays into in the same part) into `parts`;
            the refusal, empty when they are good. */
        juce::String readMeasureParts (Session&, const juce::var& partsArg, std::vector<dawsession::MeasurePart>& parts);

        /** Where the brain may have an export written: a "file" inside the project (`projectDir`,
            or the project folder, links followed) or inside the export folder the user chose in
            the preferences; the refusal otherwise, empty when it may. */
        juce::String brainPathRefusal (const juce::var& args, const juce::File& projectDir, const juce::File& projectFolder);

        /** reference.listen's reply: {"ok", "listening", "changed"}, and while it plays its
            "gain_db" (to a tenth), "from_s" and, when the mix was not measured, a "note". */
        juce::var referenceListenReply (const ReferenceListen& state, bool changed);

        /** A whole-mix measure's request: a new 32-bit wav named by the time in the measure
            folder, with the parts given. */
        ExportRequest measureRequest (std::vector<dawsession::MeasurePart> parts);
    }
}
