/*
 * The trace pane beside the desktop: the program's message trace as it runs
 * (docs/trace-format.md), the same lines as ranquil --trace, with the same
 * filters. The reader opens and closes it, pauses it and clears it.
 *
 * The trace runs only while the pane is open. The program holds the lines
 * (trace_pane.cpp) and the pane takes them whenever the program waits for
 * input, then appends them once per animation frame, one block a batch.
 * It keeps the last KEPT lines and says how many older ones it let go.
 * While it is paused the program goes on holding the newest lines, and they
 * follow when the pane goes on.
 *
 * The pane stays open or closed across reloads and new starts; open when
 * the program starts, it shows the trace from the very first line. Its
 * controls are ordinary buttons after the desktop in the page's order: the
 * keyboard reaches them the browser's way (from the address bar, Shift+Tab),
 * and a click on the desktop gives the keys back to the dialog.
 */
(function () {
    'use strict';

    const KEPT = 5000;
    const STORE = 'ranquil.tracePane';
    const FILTER_LABELS = { program: "The program's own traffic", all: 'Everything' };

    const STYLE = `
      .trace { display: flex; flex-direction: column; height: 100%; box-sizing: border-box;
               padding: 6px; gap: 6px; font: 13px system-ui, sans-serif; color: black; }
      .trace.open { width: min(52em, 55vw); }
      .trace-toggle { align-self: flex-start; }
      .trace-body { display: flex; flex-direction: column; gap: 6px; flex: 1; min-height: 0; }
      .trace-body[hidden] { display: none; }
      .trace-tools { display: flex; flex-wrap: wrap; align-items: center; gap: 6px; }
      .trace button[aria-pressed="true"] { font-weight: bold; }
      .trace-status { margin: 0; min-height: 1.3em; color: #333; }
      .trace-lines { flex: 1; margin: 0; padding: 4px 6px; overflow: auto; background: white;
                     border: 1px solid #999; font: 12px/1.35 "DejaVu Sans Mono", monospace;
                     white-space: pre; user-select: text; -webkit-user-select: text; }
      .trace-lines:focus { outline: 2px solid rgb(10, 36, 106); }
      .trace-pending { background: rgb(255, 200, 90); }`;

    const { element, showPaneOpen, loadSettings, saveSettings } = window.RanquilPane; /* page.js's */

    /* Where the line after the first n lines of text starts. */
    function afterLines(text, n) {
        let at = -1;
        for (let i = 0; i < n && at < text.length; i++) {
            at = text.indexOf('\n', at + 1);
            if (at < 0) return text.length;
        }
        return at + 1;
    }

    function number(n) {
        return n.toLocaleString('en');
    }

    class TracePane {
        constructor(page) {
            this.page = page;
            this.module = null;   /* the running program, while it runs */
            this.filters = ['program', 'all'];
            const saved = loadSettings(STORE);
            this.open = saved.open === true;
            this.filter = typeof saved.filter === 'string' ? saved.filter : 'program';
            this.paused = false;
            this.forgetLines();
            this.frame = 0;
            this.build();
            page.tracePane = this;
            page.hooks.idle.push(() => this.idle());
            page.addPane(this.element);
            this.showOpen();
        }

        build() {
            document.head.append(element('style', { textContent: STYLE }));
            this.toggle = element('button', { type: 'button', className: 'trace-toggle',
                                              title: 'The messages of the program as it runs' });
            this.toggle.setAttribute('aria-controls', 'trace-body');
            this.select = element('select', { className: 'trace-filter' });
            this.fillFilters();
            this.pause = element('button', { type: 'button', textContent: 'Pause' });
            this.pause.setAttribute('aria-pressed', 'false');
            this.clear = element('button', { type: 'button', textContent: 'Clear' });
            this.status = element('p', { className: 'trace-status' });
            this.text = element('div', { className: 'trace-lines', tabIndex: 0 });
            /* A log of what happened, but read when the reader asks: not announced line by line. */
            this.text.setAttribute('role', 'log');
            this.text.setAttribute('aria-live', 'off');
            this.text.setAttribute('aria-label', 'Trace lines');
            this.body = element('div', { id: 'trace-body', className: 'trace-body', hidden: true }, [
                element('div', { className: 'trace-tools' },
                        [element('label', {}, ['Show ', this.select]), this.pause, this.clear]),
                this.status, this.text]);
            this.element = element('section', { className: 'trace' }, [this.toggle, this.body]);
            this.element.setAttribute('aria-label', 'Message trace');

            this.toggle.addEventListener('click', () => this.setOpen(!this.open));
            this.select.addEventListener('change', () => this.setFilter(this.select.value));
            this.pause.addEventListener('click', () => this.setPaused(!this.paused));
            this.clear.addEventListener('click', () => this.clearLines());
            /* A click on a button or a choice made with the mouse leaves the keys
             * with the dialog, as a desktop program's toolbar does; the keyboard's
             * focus, brought here, stays here. */
            for (const button of [this.toggle, this.pause, this.clear]) {
                button.addEventListener('mousedown', (e) => e.preventDefault());
            }
            let pointed = false;
            this.select.addEventListener('pointerdown', () => { pointed = true; });
            this.select.addEventListener('keydown', () => { pointed = false; });
            this.select.addEventListener('change', () => {
                if (pointed && this.page.running) this.page.focusKeys();
                pointed = false;
            });
        }

        fillFilters() {
            const option = (value) => element('option', { value: value, textContent: FILTER_LABELS[value] || value });
            const controls = this.filters.filter((f) => !FILTER_LABELS[f]);
            const group = element('optgroup', { label: 'One control' }, controls.map(option));
            this.select.replaceChildren(option('program'), option('all'), ...(controls.length ? [group] : []));
            if (!this.filters.includes(this.filter)) this.filter = 'program';
            this.select.value = this.filter;
        }

        save() {
            saveSettings(STORE, { open: this.open, filter: this.filter });
        }

        /* --- what the program calls (trace_pane.cpp) ----------------------- */

        /* A run starts: its filters; the one to trace with now, or -2 for none. */
        attach(module, filters) {
            this.module = module;
            if (filters.join(' ') !== this.filters.join(' ')) {
                this.filters = filters;
                this.fillFilters();
            }
            this.schedule();
            return this.open ? this.filters.indexOf(this.filter) : -2;
        }

        lines(text, count, dropped) {
            this.incoming.push(text);
            this.incomingCount += count;
            this.dropped += dropped;
            this.schedule();
        }

        detach(module) {
            if (this.module === module) this.module = null;
            this.schedule();
        }

        /* --- the reader's controls ------------------------------------------ */

        call(name, ...args) {
            if (!this.module || !this.page.running) return undefined;
            try {
                return this.module['_ranquil_trace_' + name](...args);
            } catch (e) {
                /* the program stopped short; the page says so */
                this.module = null;
                return undefined;
            }
        }

        setOpen(open) {
            this.open = open;
            this.save();
            if (open) this.call('start', this.filters.indexOf(this.filter));
            else this.call('stop');
            this.showOpen();
        }

        setFilter(filter) {
            this.filter = filter;
            this.save();
            if (this.open) this.call('start', this.filters.indexOf(filter));
        }

        setPaused(paused) {
            this.paused = paused;
            this.pause.setAttribute('aria-pressed', String(paused));
            if (!paused) this.call('take');
            this.schedule();
        }

        /* The call that the stepper holds the program before, shown after the
         * lines until it goes on (empty text: none); its own line comes when
         * the call returns, as without the stepper. */
        pendingLine(text) {
            if (!this.pending) this.pending = element('div', { className: 'trace-pending' });
            if (!text) {
                this.pending.remove();
                return;
            }
            this.pending.textContent = '\u2192 ' + text + '    (held before this call)';
            this.text.append(this.pending);
            this.text.scrollTop = this.text.scrollHeight;
        }

        clearLines() {
            this.call('clear');
            this.forgetLines();
            this.text.replaceChildren();
            this.schedule();
        }

        /* No lines: none waiting to be shown, none shown, none dropped. */
        forgetLines() {
            this.incoming = [];   /* batches taken from the program, not yet shown */
            this.incomingCount = 0;
            this.chunks = [];     /* the batches shown: a block each, with its line count */
            this.shown = 0;
            this.dropped = 0;
            this.heldCount = 0;
        }

        showOpen() {
            showPaneOpen(this, this.open, 'trace');
            this.schedule();
        }

        /* The program waits for input: the lines it made meanwhile. */
        idle() {
            if (!this.open) return;
            if (this.paused) this.heldCount = this.call('held') || 0;
            else this.call('take');
            this.schedule();
        }

        /* --- showing ------------------------------------------------------- */

        schedule() {
            if (!this.frame) this.frame = requestAnimationFrame(() => this.render());
        }

        render() {
            this.frame = 0;
            if (this.incomingCount && !this.paused) this.append();
            this.showStatus();
        }

        append() {
            const view = this.text;
            const atEnd = view.scrollTop + view.clientHeight >= view.scrollHeight - 4;
            let text = this.incoming.join('');
            let count = this.incomingCount;
            this.incoming = [];
            this.incomingCount = 0;
            if (count > KEPT) {
                text = text.slice(afterLines(text, count - KEPT));
                this.dropped += count - KEPT;
                count = KEPT;
            }
            /* A block of its own, so that the lines before it are not laid out again;
             * the block's end is its last line's end. */
            const block = element('div', { textContent: text.slice(0, -1) });
            view.append(block);
            if (this.pending && this.pending.isConnected) view.append(this.pending);
            this.chunks.push({ block: block, count: count });
            this.shown += count;
            while (this.shown > KEPT) {
                const first = this.chunks[0];
                const excess = Math.min(this.shown - KEPT, first.count);
                if (excess === first.count) {
                    first.block.remove();
                    this.chunks.shift();
                } else {
                    const node = first.block.firstChild;
                    node.deleteData(0, afterLines(node.data, excess));
                    first.count -= excess;
                }
                this.shown -= excess;
                this.dropped += excess;
            }
            if (atEnd) view.scrollTop = view.scrollHeight;
        }

        showStatus() {
            if (!this.open) return;
            const parts = [];
            if (!this.module) parts.push(this.page.running ? 'The trace starts with the program.' : 'The program is not running.');
            if (this.paused) parts.push('Paused: ' + number(this.heldCount + this.incomingCount) + ' new lines wait.');
            parts.push(number(this.shown) + (this.shown === 1 ? ' line' : ' lines') + '.');
            if (this.dropped) parts.push(number(this.dropped) + ' earlier lines dropped (the pane keeps the last ' + number(KEPT) + ').');
            const status = parts.join(' ');
            if (this.status.textContent !== status) this.status.textContent = status;
        }
    }

    /* Made with the page, or, should the program start first, by its start (trace_pane.cpp). */
    window.RanquilTracePane = TracePane;
    window.addEventListener('DOMContentLoaded', () => {
        if (window.ranquil && !window.ranquil.tracePane) new TracePane(window.ranquil);
    });
})();
