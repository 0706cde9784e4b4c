#!/usr/bin/env node
// The text screen as the page draws it at its device pixels, against the
// model's own 640x400 picture: grown, every pixel is the model's pixel at
// its centre (each source pixel n or n+1 pixels wide, evenly); shrunk, every
// inked pixel of the model leaves ink where it is shown. Only the first
// TOP rows of pixels count (above the prompt, where the cursor blinks).
//
//   node web_ink.js CANVAS.ppm MODEL.ppm TOP
'use strict';
const fs = require('fs');

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.toString('latin1', 0, 64));
  if (!header) throw new Error(`${file}: not a binary PPM`);
  return { width: +header[1], height: +header[2], rgb: bytes.subarray(header[0].length) };
}
const [canvasFile, modelFile, top] = process.argv.slice(2);
const canvas = readPpm(canvasFile), model = readPpm(modelFile);
const at = (image, x, y) => {
  const i = (y * image.width + x) * 3;
  return (image.rgb[i] << 16) | (image.rgb[i + 1] << 8) | image.rgb[i + 2];
};
const centre = (d, from, to) => Math.floor(((2 * d + 1) * to) / (2 * from));
const background = at(model, 0, 0);
const rows = Math.min(+top || model.height, model.height);
const grown = canvas.width >= model.width && canvas.height >= model.height;
let ink = 0, lost = 0, first = null;
if (grown) {
  for (let y = 0; y < Math.floor((rows * canvas.height) / model.height); ++y)
    for (let x = 0; x < canvas.width; ++x) {
      if (at(canvas, x, y) === at(model, centre(x, canvas.width, model.width), centre(y, canvas.height, model.height)))
        continue;
      if (++lost === 1) first = [x, y];
    }
}
for (let y = 0; y < rows; ++y)
  for (let x = 0; x < model.width; ++x) {
    if (at(model, x, y) === background) continue;
    ++ink;
    if (at(canvas, centre(x, model.width, canvas.width), centre(y, model.height, canvas.height)) !== background) continue;
    if (++lost === 1) first = [x, y];
  }
const how = grown ? 'grown, each pixel the model pixel at its centre' : 'shrunk, every inked pixel shows';
if (lost) {
  console.log(`${lost} pixels wrong (${how}), first at ${first}, ${canvas.width}x${canvas.height}`);
  process.exit(1);
}
console.log(`${ink} inked pixels kept at ${canvas.width}x${canvas.height} (${how})`);
