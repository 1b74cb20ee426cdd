/*
 * The resource script's colouring for the editor (CodeMirror's stream
 * parser): the preprocessor's lines, comments, strings, numbers, the
 * script's statements and the styles' names.
 */
const STATEMENTS = new Set(('DIALOG DIALOGEX MENU MENUEX ICON VERSIONINFO STRINGTABLE BEGIN END CAPTION ' +
    'STYLE EXSTYLE FONT CLASS CONTROL PUSHBUTTON DEFPUSHBUTTON LTEXT RTEXT CTEXT EDITTEXT LISTBOX COMBOBOX ' +
    'GROUPBOX CHECKBOX AUTOCHECKBOX RADIOBUTTON AUTORADIOBUTTON ICON SCROLLBAR POPUP MENUITEM SEPARATOR ' +
    'FILEVERSION PRODUCTVERSION FILEFLAGSMASK FILEFLAGS FILEOS FILETYPE FILESUBTYPE BLOCK VALUE LANGUAGE ' +
    'DISCARDABLE MOVEABLE PURE PRELOAD LOADONCALL NOT').split(' '));

export const resourceScript = {
    name: 'resource script',
    startState: () => ({ comment: false }),
    token(stream, state) {
        if (state.comment) {
            if (stream.skipTo('*/')) {
                stream.next();
                stream.next();
                state.comment = false;
            } else {
                stream.skipToEnd();
            }
            return 'comment';
        }
        if (stream.sol() && stream.match(/^\s*#\s*\w+/)) {
            return 'meta';
        }
        if (stream.eatSpace()) return null;
        if (stream.match('//')) {
            stream.skipToEnd();
            return 'comment';
        }
        if (stream.match('/*')) {
            state.comment = true;
            return 'comment';
        }
        if (stream.match(/^L?"(?:[^"]|"")*"?/)) return 'string';
        if (stream.match(/^(?:0[xX][0-9a-fA-F]+|\d+)[lLuU]*/)) return 'number';
        const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
        if (word) {
            if (STATEMENTS.has(word[0])) return 'keyword';
            if (/^(?:WS|DS|ES|BS|SS|LBS|CBS|SBS)_/.test(word[0])) return 'atom';
            return 'variableName';
        }
        stream.next();
        return null;
    },
    languageData: { commentTokens: { line: '//', block: { open: '/*', close: '*/' } } },
};
