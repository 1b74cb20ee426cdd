/*
 * The browser's Unicode services, for unicode_browser.cpp: the collator of
 * the reader's locale (Intl.Collator at accent strength), the ranking of the
 * code page's characters with it, and the composed form
 * (String.prototype.normalize). Texts come in as UTF-16 in the program's
 * memory.
 */

mergeInto(LibraryManager.library, {
    $RanquilText: {
        collators: [],

        /* A UTF-16 text in the program's memory as a JavaScript string. */
        read: function(pointer, length) {
            var units = HEAPU16.subarray(pointer >> 1, (pointer >> 1) + length);
            var text = '';
            for (var i = 0; i < units.length; i += 4096) {
                text += String.fromCharCode.apply(null, units.subarray(i, i + 4096));
            }
            return text;
        },

        /*
         * The BCP 47 tag for a POSIX locale name ("de_DE" is "de-DE"), or
         * English for the root locale and for one that the browser does not
         * know: English has no collation rules of its own, so it sorts as
         * the root locale does.
         */
        tag: function(posixName) {
            var tag = posixName.replace(/_/g, '-');
            try {
                if (tag !== '' && Intl.Collator.supportedLocalesOf([tag]).length > 0) {
                    return tag;
                }
            } catch (e) {
                // not a well-formed tag
            }
            return 'en';
        },

        /* The collator of a tag at a strength: 'base' (letters) or 'accent'. */
        open: function(tag, sensitivity) {
            return new Intl.Collator(tag, {
                usage: 'sort',
                sensitivity: sensitivity,
                ignorePunctuation: false,
                numeric: false,
            });
        },
    },

    /* Opens the collator of a locale: its number, or -1 without Intl. */
    ranquil_collator_open__deps: ['$RanquilText'],
    ranquil_collator_open: function(localePointer) {
        if (typeof Intl !== 'object' || typeof Intl.Collator !== 'function') {
            return -1;
        }
        var tag = RanquilText.tag(UTF8ToString(localePointer));
        RanquilText.collators.push({tag: tag, accent: RanquilText.open(tag, 'accent')});
        return RanquilText.collators.length - 1;
    },

    ranquil_collator_close__deps: ['$RanquilText'],
    ranquil_collator_close: function(handle) {
        RanquilText.collators[handle] = null;
    },

    /* Compares two UTF-16 texts: < 0, 0 or > 0. */
    ranquil_collator_compare__deps: ['$RanquilText'],
    ranquil_collator_compare: function(handle, a, aLength, b, bLength) {
        return RanquilText.collators[handle].accent.compare(RanquilText.read(a, aLength),
                                                            RanquilText.read(b, bLength));
    },

    /*
     * Ranks the 256 characters of the code page (UTF-16 at chars) with the
     * collator, for comparing names without it. For each character:
     *   primary[i]    its rank among the letters (and other non-ignorable
     *                 characters), from 1; 0 if it weighs nothing;
     *   secondary[i]  its rank among the characters of the same primary
     *                 rank, by their accents, from 1;
     *   special[i]    1 if one rank cannot place it: a character that
     *                 stands for several (an expansion: "ss" for the sharp s,
     *                 "1/2" for the half) or that weighs only as an accent.
     * contraction[256 * i + j] is 1 where the letters i and j together sort
     * as one (a contraction: "ch" in Czech, "aa" in Danish).
     * Returns 1 if the locale compares accents from the end of the name
     * backwards (Canadian French), else 0.
     */
    ranquil_collator_rank__deps: ['$RanquilText'],
    ranquil_collator_rank: function(handle, chars, primary, secondary, special, contraction) {
        var accent = RanquilText.collators[handle].accent;
        var base = RanquilText.open(RanquilText.collators[handle].tag, 'base');
        var text = RanquilText.read(chars, 256);
        // Made as the script runs: written in the script, the characters
        // would reach the browser as they are, and be misread where a
        // server names no charset for the script.
        var highest = String.fromCharCode(0xFFFF);
        var eAcute = String.fromCharCode(0xE9);
        HEAPU16.fill(0, primary >> 1, (primary >> 1) + 256);
        HEAPU8.fill(0, secondary, secondary + 256);
        HEAPU8.fill(0, special, special + 256);
        HEAPU8.fill(0, contraction, contraction + 65536);

        var ranked = [];
        for (var i = 0; i < 256; ++i) {
            if (accent.compare(text[i], '') === 0) {
                continue; // weighs nothing
            }
            if (base.compare(text[i], '') === 0) {
                HEAPU8[special + i] = 1; // an accent alone
                continue;
            }
            ranked.push(i);
        }
        ranked.sort(function(i, j) {
            return base.compare(text[i], text[j]) || accent.compare(text[i], text[j]);
        });

        // Equal letters share a primary rank, equal accents among them a
        // secondary one. A character that sorts between a simple one, c,
        // and c followed by the highest character (U+FFFF) starts with c
        // and goes on: an expansion.
        var rank = 0;
        var accentRank = 0;
        var simple = -1; // the last character that one rank places
        for (var k = 0; k < ranked.length; ++k) {
            var i = ranked[k];
            var previous = k > 0 ? ranked[k - 1] : -1;
            if (previous < 0 || base.compare(text[previous], text[i]) !== 0) {
                ++rank;
                accentRank = 1;
            } else if (accent.compare(text[previous], text[i]) !== 0) {
                ++accentRank;
            }
            HEAPU16[(primary >> 1) + i] = rank;
            HEAPU8[secondary + i] = accentRank;
            if (simple >= 0 && base.compare(text[simple], text[i]) !== 0 &&
                base.compare(text[i], text[simple] + highest) < 0) {
                HEAPU8[special + i] = 1;
            } else {
                simple = i;
            }
        }

        // Two letters that sort after the first followed by U+FFFF sort as
        // one.
        var letters = ranked.filter(function(i) {
            return /\p{L}/u.test(text[i]) && !HEAPU8[special + i];
        });
        letters.forEach(function(i) {
            var after = text[i] + highest;
            letters.forEach(function(j) {
                if (base.compare(text[i] + text[j], after) > 0) {
                    HEAPU8[contraction + 256 * i + j] = 1;
                }
            });
        });

        // Accents weigh from the end backwards where "e\u00E9" sorts after
        // "\u00E9e".
        return accent.compare('e' + eAcute, eAcute + 'e') > 0 ? 1 : 0;
    },

    /*
     * Writes the composed form of a UTF-16 text into out, which has room
     * for capacity code units: its length, or -1 if it does not fit.
     */
    ranquil_compose__deps: ['$RanquilText'],
    ranquil_compose: function(text, length, out, capacity) {
        var composed = RanquilText.read(text, length).normalize('NFC');
        if (composed.length > capacity) {
            return -1;
        }
        for (var i = 0; i < composed.length; ++i) {
            HEAPU16[(out >> 1) + i] = composed.charCodeAt(i);
        }
        return composed.length;
    },
});
