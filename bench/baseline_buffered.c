/* The comparison baseline with standard output fully buffered (64 KiB, no
 * flush after a text): baseline.c's dialogue, calls and arithmetic as they
 * are, written out when the buffer fills and at exit. */
#define BASELINE_FULLY_BUFFERED
#include "baseline.c"
