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
      arrangement holds end on that sample.
    - A looping slot clip plays its loop range from the loop start, over and over; one that
      does not loop plays once from its start, and its handle then reports stopped. Notes
      are cut at the loop's (or the clip's) end; every note a slot clip started ends on the
      sample it stops or is replaced.
    - A start or stop at a monotonic beat lands on the sample nearest that beat inside the
      piece that holds it; a play at once starts on the first sample of the next piece. */

/** The most MIDI events one slot clip adds to one piece of playback (further events of a
    dense clip in a long piece are dropped rather than allocating). */
inline constexpr int maxSlotEventsPerPiece = 256;

} // namespace tracktion::engine::launcher_rules
