/*
 * Edits in the page's address: the changed files as JSON, compressed
 * (deflate) and written in base64url. A link from elsewhere is outside
 * input: it is read with limits (its length, the size it unpacks to) and
 * only as text for the known files; it never runs anything by itself.
 */
export const MAX_LINK = 32768; /* characters of the encoded edits */
const MAX_UNPACKED = 1 << 20;  /* bytes of the files it unpacks to */

function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it is not in the link\'s alphabet');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function pipe(bytes, transform, limit) {
    const stream = new Blob([bytes]).stream().pipeThrough(transform);
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        size += value.length;
        if (limit && size > limit) {
            reader.cancel();
            throw new Error('it unpacks to more than ' + limit + ' bytes');
        }
        parts.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
        out.set(p, at);
        at += p.length;
    }
    return out;
}

export async function encodeEdits(files) {
    const json = new TextEncoder().encode(JSON.stringify(files));
    return toBase64Url(await pipe(json, new CompressionStream('deflate-raw')));
}

/* The edits of a link, for the known files only; throws with a reason. */
export async function decodeEdits(encoded, known) {
    if (encoded.length > MAX_LINK) throw new Error('it is longer than ' + MAX_LINK + ' characters');
    let packed;
    try {
        packed = fromBase64Url(encoded);
    } catch (e) {
        throw new Error(e.message.startsWith('it ') ? e.message : 'it is not in the link\'s alphabet');
    }
    let json;
    try {
        json = new TextDecoder('utf-8', { fatal: true }).decode(
            await pipe(packed, new DecompressionStream('deflate-raw'), MAX_UNPACKED));
    } catch (e) {
        throw new Error(e.message.startsWith('it ') ? e.message : 'it is damaged');
    }
    let value;
    try {
        value = JSON.parse(json);
    } catch (e) {
        throw new Error('it is damaged');
    }
    if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error('it holds no files');
    const files = {};
    for (const [name, text] of Object.entries(value)) {
        if (!known.includes(name)) throw new Error('it names a file that the program does not have: ' + name);
        if (typeof text !== 'string') throw new Error('its ' + name + ' is not text');
        files[name] = text;
    }
    if (!Object.keys(files).length) throw new Error('it holds no files');
    return files;
}
