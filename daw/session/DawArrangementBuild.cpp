// The song builder: reads the plan and the tracks, runs every check before the edit changes,
// then clears, lays down the sections and the audio pieces, has the MIDI pieces written, and
// puts everything back when any write fails.
#include "daw/session/DawArrangementBuild.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawArrangementPlan.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/clips/MidiClip.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace dawsession::arrangement
{
// For example: section "Verse", Bass: and then the reason. The piece's section and track have to
// be filled in before this is called.
juce::String piecePrefix (const Piece& piece)
{
    return "section \"" + piece.section + "\", " + piece.track + ": ";
}
}

namespace dawsession
{
namespace
{
    using namespace arrangement;

    // The refusal texts below spell these limits out as 64 sections, 30 minutes and 0.05 s, so a
    // change here has to be made there as well.
    constexpr int maxSections = 64;
    constexpr double maxSongS = 1800.0;
    constexpr double shortestPieceS = 0.05;
    const char* const pieceKeys[] = { "track", "source_start_s", "offset_s", "length_s", "loop_s", "fade_in_s", "fade_out_s", "gain_db" };

    juce::String sectionLabel (const juce::String& name)    { return "section \"" + name + "\""; }
    juce::String twoDecimals (double v)                       { return juce::String (v, 2); }
    // Strings and booleans do not count, although a var would convert them to a number without
    // complaint.
    bool isNumber (const juce::var& v)                        { return v.isInt() || v.isInt64() || v.isDouble(); }

    //==============================================================================
    /** Step 2: the tracks the plan may name, and the names of tracks that play nothing. */
    void readSources (te::Edit& edit, Sources& sources, std::set<juce::String>& mutedNames)
    {
        // A track is filed as audio or as MIDI, not both: one audio clip longer than 0.05 s makes
        // it audio, and its MIDI clips are then left alone. A track whose longest audio clip is no
        // longer than that is not filed at all, even when it has MIDI clips.
        for (auto* track : te::getAudioTracks (edit))
        {
            const auto name = track->getName();

            if (name.startsWith ("bus:") || name.startsWith ("return:") || track->getClips().isEmpty())
                continue;

            te::AudioClipBase* longest = nullptr;
            bool hasMidi = false;

            for (auto* clip : track->getClips())
            {
                if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                {
                    if (longest == nullptr || audio->getPosition().getLength() > longest->getPosition().getLength())
                        longest = audio;
                }
                else if (dynamic_cast<te::MidiClip*> (clip) != nullptr)
                {
                    hasMidi = true;
                }
            }

            if (longest != nullptr && longest->getPosition().getLength().inSeconds() > shortestPieceS)
            {
                // The part is read now because the placing works from it later, when a replacing
                // build has already taken the track's clips away.
                auto part = std::make_shared<ArrangementAudioPart> (readAudioPart (*track));

                if (part->clips.empty())
                    mutedNames.insert (name);
                else
                    sources.insert ({ name, { track, nullptr, part } });
            }
            else if (longest == nullptr && hasMidi)
            {
                auto part = std::make_shared<ArrangementMidiPart> (readMidiPart (edit, *track));

                if (part->clips.empty())
                    mutedNames.insert (name);
                else
                    sources.insert ({ name, { track, part, nullptr } });
            }
        }
    }

