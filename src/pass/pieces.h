// The pass on every core: a generation that is a regular file is cut into pieces at line
// ends, which a few threads read with pread and count into summaries of their own; the
// summaries are merged strictly in file order, so that the bytes are those of one pass.
// Where a piece holds what a merge cannot take (a failure, a sum that might leave the
// range, a Ctrl-Z, a CR not before an LF, a short read), the pass goes on from that piece's
// start the sequential way, which finds it exactly as one pass does.
#pragma once

#include <cstddef>
#include <vector>

#include "io/generations.h"
#include "io/line_reader.h"
#include "io/platform.h"
#include "months/renderer.h"
#include "months/summary.h"
#include "pass/log_pass.h"

namespace zevranto {

// The generation open in reader, in pieces where it is a regular file and pass.Jobs is more
// than 1; the sequential pass otherwise.
void CountGenerationInPieces(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer);

// An opened generation counted as CountGenerationInPieces counts it. Only one that does not
// exist is passed over (a name too long for the file system cannot exist either); one that
// cannot be read would make the totals silently incomplete, and ends the run at its turn.
// One that found no descriptor free is opened now.
void CountOpenedGeneration(LogPass& pass, LineReader& reader, OpenedGeneration& generation, Summary& summary,
                           Renderer& renderer);

// Every opened generation, in order, counted as CountOpenedGeneration counts each; those
// that are regular files one after another in pieces together, so that the threads go on
// from one to the next.
void CountOpenedGenerations(LogPass& pass, LineReader& reader, std::vector<OpenedGeneration>& generations,
                            Summary& summary, Renderer& renderer);

// The stack of a thread of the pass, which needs little.
constexpr std::size_t kPieceThreadStack = kSmallThreadStack;

// The processors this process may run on.
unsigned AvailableProcessors();

// The threads that count the log when --jobs does not say: one per processor, but from 9
// processors on one is left to the thread that merges the pieces and writes the report,
// since a stall of that thread holds up every thread that counts.
unsigned DefaultJobs();

}  // namespace zevranto
