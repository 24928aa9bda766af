// Names the layer of each file named on the command line as tracespace's whats-that-gerber
// identifies a board house's upload by its file names: one line per file, "NAME SIDE TYPE"
// (null for what it does not know).
'use strict'
const path = require('path')
const whatsThatGerber = require('whats-that-gerber')
const names = process.argv.slice(2).map((f) => path.basename(f))
const found = whatsThatGerber(names)
for (const n of names) console.log(n + ' ' + found[n].side + ' ' + found[n].type)
