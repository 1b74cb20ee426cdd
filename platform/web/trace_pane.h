/*
 * The program's side of the page's trace pane (page/trace_pane.js): the
 * message trace (core/trace.h) held for the pane, which takes the lines
 * whenever the program waits for input. The pane starts and stops the
 * trace; while it is closed no trace runs, unless the stepper's source
 * pane is open (KeepTrace).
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

/* The stepper's side: while on, a trace runs even with the pane closed
 * (its lines then go nowhere), since the stepper's points are the trace's. */
void KeepTrace(bool on);

} // namespace web

#endif
