/*
 * The source pane and its stepper, below the trace on the page's "learn"
 * side: the files of src/ as the program was built from them, with line
 * numbers, read-only; the line of the current call highlighted; and the
 * stepper, which holds the program at a call (stepper.cpp):
 *
 *   Pause      the program waits for input: it stays there, and the pane
 *              shows the call it waits in (DialogBoxParamA, or MessageBoxA
 *              while a question is open);
 *   Step       on to the next call from src/, or the next message that a
 *              dialog procedure receives;
 *   Step over  on to the next call of the same procedure (or of one that
 *              called it): what the current call sets off runs through;
 *   Continue   on to the next breakpoint; a click on a line (or Enter on
 *              it) sets or clears one.
 *
 * While the program is held its windows stay drawn as they are at that
 * moment, and the reader's input to them is refused, with the reason shown
 * over the desktop. What a stop shows is announced (the status is a live
 * region), and the keyboard reaches every control: the buttons, the files'
 * tabs, and the lines, a list whose arrows move and whose Enter sets a
 * breakpoint.
 *
 * The side of the page (#panes) holds its panes as sections, one above the
 * other, each opened and closed by its own button: the trace first
 * (trace_pane.js), then this one. A section is a <section> handed to
 * page.addPane; an open one shares the height with the other open ones.
 *
 * The stepper needs the trace's step points, so a trace runs while this
 * pane is open, even with the trace pane closed; closed, it costs the
 * program nothing.
 *
 * The program is the run-only page's, or the reader's own build, run by
 * the workbench in a worker (program_runner.js stands in for it here, with
 * the same calls): the pane then shows the reader's files as built. The
 * breakpoints are kept by file and line across builds, as an editor keeps
 * them.
 */