    /** One piece object of a section; answers the refusal, empty when the piece is good. */
    juce::String readPieceObject (const juce::var& entry, const Section& section, Piece& piece)
    {
        // The caller has made sure that the entry is an object and has set piece.section, which
        // the refusal texts need.
        const auto label = sectionLabel (section.name);
        piece.track = entry.getProperty ("track", juce::var()).toString();

        if (piece.track.isEmpty())
            return label + ": a tracks entry needs `track`";

        for (const auto& property : entry.getDynamicObject()->getProperties())
        {
            // A misspelt field such as "lenght_s" refuses the plan instead of silently leaving the
            // default in place.
            const auto key = property.name.toString();

            if (std::find (std::begin (pieceKeys), std::end (pieceKeys), key) == std::end (pieceKeys))
                return label + ", " + piece.track + ": no such field `" + key
                     + "` (track, source_start_s, offset_s, length_s, loop_s, fade_in_s, fade_out_s, gain_db)";

            // Ruling out NaN and infinity here matters for the range checks further down, since a
            // comparison with NaN is false and would let it through.
            if (key != "track" && ! (isNumber (property.value) && std::isfinite ((double) property.value)))
                return label + ", " + piece.track + ": `" + key + "` must be a finite number";
        }

        auto valueOr = [&entry] (const char* key, double fallback)
        { return entry.hasProperty (key) ? (double) entry.getProperty (key, fallback) : fallback; };

        piece.sourceStart = valueOr ("source_start_s", section.sourceStart);
        piece.offset = valueOr ("offset_s", 0.0);
        // Needs the offset read just above. In a 16 s section an offset of 4 leaves 12 s; an
        // offset of 16 leaves nothing and is refused below; an offset of -2 gives 18 s, which
        // still ends with the section.
        piece.length = valueOr ("length_s", section.length - piece.offset);
        // -1 stands for "not given" for the loop and the fades, so the checks below ask
        // hasProperty to tell that from a negative number in the plan. Gain has its own flag
        // because negative values are normal there.
        piece.loop = valueOr ("loop_s", -1.0);
        piece.fadeIn = valueOr ("fade_in_s", -1.0);
        piece.fadeOut = valueOr ("fade_out_s", -1.0);
        piece.hasGain = entry.hasProperty ("gain_db");
        piece.gain = valueOr ("gain_db", 0.0);

        const auto prefix = piecePrefix (piece);
        const bool fadeGiven = entry.hasProperty ("fade_in_s") || entry.hasProperty ("fade_out_s");

        if (entry.hasProperty ("loop_s") && piece.loop < shortestPieceS)
            return prefix + "loop_s is at least 0.05 s (the stretch of source the piece repeats)";
        if (piece.sourceStart < 0.0)
            return prefix + "source_start_s cannot be negative";
        if (piece.length < shortestPieceS)
            return prefix + "the piece needs a length of at least 0.05 s (length_s, or the rest of the section after offset_s)";
        if (fadeGiven && ((entry.hasProperty ("fade_in_s") && piece.fadeIn < 0.0) || (entry.hasProperty ("fade_out_s") && piece.fadeOut < 0.0)))
            return prefix + "a fade cannot be negative";
        if (piece.hasGain && (piece.gain < -60.0 || piece.gain > 24.0))
            return prefix + "gain_db is -60 to 24";

        return {};
    }

