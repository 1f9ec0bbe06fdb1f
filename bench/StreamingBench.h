#pragma once

#include "SharedTableBench.h"

#include <QString>

// Large pictures, streamed. "tavlix_bench slowlink RATE" builds "Pågående" with 20 tickets of
// 576 × 1000 at 32 bits on a private PostgreSQL behind a proxy that lets RATE bytes a second
// through from the server (0: no limit), and prints when the cards stood, when the first and the
// last picture were on screen, how many were by then, and the peak resident memory; a build that
// has not finished after capSeconds is given up on. "tavlix_bench donerss DEPTH ENGINE" (ENGINE
// sqlite or pg) opens "Klara" with 100 done two-colour tickets of 576 × 1000 at DEPTH bits and
// prints the resident memory once the build has settled (the full run measures PostgreSQL only);
// TAVLIX_BENCH_DUMP=FILE adds where the memory lies.
int runSlowLink(qint64 bytesPerSecond);
int runDoneResident(int depth, const QString &engine);

// Runs both in processes of their own and reports their rows.
void reportStreaming(const Report &report);
