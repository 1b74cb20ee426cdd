/*
 * The program's side of the page's trace pane (page/trace_pane.js): the
 * message trace (core/trace.h) held for the pane, which takes the lines
 * whenever the program waits for input. The pane starts and stops the
 * trace; while it is closed no trace runs.
 */

#ifndef RANQUIL_WEB_TRACE_PANE_H
#define RANQUIL_WEB_TRACE_PANE_H

namespace web
{

/* At the program's start: the program's names for the trace, the pane told
 * of this run, and the trace started if the pane is open. */
void StartPaneTrace();

/* At its end: the last lines to the pane, and the trace stopped. */
void EndPaneTrace();

} // namespace web

#endif