    /** Step 4: every section of the plan; answers the first refusal. */
    juce::String readSections (const juce::var& plan, const Sources& sources, const std::set<juce::String>& mutedNames,
                               std::vector<Section>& sections)
    {
        double total = 0.0;

        // The caller has already checked that plan["sections"] is an array, so the pointer is used
        // without a test.
        for (const auto& entry : *plan["sections"].getArray())
        {
            Section section;
            section.name = entry.getProperty ("name", juce::var()).toString().trim();

            if (section.name.isEmpty())
                section.name = "Section";

            section.length = (double) entry.getProperty ("length_s", 0.0);
            section.sourceStart = std::max ((double) entry.getProperty ("source_start_s", 0.0), 0.0);

            // A missing length_s reads as 0 and is refused here; isfinite is needed for NaN, which
            // does not compare as less than 0.05.
            if (! std::isfinite (section.length) || section.length < shortestPieceS)
                return "every arrangement section needs length_s >= 0.05";
            if (std::isinf (section.sourceStart))
                return "section source_start_s must be finite";

            const auto label = sectionLabel (section.name);

            if (auto* tracks = entry.getProperty ("tracks", juce::var()).getArray())
            {
                for (const auto& trackEntry : *tracks)
                {
                    Piece piece;
                    piece.section = section.name;

                    if (trackEntry.isString())
                    {
                        piece.track = trackEntry.toString();
                        piece.sourceStart = section.sourceStart;
                        piece.length = section.length;

                        // Naming a track twice by its plain name would otherwise end as a clash
                        // with itself in placePieces. Besides the track, just offset, length and
                        // source start are compared, so an earlier entry with its own loop, fades
                        // or gain stands and the plain name is dropped. Repeated objects are not
                        // caught here.
                        const bool repeated = std::any_of (section.pieces.begin(), section.pieces.end(), [&] (const Piece& p)
                        {
                            return p.track == piece.track && p.offset == 0.0 && p.length == section.length
                                && p.sourceStart == section.sourceStart;
                        });

                        if (repeated)
                            continue;
                    }
                    else if (trackEntry.getDynamicObject() != nullptr)
                    {
                        if (auto refusal = readPieceObject (trackEntry, section, piece); refusal.isNotEmpty())
                            return refusal;
                    }
                    else
                    {
                        return label + ": a tracks entry is a track's name, or { track, source_start_s?, offset_s?, length_s?, "
                                       "loop_s?, fade_in_s?, fade_out_s?, gain_db? }";
                    }

                    // Sources are asked first, so a name shared by a playing and a muted track is
                    // still arranged from the playing one.
                    if (sources.count (piece.track) == 0)
                    {
                        if (mutedNames.count (piece.track) > 0)
                            return piece.track + ": every clip on it is muted, so it plays nothing to arrange - leave it out of "
                                                 "the plan, or unmute a clip first";

                        return "arrangement section names a track with no audio or MIDI clips to arrange: " + piece.track;
                    }

                    section.pieces.push_back (piece);
                }
            }

            if (section.pieces.empty())
                return "every arrangement section needs at least one active track";

            // Counts section lengths alone: exactly 1800 s passes, and neither a piece that hangs
            // over its section nor the existing material before an appended song adds to it.
            total += section.length;

            if (total > maxSongS)
                return "arrangement.build is limited to 30 minutes";

            sections.push_back (std::move (section));
        }

        return {};
    }

    //==============================================================================
    /** The window arithmetic of an audio piece: visits each stretch (read start, length,
        where it sounds relative to the piece) until the piece is filled. */
    template <typename Visit>
    void forEachAudioStretch (const Piece& piece, double partEnd, bool dropShortTail, Visit&& visit)
    {
        // With a loop the window is the looped stretch; without one it runs from 0 to the end of
        // the part, so a read past the end goes on from 0. Without a loop, part end 8, source
        // start 6 and length 5 give 2 s read from 6, then 3 s read from 0. With source start 4,
        // loop 2 and length 5 the reads are 4 to 6, 4 to 6 and 4 to 5.
        const double windowStart = piece.loop >= 0.0 ? piece.sourceStart : 0.0;
        const double windowEnd = piece.loop >= 0.0 ? piece.sourceStart + piece.loop : partEnd;
        const double w = windowEnd - windowStart;

        if (! (piece.length - 0.0001 > 0.0 && w > 0.0001))
            return;

        const double phase = std::fmod (std::max (piece.sourceStart - windowStart, 0.0), std::max (w, 1e-9));

        for (double done = 0.0; done < piece.length - 0.0001;)
        {
            double r = windowStart + std::fmod (phase + done, w);

            if (windowEnd - r < 1e-6)
                r = windowStart;

            const double chunk = std::min (windowEnd - r, piece.length - done);

            // The first test also makes sure that the loop advances. The second leaves off a last
            // remainder under 0.05 s: a 4.03 s piece over a 2 s loop gets two stretches, and the
            // final 0.03 s stays silent. It does not apply to the first stretch.
            if (chunk < 1e-5 || (dropShortTail && done > 0.0 && piece.length - done < shortestPieceS))
                return;

            visit (r, chunk, done);
            done += chunk;
        }
    }

    /** The window test: some audio of the part plays where the piece reads. */
    bool pieceHearsAudio (const Piece& piece, const ArrangementAudioPart& part)
    {
        const double windowEnd = piece.loop >= 0.0 ? piece.sourceStart + piece.loop : part.end;
        const double windowStart = piece.loop >= 0.0 ? piece.sourceStart : 0.0;

        if (! (piece.length - 0.0001 > 0.0 && windowEnd - windowStart > 0.0001))
            return false;

        double covered = 0.0;

        // The tail is not dropped here, since the walk measures what would be read. A stretch from
        // 6 to 8 against a clip from 7 to 10 adds 1 s; less than 0.0001 s in sum does not count as
        // hearing the track.
        forEachAudioStretch (piece, part.end, false, [&] (double r, double chunk, double)
        {
            for (const auto& clip : part.clips)
                covered += std::max (std::min (r + chunk, clip.end) - std::max (r, clip.start), 0.0);
        });

        return covered >= 0.0001;
    }

