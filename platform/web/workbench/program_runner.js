/*
 * The main thread's side of the program's worker (program_worker.js): the
 * page (RanquilPage) does what the program asked, in order, and hands the
 * program its queued input whenever the program waits, as page.js does for
 * the run-only program. The trace pane and the stepper see the program as
 * they see the run-only one; their calls go to the worker. What the stepper
 * asks to be told at once (the sources, where the program waits) has come
 * with the worker's messages; at a stop, its answer goes back when the
 * reader gives it.
 */
/* What the program asks of the page and needs answered at once. */
function viewOf(page) {
    return { scale: page.scale(), desktop: page.desktopSize ? page.desktopSize() : [0, 0] };
}

export class ProgramRunner {
    constructor(workerUrl, fontUrl) {
        this.workerUrl = workerUrl;
        this.fontUrl = fontUrl;
        this.worker = null;
        this.finish = null;
        this.detach = () => {};
    }

    /* Runs the module on the page: resolves with the exit code, rejects with a crash. */
    run(module, page) {
        this.stop();
        return new Promise((resolve, reject) => {
            const worker = new Worker(this.workerUrl, { type: 'module' });
            this.worker = worker;
            this.finish = (code) => resolve(code);
            let held = 0;
            const trace = (name) => (...args) => {
                worker.postMessage({ type: 'trace', name, args });
                return name === 'held' ? held : undefined;
            };
            const program = { page };
            for (const name of ['take', 'held', 'start', 'stop', 'clear']) program['_ranquil_trace_' + name] = trace(name);
            const pane = page.tracePane || null;
            const stepper = page.stepper || null;
            /* The stepper as the program starts: its breakpoints are set before the first wait. */
            const started = stepper ? { open: !!stepper.open, breakpoints: [...stepper.breakpoints].map((k) => stepper.splitKey(k)) }
                : null;
            const told = { sources: '[]', where: '' };
            program._ranquil_stepper_sources = () => stepper.told('sources', told.sources);
            program._ranquil_stepper_where = () => stepper.told('where', told.where);
            for (const name of ['open', 'go', 'break']) {
                program['_ranquil_stepper_' + name] = (...args) => worker.postMessage({ type: 'stepper', name, args });
            }
            /* Ended, stopped or crashed: the stepper holds this program no more. */
            const detach = () => stepper && stepper.detach(program);
            this.detach = detach;
            const done = () => {
                worker.terminate();
                detach();
                if (this.worker === worker) this.worker = null;
            };
            worker.onmessage = async (e) => {
                const m = e.data;
                if (m.type === 'calls') {
                    held = m.held;
                    for (const [name, args] of m.calls) {
                        if (name === 'paneAttach') pane && pane.attach(program, args[0]);
                        else if (name === 'paneLines') pane && pane.lines(...args);
                        else if (name === 'paneDetach') pane && pane.detach(program);
                        else if (name === 'stepperAttach') {
                            told.sources = args[0];
                            const open = stepper.attach(program);
                            /* Opened or closed since the start: the program is told. */
                            if (open !== (started.open ? 1 : 0)) program._ranquil_stepper_open(open);
                        } else if (name === 'stepperDetach') detach();
                        else page[name](...args);
                    }
                } else if (m.type === 'stop') {
                    const command = await stepper.stopped(m.point);
                    if (this.worker === worker) worker.postMessage({ type: 'resume', command });
                } else if (m.type === 'wait') {
                    told.where = m.where;
                    await page.waitForInput();
                    if (this.worker !== worker) return;
                    const events = [];
                    for (let ev = page.nextEvent(); ev; ev = page.nextEvent()) events.push(ev);
                    worker.postMessage({ type: 'events', events, view: viewOf(page) });
                } else if (m.type === 'exit') {
                    done();
                    resolve(m.code);
                } else if (m.type === 'crash') {
                    done();
                    const error = new Error(m.message);
                    error.frames = m.frames;
                    reject(error);
                }
            };
            worker.onerror = (e) => {
                done();
                reject(new Error(e.message || 'the program\'s worker failed'));
            };
            worker.postMessage({ type: 'start', module, view: viewOf(page), font: this.fontUrl,
                                 pane: pane ? { open: !!pane.open, filter: pane.filter } : null, stepper: started });
        });
    }

    get running() {
        return this.worker !== null;
    }

    /* Ends the program where it is (a loop without end, say). */
    stop() {
        if (!this.worker) return false;
        this.worker.terminate();
        this.worker = null;
        this.detach();
        const finish = this.finish;
        this.finish = null;
        if (finish) finish(null);
        return true;
    }
}
