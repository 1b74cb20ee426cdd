/*
 * The page around the program: a desktop-coloured area that holds the
 * program's windows, one canvas each, which the program paints (the classic
 * look, frame and caption included) through the calls below. The page keeps
 * no state of its own about the windows: it queues the user's input for the
 * program, places the canvases where the program's layout says, mirrors
 * each window's controls for screen readers from the program's description
 * of them, and says so when the program has ended.
 *
 * Keys reach the program through one hidden text field, so that dead keys,
 * compose sequences and input methods give their characters as in any text
 * field; the browser keeps only the few shortcuts it never lets a page have
 * (see the README).
 *
 * window.ranquil is the page (RanquilPage); its state() and pointOf() tell
 * the tests what is shown and where, and hooks.idle and addPane() are the
 * places for panes beside the desktop.
 */
(function () {
    'use strict';

    /* The dialog font, served with the page (Liberation Sans). */
    const FONT_FAMILY = '"Ranquil Sans", "Liberation Sans", Arial, sans-serif';

    /* Event types of the queue, as the front end reads them (web_frontend.cpp). */
    const EV = { keyDown: 1, keyUp: 2, text: 3, mouseDown: 4, mouseUp: 5, mouseMove: 6,
                 wheel: 7, paste: 8, activate: 9, cancel: 10 };
    const MOD = { shift: 1, ctrl: 2, alt: 4 };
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

    /* Code points, one event each, as a keyboard gives them. */
    function characters(text) {
        return Array.from(text);
    }

    class RanquilPage {
        constructor(root) {
            this.root = root;
            this.desktop = root.querySelector('#desktop');
            this.keys = root.querySelector('#keys');
            this.endedBox = root.querySelector('#ended');
            this.panes = root.querySelector('#panes');
            this.dpr = window.devicePixelRatio || 1;
            this.hooks = { idle: [] };
            this.measurer = document.createElement('canvas').getContext('2d');
            this.timings = { firstPaint: null, keyToPaint: [] };
            this.listen();
            this.reset();
        }

        reset() {
            this.queue = [];
            this.waiter = null;
            this.windows = new Map(); /* handle -> { element, canvas, context, mirror } */
            this.descriptions = new Map();
            this.layoutData = { active: 0, windows: [] };
            this.widths = new Map();
            this.images = new Map();
            this.copied = null;
            this.pendingPaste = null;
            this.exitCode = null;
            this.running = false;
            this.idleCount = 0;
            this.keyTime = null;
            this.ctx = null;
            for (const el of this.desktop.querySelectorAll('.window')) el.remove();
            this.endedBox.hidden = true;
        }

        /* Starts the program; the web font first, so that the base units are its own. */
        async start() {
            this.reset();
            try {
                await document.fonts.load('11px "Ranquil Sans"');
            } catch (e) {
                /* The fallbacks of FONT_FAMILY then measure the dialogs. */
            }
            this.running = true;
            this.module = await window.createRanquil({
                page: this,
                print: (text) => console.log(text),
                printErr: (text) => console.warn(text),
            });
        }

        /* --- what the program calls ------------------------------------ */

        scale() {
            return this.dpr;
        }

        waitForInput() {
            this.idle();
            if (this.queue.length) return Promise.resolve(1);
            return new Promise((resolve) => { this.waiter = resolve; });
        }

        nextEvent() {
            return this.queue.shift() || null;
        }

        selectFont(pixelSize) {
            this.font = pixelSize + 'px ' + FONT_FAMILY;
            this.measurer.font = this.font;
            this.widths.clear();
            const m = this.measurer.measureText('Hg');
            let ascent = Math.ceil(m.fontBoundingBoxAscent);
            let descent = Math.ceil(m.fontBoundingBoxDescent);
            if (!(ascent > 0) || !(descent >= 0)) {
                ascent = Math.ceil(pixelSize * 0.905);
                descent = Math.ceil(pixelSize * 0.212);
            }
            return { ascent: ascent, descent: descent, lineHeight: ascent + descent };
        }

        measure(text) {
            let w = this.widths.get(text);
            if (w === undefined) {
                w = Math.round(this.measurer.measureText(text).width);
                if (this.widths.size > 20000) this.widths.clear();
                this.widths.set(text, w);
            }
            return w;
        }

        windowOpened(handle, caption) {
            const element = document.createElement('div');
            element.className = 'window';
            element.hidden = true;
            const canvas = document.createElement('canvas');
            canvas.setAttribute('aria-hidden', 'true');
            const mirror = document.createElement('div');
            mirror.className = 'mirror';
            mirror.setAttribute('role', 'dialog');
            mirror.setAttribute('aria-label', caption);
            mirror.id = 'w' + handle;
            element.append(canvas, mirror);
            this.desktop.append(element);
            const w = { handle: handle, element: element, canvas: canvas,
                        context: canvas.getContext('2d', { alpha: false }), mirror: mirror,
                        parts: [] };
            this.windows.set(handle, w);
            this.listenToWindow(w);
        }

        windowClosed(handle) {
            const w = this.windows.get(handle);
            if (w) w.element.remove();
            this.windows.delete(handle);
            this.descriptions.delete(handle);
            this.layoutData.windows = this.layoutData.windows.filter((l) => l.h !== handle);
        }

        windowActivated(handle) {
            this.focusKeys();
        }

        beginPaint(handle, width, height) {
            const w = this.windows.get(handle);
            if (!w) return;
            if (w.canvas.width !== width || w.canvas.height !== height) {
                w.canvas.width = width;
                w.canvas.height = height;
            }
            /* The canvas shows one backing pixel on each device pixel. */
            w.canvas.style.width = (width / this.dpr) + 'px';
            w.canvas.style.height = (height / this.dpr) + 'px';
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
            if (this.timings.firstPaint === null) this.timings.firstPaint = now;
            if (this.keyTime !== null) {
                this.timings.keyToPaint.push(now - this.keyTime);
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

        describe(handle, json) {
            const d = JSON.parse(json);
            this.descriptions.set(handle, d);
            const w = this.windows.get(handle);
            if (w) this.mirrorWindow(w, d);
        }

        layout(json) {
            this.layoutData = JSON.parse(json);
            this.layoutData.windows.forEach((l, i) => {
                const w = this.windows.get(l.h);
                if (!w) return;
                w.layout = l;
                w.element.style.left = (l.outer[0] / this.dpr) + 'px';
                w.element.style.top = (l.outer[1] / this.dpr) + 'px';
                w.element.style.zIndex = String(i + 1);
                w.element.classList.toggle('active', l.h === this.layoutData.active);
                if (!l.visible) w.element.hidden = true;
                w.mirror.style.left = ((l.client[0] - l.outer[0]) / this.dpr) + 'px';
                w.mirror.style.top = ((l.client[1] - l.outer[1]) / this.dpr) + 'px';
            });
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
            this.running = false;
            this.exitCode = code;
            this.queue = [];
            this.waiter = null;
            for (const w of this.windows.values()) w.element.remove();
            this.windows.clear();
            this.descriptions.clear();
            this.layoutData = { active: 0, windows: [] };
            this.endedBox.querySelector('#exit-code').textContent = String(code);
            this.endedBox.hidden = false;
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

        focusKeys() {
            if (document.activeElement !== this.keys) this.keys.focus({ preventScroll: true });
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
            /* A screen reader's click on a mirrored control: a click in its middle. */
            w.mirror.addEventListener('click', (e) => {
                const part = e.target.closest('[data-rect]');
                if (!part || !w.layout || e.detail > 0) return;
                const r = JSON.parse(part.dataset.rect);
                const x = w.layout.client[0] + r[0] + (r[2] >> 1);
                const y = w.layout.client[1] + r[1] + (r[3] >> 1);
                const t = Math.floor(performance.now());
                this.post([EV.mouseDown, w.handle, x, y, 1, 0, t]);
                this.post([EV.mouseUp, w.handle, x, y, 1, 0, t]);
            });
        }

        listen() {
            const keys = this.keys;
            const isPasteKey = (vk, m) => (m === MOD.ctrl && vk === 0x56) || (m === MOD.shift && vk === KEYS.Insert);
            const isCopyKey = (vk, m) => (m === MOD.ctrl && (vk === 0x43 || vk === 0x58 || vk === KEYS.Insert)) ||
                                         (m === MOD.shift && vk === KEYS.Delete);
            keys.addEventListener('keydown', (e) => {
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
                if (!typed) e.preventDefault();
            });
            keys.addEventListener('keyup', (e) => {
                const vk = virtualKey(e);
                if (!vk || e.isComposing) return;
                if (this.pendingPaste && this.pendingPaste.vk === vk) {
                    /* No paste event came (the browser refused it): the key, with nothing to paste. */
                    this.deliverPaste('');
                }
                this.post([EV.keyUp, vk, modifiers(e), Math.floor(e.timeStamp) >>> 0]);
                e.preventDefault();
            });
            keys.addEventListener('input', (e) => {
                if (e.isComposing) return;
                if (e.inputType === 'insertText' && e.data) this.typeText(e.data);
                keys.value = '';
            });
            keys.addEventListener('compositionend', (e) => {
                if (e.data) this.typeText(e.data);
                keys.value = '';
            });
            keys.addEventListener('paste', (e) => {
                e.preventDefault();
                const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
                this.deliverPaste(text);
            });
            const copy = (e) => {
                e.preventDefault();
                if (this.copied !== null && e.clipboardData) {
                    e.clipboardData.setData('text/plain', this.copied);
                    this.copied = null;
                }
            };
            keys.addEventListener('copy', copy);
            keys.addEventListener('cut', copy);
            keys.addEventListener('blur', () => {
                /* Keys go to the program while the page has the focus. */
                if (this.running) setTimeout(() => { if (document.hasFocus() && this.running) this.focusKeys(); }, 0);
            });
            this.desktop.addEventListener('pointerdown', (e) => {
                if (e.target === this.desktop) {
                    e.preventDefault();
                    this.focusKeys();
                }
            });
            this.endedBox.querySelector('button').addEventListener('click', () => this.start());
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

        mirrorWindow(w, d) {
            const root = w.mirror;
            root.setAttribute('role', d.messageBox ? 'alertdialog' : 'dialog');
            root.setAttribute('aria-label', d.caption);
            if (d.owner) root.setAttribute('aria-modal', 'true');
            const key = JSON.stringify(d.controls.map((c) => [c.role, c.rect, c.visible])) +
                        JSON.stringify(d.menu.items.map((m) => m.name));
            if (w.shape !== key) {
                w.shape = key;
                this.buildMirror(w, d);
            }
            d.controls.forEach((c, i) => {
                const el = w.parts[i];
                if (!el) return;
                if (c.role === 'textbox') {
                    if (el.value !== c.text) el.value = c.text;
                } else if (c.role === 'listbox') {
                    const items = JSON.stringify(c.items);
                    if (el.dataset.items !== items) {
                        el.dataset.items = items;
                        el.replaceChildren(...c.items.map((text, n) => {
                            const o = document.createElement('div');
                            o.setAttribute('role', 'option');
                            o.id = el.id + '-' + n;
                            o.textContent = text;
                            return o;
                        }));
                    }
                    Array.from(el.children).forEach((o, n) => {
                        o.setAttribute('aria-selected', String(n === c.selection));
                    });
                } else if (c.role !== 'group' && c.role !== 'image') {
                    if (el.textContent !== c.name) el.textContent = c.name;
                }
                if (c.role === 'checkbox' || c.role === 'radio') el.setAttribute('aria-checked', String(c.checked));
                if (c.enabled) el.removeAttribute('aria-disabled');
                else el.setAttribute('aria-disabled', 'true');
                if (c.key && c.role !== 'text') el.setAttribute('aria-keyshortcuts', 'Alt+' + c.key.toUpperCase());
                el.hidden = !c.visible;
            });
            if (d.messageBox) {
                const text = w.parts.find((el, i) => d.controls[i].role === 'text');
                if (text) root.setAttribute('aria-describedby', text.id);
            }
            this.mirrorMenu(w, d);
        }

        buildMirror(w, d) {
            const root = w.mirror;
            root.replaceChildren();
            const dpr = this.dpr;
            const inside = (a, b) => a[0] >= b[0] && a[1] >= b[1] && a[0] + a[2] <= b[0] + b[2] && a[1] + a[3] <= b[1] + b[3];
            /* Each control inside the smallest group box around it. */
            const parents = d.controls.map((c, i) => {
                let parent = null;
                let area = Infinity;
                d.controls.forEach((g, j) => {
                    if (j === i || g.role !== 'group' || !inside(c.rect, g.rect)) return;
                    const a = g.rect[2] * g.rect[3];
                    if (a < area && !(c.role === 'group' && a <= c.rect[2] * c.rect[3])) {
                        area = a;
                        parent = j;
                    }
                });
                return parent;
            });
            const parts = d.controls.map((c, i) => {
                let el;
                if (c.role === 'textbox') {
                    el = document.createElement('input');
                    el.type = 'text';
                    el.tabIndex = -1;
                    el.setAttribute('aria-label', c.name);
                } else {
                    el = document.createElement('div');
                    if (c.role === 'group') {
                        const radios = d.controls.some((o, j) => o.role === 'radio' && parents[j] === i);
                        el.setAttribute('role', radios ? 'radiogroup' : 'group');
                        el.setAttribute('aria-label', c.name);
                    } else if (c.role === 'listbox') {
                        el.setAttribute('role', 'listbox');
                        el.setAttribute('aria-label', c.name);
                    } else if (c.role === 'image') {
                        el.setAttribute('aria-hidden', 'true');
                    } else if (c.role !== 'text') {
                        el.setAttribute('role', c.role);
                    }
                }
                el.id = 'w' + w.handle + '-' + i;
                el.className = 'part';
                el.dataset.rect = JSON.stringify(c.rect);
                const origin = parents[i] === null ? [0, 0] : d.controls[parents[i]].rect;
                el.style.left = ((c.rect[0] - origin[0]) / dpr) + 'px';
                el.style.top = ((c.rect[1] - origin[1]) / dpr) + 'px';
                el.style.width = (c.rect[2] / dpr) + 'px';
                el.style.height = (c.rect[3] / dpr) + 'px';
                return el;
            });
            d.controls.forEach((c, i) => {
                (parents[i] === null ? root : parts[parents[i]]).append(parts[i]);
            });
            w.parts = parts;
            w.menuBar = null;
            if (d.menu.items.length) {
                const bar = document.createElement('div');
                bar.setAttribute('role', 'menubar');
                bar.className = 'part';
                bar.style.left = (d.menu.rect[0] / dpr) + 'px';
                bar.style.top = (d.menu.rect[1] / dpr) + 'px';
                bar.style.width = (d.menu.rect[2] / dpr) + 'px';
                bar.style.height = (d.menu.rect[3] / dpr) + 'px';
                d.menu.items.forEach((m, i) => {
                    const item = document.createElement('div');
                    item.setAttribute('role', 'menuitem');
                    item.setAttribute('aria-haspopup', 'menu');
                    item.id = 'w' + w.handle + '-m' + i;
                    item.className = 'part';
                    item.dataset.rect = JSON.stringify(m.rect);
                    item.textContent = m.name;
                    if (m.key) item.setAttribute('aria-keyshortcuts', 'Alt+' + m.key.toUpperCase());
                    bar.append(item);
                });
                root.prepend(bar);
                w.menuBar = bar;
            }
        }

        mirrorMenu(w, d) {
            if (!w.menuBar) return;
            const items = Array.from(w.menuBar.children).filter((el) => el.getAttribute('role') === 'menuitem');
            items.forEach((el, i) => el.setAttribute('aria-expanded', String(i === d.menu.open)));
            let popup = w.menuBar.querySelector('[role=menu]');
            if (d.menu.open < 0) {
                if (popup) popup.remove();
                return;
            }
            const bar = d.menu.items[d.menu.open];
            const shape = d.menu.open + JSON.stringify(bar.popup || []);
            if (!popup || popup.dataset.shape !== shape) {
                if (popup) popup.remove();
                popup = document.createElement('div');
                popup.setAttribute('role', 'menu');
                popup.setAttribute('aria-label', bar.name);
                popup.dataset.shape = shape;
                (bar.popup || []).forEach((m, i) => {
                    const item = document.createElement('div');
                    item.id = 'w' + w.handle + '-p' + i;
                    if (m.separator) {
                        item.setAttribute('role', 'separator');
                    } else {
                        item.setAttribute('role', 'menuitem');
                        item.textContent = m.name;
                        item.dataset.rect = JSON.stringify(m.rect);
                        item.className = 'part';
                        const shortcut = m.hint ? m.hint.split('+').map((k) => k.charAt(0) + k.slice(1).toLowerCase()).join('+') : '';
                        const keys = [m.key ? m.key.toUpperCase() : '', shortcut].filter(Boolean).join(' ');
                        if (keys) item.setAttribute('aria-keyshortcuts', keys);
                        if (m.grayed) item.setAttribute('aria-disabled', 'true');
                    }
                    popup.append(item);
                });
                w.menuBar.append(popup);
            }
        }

        /* The mirror element of what has the keyboard: the screen reader's focus. */
        updateFocus() {
            const active = this.layoutData.active;
            const d = this.descriptions.get(active);
            let id = '';
            if (d) {
                if (d.menu.open >= 0 && d.menu.highlight >= 0) id = 'w' + active + '-p' + d.menu.highlight;
                else if (d.menu.active && d.menu.hot >= 0) id = 'w' + active + '-m' + d.menu.hot;
                else {
                    const i = d.controls.findIndex((c) => c.focused);
                    if (i >= 0) {
                        id = 'w' + active + '-' + i;
                        const c = d.controls[i];
                        if (c.role === 'listbox' && c.selection >= 0) id += '-' + c.selection;
                    } else {
                        id = 'w' + active;
                    }
                }
            }
            if (id && document.getElementById(id)) this.keys.setAttribute('aria-activedescendant', id);
            else this.keys.removeAttribute('aria-activedescendant');
            /* The text field sits over the focused control, for input methods' windows. */
            const w = this.windows.get(active);
            const c = d && d.controls.find((c) => c.focused);
            if (w && w.layout && c) {
                this.keys.style.left = ((w.layout.client[0] + c.rect[0]) / this.dpr) + 'px';
                this.keys.style.top = ((w.layout.client[1] + c.rect[1] + c.rect[3]) / this.dpr) + 'px';
            }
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