    /** Step 6: where each piece sounds, and whether it can. */
    juce::String placePieces (te::Edit& edit, std::vector<Section>& sections, const Sources& sources, double start, bool replace)
    {
        // Holds pointers into the sections' piece vectors, so those must not grow or be reordered
        // while this function runs.
        std::multimap<juce::String, const Piece*> placed;
        double t = start;

        for (auto& section : sections)
        {
            for (auto& piece : section.pieces)
            {
                const auto prefix = piecePrefix (piece);
                // The offset counts from the section's start and may be negative: a section
                // starting at 8 s with offset -1 puts the piece at 7 s, inside the section before.
                // The audio writing reads piece.at, so this step has to come before it.
                piece.at = t + piece.offset;

                if (piece.at < -1e-9)
                    return prefix + "offset_s puts the piece before 0:00";

                piece.at = std::max (piece.at, 0.0);
                const double end = piece.at + piece.length;

                for (auto [it, last] = placed.equal_range (piece.track); it != last; ++it)
                {
                    const auto& other = *it->second;

                    // Compared across sections as well as within one. The 1e-6 s slack lets pieces
                    // meet: 0 to 8 and 8 to 16 pass, 0 to 8 and 7.5 to 12 are refused.
                    if (piece.at < other.at + other.length - 1e-6 && other.at < end - 1e-6)
                        return piece.track + " would play two pieces at once: the one in section \"" + other.section + "\" ("
                             + twoDecimals (other.at) + " to " + twoDecimals (other.at + other.length) + " s) and the one in section \""
                             + piece.section + "\" (" + twoDecimals (piece.at) + " to " + twoDecimals (end)
                             + " s). Shorten one with length_s or move it with offset_s";
                }

                placed.insert ({ piece.track, &piece });

                // A name can cover several tracks, and each audio one among them has to have
                // something to play in the piece's window.
                for (auto [it, last] = sources.equal_range (piece.track); it != last; ++it)
                {
                    const auto& source = it->second;

                    if (source.audio != nullptr && ! pieceHearsAudio (piece, *source.audio))
                    {
                        const double read = piece.loop >= 0.0 ? piece.loop : piece.length;
                        const double first = source.audio->clips.empty() ? 0.0 : source.audio->clips.front().start;
                        return prefix + "the piece reads " + twoDecimals (piece.sourceStart) + " to " + twoDecimals (piece.sourceStart + read)
                             + " s of the track and nothing plays there - its audio runs from " + twoDecimals (first) + " to "
                             + twoDecimals (source.audio->end)
                             + " s (a track an earlier arrangement.build arranged is read as it stood before that build). "
                               "Give a source_start_s inside that";
                    }

                    // An appended song starts at the edit's length, so a negative offset is what
                    // can reach back into existing clips. Clips of the other kind are no obstacle.
                    if (! replace)
                    {
                        for (auto* clip : source.track->getClips())
                        {
                            const bool sameKind = source.midi != nullptr ? dynamic_cast<te::MidiClip*> (clip) != nullptr
                                                                         : dynamic_cast<te::AudioClipBase*> (clip) != nullptr;
                            const auto range = clip->getPosition();

                            if (sameKind && piece.at < range.getEnd().inSeconds() - 1e-6 && range.getStart().inSeconds() < end - 1e-6)
                                return prefix + "the piece would overlap a clip already on the track (replace is false)";
                        }
                    }
                }
            }

            // Sections follow one another by their own length, whatever their pieces do;
            // writeArrangement counts the same way, and the two have to agree.
            t += section.length;
        }

        juce::ignoreUnused (edit);
        return {};
    }

