/*
 * The reader's program in a worker of its own, so that a program that
 * never stops (a loop without end) leaves the page responsive, and Stop
 * ends it (the worker is terminated).
 *
 * The page stays on the main thread: the program's calls on it (painting,
 * windows, the mirror for screen readers, the trace pane's lines) are
 * queued here and handed over in order whenever the program waits for
 * input; the page answers with its queued input (program_runner.js plays
 * both sides on the main thread). Only what the program needs answered at
 * once is answered here: the text's measures, with the same font and the
 * same canvas measuring as page.js's, and the trace pane's state as it was
 * when the program started.
 *
 * The source pane's stepper (page/stepper.js) steps through this program
 * as through the run-only one: its sources (the reader's, as built) go to
 * the page when the program attaches, where it stands goes with each wait,
 * and at a stop the program waits here until the page sends the reader's
 * command; the pane's own calls (open, break, go) come in while it waits.
 *
 * Messages in:  { type: 'start', module, view, font, pane: { open, filter } | null,
 *                 stepper: { open, breakpoints: [[file, line]...] } | null }
 *               { type: 'events', events, view }  the page's input
 *   (view: the page's scale and desktop size, which the program reads at once)
 *               { type: 'trace', name, args }   the trace pane calls the program
 *               { type: 'stepper', name, args } the stepper calls the program
 *               { type: 'resume', command }     the reader's command at a stop
 * Messages out: { type: 'calls', calls: [[name, args]...], held }
 *                 (among them stepperAttach [sources] and stepperDetach [])
 *               { type: 'wait', where }         after the calls: the program waits for input
 *                 (where: the stepper's JSON of the place it waits at, or '')
 *               { type: 'stop', point }         after the calls: the program is held at a step point
 *               { type: 'exit', code } / { type: 'crash', message, frames }
 */
import { runProgram, describeCrash } from './host.js';
import RanquilFont from './font.js';

/* The calls were written for the page's thread, where window is the global
 * object: here the page's panes (window.RanquilStepper...) are simply absent. */
self.window = self;
let fontMetrics = null; /* the font file's own, as page.js reads them (font.js) */

let calls = [];
let events = [];
let wake = null;
let module = null;
let view = null; /* the page's scale and desktop size, as of its last message */
let resume = null; /* the program held at a step point: answers the reader's command */
let stepping = null; /* the program, while attached to the stepper */

function flush() {
    const held = module && module._ranquil_trace_held ? module._ranquil_trace_held() : 0;
    if (calls.length) self.postMessage({ type: 'calls', calls, held });
    calls = [];
}

/* The page as the program sees it: page.js's methods, queued for the main thread. */
function makePage(start) {
    const measures = RanquilFont.textMeasures(new OffscreenCanvas(1, 1).getContext('2d'));
    const queued = (name) => (...args) => { calls.push([name, args]); };
    const page = {
        scale: () => view.scale,
        desktopSize: () => view.desktop,
        waitForInput() {
            flush();
            self.postMessage({ type: 'wait', where: where() });
            return new Promise((resolve) => { wake = resolve; });
        },
        nextEvent: () => events.shift() || null,
        /* As page.js measures (font.js), on a canvas of this thread with the same font. */
        selectFont(pixelSize) {
            calls.push(['selectFont', [pixelSize]]);
            return measures.selectFont(pixelSize, fontMetrics);
        },
        measure: (text) => measures.measure(text),
        /* The pixels are a view of the program's memory: a copy goes. */
        image: (x, y, width, height, pixels) => calls.push(['image', [x, y, width, height, pixels.slice()]]),
    };
    for (const name of ['windowOpened', 'windowClosed', 'windowActivated', 'beginPaint', 'endPaint', 'fill',
                        'pushClip', 'popClip', 'text', 'describe', 'layout', 'mirror', 'copy', 'ended']) {
        page[name] = queued(name);
    }
    if (start.pane) {
        page.tracePane = {
            attach(program, filters) {
                calls.push(['paneAttach', [filters]]);
                return start.pane.open ? Math.max(filters.indexOf(start.pane.filter), 0) : -2;
            },
            lines: queued('paneLines'),
            detach: () => calls.push(['paneDetach', []]),
        };
    }
    if (start.stepper) page.stepper = makeStepper(start.stepper);
    return page;
}

/* The stepper as the program sees it (page.stepper, as stepper.cpp calls it). */
let told = {};
function makeStepper(start) {
    return {
        attach(program) {
            stepping = program;
            program._ranquil_stepper_sources();
            const names = JSON.parse(told.sources).map((s) => s.name);
            /* Set at once, for the points passed before the program first waits. */
            for (const [file, line] of start.breakpoints) {
                if (names.includes(file)) program._ranquil_stepper_break(names.indexOf(file), line, 1);
            }
            calls.push(['stepperAttach', [told.sources]]);
            return start.open ? 1 : 0;
        },
        told(what, json) {
            told[what] = json;
        },
        stopped(point) {
            flush();
            self.postMessage({ type: 'stop', point });
            return new Promise((resolve) => { resume = resolve; });
        },
        detach() {
            stepping = null;
            calls.push(['stepperDetach', []]);
        },
    };
}

/* Where the program waits, for the stepper's pane: '' while it is not attached. */
function where() {
    if (!stepping) return '';
    told.where = '';
    stepping._ranquil_stepper_where();
    return told.where;
}

self.onmessage = async (e) => {
    const m = e.data;
    if (m.type === 'events') {
        view = m.view;
        events.push(...m.events);
        if (wake) {
            const w = wake;
            wake = null;
            w(1);
        }
    } else if (m.type === 'trace') {
        /* Only while the program waits, as on the page. */
        if (module && module['_ranquil_trace_' + m.name]) module['_ranquil_trace_' + m.name](...m.args);
        flush();
    } else if (m.type === 'stepper') {
        /* While the program waits or is held, as on the page. */
        if (stepping) stepping['_ranquil_stepper_' + m.name](...m.args);
    } else if (m.type === 'resume') {
        const r = resume;
        resume = null;
        if (r) r(m.command);
    } else if (m.type === 'start') {
        view = m.view;
        try {
            const bytes = await (await fetch(m.font)).arrayBuffer();
            fontMetrics = await RanquilFont.install(bytes, self.fonts);
        } catch (err) {
            /* the font's fallbacks measure, as on the page */
        }
        try {
            const code = await runProgram(m.module, makePage(m), { onModule: (program) => { module = program; } });
            flush();
            self.postMessage({ type: 'exit', code });
        } catch (err) {
            flush();
            const crash = describeCrash(err);
            self.postMessage({ type: 'crash', message: crash.message, frames: crash.frames });
        }
    }
};
