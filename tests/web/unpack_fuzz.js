// The page's pack reader (index.html's unpack) against a million damaged packs: each is either
// refused with an Error or read into pictures that lie wholly inside the pack, with safe paths.
// Never a crash, a hang or a view past the end.
//   node unpack_fuzz.js INDEX_HTML PAGE_DIR [INPUTS]   (exit 77: the page is not built)
'use strict';
const fs = require('fs');
const path = require('path');
const [html, pageDir, count] = process.argv.slice(2);
const packs = fs.existsSync(pageDir) ? fs.readdirSync(pageDir).filter((n) => n.endsWith('.pack')) : [];
if (!packs.length) {
  console.log('no packs in ' + pageDir + ': the page is not built');
  process.exit(77);
}
const source = fs.readFileSync(html, 'utf8');
const start = source.indexOf('  function unpack(buffer) {');
const end = source.indexOf('\n  }\n', start);
if (start < 0 || end < 0) throw new Error('no unpack() in ' + html);
const unpack = new Function('TextDecoder', source.slice(start, end + 4) + '\nreturn unpack;')(TextDecoder);

function check(buffer) {
  let index;
  try {
    index = unpack(buffer);
  } catch (e) {
    if (!(e instanceof Error)) throw new Error('threw a non-Error: ' + e);
    return false;
  }
  for (const p of index.pictures) {
    if (p.bytes.buffer !== buffer || p.bytes.byteOffset + p.bytes.byteLength > buffer.byteLength)
      throw new Error('a picture past the pack');
    if (!p.path.startsWith('/assets/') || p.path.split('/').includes('..')) throw new Error('path ' + p.path);
  }
  for (const p of index.pictures.concat(index.later || []))
    if (!(p.width >= 1 && p.width <= 8192 && p.height >= 1 && p.height <= 8192))
      throw new Error(`a size of ${p.width} x ${p.height}`);
  return true;
}

const originals = packs.map((n) => {
  const b = fs.readFileSync(path.join(pageDir, n));
  return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
});
originals.forEach((b, i) => {
  if (!check(b)) throw new Error(packs[i] + ' as built is refused');
});

// Damage from the built packs: cut short, bytes changed, the index's length changed, and the
// index replaced by hostile JSON (deep, huge, wrong types, paths out of the assets).
const hostile = ['', '{', 'null', '[]', '{"pictures":{}}', '{"pictures":[null]}',
  '{"pictures":[{"path":"/data/savedata.json","width":1,"height":1,"size":0}]}',
  '{"pictures":[{"path":"/assets/../data/x","width":1,"height":1,"size":0}]}',
  '{"pictures":[{"path":"/assets/a.png","width":1,"height":1,"size":1e300}]}',
  '{"pictures":[{"path":"/assets/a.png","width":NaN,"height":1,"size":0}]}',
  '{"pictures":[{"path":"/assets/a.png","width":1,"height":1,"size":-1}]}',
  '{"pictures":[],"later":[{"path":"/assets/a.png","width":1e999,"height":1}]}',
  '{"pictures":[{"path":"/assets/a.png","width":4294967297,"height":1,"size":0}]}',
  '{"pictures":[],"later":[{"path":"/assets/a.png","width":1,"height":8193}]}',
  '['.repeat(3000) + ']'.repeat(3000)];
let seed = 25;
const random = (n) => { seed = (seed * 1103515245 + 12345) >>> 0; return seed % n; };
const total = Number(count || 1000000);
let read = 0;
for (let i = 0; i < total; i++) {
  const original = originals[i % originals.length];
  let bytes;
  switch (i % 4) {
    case 0:
      bytes = new Uint8Array(original.slice(0, random(Math.min(original.byteLength, 4096) + 1)));
      break;
    case 1: {
      bytes = new Uint8Array(Math.min(original.byteLength, 2048));
      bytes.set(new Uint8Array(original, 0, bytes.length));
      for (let k = 1 + random(8); k > 0; k--) bytes[random(bytes.length)] = random(256);
      break;
    }
    case 2:
      bytes = new Uint8Array(original.slice(0, 2048));
      new DataView(bytes.buffer).setUint32(0, random(4) ? random(4096) : 0xffffffff, true);
      break;
    default: {
      const json = Buffer.from(hostile[random(hostile.length)]);
      bytes = new Uint8Array(4 + json.length + random(64));
      new DataView(bytes.buffer).setUint32(0, json.length, true);
      bytes.set(json, 4);
    }
  }
  if (check(bytes.buffer)) read++;
}
console.log(`${total} damaged packs: ${read} read within bounds, the rest refused; ${packs.length} built packs read`);
