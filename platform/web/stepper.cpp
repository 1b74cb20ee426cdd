/*
 * The stepper's hook and the calls of page/stepper.js. At a step point the
 * hook decides whether the program stops there: a Step stops at the next
 * point, a Step over at the next point of the same procedure or of one that
 * called it, a breakpoint at its line. Stopped, it draws the windows as
 * they are at that moment, hands the trace's lines to the pane, and waits
 * (ASYNCIFY suspends the program, the page runs on) for the reader's next
 * command. The ranquil_stepper_ functions run while the program waits, for
 * input or at a stop.
 */

#include "stepper.h"

#include "core/core.h"
#include "core/trace.h"
#include "source_index.h"
#include "text/codepage.h"
#include "trace_pane.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

/* The pane: page.stepper in stepper.js. attach answers whether it is open
 * (1), closed (0), or that the page has none (-1). stop waits for the
 * reader's command at a stop and answers it (Command below). */
EM_JS(int, stepper_attach, (), {
    var page = Module.page;
    if (page && !page.stepper && window.RanquilStepper)
        new window.RanquilStepper(page); /* the program started before the page made it */
    return page && page.stepper ? page.stepper.attach(Module) : -1;
});
EM_ASYNC_JS(int, stepper_stop, (const char *json),
            { return await Module.page.stepper.stopped(UTF8ToString(json)); });
EM_JS(void, stepper_tell, (const char *what, const char *json),
      { Module.page.stepper.told(UTF8ToString(what), UTF8ToString(json)); });
EM_JS(void, stepper_detach, (), {
    if (Module.page && Module.page.stepper)
        Module.page.stepper.detach(Module);
});

extern "C" void ranquil_trace_take();

namespace
{

enum class Mode
{
    Run,  /* to the next breakpoint */
    Step, /* to the next step point */
    Over, /* to the next step point no deeper than overDepth */
};

/* The reader's commands at a stop, as stepper.js answers. */
enum Command
{
    CommandContinue = 0,
    CommandStep = 1,
    CommandOver = 2,
};

struct Breakpoint
{
    std::string file;
    int line;
};

struct Stepper
{
    bool open = false;
    Mode mode = Mode::Run;
    int overDepth = 0;
    std::vector<Breakpoint> breakpoints;
    bool stopped = false;
    /* the last step point passed: the line the pane shows as current */
    std::string file;
    int line = 0;
    std::string json; /* what ranquil_stepper_ hands the pane */
};

Stepper stepper;

bool At(const Breakpoint &b, const core::SourcePlace &place)
{
    return place.file && place.line == b.line && b.file == place.file;
}

void AppendJsonString(std::string &out, const std::string &text)
{
    out += '"';
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char)c;
        }
        else if (c < 0x20 || c == 0x7F)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
            out += buffer;
        }
        else
        {
            out += (char)c;
        }
    }
    out += '"';
}

/* A point as the pane reads it; kind: "stop" (held there), "wait" (the call
 * that the program waits for input in), "last" (the last point passed). */
std::string PointJson(const core::StepPoint &point, const char *kind)
{
    std::string json = "{\"file\":";
    AppendJsonString(json, point.place.file ? point.place.file : "");
    json += ",\"line\":" + std::to_string(point.place.line);
    json += ",\"procedure\":" + std::string(point.procedure ? "true" : "false");
    json += ",\"depth\":" + std::to_string(point.depth);
    json += ",\"kind\":\"" + std::string(kind) + "\"";
    json += ",\"text\":";
    AppendJsonString(json, text::AnsiToUtf8(point.text));
    json += '}';
    return json;
}

/* The windows drawn as they are now, in the middle of the program's work. */
void PaintAll()
{
    core::FrontEnd *frontEnd = core::GetFrontEnd();
    if (!frontEnd)
    {
        return;
    }
    for (core::Dialog *d : core::TopLevelWindows())
    {
        frontEnd->Repaint(d);
    }
}

