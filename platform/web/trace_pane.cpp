/*
 * The trace pane's lines: the trace's sink keeps the last kHeld lines in a
 * ring, and the pane takes them all at once when the program waits for
 * input (or when the reader lets a paused pane go on), so that a line costs
 * a copy and no call into the page. Lines that the ring had no room for are
 * counted, and the pane says how many.
 *
 * The pane calls the ranquil_trace_ functions below; they run only while
 * the program is waiting, between its own calls.
 */

#include "trace_pane.h"

#include "core/trace.h"
#include "program_names.h"
#include "text/codepage.h"

#include <emscripten.h>

#include <string>
#include <vector>

/* The pane: page.tracePane in trace_pane.js. attach answers the filter to
 * start with, or -2 while the pane is closed; -1 is a page without a pane. */
EM_JS(int, pane_attach, (const char *filters), {
    if (Module.page && !Module.page.tracePane && window.RanquilTracePane)
        new window.RanquilTracePane(Module.page); /* the program started before the page made it */
    var pane = Module.page && Module.page.tracePane;
    return pane ? pane.attach(Module, UTF8ToString(filters).split(" ")) : -1;
});
EM_JS(void, pane_lines, (const char *text, int count, double dropped),
      { Module.page.tracePane.lines(UTF8ToString(text), count, dropped); });
EM_JS(void, pane_detach, (), {
    if (Module.page && Module.page.tracePane)
        Module.page.tracePane.detach(Module);
});

namespace
{

/* As many lines as the pane shows at most. */
constexpr size_t kHeld = 5000;

struct Held
{
    std::vector<std::string> ring = std::vector<std::string>(kHeld);
    size_t first = 0;
    size_t count = 0;
    double dropped = 0; /* since the pane last took them */
    std::string batch;
    bool attached = false;
    bool open = false; /* the pane is open: its trace runs */
    bool kept = false; /* the stepper keeps a trace running */
};

Held held;

/* The filters that the pane offers, as --trace-filter spells them: the
 * program's own traffic, everything, then one control each. */
const std::vector<std::string> &Filters()
{
    static const std::vector<std::string> filters = [] {
        std::vector<std::string> f = {"program", "all"};
        for (const char *name : ProgramControlNames())
        {
            f.push_back(name);
        }
        /* The buttons of the About box and of the question. */
        for (const char *name : {"IDOK", "IDYES", "IDNO"})
        {
            f.push_back(name);
        }
        return f;
    }();
    return filters;
}

void Hold(const std::string &line)
{
    if (!held.open)
    {
        return; /* the stepper's trace, with the pane closed */
    }
    std::string *slot;
    if (held.count == kHeld)
    {
        slot = &held.ring[held.first];
        held.first = (held.first + 1) % kHeld;
        held.dropped++;
    }
    else
    {
        slot = &held.ring[(held.first + held.count) % kHeld];
        held.count++;
    }
    slot->assign(line);
}

void Forget()
{
    held.first = 0;
    held.count = 0;
    held.dropped = 0;
}

/* Starts the trace with the pane's filter; a trace started while the
 * program runs says where it starts, since its windows are numbered from
 * there on. */
void Start(int filter, bool note)
{
    const std::vector<std::string> &filters = Filters();
    const std::string &what = filters[filter >= 0 && (size_t)filter < filters.size() ? filter : 0];
    core::TraceOptions options;
    std::string error;
    core::ParseTraceOption("--trace-filter=" + what, options, error);
    held.open = true;
    core::StartTrace(Hold, options.filter, options.controlId);
    if (note)
    {
        core::TraceNote("the trace starts here (" + what + "): windows are numbered from here on");
    }
}

} // namespace

extern "C"
{

    /* Hands the held lines to the pane, in UTF-8, and forgets them. */
    EMSCRIPTEN_KEEPALIVE void ranquil_trace_take()
    {
        if (!held.attached || (held.count == 0 && held.dropped == 0))
        {
            return;
        }
        held.batch.clear();
        for (size_t i = 0; i < held.count; i++)
        {
            held.batch += text::AnsiToUtf8(held.ring[(held.first + i) % kHeld]);
            held.batch += '\n';
        }
        int count = (int)held.count;
        double dropped = held.dropped;
        Forget();
        pane_lines(held.batch.c_str(), count, dropped);
    }

    /* How many lines wait for the pane (while it is paused). */
    EMSCRIPTEN_KEEPALIVE int ranquil_trace_held()
    {
        return (int)held.count;
    }

    /* The pane opens, or its filter changes: filter indexes the list given to attach. */
    EMSCRIPTEN_KEEPALIVE void ranquil_trace_start(int filter)
    {
        ranquil_trace_take();
        Start(filter, true);
        ranquil_trace_take(); /* its note, now: the program may wait a while */
    }

    /* The pane closes: its last lines, and no trace. */
    EMSCRIPTEN_KEEPALIVE void ranquil_trace_stop()
    {
        ranquil_trace_take();
        held.open = false;
        if (held.kept)
        {
            core::StartTrace(Hold); /* the stepper's */
        }
        else
        {
            core::StopTrace();
        }
        Forget();
    }

    /* The pane is cleared: the lines that wait go too. */
    EMSCRIPTEN_KEEPALIVE void ranquil_trace_clear()
    {
        Forget();
    }
}

namespace web
{

void StartPaneTrace()
{
    InstallProgramNames();
    std::string list;
    for (const std::string &f : Filters())
    {
        list += list.empty() ? "" : " ";
        list += f;
    }
    Forget();
    int filter = pane_attach(list.c_str());
    held.attached = filter != -1;
    if (filter >= 0)
    {
        Start(filter, false);
    }
}

void EndPaneTrace()
{
    ranquil_trace_take();
    core::StopTrace();
    Forget();
    held.attached = false;
    held.open = false;
    pane_detach();
}

void KeepTrace(bool on)
{
    held.kept = on;
    if (on && !core::Tracing())
    {
        core::StartTrace(Hold);
    }
    else if (!on && !held.open)
    {
        core::StopTrace();
    }
}

} // namespace web
