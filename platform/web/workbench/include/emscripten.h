/*
 * The workbench's build of the page's front end (wasm32-wasi, the reader's
 * compiler) has no emscripten: this header stands in for its few macros.
 * An EM_JS function is an import of the program (module "env"), which the
 * workbench's host (host.js) supplies with the same JavaScript, taken from
 * the sources when the page is built; a kept function is exported.
 */

#ifndef RANQUIL_WORKBENCH_EMSCRIPTEN_H
#define RANQUIL_WORKBENCH_EMSCRIPTEN_H

#ifdef __cplusplus
#define RANQUIL_EXTERN_C extern "C"
#else
#define RANQUIL_EXTERN_C
#endif

#define EM_JS(ret, name, params, ...) RANQUIL_EXTERN_C ret name params;
#define EM_ASYNC_JS(ret, name, params, ...) RANQUIL_EXTERN_C ret name params;
/* Kept: the link exports these by name (toolchain.mjs). */
#define EMSCRIPTEN_KEEPALIVE __attribute__((used))

#endif
