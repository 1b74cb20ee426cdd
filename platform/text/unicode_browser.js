/*
 * The browser's Unicode services, for unicode_browser.cpp: the collator of
 * the reader's locale (Intl.Collator at accent strength) and the composed
 * form (String.prototype.normalize). Texts come in as UTF-16 in the
 * program's memory.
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
    },

    /* Opens the collator of a locale: its number, or -1 without Intl. */
    ranquil_collator_open__deps: ['$RanquilText'],
    ranquil_collator_open: function(localePointer) {
        if (typeof Intl !== 'object' || typeof Intl.Collator !== 'function') {
            return -1;
        }
        var collator = new Intl.Collator(RanquilText.tag(UTF8ToString(localePointer)), {
            usage: 'sort',
            sensitivity: 'accent',
            ignorePunctuation: false,
            numeric: false,
        });
        RanquilText.collators.push(collator);
        return RanquilText.collators.length - 1;
    },

    ranquil_collator_close__deps: ['$RanquilText'],
    ranquil_collator_close: function(handle) {
        RanquilText.collators[handle] = null;
    },

    /* Compares two UTF-16 texts: < 0, 0 or > 0. */
    ranquil_collator_compare__deps: ['$RanquilText'],
    ranquil_collator_compare: function(handle, a, aLength, b, bLength) {
        return RanquilText.collators[handle].compare(RanquilText.read(a, aLength),
                                                     RanquilText.read(b, bLength));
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
