/*
 * The program's side of the page's stepper (page/stepper.js): the source
 * pane holds the program at a call of its own, or at a call of one of its
 * dialog procedures, as the reader asks (Pause, Step, Step over, Continue,
 * breakpoints on lines of src/), and shows the line of the current call.
 *
 * It rides on the message trace's step points (core/trace.h), which exist
 * only while a trace runs: the source pane keeps a trace running while it
 * is open (trace_pane.cpp), and sets its hook then. With the pane closed,
 * the program pays nothing for it.
 */

#ifndef RANQUIL_WEB_STEPPER_H
#define RANQUIL_WEB_STEPPER_H

namespace web
{

/* At the program's start: the pane told of this run, its hook set if it is open. */
void StartStepper();

/* At its end: nothing held, the pane told. */
void EndStepper();

} // namespace web

#endif
