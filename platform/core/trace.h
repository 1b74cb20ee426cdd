/*
 * The message trace: every call of a dialog procedure and every call that
 * the program makes into the dialog services, with decoded parameters and
 * results, one line each, nested by indentation. docs/trace-format.md
 * describes the lines.
 *
 * A trace goes to a sink, a function that takes each line as it is made
 * (without its line break): a file, standard error, a test's vector, a pane
 * of a front end. Nothing is made while no trace runs, and the message path
 * then pays one test of a flag.
 */

#ifndef RANQUIL_CORE_TRACE_H
#define RANQUIL_CORE_TRACE_H

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace core
{

enum class TraceFilter
{
    Program,    /* the calls of the program's dialog procedures and every call they make */
    Everything, /* and every message of the dialog manager and the controls */
    Control,    /* what concerns one control: its messages, its notifications, calls on it */
};

using TraceSink = std::function<void(const std::string &line)>;

/* Starts a trace into sink (replacing one that runs); controlId is the
 * control of TraceFilter::Control. StopTrace ends it; the sink is dropped. */
void StartTrace(TraceSink sink, TraceFilter filter = TraceFilter::Program, int controlId = 0);
void StopTrace();
bool Tracing();

/* Writes a note, "# text", between the calls: what a runner did next. */
void TraceNote(const std::string &text);

/* Names for the trace: the program's identifiers by kind, and its dialog
 * procedures. Without a name a number or an address is shown. */
enum class NameKind
{
    Dialog,  /* dialog templates (IDD_) */
    Control, /* control identifiers (IDC_) */
    Command, /* menu commands (IDM_) */
};
void NameIdentifier(NameKind kind, int value, const char *name);
void NameProcedure(DLGPROC procedure, const char *name);

/* Where in the program's source a call is made: the file as the build names
 * it (src/sort_list.cpp) and the line. Each function of the dialog services
 * is given its caller's place by the compiler (CALL_SITE in winapi.h). */
struct SourcePlace
{
    const char *file = nullptr; /* null: not known */
    int line = 0;
};

/* The source of a dialog procedure: where it is defined, and the cases of
 * its dispatch, by their labels: on the message (WM_COMMAND, within empty),
 * and on the command's identifier inside a message's case (IDC_ADD, within
 * WM_COMMAND). With it the trace shows, on each call of the procedure, its
 * place and the line of the case that handles the message. */
struct ProcedureSource
{
    struct Case
    {
        std::string label;
        std::string within;
        int line = 0;
    };
    std::string file;
    int line = 0;
    std::vector<Case> cases;
};
void PlaceProcedure(DLGPROC procedure, const ProcedureSource &source);

/* A point where a stepper may hold the program while a trace runs: just
 * before a call of the program into the dialog services, or before a call
 * of a dialog procedure. The lines of the calls around it are written
 * first, so that a trace's reader sees where the program stands. */
struct StepPoint
{
    bool procedure = false; /* a dialog procedure's call; else a call of the program */
    SourcePlace place;      /* the call's line; a procedure's: the line of its case, else its own */
    SourcePlace definition; /* a procedure's own line (a call's: its place) */
    int depth = 0;          /* the calls of the program's procedures in progress (a
                               procedure's own included): a Step over from a point of
                               depth d goes on to the next point of depth d or less */
    std::string text;       /* the call as the trace writes it: NAME(ARGS), without its place */
};
/* Called at every step point while a trace runs and a hook is set; the
 * hook may wait (a front end's stepper) before the call goes on. */
using StepHook = void (*)(const StepPoint &point);
void SetStepHook(StepHook hook);

/* The innermost call of the program in progress (MessageBoxA while its
 * question waits), as a step point; false when the trace knows of none. */
bool CurrentCall(StepPoint &point);

/* The control identifier of a name given to NameIdentifier, or of one of
 * the platform's (IDOK, IDCANCEL, ...); false if there is none. */
bool IdentifierByName(const std::string &name, int &value);

/* The trace options of a front end's command line:
 *   --trace               trace to standard error
 *   --trace=FILE          trace to FILE (created or emptied)
 *   --trace-filter=WHAT   program (the default), all, or one control by
 *                         its identifier (IDC_LIST) or number */
struct TraceOptions
{
    bool on = false;
    std::string file; /* empty: standard error */
    TraceFilter filter = TraceFilter::Program;
    int controlId = 0;
};

/* Whether arg is a trace option; if it is, error tells what is wrong with
 * it or is left empty. */
bool ParseTraceOption(const std::string &arg, TraceOptions &options, std::string &error);

/* Starts the trace that the options ask for, if any; false with a message
 * when its file cannot be written. The file is flushed whenever the program
 * waits for input, and closed by StopTrace. */
bool StartTraceFromOptions(const TraceOptions &options, std::string &error);

/* Counting of received messages (HWND__::received), for tests; off at
 * start, and it costs the message path nothing then. */
void CountMessages(bool on);

} // namespace core

#endif