(function () {
    'use strict';

    const STORE = 'ranquil.stepper';
    const COMMAND = { continue: 0, step: 1, over: 2 };
    /* The page's event types that are the reader's input (page.js's EV). */
    const INPUT_EVENTS = new Set([1, 3, 4, 7, 8, 9, 11]);
    const PAGE_LINES = 20;

    const STYLE = `
      #panes { display: flex; flex-direction: column; }
      #panes > section { flex: 0 0 auto; height: auto; min-height: 0; }
      #panes > section.open { flex: 1 1 0; }
      .stepper { display: flex; flex-direction: column; box-sizing: border-box; padding: 6px;
                 gap: 6px; font: 13px system-ui, sans-serif; color: black;
                 border-top: 1px solid #bbb; }
      .stepper.open { width: min(52em, 55vw); }
      .stepper-toggle { align-self: flex-start; }
      .stepper-body { display: flex; flex-direction: column; gap: 6px; flex: 1; min-height: 0; }
      .stepper-body[hidden] { display: none; }
      .stepper-tools, .stepper-files { display: flex; flex-wrap: wrap; align-items: center; gap: 6px; }
      .stepper-files button[aria-selected="true"] { font-weight: bold; }
      .stepper-status { margin: 0; min-height: 2.6em; color: #333; }
      .stepper-status.paused { color: rgb(128, 0, 0); }
      .stepper-code { flex: 1; overflow: auto; background: white; border: 1px solid #999;
                      font: 12px/1.35 "DejaVu Sans Mono", monospace; white-space: pre;
                      cursor: default; user-select: text; -webkit-user-select: text; }
      .stepper-code:focus { outline: 2px solid rgb(10, 36, 106); }
      .stepper-line { display: flex; }
      .stepper-line .no { flex: 0 0 4.5em; box-sizing: border-box; padding-right: 0.8em;
                          text-align: right; color: #777; background: #eee; }
      .stepper-line .code { padding-left: 0.5em; }
      .stepper-line.breakpoint .no { background: rgb(200, 40, 40); color: white; }
      .stepper-line.current { background: rgb(255, 236, 140); }
      .stepper-line.stopped { background: rgb(255, 200, 90); }
      .stepper-code:focus .stepper-line.cursor { outline: 1px dotted black; outline-offset: -1px; }
      #desktop.held { outline: 3px solid rgb(255, 170, 40); outline-offset: -3px; }
      .stepper-held { position: absolute; left: 50%; bottom: 8px; transform: translateX(-50%);
                      max-width: 80%; padding: 6px 10px; background: rgb(255, 248, 200);
                      border: 1px solid rgb(160, 120, 0); color: black;
                      font: 13px system-ui, sans-serif; z-index: 10; pointer-events: none; }
      .stepper-held[hidden] { display: none; }
      .stepper-held.refused { background: rgb(255, 220, 200); }`;

    const { element, showPaneOpen, loadSettings, saveSettings } = window.RanquilPane; /* page.js's */

    function where(point) {
        return point.file ? point.file + ', line ' + point.line : 'a place the trace does not know';
    }

    class Stepper {
        constructor(page) {
            this.page = page;
            this.module = null;
            const saved = loadSettings(STORE);
            this.open = saved.open === true;
            this.file = typeof saved.file === 'string' ? saved.file : 'src/main_dialog.cpp';
            this.breakpoints = new Set(Array.isArray(saved.breakpoints) ? saved.breakpoints : []);
            this.sources = [];
            this.rows = [];       /* the shown file's line elements */
            this.cursor = 1;      /* the line that the keyboard is on */
            this.current = null;  /* { file, line } of the current call */
            this.stop = null;     /* a stop at a call: { point, resolve } */
            this.waiting = null;  /* a pause at the program's wait: the point it waits in */
            this.build();
            page.stepper = this;
            page.hooks.idle.push(() => this.idle());
            page.addPane(this.element);
            /* The reader's input to the windows, refused while the program is held. */
            const post = page.post.bind(page);
            page.post = (event) => {
                if (!this.held()) return post(event);
                if (INPUT_EVENTS.has(event[0])) this.refuse();
                return undefined;
            };
            this.showOpen();
        }

        build() {
            document.head.append(element('style', { textContent: STYLE }));
            this.toggle = element('button', { type: 'button', className: 'stepper-toggle',
                                              title: 'The program\'s source, and a stepper through it' });
            this.toggle.setAttribute('aria-controls', 'stepper-body');
            const button = (text, title) => {
                const b = element('button', { type: 'button', textContent: text, title: title });
                b.addEventListener('mousedown', (e) => e.preventDefault());
                return b;
            };
            this.pauseButton = button('Pause', 'Hold the program where it waits for input');
            this.stepButton = button('Step', 'On to the next call from src/ or the next message of a procedure');
            this.overButton = button('Step over', 'On to the next call of the same procedure');
            this.continueButton = button('Continue', 'On to the next breakpoint');
            this.status = element('p', { className: 'stepper-status' });
            this.status.setAttribute('role', 'status');
            this.status.setAttribute('aria-live', 'polite');
            this.files = element('div', { className: 'stepper-files' });
            this.files.setAttribute('role', 'tablist');
            this.files.setAttribute('aria-label', 'Files of src/');
            this.code = element('div', { className: 'stepper-code', id: 'stepper-code', tabIndex: 0 });
            this.code.setAttribute('role', 'listbox');
            this.code.setAttribute('aria-roledescription', 'source');
            const tools = element('div', { className: 'stepper-tools' },
                                  [this.pauseButton, this.stepButton, this.overButton, this.continueButton]);
            tools.setAttribute('role', 'toolbar');
            tools.setAttribute('aria-label', 'Stepper');
            this.body = element('div', { id: 'stepper-body', className: 'stepper-body', hidden: true },
                                [tools, this.status, this.files, this.code]);
            this.element = element('section', { className: 'stepper' }, [this.toggle, this.body]);
            this.element.setAttribute('aria-label', 'Source and stepper');
            this.banner = element('div', { className: 'stepper-held', hidden: true });
            this.banner.setAttribute('aria-hidden', 'true'); /* the status says it to screen readers */
            this.page.desktop.append(this.banner);

            this.toggle.addEventListener('click', () => this.setOpen(!this.open));
            this.toggle.addEventListener('mousedown', (e) => e.preventDefault());
            this.pauseButton.addEventListener('click', () => this.pause());
            this.stepButton.addEventListener('click', () => this.go(COMMAND.step));
            this.overButton.addEventListener('click', () => this.go(COMMAND.over));
            this.continueButton.addEventListener('click', () => this.go(COMMAND.continue));
            this.code.addEventListener('click', (e) => {
                const row = e.target.closest('.stepper-line');
                if (!row || getSelection().toString()) return; /* a selection is for copying */
                this.moveCursor(Number(row.dataset.line));
                this.toggleBreakpoint(this.cursor);
            });
            this.code.addEventListener('keydown', (e) => this.key(e));
        }

        save() {
            saveSettings(STORE, { open: this.open, file: this.file, breakpoints: [...this.breakpoints] });
        }

        /* --- what the program calls (stepper.cpp) -------------------------- */

        /* A run starts: 1 if the pane is open (the program sets its hook), else 0. */
        attach(module) {
            this.module = module;
            this.stop = null;
            this.waiting = null;
            this.current = null;
            this.unmarkHeld(); /* another build may start while one is held (the workbench's) */
            this.call('sources');
            for (const key of this.breakpoints) {
                const [file, line] = this.splitKey(key);
                const source = this.sourceIndex(file);
                if (source >= 0) this.call('break', source, line, 1);
            }
            this.showFile();
            this.showState();
            return this.open ? 1 : 0;
        }

        /* The run ends (the workbench's Stop ends it even while it is held). */
        detach(module) {
            if (this.module !== module) return;
            this.module = null;
            this.stop = null;
            this.waiting = null;
            this.current = null;
            this.unmarkHeld();
            this.showLines();
            this.showState();
        }

        /* What the program tells on being asked: its sources, or where it stands. */
        told(what, json) {
            if (what === 'sources') {
                this.sources = JSON.parse(json);
                if (this.sourceIndex(this.file) < 0 && this.sources.length) this.file = this.sources[0].name;
                this.showFiles();
            } else if (what === 'where') {
                this.answer = json ? JSON.parse(json) : null;
            }
        }

        /* The program stops at a call: the reader's command, when it comes. */
        stopped(json) {
            const point = JSON.parse(json);
            return new Promise((resolve) => {
                this.stop = { point: point, resolve: resolve };
                this.arrive(point);
            });
        }

        /* --- the reader's controls ------------------------------------------ */

        call(name, ...args) {
            if (!this.module || !this.page.running) return undefined;
            try {
                return this.module['_ranquil_stepper_' + name](...args);
            } catch (e) {
                console.warn('the stepper\'s ' + name + ' failed: ' + e);
                this.module = null; /* the program stopped short; the page says so */
                return undefined;
            }
        }

        held() {
            return this.stop !== null || this.waiting !== null;
        }

        setOpen(open) {
            this.open = open;
            this.save();
            /* The program told first: a reader's build hears of it in its worker
             * before it goes on, so that closed, it stops nowhere. */
            this.call('open', open ? 1 : 0);
            if (!open && this.held()) this.go(COMMAND.continue); /* a closed stepper holds nothing */
            this.showOpen();
            if (open) this.idle();
        }

        /* Pause: the program is waiting for input (it is, whenever the page can
         * take a click); it stays there until Step, Step over or Continue. */
        pause() {
            if (!this.open || this.held() || !this.module) return;
            this.answer = null;
            this.call('where');
            this.waiting = Object.assign({ file: '', line: 0, text: '' }, this.answer || {}, { kind: 'wait' });
            if (this.answer && this.answer.kind === 'last') this.waiting.text = '';
            this.arrive(this.waiting);
        }

        go(command) {
            if (this.stop) {
                const resolve = this.stop.resolve;
                this.stop = null;
                resolve(command);
            } else if (this.waiting) {
                this.waiting = null;
                this.call('go', command);
            } else {
                return;
            }
            this.unmarkHeld();
            this.showState();
            if (this.focusTaken && this.page.running) this.page.focusKeys();
            this.focusTaken = false;
        }

        /* The program is held at point: show it, announce it, take the keys. */
        arrive(point) {
            this.current = point.file ? { file: point.file, line: point.line, kind: point.kind } : this.current;
            if (point.file && point.file !== this.file) {
                this.file = point.file;
                this.showFiles();
                this.showFile();
            }
            this.showLines();
            if (point.file && point.file === this.file) this.moveCursor(point.line);
            if (this.page.tracePane && this.page.tracePane.pendingLine) {
                this.page.tracePane.pendingLine(point.kind === 'wait' ? '' : point.text);
            }
            this.page.desktop.classList.add('held');
            this.banner.classList.remove('refused');
            this.banner.textContent = this.heldText(point, false);
            this.banner.hidden = false;
            this.showState();
            /* From the dialog's keys to the stepper's: the keys are refused now. */
            if (this.page.hasKeys()) {
                this.stepButton.focus();
                this.focusTaken = true;
            }
        }

        /* The program runs again, or no more: the banner and the desktop's mark go. */
        unmarkHeld() {
            this.banner.hidden = true;
            this.page.desktop.classList.remove('held');
        }

        heldText(point, refused) {
            const at = point.kind === 'wait'
                ? 'Paused while the program waits for input' + (point.text ? ', in ' + point.text + ' (' + where(point) + ')' : '')
                : 'Paused before ' + (point.text || 'a call') + ' (' + where(point) + ')';
            return at + (refused ? '. Your input to the windows is refused until the program runs again: Step, Step over or Continue.'
                                 : '. The windows take no input until Step, Step over or Continue.');
        }

        refuse() {
            const point = this.stop ? this.stop.point : this.waiting;
            this.banner.textContent = this.heldText(point, true);
            this.banner.classList.add('refused');
            this.banner.hidden = false;
            this.status.textContent = this.banner.textContent;
        }

        /* The program waits for input: the current call's line, while the pane is open. */
        idle() {
            if (!this.open || !this.module || this.held()) return;
            if (this.page.tracePane && this.page.tracePane.pendingLine) this.page.tracePane.pendingLine('');
            this.answer = null;
            this.call('where');
            const point = this.answer;
            const current = point && point.file ? { file: point.file, line: point.line, kind: point.kind } : null;
            if (JSON.stringify(current) !== JSON.stringify(this.current)) {
                this.current = current;
                this.showLines();
            }
            this.showState();
        }

        /* --- breakpoints and the cursor ---------------------------------------- */

        key(e) {
            const moves = { ArrowUp: -1, ArrowDown: 1, PageUp: -PAGE_LINES, PageDown: PAGE_LINES };
            if (e.key in moves) this.moveCursor(this.cursor + moves[e.key]);
            else if (e.key === 'Home') this.moveCursor(1);
            else if (e.key === 'End') this.moveCursor(this.rows.length);
            else if (e.key === 'Enter' || e.key === ' ' || e.key === 'F9') this.toggleBreakpoint(this.cursor);
            else return;
            e.preventDefault();
        }

        moveCursor(line) {
            if (!this.rows.length) return;
            const old = this.rows[this.cursor - 1];
            if (old) {
                old.classList.remove('cursor');
                old.setAttribute('aria-selected', 'false');
            }
            this.cursor = Math.max(1, Math.min(this.rows.length, line));
            const row = this.rows[this.cursor - 1];
            row.classList.add('cursor');
            row.setAttribute('aria-selected', 'true');
            this.code.setAttribute('aria-activedescendant', row.id);
            this.scrollTo(row);
        }

        /* A line out of view comes into it, a third of the way down. */
        scrollTo(row) {
            const top = row.offsetTop - this.code.offsetTop;
            if (top < this.code.scrollTop || top + row.offsetHeight > this.code.scrollTop + this.code.clientHeight) {
                this.code.scrollTop = Math.max(0, top - this.code.clientHeight / 3);
            }
        }

        keyOf(file, line) {
            return file + ':' + line;
        }

        splitKey(key) {
            const at = key.lastIndexOf(':');
            return [key.slice(0, at), Number(key.slice(at + 1))];
        }

        sourceIndex(file) {
            return this.sources.findIndex((s) => s.name === file);
        }

        toggleBreakpoint(line) {
            const key = this.keyOf(this.file, line);
            const on = !this.breakpoints.has(key);
            if (on) this.breakpoints.add(key);
            else this.breakpoints.delete(key);
            this.call('break', this.sourceIndex(this.file), line, on ? 1 : 0);
            this.save();
            this.showLines();
            this.status.textContent = (on ? 'Breakpoint set on ' : 'Breakpoint cleared on ') + this.file + ', line ' + line + '.';
        }

        /* --- showing --------------------------------------------------------- */

        showOpen() {
            showPaneOpen(this, this.open, 'source');
            this.showState();
        }

        showFiles() {
            const tabs = this.sources.map((s, i) => {
                const tab = element('button', { type: 'button', textContent: s.name.replace(/^src\//, ''),
                                                id: 'stepper-file-' + i });
                tab.setAttribute('role', 'tab');
                tab.setAttribute('aria-selected', String(s.name === this.file));
                tab.setAttribute('aria-controls', 'stepper-code');
                tab.tabIndex = s.name === this.file ? 0 : -1;
                tab.addEventListener('click', () => this.chooseFile(s.name));
                tab.addEventListener('keydown', (e) => {
                    const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
                    if (!step) return;
                    e.preventDefault();
                    const next = (i + step + this.sources.length) % this.sources.length;
                    this.chooseFile(this.sources[next].name);
                    document.getElementById('stepper-file-' + next).focus();
                });
                return tab;
            });
            this.files.replaceChildren(...tabs);
        }

        chooseFile(name) {
            if (name === this.file) return;
            this.file = name;
            this.save();
            this.showFiles();
            this.showFile();
        }

        showFile() {
            const source = this.sources[this.sourceIndex(this.file)];
            const lines = source ? source.text.replace(/\n$/, '').split('\n') : [];
            this.rows = lines.map((text, i) => {
                const row = element('div', { className: 'stepper-line', id: 'stepper-line-' + (i + 1) }, [
                    element('span', { className: 'no', textContent: String(i + 1) }),
                    element('span', { className: 'code', textContent: text || ' ' })]);
                row.dataset.line = String(i + 1);
                row.setAttribute('role', 'option');
                row.setAttribute('aria-selected', 'false');
                return row;
            });
            this.code.replaceChildren(...this.rows);
            this.code.setAttribute('aria-label', this.file + ': Enter or a click on a line sets or clears a breakpoint');
            this.cursor = Math.min(this.cursor, Math.max(1, this.rows.length));
            this.showLines();
            this.moveCursor(this.cursor);
        }

        /* Each line's marks: a breakpoint, the current call, the stop. */
        showLines() {
            const here = this.current && this.current.file === this.file ? this.current.line : 0;
            this.rows.forEach((row, i) => {
                const line = i + 1;
                const breakpoint = this.breakpoints.has(this.keyOf(this.file, line));
                const current = line === here;
                row.classList.toggle('breakpoint', breakpoint);
                row.classList.toggle('current', current && !this.held());
                row.classList.toggle('stopped', current && this.held());
                const text = row.lastChild.textContent.trim();
                row.setAttribute('aria-label', 'Line ' + line + (breakpoint ? ', breakpoint' : '') +
                                 (current ? (this.held() ? ', the program is held here' : ', current call') : '') +
                                 ': ' + (text || 'blank'));
            });
            if (here && this.held() && this.rows[here - 1]) this.scrollTo(this.rows[here - 1]);
        }

        showState() {
            const running = !!this.module && this.page.running;
            const held = this.held();
            this.pauseButton.disabled = !running || held;
            this.stepButton.disabled = !held;
            this.overButton.disabled = !held;
            this.continueButton.disabled = !held;
            this.status.classList.toggle('paused', held);
            let text;
            if (!running) text = 'The program is not running.';
            else if (held) text = this.heldText(this.stop ? this.stop.point : this.waiting, false);
            else if (!this.current) text = 'Running.';
            else if (this.current.kind === 'last') text = 'Running: the last call was at ' + where(this.current) + '.';
            else text = 'Running: waiting for input in the call at ' + where(this.current) + '.';
            if (this.status.textContent !== text) this.status.textContent = text;
        }
    }

    /* Made with the page, or, should the program start first, by its start (stepper.cpp). */
    window.RanquilStepper = Stepper;
    window.addEventListener('DOMContentLoaded', () => {
        if (window.ranquil && !window.ranquil.stepper) new Stepper(window.ranquil);
    });
})();
