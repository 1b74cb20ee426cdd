/*
 * How a program waits where the browser lacks JavaScript Promise
 * Integration: the build has put binaryen's asyncify pass over the linked
 * module (build_worker.js), and this is the pass's other half, in the host.
 *
 * A waiting import (page_wait, stepper_stop) returns a promise. The import
 * starts an unwind: every function of the program on the way up saves its
 * locals into a buffer in the program's memory and returns at once, until
 * the export that JavaScript called (_start) has returned. Once the promise
 * settles, a rewind calls that export again: each function takes its locals
 * back and goes straight down to the call it was in, until the import is
 * called again, which stops the rewind and returns the promise's value.
 *
 * While the program is unwound it is not running, as under JSPI: the page
 * may call its other exports (the trace pane's, malloc) meanwhile.
 */

/* The pass's states, as asyncify_get_state gives them. */
const UNWINDING = 1;
const REWINDING = 2;

/* The buffer for the saved locals, as large as the run-only page's: a
 * question open over the main dialog holds about 2 KB; a program that
 * waits deeper than the buffer holds traps ("unreachable"). */
const BUFFER_BYTES = 64 * 1024;

/* Whether the asyncify pass has been put over a module. */
export function isAsyncified(module) {
    return WebAssembly.Module.exports(module).some((e) => e.name === 'asyncify_start_unwind');
}

export class Asyncify {
    constructor() {
        this.exports = null;
        this.buffer = 0;
        this.pending = null; /* the promise that the program waits for */
        this.value = undefined; /* what it gave, for the rewind */
    }

    /* An import that may wait (it returns a promise), as the program calls it. */
    wrap(f) {
        return (...args) => {
            const e = this.exports;
            if (e.asyncify_get_state() === REWINDING) {
                /* Back where it unwound: the wait is over. */
                e.asyncify_stop_rewind();
                const value = this.value;
                this.value = undefined;
                return value;
            }
            const result = f(...args);
            if (!result || typeof result.then !== 'function') return result;
            this.pending = result;
            /* The buffer's header: where the next local goes, and its end. */
            const header = new Int32Array(e.memory.buffer, this.buffer, 2);
            header[0] = this.buffer + 8;
            header[1] = this.buffer + BUFFER_BYTES;
            e.asyncify_start_unwind(this.buffer);
            return 0; /* not seen: the program unwinds */
        };
    }

    /* Once the module is instantiated, before anything runs. */
    start(instance) {
        this.exports = instance.exports;
        this.buffer = this.exports.malloc(BUFFER_BYTES);
        if (!this.buffer) throw new Error('no memory for the program\'s waits');
    }

    /* Calls an export to its end, through every wait of the program. */
    async run(f) {
        const e = this.exports;
        for (;;) {
            const result = f();
            if (e.asyncify_get_state() !== UNWINDING) return result;
            e.asyncify_stop_unwind();
            const pending = this.pending;
            this.pending = null;
            this.value = await pending;
            e.asyncify_start_rewind(this.buffer);
        }
    }
}