    /** Step 7: the first frozen track the build would change. */
    juce::String frozenTracksRefusal (const std::vector<Section>& sections, const Sources& sources, bool replace)
    {
        std::set<juce::String> named;

        for (const auto& section : sections)
            for (const auto& piece : section.pieces)
                named.insert (piece.track);

        // A replacing build also clears the source tracks the plan leaves out, so a frozen one
        // among them stops it too; otherwise the named tracks are enough.
        for (const auto& [name, source] : sources)
            if (replace || named.count (name) > 0)
                if (auto text = frozenRefusal (*source.track, "a song arrangement"); text.isNotEmpty())
                    return text;

        return {};
    }

    //==============================================================================
    /** One clip the build removed, to put back if it fails. */
    struct Cleared
    {
        juce::ValueTree state, parent;
        int index = 0;
    };

    void clearClip (te::Clip& clip, std::vector<Cleared>& cleared)
    {
        // Parent and index are taken before the removal, as they are lost afterwards. The indices
        // fit only when the clips go back in reverse: A and B at 0 and 1 are both recorded at 0,
        // so restoring B at 0 and then A at 0 gives A, B again.
        auto parent = clip.state.getParent();
        cleared.push_back ({ clip.state, parent, parent.indexOf (clip.state) });
        clip.removeFromParent();
    }

    /** Lays one piece from one audio part; answers the failure text, empty on success. */
    juce::String placeAudioPiece (te::Edit& edit, const Piece& piece, const Source& source,
                                  std::vector<te::Clip::Ptr>& created, int& clipCount)
    {
        const auto& part = *source.audio;
        std::vector<te::AudioClipBase*> pieceClips;
        juce::String failure;

        forEachAudioStretch (piece, part.end, true, [&] (double r, double chunk, double done)
        {
            for (const auto& from : part.clips)
            {
                // Returning leaves just the current stretch; forEachAudioStretch goes on, so later
                // visits have to stop here again.
                if (failure.isNotEmpty())
                    return;

                const double a = std::max (r, from.start), b = std::min (r + chunk, from.end);

                if (b - a < 1e-5)
                    continue;

                auto state = from.state.createCopy();
                // The copy still carries the source clip's ids; without new ones for the clip and
                // its curve modifiers, clips in the edit could share them. No undo manager is
                // needed while the copy is outside the edit.
                edit.createNewItemID().writeID (state, nullptr);
                te::assignNewIDsToAutomationCurveModifiers (edit, state);
                auto* clip = source.track->insertClipWithState (state);
                auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

                if (audio == nullptr)
                {
                    // The clip is not in created yet, so the caller's clean-up would miss it.
                    if (clip != nullptr)
                        clip->removeFromParent();

                    failure = "could not place audio on " + piece.track;
                    return;
                }

                // The clip first gets its full source position, is then cut with its audio held in
                // place, and is moved last. A source clip at 2 to 10 read by a stretch from 4 to 8
                // becomes 4 to 8 and then moves to its place in the song.
                audio->setPosition ({ { te::TimePosition::fromSeconds (from.start), te::TimePosition::fromSeconds (from.end) },
                                      te::TimeDuration::fromSeconds (from.offset) });
                audio->setGainDB (from.gain);
                // A source fade survives only at an edge that is not cut: a piece that starts
                // inside a clip starts without that clip's fade-in.
                audio->setFadeIn (te::TimeDuration::fromSeconds (a > from.start + 1e-6 ? 0.0 : from.fadeIn));
                audio->setFadeOut (te::TimeDuration::fromSeconds (b < from.end - 1e-6 ? 0.0 : from.fadeOut));

                if (a > from.start + 1e-6)
                    audio->setStart (te::TimePosition::fromSeconds (a), true, false);
                if (b < from.end - 1e-6)
                    audio->setEnd (te::TimePosition::fromSeconds (b), true);

                // a - r is the gap between the stretch's start and the clip: reading from 4 with a
                // clip that starts at 5 puts it 1 s into the stretch. The length is kept here, so
                // the whole clip moves instead of being trimmed.
                audio->setStart (te::TimePosition::fromSeconds (piece.at + done + (a - r)), false, true);
                audio->state.setProperty (storedids::arrangedFrom, from.marker, nullptr);

                created.push_back (audio);
                pieceClips.push_back (audio);
                ++clipCount;
            }
        });

        if (failure.isNotEmpty() || pieceClips.empty())
            return failure;

        // Clips were added stretch by stretch in the part's order, which need not be time order,
        // and the fades go to the earliest and the latest.
        std::stable_sort (pieceClips.begin(), pieceClips.end(), [] (auto* x, auto* y)
                          { return x->getPosition().getStart() < y->getPosition().getStart(); });

        // Replaces the gains brought over from the source clips; it is not added to them.
        if (piece.hasGain)
            for (auto* clip : pieceClips)
                clip->setGainDB ((float) piece.gain);

        if (piece.fadeIn < 0.0 && piece.fadeOut < 0.0)
            return {};

        auto* first = pieceClips.front();
        auto* last = pieceClips.back();
        double fadeIn = piece.fadeIn >= 0.0 ? piece.fadeIn : first->getFadeIn().inSeconds();
        double fadeOut = piece.fadeOut >= 0.0 ? piece.fadeOut : last->getFadeOut().inSeconds();
        auto lengthOf = [] (te::Clip* c) { return c->getPosition().getLength().inSeconds(); };

        if (first == last)
        {
            const double length = lengthOf (first);

            // Both fades shrink in proportion: 3 s in and 1 s out on a 2 s clip are scaled by 0.5
            // to 1.5 s and 0.5 s.
            if (fadeIn + fadeOut > 0.0 && fadeIn + fadeOut > length)
            {
                const double scale = length / (fadeIn + fadeOut);
                fadeIn *= scale;
                fadeOut *= scale;
            }

            first->setFadeOut (te::TimeDuration());
            first->setFadeIn (te::TimeDuration::fromSeconds (fadeIn));
            first->setFadeOut (te::TimeDuration::fromSeconds (fadeOut));
            return {};
        }

        // With several clips a fade stays within its own clip and gives way to that clip's
        // opposite fade: a first clip of 3 s with a 1 s fade-out has room for 2 s of fade-in.
        fadeIn = std::min (fadeIn, std::max (lengthOf (first) - first->getFadeOut().inSeconds(), 0.0));
        fadeOut = std::min (fadeOut, std::max (lengthOf (last) - last->getFadeIn().inSeconds(), 0.0));

        if (piece.fadeIn >= 0.0)
            first->setFadeIn (te::TimeDuration::fromSeconds (fadeIn));
        if (piece.fadeOut >= 0.0)
            last->setFadeOut (te::TimeDuration::fromSeconds (fadeOut));

        return {};
    }

