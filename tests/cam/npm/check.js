// Parses each Gerber or drill file named on the command line with tracespace's gerber-to-svg and
// fails (exit 1) on any warning or error of the reader, or when a file gives no image. Prints one
// line per file: its name, the image's size (width x height and units) and the viewBox. The
// reader predates the X2 attributes: its note that an attribute block (%TF, %TA, %TO, %TD) was
// ignored is counted, not taken as a warning.
'use strict'
const fs = require('fs')
const gerberToSvg = require('gerber-to-svg')

let failed = false
function check(files) {
  if (files.length === 0) return
  const file = files[0]
  const warnings = []
  const converter = gerberToSvg(fs.createReadStream(file), {id: 'f'}, (err, svg) => {
    if (err) {
      console.log(file + ': error: ' + err.message)
      failed = true
    } else {
      for (const w of warnings) console.log(file + ': warning on line ' + w.line + ': ' + w.message)
      if (warnings.length > 0) failed = true
      if (!converter.units) {
        console.log(file + ': no image')
        failed = true
      }
      console.log(file + ': ' + converter.width + ' x ' + converter.height + ' ' + converter.units +
        ', viewBox ' + converter.viewBox.join(' ') + ', ' + svg.length + ' bytes of SVG, ' +
        attributes + ' attributes ignored')
    }
    check(files.slice(1))
  })
  let attributes = 0
  converter.on('warning', (w) => {
    if (/^block "%T[FAOD]/.test(w.message) && /not recognized/.test(w.message)) attributes++
    else warnings.push(w)
  })
}
process.on('exit', () => { if (failed) process.exitCode = 1 })
check(process.argv.slice(2))
