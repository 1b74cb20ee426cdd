/*
 * node as_windows_1252.js SCRIPT [ARGS...]
 *
 * Runs a script of the web build with its bytes read as windows-1252, as a
 * browser reads a script that its server sends without a charset: the
 * program must behave the same as when it is read as UTF-8.
 */
'use strict';

const fs = require('fs');
const Module = require('module');
const path = require('path');

const file = path.resolve(process.argv[2]);
process.argv.splice(1, 1); // the script sees itself as the program, then its arguments
const script = new Module(file, null);
script.filename = file;
script.paths = Module._nodeModulePaths(path.dirname(file));
script._compile(new TextDecoder('windows-1252').decode(fs.readFileSync(file)), file);