void Hook(const core::StepPoint &point)
{
    if (point.place.file)
    {
        if (stepper.file != point.place.file)
        {
            stepper.file = point.place.file;
        }
        stepper.line = point.place.line;
    }
    bool stop = stepper.mode == Mode::Step ||
                (stepper.mode == Mode::Over && point.depth <= stepper.overDepth);
    for (size_t i = 0; !stop && i < stepper.breakpoints.size(); i++)
    {
        stop = At(stepper.breakpoints[i], point.place) ||
               (point.procedure && At(stepper.breakpoints[i], point.definition));
    }
    if (!stop || stepper.stopped)
    {
        return;
    }
    PaintAll();
    ranquil_trace_take();
    stepper.stopped = true;
    int command = stepper_stop(PointJson(point, "stop").c_str());
    stepper.stopped = false;
    switch (command)
    {
    case CommandStep:
        stepper.mode = Mode::Step;
        break;
    case CommandOver:
        stepper.mode = Mode::Over;
        stepper.overDepth = point.depth;
        break;
    default:
        stepper.mode = Mode::Run;
        break;
    }
}

void Open(bool open)
{
    stepper.open = open;
    stepper.mode = Mode::Run;
    web::KeepTrace(open);
    core::SetStepHook(open ? Hook : nullptr);
}

} // namespace

extern "C"
{

    /* The pane opens or closes. */
    EMSCRIPTEN_KEEPALIVE void ranquil_stepper_open(int open)
    {
        Open(open != 0);
    }

    /* Step, Step over or Continue, given while the program waits for input
     * (after a Pause at the wait): the mode that the program goes on in. */
    EMSCRIPTEN_KEEPALIVE void ranquil_stepper_go(int command)
    {
        stepper.mode = command == CommandStep   ? Mode::Step
                       : command == CommandOver ? Mode::Over
                                                : Mode::Run;
        core::StepPoint point;
        stepper.overDepth = core::CurrentCall(point) ? point.depth : 0;
    }

    /* A breakpoint set (on) or cleared on a line of a file of src/, the
     * file by its place in the sources' list. */
    EMSCRIPTEN_KEEPALIVE void ranquil_stepper_break(int source, int line, int on)
    {
        if (source < 0 || (size_t)source >= ProgramSources().size())
        {
            return;
        }
        std::string file = ProgramSources()[(size_t)source].name;
        auto &list = stepper.breakpoints;
        for (size_t i = 0; i < list.size(); i++)
        {
            if (list[i].line == line && list[i].file == file)
            {
                list.erase(list.begin() + (long)i);
                break;
            }
        }
        if (on)
        {
            list.push_back({file, line});
        }
    }

    /* Where the program stands while it waits for input: the innermost call
     * of the program in progress (the question's MessageBoxA), else the
     * last step point passed; told as JSON, or "" when nothing is known. */
    EMSCRIPTEN_KEEPALIVE void ranquil_stepper_where()
    {
        core::StepPoint point;
        if (core::CurrentCall(point))
        {
            stepper.json = PointJson(point, "wait");
        }
        else if (!stepper.file.empty())
        {
            point.place = {stepper.file.c_str(), stepper.line};
            stepper.json = PointJson(point, "last");
        }
        else
        {
            stepper.json.clear();
        }
        stepper_tell("where", stepper.json.c_str());
    }

    /* Whether a trace runs (1) or not (0): none while both panes are closed. */
    EMSCRIPTEN_KEEPALIVE int ranquil_stepper_tracing()
    {
        return core::Tracing() ? 1 : 0;
    }

    /* The program's sources, as built, told: [{"name":..., "text":...}, ...]. */
    EMSCRIPTEN_KEEPALIVE void ranquil_stepper_sources()
    {
        static std::string json;
        if (json.empty())
        {
            json = "[";
            for (const ProgramSource &s : ProgramSources())
            {
                json += json.size() > 1 ? "," : "";
                json += "{\"name\":";
                AppendJsonString(json, s.name);
                json += ",\"text\":";
                AppendJsonString(json, s.text);
                json += '}';
            }
            json += ']';
        }
        stepper_tell("sources", json.c_str());
    }
}

namespace web
{

void StartStepper()
{
    stepper = Stepper();
    int open = stepper_attach();
    Open(open == 1);
}

void EndStepper()
{
    Open(false);
    stepper_detach();
}

} // namespace web
