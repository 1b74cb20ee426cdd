/*
 * The compiler's messages as the editor shows them: each "FILE:LINE:COL:
 * error: TEXT" (and warning, note) with the lines that follow it (the
 * source line and the caret), in the compiler's own words.
 */
export function diagnosticsOf(log) {
    const found = [];
    let last = null;
    for (const line of log.split('\n')) {
        const m = /^([^\s:][^:]*):(\d+):(\d+): (fatal error|error|warning|note): (.*)$/.exec(line);
        if (m) {
            last = { file: m[1].replace(/^\.?\//, ''), line: Number(m[2]), column: Number(m[3]),
                     severity: m[4] === 'note' ? 'info' : m[4] === 'warning' ? 'warning' : 'error',
                     message: m[5], text: line };
            found.push(last);
        } else if (/^\d+ (errors?|warnings?)( and \d+ (errors?|warnings?))? generated\.$/.test(line)) {
            last = null; /* clang's count, not a message's */
        } else if (last && line.trim() !== '') {
            last.text += '\n' + line;
        } else {
            last = null;
        }
    }
    return found;
}