    /** Step 10 after the transaction is open: clearing, sections, audio, MIDI. */
    juce::String writeArrangement (te::Edit& edit, const std::vector<Section>& sections, const Sources& sources,
                                   const MidiPlan& midiPlan, bool replace, double start, std::vector<Cleared>& cleared,
                                   std::vector<te::Clip::Ptr>& created, ArrangementBuildResult& result)
    {
        // Clears the source tracks' clips of the kind they are arranged from, whether or not the
        // plan names the track; tracks that went into mutedNames alone are not touched.
        if (replace)
        {
            for (const auto& [name, source] : sources)
            {
                // A copy of the list, because the removals below change the track's own.
                const auto clips = source.track->getClips();

                for (auto* clip : clips)
                {
                    const bool sameKind = source.midi != nullptr ? dynamic_cast<te::MidiClip*> (clip) != nullptr
                                                                 : dynamic_cast<te::AudioClipBase*> (clip) != nullptr;
                    if (sameKind)
                        clearClip (*clip, cleared);
                }
            }

            if (auto* arranger = edit.getArrangerTrack())
            {
                const auto clips = arranger->getClips();

                for (auto* clip : clips)
                    clearClip (*clip, cleared);
            }
        }

        edit.ensureArrangerTrack();
        auto* arranger = edit.getArrangerTrack();

        if (arranger == nullptr)
            return "could not create the arranger track";

        double t = start;

        for (const auto& section : sections)
        {
            auto* clip = arranger->insertNewClip (te::TrackItem::Type::arranger, section.name,
                                                  te::TimeRange { te::TimePosition::fromSeconds (t),
                                                                  te::TimePosition::fromSeconds (t + section.length) });
            if (clip == nullptr)
                return "could not create arrangement section " + section.name;

            created.push_back (clip);
            ++result.sections;
            t += section.length;

            for (const auto& piece : section.pieces)
                for (auto [it, last] = sources.equal_range (piece.track); it != last; ++it)
                    if (it->second.audio != nullptr)
                        if (auto failure = placeAudioPiece (edit, piece, it->second, created, result.clips); failure.isNotEmpty())
                            return failure;
        }

        if (auto failure = writeMidi (edit, midiPlan, created, result.clips, result.midiClips); failure.isNotEmpty())
            return failure;

        // The end of the last section; a piece that hangs over it is not counted.
        result.end = t;
        return {};
    }

