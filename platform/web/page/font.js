/*
 * The dialog font's own metrics, read from the font file that the page
 * serves (a TrueType or OpenType file): its units per em (head), ascender
 * and descender (hhea), and the advance widths of characters (cmap, hmtx).
 * From them the page sizes its text as the desktop's font library does, in
 * whole pixels, whatever the browser rounds its own font box to.
 *
 * And the text's measures that the program asks for as it lays out and
 * paints (textMeasures): the page's and the workbench's program worker's
 * alike, so that a program measures the same on either.
 */
(function (root) {
    'use strict';

    /* The face the browser is given the font file as, and the fallbacks
     * that draw and measure where it did not load. */
    const NAME = 'Ranquil Sans';
    const FAMILY = '"' + NAME + '", "Liberation Sans", Arial, sans-serif';
    /* The sample whose average width is the base unit across, as on the platform. */
    const BASE_UNIT_SAMPLE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

    function tables(view) {
        const found = {};
        const count = view.getUint16(4);
        for (let i = 0; i < count; i++) {
            const at = 12 + 16 * i;
            const tag = String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
            found[tag] = { offset: view.getUint32(at + 8), length: view.getUint32(at + 12) };
        }
        return found;
    }

    /* The glyph of each code point of the Unicode BMP map (format 4 of cmap). */
    function glyphMap(view, cmap) {
        const count = view.getUint16(cmap.offset + 2);
        let sub = -1;
        for (let i = 0; i < count; i++) {
            const at = cmap.offset + 4 + 8 * i;
            const platform = view.getUint16(at);
            const encoding = view.getUint16(at + 2);
            const offset = cmap.offset + view.getUint32(at + 4);
            if (view.getUint16(offset) !== 4) continue;
            if ((platform === 3 && encoding === 1) || platform === 0) { sub = offset; break; }
        }
        if (sub < 0) throw new Error('the font has no Unicode map of format 4');
        const segments = view.getUint16(sub + 6) / 2;
        const ends = sub + 14;
        const starts = ends + 2 * segments + 2;
        const deltas = starts + 2 * segments;
        const ranges = deltas + 2 * segments;
        return (code) => {
            for (let i = 0; i < segments; i++) {
                if (view.getUint16(ends + 2 * i) < code) continue;
                const start = view.getUint16(starts + 2 * i);
                if (start > code) return 0;
                const delta = view.getInt16(deltas + 2 * i);
                const range = view.getUint16(ranges + 2 * i);
                if (!range) return (code + delta) & 0xFFFF;
                const glyph = view.getUint16(ranges + 2 * i + range + 2 * (code - start));
                return glyph ? (glyph + delta) & 0xFFFF : 0;
            }
            return 0;
        };
    }

    /* The font's design metrics, in its units. */
    function read(buffer) {
        const view = new DataView(buffer);
        const t = tables(view);
        for (const name of ['head', 'hhea', 'hmtx', 'cmap']) {
            if (!t[name]) throw new Error('the font has no ' + name + ' table');
        }
        const unitsPerEm = view.getUint16(t.head.offset + 18);
        const ascender = view.getInt16(t.hhea.offset + 4);
        const descender = -view.getInt16(t.hhea.offset + 6);
        const metricsCount = view.getUint16(t.hhea.offset + 34);
        const glyphOf = glyphMap(view, t.cmap);
        const advance = (code) => {
            const glyph = Math.min(glyphOf(code), metricsCount - 1);
            return view.getUint16(t.hmtx.offset + 4 * glyph);
        };
        return { unitsPerEm, ascender, descender, advance };
    }

    /*
     * The metrics at a size in pixels, as the desktop's font library gives
     * them: ascent and descent each rounded up to whole pixels, the line
     * their sum; a run's width is its characters' advances, unrounded.
     */
    function atSize(font, pixelSize) {
        const scale = pixelSize / font.unitsPerEm;
        const ascent = Math.ceil(font.ascender * scale - 1e-9);
        const descent = Math.ceil(font.descender * scale - 1e-9);
        return {
            ascent, descent, lineHeight: ascent + descent,
            width: (text) => {
                let units = 0;
                for (const ch of text) units += font.advance(ch.codePointAt(0));
                return units * scale;
            },
        };
    }

    /*
     * The font file's bytes: its metrics (read's), once the browser has its
     * face among fonts (document.fonts, or a worker's self.fonts) to draw
     * and measure with.
     */
    async function install(bytes, fonts) {
        const metrics = read(bytes);
        const face = new FontFace(NAME, bytes);
        await face.load();
        fonts.add(face);
        return metrics;
    }

    /*
     * What the program measures text with, on a canvas's 2D context (the
     * page's, or an OffscreenCanvas's in a worker): selectFont(pixelSize,
     * metrics) gives the font's line and the base unit's sample from the
     * font file's metrics, where it loaded (metrics, from read), so that
     * every browser lays the dialogs out alike, else from the fallbacks as
     * the browser rounds them; measure(text) a run's width in whole pixels,
     * as the canvas draws it. font is the CSS font last selected.
     */
    function textMeasures(context) {
        const widths = new Map();
        return {
            font: '',
            selectFont(pixelSize, metrics) {
                this.font = pixelSize + 'px ' + FAMILY;
                context.font = this.font;
                widths.clear();
                if (metrics) {
                    const m = atSize(metrics, pixelSize);
                    return { ascent: m.ascent, descent: m.descent, lineHeight: m.lineHeight,
                             sampleWidth: m.width(BASE_UNIT_SAMPLE) };
                }
                const m = context.measureText('Hg');
                let ascent = Math.ceil(m.fontBoundingBoxAscent);
                let descent = Math.ceil(m.fontBoundingBoxDescent);
                if (!(ascent > 0) || !(descent >= 0)) {
                    ascent = Math.ceil(pixelSize * 0.905);
                    descent = Math.ceil(pixelSize * 0.212);
                }
                return { ascent: ascent, descent: descent, lineHeight: ascent + descent,
                         sampleWidth: context.measureText(BASE_UNIT_SAMPLE).width };
            },
            measure(text) {
                let w = widths.get(text);
                if (w === undefined) {
                    w = Math.round(context.measureText(text).width);
                    if (widths.size > 20000) widths.clear();
                    widths.set(text, w);
                }
                return w;
            },
        };
    }

    const api = { read, atSize, install, textMeasures };
    if (typeof module === 'object' && module.exports) module.exports = api;
    else root.RanquilFont = api;
})(typeof window === 'object' ? window : this);
