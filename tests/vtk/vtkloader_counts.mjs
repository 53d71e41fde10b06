// Reads a legacy VTK file with three.js's VTKLoader and prints what it found:
// node vtkloader_counts.mjs <path of VTKLoader.js> <file>
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [loaderPath, file] = process.argv.slice(2);
const { VTKLoader } = await import(pathToFileURL(loaderPath).href);
const bytes = readFileSync(file);
const geometry = new VTKLoader().parse(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
const count = (name) => (geometry.getAttribute(name) ? geometry.getAttribute(name).count : 0);
console.log(JSON.stringify({
  positions: count('position'),
  triangles: geometry.index ? geometry.index.count / 3 : 0,
  normals: count('normal'),
}));
