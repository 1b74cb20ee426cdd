/*
 * The page around the program: a desktop-coloured area that holds the
 * program's windows, one canvas each, which the program paints (the classic
 * look, frame and caption included) through the calls below. The page keeps
 * no state of its own about the windows: it queues the user's input for the
 * program, places the canvases where the program's layout says, mirrors
 * each window's controls for screen readers from the program's description
 * of them, and says so when the program has ended.
 *
 * The browser's focus is on the mirror's element of the control that has
 * the program's focus, so that a screen reader reads the control itself;
 * keys come from there. The edit box's element is a text field, so that
 * dead keys, compose sequences and input methods give their characters
 * there as in any text field; the browser keeps only the few shortcuts it
 * never lets a page have (see the README).
 *
 * window.ranquil is the page (RanquilPage); its state() and pointOf() tell
 * the tests what is shown and where, and hooks.idle and addPane() are the
 * places for panes beside the desktop; window.RanquilPane is what they
 * are made with.
 */
(function () {
    'use strict';

    /* The dialog font, served with the page (Liberation Sans). */
    const FONT_FILE = 'LiberationSans-Regular.ttf';

    /* Event types of the queue, as the front end reads them (web_frontend.cpp). */
    const EV = { keyDown: 1, keyUp: 2, text: 3, mouseDown: 4, mouseUp: 5, mouseMove: 6,
                 wheel: 7, paste: 8, activate: 9, cancel: 10,
                 assist: 11, desktop: 12, restore: 13, scale: 14 };
    const MOD = { shift: 1, ctrl: 2, alt: 4 };
    /* The accessible description's states (access/description.h) that the mirror shows. */
    const STATE = { enabled: 1, visible: 2, checkable: 32, checked: 64, selected: 4096,
                    modal: 16384, expandable: 32768, expanded: 65536 };
    /* Its roles, as ARIA's; a label is plain text. A question is a dialog
     * described by its text: a screen reader reads an alert's text once as
     * it appears and again with the focus that it has from the start. */
    const ROLES = {
        frame: 'dialog', dialog: 'dialog', alert: 'dialog', 'menu bar': 'menubar', menu: 'menuitem',
        'menu item': 'menuitem', separator: 'separator', 'push button': 'button',
        'check box': 'checkbox', 'radio button': 'radio', grouping: 'group', entry: 'textbox',
        list: 'listbox', 'list item': 'option', icon: 'img',
    };
    /* Roles that never have the focus: their elements take none. */
    const UNFOCUSABLE = new Set(['label', 'icon', 'separator']);
    const WHEEL_DELTA = 120;

    /* The platform's virtual keys of the keys that are not letters or digits. */
    const KEYS = {
        Backspace: 0x08, Tab: 0x09, Enter: 0x0D, Shift: 0x10, Control: 0x11, Alt: 0x12,
        Pause: 0x13, CapsLock: 0x14, Escape: 0x1B, ' ': 0x20, PageUp: 0x21, PageDown: 0x22,
        End: 0x23, Home: 0x24, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27,
        ArrowDown: 0x28, Insert: 0x2D, Delete: 0x2E, ContextMenu: 0x5D,
    };
    for (let n = 1; n <= 12; n++) KEYS['F' + n] = 0x70 + n - 1;

    function virtualKey(e) {
        const key = e.key || '';
        if (key.length === 1) {
            const upper = key.toUpperCase();
            if (upper >= 'A' && upper <= 'Z') return upper.charCodeAt(0);
            if (key >= '0' && key <= '9') return key.charCodeAt(0);
            if (key === ' ') return KEYS[' '];
        }
        if (KEYS[key] !== undefined) return KEYS[key];
        /* A letter or digit key whose character is something else (Alt on
         * some systems, another layout): the key itself. */
        const code = e.code || '';
        if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
        if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
        if (code === 'NumpadEnter') return KEYS.Enter;
        return 0;
    }

    function modifiers(e) {
        let m = 0;
        if (e.shiftKey) m |= MOD.shift;
        if (e.ctrlKey) m |= MOD.ctrl;
        if (e.altKey) m |= MOD.alt;
        /* AltGr types characters; it is neither Ctrl nor Alt to the dialogs. */
        if (e.getModifierState && e.getModifierState('AltGraph')) m &= ~(MOD.ctrl | MOD.alt);
        return m;
    }

    function cssColour(c) {
        return 'rgb(' + (c & 255) + ',' + ((c >>> 8) & 255) + ',' + ((c >>> 16) & 255) + ')';
    }

    /* A length in CSS pixels, set only when it changes (each change costs a new layout). */
    function setStyle(el, property, px) {
        const value = px + 'px';
        if (el.style[property] !== value) el.style[property] = value;
    }

    /* Code points, one event each, as a keyboard gives them. */
    function characters(text) {
        return Array.from(text);
    }

    /*
     * What the panes beside the desktop are made with (trace_pane.js,
     * stepper.js, the workbench): their elements, and the settings each
     * keeps in the browser's storage under its own key, so that a reload
     * or a new visit finds the pane as the reader left it.
     */
    const pane = {
        /* An element with its properties and, if any, its children. */
        element(tag, props, children) {
            const el = Object.assign(document.createElement(tag), props || {});
            if (children) el.append(...children);
            return el;
        },

        /* A pane, its section (element) with its button (toggle) and the rest
         * (body), open or closed; the button says what a press does. */
        showPaneOpen(pane, open, what) {
            pane.element.classList.toggle('open', open);
            pane.body.hidden = !open;
            pane.toggle.textContent = (open ? 'Hide the ' : 'Show the ') + what;
            pane.toggle.setAttribute('aria-expanded', String(open));
        },

        /* The settings kept under key; none ({}) where there are none, or no storage. */
        loadSettings(key) {
            try {
                return JSON.parse(localStorage.getItem(key)) || {};
            } catch (e) {
                return {};
            }
        },

        saveSettings(key, settings) {
            try {
                localStorage.setItem(key, JSON.stringify(settings));
            } catch (e) {
                /* storage refused (a private window): the choices last this page */
            }
        },
    };
    window.RanquilPane = pane;

    /* What has come of the program and the font, for the page's progress
     * until the first frame (index.html knows their bytes together). */
    const loading = { received: 0, onChange: null };

    /* A file fetched with its bytes counted as they arrive (unpacked, as
     * the build's sizes are). */
    async function fetchCounted(name, type) {
        const response = await fetch(name, { credentials: 'same-origin' });
        if (!response.ok) throw new Error(name + ': ' + response.status);
        if (!response.body || typeof TransformStream !== 'function') return response;
        const count = new TransformStream({
            transform(chunk, controller) {
                loading.received += chunk.byteLength;
                if (loading.onChange) loading.onChange();
                controller.enqueue(chunk);
            },
        });
        return new Response(response.body.pipeThrough(count), { headers: { 'Content-Type': type } });
    }

    /* The dialog font's file, read for its metrics and given to the browser
     * as the face it draws with: one download for both. */
    async function loadFont() {
        const response = await fetchCounted(FONT_FILE, 'font/ttf');
        return window.RanquilFont.install(await response.arrayBuffer(), document.fonts);
    }

    /* The font and the program load while the page does. */
    const EARLY = {
        font: loadFont(),
        program: WebAssembly.compileStreaming
            ? WebAssembly.compileStreaming(fetchCounted('ranquil.wasm', 'application/wasm'))
            : Promise.reject(new Error('no streaming compilation')),
    };

    class RanquilPage {
        constructor(root) {
            this.root = root;
            this.desktop = root.querySelector('#desktop');
            this.endedBox = root.querySelector('#ended');
            this.loadingBox = root.querySelector('#loading');
            this.tray = root.querySelector('#tray');
            loading.onChange = () => this.showProgress();
            this.showProgress();
            this.panes = root.querySelector('#panes');
            this.dpr = window.devicePixelRatio || 1;
            this.hooks = { idle: [] };
            this.runner = null;
            this.measures = window.RanquilFont.textMeasures(document.createElement('canvas').getContext('2d'));
            this.timings = { firstPaint: null, keyToPaint: [], paint: [] };
            this.listen();
            this.reset();
        }

        reset() {
            this.queue = [];
            this.waiter = null;
            this.windows = new Map(); /* handle -> { element, canvas, context, mirror } */
            this.descriptions = new Map();
            this.nodeElements = new Map();
            this.tree = null;
            this.layoutData = { active: 0, windows: [] };
            this.images = new Map();
            this.copied = null;
            this.pendingPaste = null;
            this.exitCode = null;
            this.running = false;
            this.idleCount = 0;
            this.keyTime = null;
            this.ctx = null;
            for (const el of this.desktop.querySelectorAll('.window')) el.remove();
            this.tray.replaceChildren();
            this.endedBox.hidden = true;
        }

        /* Starts the program; the web font first, so that the base units are its own. */
        async start() {
            this.reset();
            try {
                this.fontMetrics = await EARLY.font;
            } catch (e) {
                /* The font's fallbacks then measure the dialogs, as the browser rounds them. */
                console.warn('the dialog font did not load: ' + (e && e.message ? e.message : e));
                this.fontMetrics = null;
            }
            if (this.runner) {
                /* Another build of the program (the workbench's): it ends itself, or fails. */
                this.running = true;
                try {
                    await this.runner(this);
                } catch (e) {
                    if (this.running) this.failed(e && e.message ? e.message : String(e));
                }
                return;
            }
            const compiled = await EARLY.program.catch(() => null);
            this.showProgress(true);
            this.running = true;
            this.lastDesktopSize = null;
            const options = {
                page: this,
                print: (text) => console.log(text),
                printErr: (text) => console.warn(text),
            };
            if (compiled) {
                /* Compiled while the page and the font loaded; a new start reuses it. */
                options.instantiateWasm = (imports, receive) => {
                    WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
                    return {};
                };
            }
            options.onAbort = (what) => this.failed(String(what));
            try {
                if (typeof window.createRanquil !== 'function') throw new Error('ranquil.js did not load');
                this.module = await window.createRanquil(options);
            } catch (e) {
                this.failed(e && e.message ? e.message : String(e));
            }
        }

        /* Runs another build of the program from now on (and on "Start it
         * again"): run(page) runs it on this page until it ends. */
        startWith(run) {
            this.runner = run;
            return this.start();
        }

        /* How much of the program and its font has come, until the first frame. */
        showProgress(starting) {
            const box = this.loadingBox;
            if (!box || box.hidden) return;
            const total = Number(box.dataset.bytes) || 0;
            const bar = box.querySelector('progress');
            const text = box.querySelector('p');
            if (starting) {
                text.textContent = 'Starting Ranquil…';
                bar.value = bar.max;
                return;
            }
            if (!(total > 0)) return; /* the bar shows that something is going on */
            const kb = (n) => Math.round(n / 1024).toLocaleString('en-US');
            const received = Math.min(loading.received, total);
            bar.value = Math.round(100 * received / total);
            text.textContent = 'Loading Ranquil… ' + kb(received) + ' of ' + kb(total) + ' KB';
        }

        /* The first frame is there: the progress goes. */
        loaded() {
            this.loadingBox.hidden = true;
            loading.onChange = null;
        }

        /* The program could not start, or stopped short: say so, plainly. */
        failed(reason) {
            this.loaded();
            const local = location.protocol === 'file:';
            this.endRun(local
                ? 'The program cannot start from a file opened in the browser: serve the folder (bash scripts/web.sh serves it) and open its address.'
                : 'The program could not start or stopped short: ' + reason);
        }

        /* The program runs no more: its input and its windows go, and the page says why. */
        endRun(message) {
            this.running = false;
            this.queue = [];
            this.waiter = null;
            for (const w of this.windows.values()) w.element.remove();
            this.windows.clear();
            this.endedBox.querySelector('p').textContent = message;
            this.endedBox.hidden = false;
        }

        /* --- what the program calls ------------------------------------ */

        scale() {
            return this.dpr;
        }

        /* The desktop's visible size in device pixels: where the windows must stay in reach. */
        desktopSize() {
            const r = this.desktop.getBoundingClientRect();
            return [Math.floor(r.width * this.dpr), Math.floor(r.height * this.dpr)];
        }

        waitForInput() {
            this.idle();
            if (this.queue.length) return Promise.resolve(1);
            return new Promise((resolve) => { this.waiter = resolve; });
        }

        nextEvent() {
            return this.queue.shift() || null;
        }

        /* The font's line and the base unit's sample (font.js measures, as
         * the workbench's program worker does). */
        selectFont(pixelSize) {
            const sizes = this.measures.selectFont(pixelSize, this.fontMetrics);
            this.font = this.measures.font;
            return sizes;
        }

        measure(text) {
            return this.measures.measure(text);
        }

        windowOpened(handle, caption) {
            const element = document.createElement('div');
            element.className = 'window';
            element.dataset.handle = String(handle);
            element.hidden = true;
            const canvas = document.createElement('canvas');
            canvas.setAttribute('aria-hidden', 'true');
            const mirror = document.createElement('div');
            mirror.className = 'mirror';
            mirror.tabIndex = -1;
            mirror.setAttribute('role', 'dialog');
            mirror.setAttribute('aria-label', caption);
            mirror.id = 'w' + handle;
            element.append(canvas, mirror);
            this.desktop.append(element);
            const w = { handle: handle, element: element, canvas: canvas,
                        context: canvas.getContext('2d', { alpha: false }), mirror: mirror };
            this.windows.set(handle, w);
            this.listenToWindow(w);
        }

        windowClosed(handle) {
            const w = this.windows.get(handle);
            if (w) w.element.remove();
            if (w && w.tile) w.tile.remove();
            this.windows.delete(handle);
            this.descriptions.delete(handle);
            this.layoutData.windows = this.layoutData.windows.filter((l) => l.h !== handle);
        }

        windowActivated(handle) {
            this.updateFocus(true);
        }

        beginPaint(handle, width, height) {
            const w = this.windows.get(handle);
            if (!w) return;
            if (w.canvas.width !== width || w.canvas.height !== height) {
                w.canvas.width = width;
                w.canvas.height = height;
            }
            /* The canvas shows one backing pixel on each device pixel. */
            setStyle(w.canvas, 'width', width / this.dpr);
            setStyle(w.canvas, 'height', height / this.dpr);
            this.paintStart = performance.now();
            this.ctx = w.context;
            this.ctx.font = this.font;
            this.ctx.textBaseline = 'alphabetic';
            this.painting = w;
        }

        endPaint() {
            const w = this.painting;
            this.ctx = null;
            this.painting = null;
            if (!w) return;
            w.element.hidden = false;
            const now = performance.now();
            /* The first thousand of each, for the figures (tests/web/measure). */
            if (this.timings.paint.length < 1000) this.timings.paint.push(now - this.paintStart);
            if (this.timings.firstPaint === null) {
                this.timings.firstPaint = now;
                this.loaded();
            }
            if (this.keyTime !== null) {
                if (this.timings.keyToPaint.length < 1000) this.timings.keyToPaint.push(now - this.keyTime);
                this.keyTime = null;
            }
        }

        fill(x, y, width, height, colour) {
            if (!this.ctx) return;
            this.ctx.fillStyle = cssColour(colour);
            this.ctx.fillRect(x, y, width, height);
        }

        pushClip(x, y, width, height) {
            if (!this.ctx) return;
            this.ctx.save();
            this.ctx.beginPath();
            this.ctx.rect(x, y, width, height);
            this.ctx.clip();
        }

        popClip() {
            if (this.ctx) this.ctx.restore();
        }

        text(x, baseline, text, colour) {
            if (!this.ctx) return;
            this.ctx.fillStyle = cssColour(colour);
            this.ctx.fillText(text, x, baseline);
        }

        image(x, y, width, height, pixels) {
            if (!this.ctx) return;
            let sum = 0;
            for (let i = 0; i < pixels.length; i++) sum = (sum * 31 + pixels[i]) >>> 0;
            const key = width + 'x' + height + ':' + sum;
            let picture = this.images.get(key);
            if (!picture) {
                picture = document.createElement('canvas');
                picture.width = width;
                picture.height = height;
                const c = picture.getContext('2d');
                const data = c.createImageData(width, height);
                for (let i = 0; i < pixels.length; i++) {
                    const p = pixels[i];
                    data.data[4 * i] = (p >>> 16) & 255;
                    data.data[4 * i + 1] = (p >>> 8) & 255;
                    data.data[4 * i + 2] = p & 255;
                    data.data[4 * i + 3] = p >>> 24;
                }
                c.putImageData(data, 0, 0);
                this.images.set(key, picture);
            }
            this.ctx.drawImage(picture, x, y);
        }

        /* A minimized window waits as a button at the desktop's bottom left, which brings it back. */
        showMinimized(w, l) {
            if (!!l.minimized === !!w.minimized) return;
            w.minimized = !!l.minimized;
            if (w.minimized) {
                const tile = document.createElement('button');
                tile.type = 'button';
                tile.className = 'minimized';
                tile.textContent = l.caption;
                tile.title = 'Restore ' + l.caption;
                tile.addEventListener('click', () => this.post([EV.restore, w.handle, 0, 0, 0, 0, 0]));
                tile.addEventListener('pointerdown', (e) => e.stopPropagation());
                w.tile = tile;
                this.tray.append(tile);
                tile.focus({ preventScroll: true });
            } else {
                if (w.tile) w.tile.remove();
                w.tile = null;
                this.focusKeys();
            }
        }

        describe(handle, json) {
            this.descriptions.set(handle, JSON.parse(json));
        }

        layout(json) {
            this.layoutData = JSON.parse(json);
            this.layoutData.windows.forEach((l, i) => {
                const w = this.windows.get(l.h);
                if (!w) return;
                w.layout = l;
                setStyle(w.element, 'left', l.outer[0] / this.dpr);
                setStyle(w.element, 'top', l.outer[1] / this.dpr);
                if (w.element.style.zIndex !== String(i + 1)) w.element.style.zIndex = String(i + 1);
                if (!l.visible || l.minimized) w.element.hidden = true;
                else if (w.minimized) w.element.hidden = false;
                this.showMinimized(w, l);
            });
            /* A window larger than the desktop stands at its top left; the desktop
             * grows to hold it, and the page scrolls to the rest. */
            let width = 0;
            let height = 0;
            for (const l of this.layoutData.windows) {
                if (!l.visible) continue;
                width = Math.max(width, l.outer[2]);
                height = Math.max(height, l.outer[3]);
            }
            setStyle(this.desktop, 'minWidth', Math.ceil(width / this.dpr));
            setStyle(this.desktop, 'minHeight', Math.ceil(height / this.dpr));
            this.updateFocus();
        }

        copy(text) {
            /* The browser's copy event that follows the key takes it (see listen());
             * a copy without one goes through the asynchronous clipboard. */
            this.copied = text;
            setTimeout(() => {
                if (this.copied !== null && navigator.clipboard) {
                    navigator.clipboard.writeText(this.copied).catch(() => {});
                }
                this.copied = null;
            }, 0);
        }

        ended(code) {
            this.exitCode = code;
            this.descriptions.clear();
            this.layoutData = { active: 0, windows: [] };
            this.endRun('The program has ended, with exit code ' + code + '.');
            this.endedBox.querySelector('button').focus();
        }

        /* --- input ----------------------------------------------------- */

        post(event) {
            if (!this.running) return;
            const last = this.queue[this.queue.length - 1];
            if (event[0] === EV.mouseMove && last && last[0] === EV.mouseMove && last[1] === event[1]) {
                this.queue[this.queue.length - 1] = event; /* moves coalesce */
            } else {
                this.queue.push(event);
            }
            if (this.waiter) {
                const wake = this.waiter;
                this.waiter = null;
                wake(1);
            }
        }

        /* The mirror's element of what has the program's focus (or of its
         * window, where no control has it). */
        focusTarget() {
            const tree = this.tree;
            if (!tree) return null;
            for (const id of [tree.focus, tree.active]) {
                const el = id && this.nodeElements.get(id);
                if (el && el.isConnected && !el.closest('[hidden]')) return el;
            }
            return null;
        }

        /* Whether the keys are the program's now: the focus in a window's mirror, or nowhere. */
        hasKeys() {
            const el = document.activeElement;
            return !el || el === document.body || !!(el.closest && el.closest('.mirror'));
        }

        focusKeys() {
            const el = this.focusTarget();
            if (el && document.activeElement !== el) el.focus({ preventScroll: true });
        }

        /* The desktop's device pixels of a pointer event. */
        devicePoint(e) {
            const r = this.desktop.getBoundingClientRect();
            return [Math.floor((e.clientX - r.left) * this.dpr), Math.floor((e.clientY - r.top) * this.dpr)];
        }

        listenToWindow(w) {
            const el = w.element;
            const time = (e) => Math.floor(e.timeStamp) >>> 0;
            el.addEventListener('pointerdown', (e) => {
                e.preventDefault();
                this.focusKeys();
                el.setPointerCapture(e.pointerId);
                const [x, y] = this.devicePoint(e);
                this.post([EV.mouseDown, w.handle, x, y, e.button + 1, modifiers(e), time(e)]);
            });
            el.addEventListener('pointermove', (e) => {
                const [x, y] = this.devicePoint(e);
                this.post([EV.mouseMove, w.handle, x, y, 0, modifiers(e), time(e)]);
            });
            el.addEventListener('pointerup', (e) => {
                const [x, y] = this.devicePoint(e);
                this.post([EV.mouseUp, w.handle, x, y, e.button + 1, modifiers(e), time(e)]);
            });
            el.addEventListener('pointercancel', () => this.post([EV.cancel, w.handle, 0, 0, 0, 0, 0]));
            el.addEventListener('contextmenu', (e) => e.preventDefault());
            el.addEventListener('wheel', (e) => {
                e.preventDefault();
                const notches = e.deltaMode === 1 ? e.deltaY / 3 : e.deltaMode === 2 ? e.deltaY : e.deltaY / 100;
                const turn = Math.round(-notches * WHEEL_DELTA);
                if (!turn) return;
                const [x, y] = this.devicePoint(e);
                this.post([EV.wheel, w.handle, x, y, turn, modifiers(e), time(e)]);
            }, { passive: false });
            /* A screen reader's click on a mirrored control: the description plays it as input. */
            w.mirror.addEventListener('click', (e) => {
                const part = e.target.closest('[data-node]');
                if (part && Number(part.dataset.actions) > 0) this.post([EV.assist, Number(part.dataset.node), 0, 0, 0, 0, 0]);
            });
        }

        listen() {
            /* Keys come from the mirror's focused element, in a window's mirror. */
            const desktop = this.desktop;
            const ours = (e) => this.running && e.target.closest && e.target.closest('.mirror');
            /* An element that takes text: the edit box's text field. */
            const editable = (e) => e.target.tagName === 'INPUT';
            const isPasteKey = (vk, m) => (m === MOD.ctrl && vk === 0x56) || (m === MOD.shift && vk === KEYS.Insert);
            const isCopyKey = (vk, m) => (m === MOD.ctrl && (vk === 0x43 || vk === 0x58 || vk === KEYS.Insert)) ||
                                         (m === MOD.shift && vk === KEYS.Delete);
            desktop.addEventListener('keydown', (e) => {
                if (!ours(e)) return;
                if (e.isComposing || e.keyCode === 229) return; /* the input method has it */
                if (e.key === 'Dead') return;                   /* the character follows as text */
                const vk = virtualKey(e);
                const m = modifiers(e);
                if (!vk) return;
                this.keyTime = e.timeStamp;
                if (isPasteKey(vk, m)) {
                    /* The browser's paste event brings the text; the key follows it. */
                    this.pendingPaste = { vk: vk, m: m, t: Math.floor(e.timeStamp) };
                    return;
                }
                this.post([EV.keyDown, vk, m, Math.floor(e.timeStamp) >>> 0]);
                if (isCopyKey(vk, m)) return; /* the copy event follows */
                const typed = e.key.length === 1 && !(m & (MOD.ctrl | MOD.alt));
                /* A character typed on a control that takes no text (a mnemonic
                 * letter on a button): from the key, as the text field would give it. */
                if (typed && !editable(e)) this.typeText(e.key);
                /* F6 stays the browser's: the way out of the page to its address bar. */
                if (!(typed && editable(e)) && !(vk === KEYS.F6 && !m)) e.preventDefault();
            });
            desktop.addEventListener('keyup', (e) => {
                if (!ours(e)) return;
                const vk = virtualKey(e);
                if (!vk || e.isComposing) return;
                if (this.pendingPaste && this.pendingPaste.vk === vk) {
                    /* No paste event came (the browser refused it): the key, with nothing to paste. */
                    this.deliverPaste('');
                }
                this.post([EV.keyUp, vk, modifiers(e), Math.floor(e.timeStamp) >>> 0]);
                e.preventDefault();
            });
            /* The text field's text is the program's: what is typed goes to the
             * program and the field shows it when the program has taken it. */
            desktop.addEventListener('beforeinput', (e) => {
                if (!ours(e) || e.isComposing || e.inputType === 'insertCompositionText') return;
                e.preventDefault();
                if (e.inputType === 'insertText' && e.data) this.typeText(e.data);
            });
            desktop.addEventListener('input', (e) => {
                /* A composition's text stands in the field until it ends. */
                if (ours(e) && !e.isComposing) this.showText(e.target);
            });
            desktop.addEventListener('compositionstart', (e) => {
                if (ours(e)) e.target.ranquilComposing = true;
            });
            desktop.addEventListener('compositionend', (e) => {
                if (!ours(e)) return;
                e.target.ranquilComposing = false;
                if (e.data) this.typeText(e.data);
                this.showText(e.target);
            });
            desktop.addEventListener('paste', (e) => {
                if (!ours(e)) return;
                e.preventDefault();
                const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
                this.deliverPaste(text);
            });
            const copy = (e) => {
                if (!ours(e)) return;
                e.preventDefault();
                if (this.copied !== null && e.clipboardData) {
                    e.clipboardData.setData('text/plain', this.copied);
                    this.copied = null;
                }
            };
            desktop.addEventListener('copy', copy);
            desktop.addEventListener('cut', copy);
            desktop.addEventListener('focusout', () => {
                /* Keys go to the program while the page has the focus, but for a pane's controls. */
                if (this.running) setTimeout(() => {
                    const elsewhere = this.panes.contains(document.activeElement) || this.tray.contains(document.activeElement);
                    if (document.hasFocus() && this.running && !elsewhere) this.focusKeys();
                }, 0);
            });
            this.desktop.addEventListener('pointerdown', (e) => {
                if (e.target === this.desktop) {
                    e.preventDefault();
                    this.focusKeys();
                }
            });
            this.endedBox.querySelector('button').addEventListener('click', () => this.start());
            /* The browser resized or turned, a pane opened or closed: the windows stay in reach. */
            const resized = () => {
                const size = this.desktopSize();
                const last = this.lastDesktopSize;
                if (last && last[0] === size[0] && last[1] === size[1]) return;
                this.lastDesktopSize = size;
                this.post([EV.desktop, size[0], size[1], 0, 0, 0, 0]);
            };
            /* Zoomed, or taken to a screen of another resolution: the program lays
             * its windows out again for the new ratio, and draws them at it. */
            const ratioChanged = () => {
                const dpr = window.devicePixelRatio || 1;
                if (dpr !== this.dpr) {
                    this.dpr = dpr;
                    this.post([EV.scale, Math.round(dpr * 10000), 0, 0, 0, 0, 0]);
                }
                resized();
                watchRatio();
            };
            const watchRatio = () => {
                if (!window.matchMedia) return;
                const query = window.matchMedia('(resolution: ' + this.dpr + 'dppx)');
                if (this.ratioQuery) this.ratioQuery.removeEventListener('change', ratioChanged);
                this.ratioQuery = query;
                query.addEventListener('change', ratioChanged);
            };
            watchRatio();
            const changed = () => ((window.devicePixelRatio || 1) !== this.dpr ? ratioChanged() : resized());
            window.addEventListener('resize', changed);
            /* The desktop's size in device pixels changes with either. */
            if (typeof ResizeObserver === 'function') {
                const observer = new ResizeObserver(changed);
                try {
                    observer.observe(this.desktop, { box: 'device-pixel-content-box' });
                } catch (e) {
                    observer.observe(this.desktop);
                }
            }
            /* Leaving the page ends the program without its question: the browser asks first. */
            window.addEventListener('beforeunload', (e) => {
                if (this.running) {
                    e.preventDefault();
                    e.returnValue = '';
                }
            });
        }

        deliverPaste(text) {
            const p = this.pendingPaste;
            this.pendingPaste = null;
            if (!p) {
                /* A paste from the browser's own menu: as the keyboard's paste. */
                this.post([EV.paste, 0, 0, 0, 0, 0, 0, text]);
                this.post([EV.keyDown, 0x56, MOD.ctrl, Math.floor(performance.now())]);
                this.post([EV.keyUp, 0x56, MOD.ctrl, Math.floor(performance.now())]);
                return;
            }
            this.post([EV.paste, 0, 0, 0, 0, 0, 0, text]);
            this.post([EV.keyDown, p.vk, p.m, p.t >>> 0]);
        }

        typeText(text) {
            for (const ch of characters(text)) this.post([EV.text, 0, 0, 0, 0, 0, 0, ch]);
        }

        /* --- the mirror for screen readers ------------------------------ */

        /*
         * The accessible description of the windows (the program's access
         * layer), as elements with ARIA roles, names and states over the
         * canvases: one element for each node, kept by the node's id (ids
         * are never reused), in the tree's order: a group box's controls
         * stand inside the group's element. The element of the node with
         * the focus has the browser's focus.
         */
        mirror(json) {
            const tree = JSON.parse(json);
            const nodes = new Map(tree.nodes.map((n) => [n.id, n]));
            const elements = this.nodeElements || (this.nodeElements = new Map());
            const live = new Set();
            const dpr = this.dpr;
            const place = (el, n, origin) => {
                const key = (n.extents[0] - origin[0]) + ',' + (n.extents[1] - origin[1]) + ',' + n.extents[2] + ',' + n.extents[3];
                if (el.dataset.place === key) return; /* unchanged: no style to work out again */
                el.dataset.place = key;
                setStyle(el, 'left', (n.extents[0] - origin[0]) / dpr);
                setStyle(el, 'top', (n.extents[1] - origin[1]) / dpr);
                setStyle(el, 'width', n.extents[2] / dpr);
                setStyle(el, 'height', n.extents[3] / dpr);
            };
            const visit = (n, parentEl, origin) => {
                live.add(n.id);
                let el = elements.get(n.id);
                if (!el) {
                    el = document.createElement(n.role === 'entry' ? 'input' : 'div');
                    if (n.role === 'entry') {
                        el.type = 'text';
                        el.autocomplete = 'off';
                        el.spellcheck = false;
                        el.setAttribute('autocorrect', 'off');
                        el.setAttribute('autocapitalize', 'off');
                    }
                    /* Any control may have the focus, and its element then the browser's. */
                    if (!UNFOCUSABLE.has(n.role)) el.tabIndex = -1;
                    el.id = 'n' + n.id;
                    el.className = 'part';
                    el.dataset.node = String(n.id);
                    elements.set(n.id, el);
                }
                this.mirrorNode(el, n, nodes);
                place(el, n, origin);
                if (el.parentElement !== parentEl) parentEl.append(el);
                /* The children: a pop-up's in its menu element, a group box's controls in it. */
                let inner = el;
                if (n.role === 'menu') {
                    inner = el.popup || (el.popup = Object.assign(document.createElement('div'), { className: 'popup' }));
                    inner.setAttribute('role', 'menu');
                    inner.setAttribute('aria-label', n.name);
                    inner.hidden = !(n.states & STATE.expanded);
                    if (inner.parentElement !== el) el.append(inner);
                }
                for (const id of n.children) {
                    const child = nodes.get(id);
                    if (child) visit(child, inner, n.extents);
                }
                /* An empty list holds a child with no role of a list's, so that a
                 * screen reader that counts a list's items from its first child
                 * finds none rather than failing on it. */
                if (n.role === 'list') {
                    if (!n.children.length && !el.ranquilEmpty) {
                        el.ranquilEmpty = Object.assign(document.createElement('div'), { className: 'part' });
                        el.ranquilEmpty.setAttribute('role', 'group');
                        el.append(el.ranquilEmpty);
                    } else if (n.children.length && el.ranquilEmpty) {
                        el.ranquilEmpty.remove();
                        el.ranquilEmpty = null;
                    }
                }
            };
            for (const id of tree.windows) {
                const frame = nodes.get(id);
                const w = frame && this.windows.get(frame.window);
                if (!w) continue;
                live.add(id);
                elements.set(id, w.mirror);
                w.mirror.id = 'n' + id;
                this.mirrorNode(w.mirror, frame, nodes);
                if (w.layout) {
                    setStyle(w.mirror, 'left', (frame.extents[0] - w.layout.outer[0]) / dpr);
                    setStyle(w.mirror, 'top', (frame.extents[1] - w.layout.outer[1]) / dpr);
                }
                for (const cid of frame.children) {
                    const child = nodes.get(cid);
                    if (child) visit(child, w.mirror, frame.extents);
                }
            }
            for (const [id, el] of elements) {
                if (!live.has(id)) {
                    if (!el.classList.contains('mirror')) el.remove();
                    elements.delete(id);
                }
            }
            this.tree = tree;
            this.treeNodes = nodes;
            this.updateFocus();
        }

        mirrorNode(el, n, nodes) {
            const set = (name, value) => {
                if (value === null || value === undefined) el.removeAttribute(name);
                else if (el.getAttribute(name) !== value) el.setAttribute(name, value);
            };
            const s = n.states;
            let role = ROLES[n.role] || null;
            if (n.role === 'grouping' && n.children.some((id) => nodes.get(id) && nodes.get(id).role === 'radio button')) role = 'radiogroup';
            /* A group box that names the control in it (the edit box's) is that
             * control's name, not a group of its own to be read before it. */
            const naming = n.role === 'grouping' && n.labelFor.length > 0;
            if (naming) role = null;
            if (n.role === 'icon' && !n.name) role = null;
            set('role', role);
            set('aria-hidden', n.role === 'icon' && !n.name ? 'true' : null);
            if (n.role === 'label') {
                if (el.textContent !== n.name) el.textContent = n.name;
            } else {
                set('aria-label', (!naming && n.name) || null);
            }
            if (n.role === 'entry' && !el.ranquilComposing) this.showText(el, n);
            set('aria-description', n.description || null);
            const texts = n.role === 'alert' ? n.children.filter((id) => nodes.get(id) && nodes.get(id).role === 'label') : [];
            set('aria-describedby', texts.map((id) => 'n' + id).join(' ') || null);
            set('aria-checked', s & STATE.checkable ? String(!!(s & STATE.checked)) : null);
            set('aria-selected', n.role === 'list item' ? String(!!(s & STATE.selected)) : null);
            set('aria-disabled', s & STATE.enabled || n.role === 'label' ? null : 'true');
            set('aria-haspopup', n.role === 'menu' ? 'menu' : null);
            set('aria-expanded', s & STATE.expandable ? String(!!(s & STATE.expanded)) : null);
            set('aria-modal', s & STATE.modal ? 'true' : null);
            const accelerator = n.accelerator ? n.accelerator.split('+').map((k) => k.charAt(0) + k.slice(1).toLowerCase()).join('+') : '';
            set('aria-keyshortcuts', [n.key, accelerator].filter(Boolean).join(' ') || null);
            el.hidden = !(s & STATE.visible);
            el.dataset.actions = String(n.actions);
        }

        /* The edit box's text field shows the program's text, selection and caret. */
        showText(el, n = this.treeNodes && this.treeNodes.get(Number(el.dataset.node))) {
            if (!n) return;
            if (el.value !== n.text) el.value = n.text;
            const [start, end, caret] = n.selection;
            if (document.activeElement === el) {
                const backward = caret === start && end > start;
                if (el.selectionStart !== start || el.selectionEnd !== end) {
                    el.setSelectionRange(start, end, backward ? 'backward' : 'forward');
                }
            }
        }

        /* The browser's focus follows the program's, unless the user took
         * it to a pane's controls (or the desktop's own buttons); taken:
         * a window of the program came to the front, which takes it back. */
        updateFocus(taken) {
            const el = this.focusTarget();
            if (!el || document.activeElement === el || !(taken || this.hasKeys())) return;
            el.focus({ preventScroll: true });
            if (el.tagName === 'INPUT') this.showText(el);
        }

        /* --- what the tests and panes read --------------------------------- */

        idle() {
            this.idleCount++;
            for (const hook of this.hooks.idle) {
                try { hook(this); } catch (e) { console.warn(e); }
            }
        }

        /* A pane beside the desktop (a trace of the messages, say). */
        addPane(element) {
            this.panes.append(element);
            this.panes.hidden = false;
        }

        /* Everything shown: the windows from the first opened to the last. */
        state() {
            return {
                running: this.running,
                exitCode: this.exitCode,
                idle: this.idleCount,
                waiting: this.waiter !== null && this.queue.length === 0,
                dpr: this.dpr,
                active: this.layoutData.active,
                windows: this.layoutData.windows.map((l) => Object.assign({}, this.descriptions.get(l.h) || {}, l)),
                timings: this.timings,
            };
        }

        /* The page's CSS pixel of a device pixel of the desktop. */
        pointOf(x, y) {
            const r = this.desktop.getBoundingClientRect();
            return [r.left + (x + 0.5) / this.dpr, r.top + (y + 0.5) / this.dpr];
        }
    }

    window.addEventListener('DOMContentLoaded', () => {
        window.ranquil = new RanquilPage(document.body);
        window.ranquil.start();
    });
})();
