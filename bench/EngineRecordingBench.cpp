// Recording's costs. record_blocks_vs_copy: the audio thread's share, 16 stereo recorders
// queueing 512-sample blocks into their FIFOs, against copying the same samples with memcpy.
// record_writer_vs_write: the disk writer draining 60 s of 16 stereo inputs into 24-bit WAV
// files, against writing the same bytes with one plain sequential write per new file.
#include "bench/Compare.h"
#include "engine/model/Engine.h"
#include "engine/recording/AudioTakeRecorder.h"
#include "engine/recording/RecordingDiskWriter.h"

#include <cstring>
#include <stdexcept>
#include <thread>

namespace engine_recording_bench
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int numInputs = 16;
    // Six runs (a warm-up and five timed) of this many blocks fit the recorders' FIFOs.
    constexpr int blocksPerRun = 150;

    struct Rig
    {
        Rig() : engine (std::make_unique<te::PropertyStorage> ("QuorvelRecordingBench"), nullptr, nullptr)
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getNonexistentChildFile ("quorvel_record_bench", "");
            folder.createDirectory();

            input.setSize (numInputs * 2, block);
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                for (int i = 0; i < block; ++i)
                    input.setSample (ch, i, (float) std::sin (0.01 * (i + 1) * (ch + 1)) * 0.5f);
        }

        ~Rig()
        {
            recorders.clear();
            folder.deleteRecursively();
        }

        std::unique_ptr<te::AudioTakeRecorder> makeRecorder (int index, int bitDepth)
        {
            te::AudioTakeRecorder::Options o;
            o.channels = { index * 2, index * 2 + 1 };
            o.sampleRate = rate;
            o.expandedPattern = folder.getChildFile ("in" + juce::String (index) + "_%take%").getFullPathName();
            o.extension = ".wav";
            o.format = engine.getAudioFormatManager().findFormatForFileExtension ("wav");
            o.bitDepth = bitDepth;
            auto r = std::make_unique<te::AudioTakeRecorder> (o, engine.getRecordingThumbnailManager());
            if (r->getError().isNotEmpty())
                throw std::runtime_error (r->getError().toStdString());
            return r;
        }

        void makeRecorders (int bitDepth)
        {
            // The files of the run before go first: a minute of 16 inputs is 276 MB.
            for (auto& r : recorders)
            {
                r->finish();
                for (auto& p : r->getPasses())
                    p.file.deleteFile();
            }
            recorders.clear();
            for (int i = 0; i < numInputs; ++i)
                recorders.push_back (makeRecorder (i, bitDepth));
            editSample = 0;
        }

        /** One device block through every recorder, as the playback context hands it on. */
        void recordBlock()
        {
            tracktion::graph::PlayHead::Chunk chunk { editSample, block, 0 };
            for (auto& r : recorders)
                r->process (input.getArrayOfReadPointers(), input.getNumChannels(), 0, &chunk, 1);
            editSample += block;
        }

        void copyBlock()
        {
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                std::memcpy (copies.getWritePointer (ch, (int) (copyPos % copies.getNumSamples())),
                             input.getReadPointer (ch), sizeof (float) * block);
            copyPos += block;
        }

        te::Engine engine;
        juce::File folder;
        juce::AudioBuffer<float> input, copies;
        juce::int64 copyPos = 0, editSample = 0;
        std::vector<std::unique_ptr<te::AudioTakeRecorder>> recorders;
    };

    static std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    /** The recorders' FIFOs hold exactly what a copy of the same blocks holds. */
    static void checkBlocks()
    {
        auto& r = *rig();
        r.makeRecorders (32);
        r.copies.setSize (numInputs * 2, block * 8);
        r.copyPos = 0;
        for (int b = 0; b < 8; ++b)
        {
            r.recordBlock();
            r.copyBlock();
        }

        juce::AudioBuffer<float> out (2, block);
        for (int i = 0; i < numInputs; ++i)
            for (int b = 0; b < 8; ++b)
            {
                te::RecordingFifo::Block info;
                if (! r.recorders[(size_t) i]->getFifo().pop (info, out) || info.numSamples != block)
                    throw std::runtime_error ("a recorder's FIFO lost a block");
                for (int ch = 0; ch < 2; ++ch)
                    if (std::memcmp (out.getReadPointer (ch), r.copies.getReadPointer (i * 2 + ch, b * block), sizeof (float) * block) != 0)
                        throw std::runtime_error ("a recorder's FIFO differs from the copy");
            }
        std::printf ("record_blocks_vs_copy.check the FIFOs of 16 stereo recorders hold exactly the copied samples\n");

        r.makeRecorders (32);
        r.copies.setSize (numInputs * 2, block * blocksPerRun);
    }

    //==============================================================================
    constexpr double writerSeconds = 60.0;

    static juce::int64 writerSamples()  { return (juce::int64) (writerSeconds * rate); }

    /** The bytes of a 24-bit stereo WAV of the rig's input repeated for the whole minute. */
    static juce::MemoryBlock wavBytes (int index)
    {
        auto& r = *rig();
        juce::MemoryBlock bytes;
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false),
                                                                             rate, 2, 24, {}, 0));
            const float* chans[] = { r.input.getReadPointer (index * 2), r.input.getReadPointer (index * 2 + 1) };
            for (juce::int64 done = 0; done < writerSamples(); done += block)
                w->writeFromFloatArrays (chans, 2, block);
        }
        return bytes;
    }

    static std::vector<juce::MemoryBlock>& peerBytes()
    {
        static std::vector<juce::MemoryBlock> b;
        return b;
    }

    static std::unique_ptr<te::RecordingDiskWriter>& diskWriter()
    {
        static std::unique_ptr<te::RecordingDiskWriter> w;
        return w;
    }

    /** Recorders (their files open, their FIFOs made) fed by the disk writer. */
    static void startRecorders()
    {
        auto& r = *rig();
        diskWriter().reset();
        r.makeRecorders (24);
        diskWriter() = std::make_unique<te::RecordingDiskWriter>();
        for (auto& rec : r.recorders)
            diskWriter()->add (rec.get());
    }

    /** The writer drains 60 s of every input, 8 s at a time as the FIFOs allow (the recorders
        are made beforehand, as a recording makes them before it starts). */
    static void writeWithRecorders()
    {
        auto& r = *rig();
        const auto blocksPerFill = (juce::int64) (8.0 * rate / block);
        for (juce::int64 done = 0; done < writerSamples();)
        {
            for (juce::int64 b = 0; b < blocksPerFill && done < writerSamples(); ++b, done += block)
                r.recordBlock();
            while (std::any_of (r.recorders.begin(), r.recorders.end(), [] (auto& rec) { return rec->getFifo().peekNumSamples() > 0; }))
                std::this_thread::yield();
        }
    }

    static void finishRecorders()
    {
        auto& r = *rig();
        for (auto& rec : r.recorders)
        {
            diskWriter()->remove (rec.get());
            rec->finish();
            if (rec->getNumSamplesLost() > 0)
                throw std::runtime_error ("the writer lost samples");
        }
        diskWriter().reset();
    }

    static int& peerRuns()
    {
        static int n = 0;
        return n;
    }

    static juce::File peerFile (int input, int run)
    {
        return rig()->folder.getChildFile ("peer" + juce::String (input) + "_" + juce::String (run) + ".wav");
    }

    /** Each run writes new files, as each run of the recorders writes a new minute into its
        takes: both sides put fresh pages into the file cache (rewriting the same files would
        hand the peer the pages it freed a moment before). */
    static void writeWithPlainWrites()
    {
        const int run = peerRuns()++;
        for (int i = 0; i < numInputs; ++i)
        {
            auto f = peerFile (i, run);
            f.deleteFile();
            juce::FileOutputStream out (f);
            if (out.failedToOpen() || ! out.write (peerBytes()[(size_t) i].getData(), peerBytes()[(size_t) i].getSize()))
                throw std::runtime_error ("the plain write failed");
        }
    }

    static void checkWriter()
    {
        rig() = std::make_unique<Rig>();
        peerBytes().clear();
        for (int i = 0; i < numInputs; ++i)
            peerBytes().push_back (wavBytes (i));

        startRecorders();
        writeWithRecorders();
        finishRecorders();
        peerRuns() = 0;
        writeWithPlainWrites();

        // Same samples: every recorded file against the peer's file of the same input.
        auto& r = *rig();
        juce::WavAudioFormat wav;
        for (int i = 0; i < numInputs; ++i)
        {
            auto& passes = r.recorders[(size_t) i]->getPasses();
            if (passes.size() != 1)
                throw std::runtime_error ("the recorder split its take");
            std::unique_ptr<juce::AudioFormatReader> a (wav.createReaderFor (new juce::FileInputStream (passes[0].file), true));
            std::unique_ptr<juce::AudioFormatReader> b (wav.createReaderFor (new juce::FileInputStream (peerFile (i, 0)), true));
            if (a == nullptr || b == nullptr || a->lengthInSamples != b->lengthInSamples || a->lengthInSamples != writerSamples())
                throw std::runtime_error ("the files differ in length");
            juce::AudioBuffer<float> x (2, (int) a->lengthInSamples), y (2, (int) b->lengthInSamples);
            a->read (&x, 0, x.getNumSamples(), 0, true, true);
            b->read (&y, 0, y.getNumSamples(), 0, true, true);
            for (int ch = 0; ch < 2; ++ch)
                if (std::memcmp (x.getReadPointer (ch), y.getReadPointer (ch), sizeof (float) * (size_t) x.getNumSamples()) != 0)
                    throw std::runtime_error ("the files hold different samples");
        }
        std::printf ("record_writer_vs_write.check both sides wrote the same samples into 16 files of 60 s\n");

        // The timed runs go on writing into one set of takes.
        startRecorders();
    }

    const bool registered = [] {
        benchcmp::Comparison blocks;
        blocks.name = "record_blocks_vs_copy";
        blocks.setUp = []
        {
            auto& check = benchcmp::setUpCheck ("record_blocks_vs_copy", "the samples both sides copied");
            check.reset();
            rig() = std::make_unique<Rig>();
            checkBlocks();
            check.passed();
        };
        blocks.sameResult = benchcmp::setUpCheck ("record_blocks_vs_copy", "the samples both sides copied").result();
        blocks.quorvel = [] { for (int b = 0; b < blocksPerRun; ++b) rig()->recordBlock(); };
        blocks.peer = [] { for (int b = 0; b < blocksPerRun; ++b) rig()->copyBlock(); };
        blocks.figures = [] (double q, double p)
        {
            std::printf ("record_blocks_vs_copy.record_us_per_block %.3f\n", q * 1000.0 / blocksPerRun);
            std::printf ("record_blocks_vs_copy.memcpy_us_per_block %.3f\n", p * 1000.0 / blocksPerRun);
        };
        benchcmp::add (blocks);

        benchcmp::Comparison writer;
        writer.name = "record_writer_vs_write";
        writer.setUp = []
        {
            auto& check = benchcmp::setUpCheck ("record_writer_vs_write", "the samples of the files both sides wrote");
            check.reset();
            checkWriter();
            check.passed();
        };
        writer.sameResult = benchcmp::setUpCheck ("record_writer_vs_write", "the samples of the files both sides wrote").result();
        writer.quorvel = writeWithRecorders;
        writer.peer = writeWithPlainWrites;
        // Three runs each (a minute of 16 inputs is 276 MB a side a run): the file cache makes single runs noisy.
        writer.repeats = 3;
        writer.figures = [] (double q, double p)
        {
            const double mb = (double) numInputs * writerSamples() * 2 * 3 / 1.0e6;
            std::printf ("record_writer_vs_write.writer_mb_per_s %.1f\n", mb / (q * 0.001));
            std::printf ("record_writer_vs_write.plain_write_mb_per_s %.1f\n", mb / (p * 0.001));
            finishRecorders();
            rig().reset();
            peerBytes().clear();
        };
        benchcmp::add (writer);
        return true;
    }();
}