    ArrangementBuildResult refused (const juce::String& text)
    {
        ArrangementBuildResult result;
        result.error = text;
        return result;
    }
}

//==============================================================================
ArrangementBuildResult buildArrangement (te::Edit& edit, const juce::var& plan)
{
    // 1: the sections.
    const auto* sectionList = plan["sections"].getArray();

    if (sectionList == nullptr || sectionList->isEmpty())
        return refused ("arrangement.build needs at least one section");
    if (sectionList->size() > maxSections)
        return refused ("arrangement.build supports at most 64 sections");

    // 2-3: the tracks that can be arranged.
    Sources sources;
    std::set<juce::String> mutedNames;
    readSources (edit, sources, mutedNames);

    if (sources.empty())
        return refused ("there are no audio or MIDI clips on regular tracks to arrange");

    // 4: the plan.
    std::vector<Section> sections;

    if (auto refusal = readSections (plan, sources, mutedNames, sections); refusal.isNotEmpty())
        return refused (refusal);

    // 5-7: where it goes, and whether it can.
    const bool replace = (bool) plan.getProperty ("replace", true);
    // With replace false on a 60 s edit, sections of 8 s and 16 s start at 60 s and 68 s, and the
    // result's end is 84 s.
    const double start = replace ? 0.0 : edit.getLength().inSeconds();

    if (auto refusal = placePieces (edit, sections, sources, start, replace); refusal.isNotEmpty())
        return refused (refusal);
    if (auto refusal = frozenTracksRefusal (sections, sources, replace); refusal.isNotEmpty())
        return refused (refusal);

    // 8-9: the MIDI pieces and the notes a replacing build leaves out.
    MidiPlan midiPlan;

    if (auto refusal = planMidi (edit, sections, sources, midiPlan); refusal.isNotEmpty())
        return refused (refusal);

    ArrangementBuildResult result;

    if (replace)
        result.leftOut = leftOutNotes (sources, midiPlan);

    // 10: the edit.
    auto& undo = edit.getUndoManager();
    // Inside a turn no transaction is started here, so the build becomes part of the undo step
    // that is open.
    const bool inTurn = agentTurnActiveFlag (edit).load();

    if (! inTurn)
        undo.beginNewTransaction ("build song arrangement");

    std::vector<Cleared> cleared;
    std::vector<te::Clip::Ptr> created;

    if (auto failure = writeArrangement (edit, sections, sources, midiPlan, replace, start, cleared, created, result);
        failure.isNotEmpty())
    {
        // The open transaction may hold earlier changes of the turn, and undoing it would take
        // those back too, so the build's own clips are reversed by hand. New clips go first, since
        // the recorded indices belong to lists without them.
        if (inTurn)
        {
            for (auto it = created.rbegin(); it != created.rend(); ++it)
                if (*it != nullptr && (*it)->state.getParent().isValid())
                    (*it)->removeFromParent();

            for (auto it = cleared.rbegin(); it != cleared.rend(); ++it)
                if (it->parent.isValid())
                    it->parent.addChild (it->state, it->index, &undo);
        }
        else
        {
            // This transaction was opened above for the build alone, so it can be undone whole.
            undo.undoCurrentTransactionOnly();
        }

        return refused (failure);
    }

    result.ok = true;
    return result;
}
}
