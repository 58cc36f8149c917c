#pragma once

namespace tracktion::engine::launcher_rules
{

/** The launcher's playback choices, in one place.

    - Launch handles run in playback only: every slot clip's handle is advanced once per
      piece the play head plays, whatever its track's slot mode. Offline renders never play
      slot clips (a track in slot mode renders silent, one outside it its arrangement).
    - What a track plays: a track in slot mode plays only its slot clips. A track outside
      slot mode plays its arrangement while no slot clip of the edit sounds; from the sample
      on which one starts it plays its own sounding slot clips instead, and the notes its
      arrangement holds end on that sample. From the sample on which the last one stops,
      its arrangement sounds again (notes already under way are not restarted). Within
      one piece the arrangement is silent from the first sample any slot clip sounds to
      the last.
    - A looping slot clip plays its loop range from the loop start, over and over; one that
      does not loop plays once from its start, and its handle then reports stopped. Notes
      are cut at the loop's (or the clip's) end; every note a slot clip started ends on the
      sample it stops or is replaced. A MIDI clip's controller events (controllers, pitch
      bend, pressure, program changes) inside its played range are sent at their beats on
      every pass; on one sample note-offs go first, then controllers, then note-ons.
    - An audio slot clip plays warped to the song's tempo (its loop info's beats over its
      source): one whose auto-tempo is off is silent, and slot clips never play from a
      proxy. The song's beats place it, sample by sample, so it follows tempo changes and
      curves as they come. Each pass of its loop starts on the sample of its wrap with the
      stretcher started afresh there, exactly as the launch starts the first.
    - A start or stop at a monotonic beat lands on the sample nearest that beat inside the
      piece that holds it; a play at once starts on the first sample of the next piece.
    - Follow actions: a playing clip's follow-action time counts from its launch
      (FollowActions::getDuration of its loop length, or of its whole length when it does
      not loop; 0 is never). When it is reached, one action is chosen by weight with the
      playback context's own random numbers and carried out on that beat, in a pass before
      any handle moves through the piece, so that what it starts and stops lands together
      on every track:
        none                                 nothing; the clip plays on
        globalStop                           every slot clip of the edit stops
        globalReturnToArrangement            as globalStop
        globalPlayAgain                      the clip starts again from its top
        trackNext, trackRoundRobin           the next filled slot below, wrapping to the first
        trackPrevious                        the previous filled slot above, wrapping to the last
        trackFirst, trackLast                the first, the last filled slot of the track
        trackAny                             a filled slot at random, this one included
        trackOther                           a filled slot at random other than this one
                                             (this one when it is the only one)
        currentGroup...                      as the track action of the same ending: a
                                             track's slots are its one group
        previousGroup..., nextGroup...,
        otherGroup...                        no other group: nothing, the clip plays on
      A filled slot holds a clip with a launch handle. A track action launches the chosen
      slot on that beat with the track's other slot clips stopped on it; choosing this same
      slot restarts it. The next follow-action time counts from the new launch. A stop
      queued for the clip on or before its follow-action beat wins: nothing follows. A clip
      that played once to its end before its follow-action beat still carries out its
      action on that beat, unless meanwhile another clip of its track was launched or every
      slot clip was stopped by a global follow action.
    - Latency: the handles move through the pieces the graph renders, which run ahead of
      what is heard by the graph's latency, so slot clips line up with the arrangement's
      compensated output. A track that receives another track's signal (a return, or a
      plug-in keyed from a track with latency) plays its arrangement its input latency L
      behind the pieces: its slot clips' sound and events, and the span in which its
      arrangement gives way to slot clips, are delayed by L samples, so that there too
      they land on the arrangement's samples. The delay counts rendered samples and runs
      on across loop wraps and locates, as the slot clips do; a transport stop ends every
      note slot clips hold on its first sample and forgets what the delay still held
      (the launches themselves go on when the transport plays again). */

/** The most MIDI events one slot clip adds to one piece of playback (further events of a
    dense clip in a long piece are dropped rather than allocating). */
inline constexpr int maxSlotEventsPerPiece = 256;

/** The most follow actions playback keeps for one clip (further ones are not chosen). */
inline constexpr int maxFollowActionsPerClip = 32;

/** The most slot-clip events one track delayed by its input latency keeps waiting (further
    events are dropped rather than allocating). */
inline constexpr int maxDelayedSlotEvents = 16384;

} // namespace tracktion::engine::launcher_rules
