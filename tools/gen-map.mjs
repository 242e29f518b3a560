// Generates data/map_guangdong.tsv (the sample map of the map window: the
// outline of Guangdong and of its neighbours) from Debian's gmt-dcw, the
// Digital Chart of the World as prepared for GMT, read with ncdump from
// Debian's netcdf-bin.
//
//   node gen-map.mjs [/usr/share/gmt-dcw/dcw-gmt.nc]
//
// In the netCDF file each state has two ushort arrays, <ID>_lon and <ID>_lat;
// a coordinate is min + v / scale (min and scale are the array's
// attributes), and a fill value in the lon array starts a new ring. Each ring
// is simplified with Douglas–Peucker at 0.005° (about 500 m), rings that
// shrink below a triangle are dropped, and coordinates are written with four
// decimals.
//
// Columns: region (DCW code, CN.GD …), ring (0-based within the region),
// points ("lon,lat" pairs separated by blanks, the ring closed by its first point).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const FILE = process.argv[2] ?? '/usr/share/gmt-dcw/dcw-gmt.nc';
const REGIONS = ['CN.GD', 'CN.GX', 'CN.HN', 'CN.JX', 'CN.FJ', 'CN.HI', 'CN.HK', 'CN.MO'];
const EPSILON = 0.005;

const header = execFileSync('ncdump', ['-h', FILE], { encoding: 'utf8', maxBuffer: 64 << 20 });
const version = /:version = "([^"]+)"/.exec(header)[1];

function attribute(variable, name) {
  const m = new RegExp(`\\b${variable}:${name} = ([-0-9.eE]+)`).exec(header);
  if (!m) throw new Error(`${variable}:${name} missing`);
  return Number(m[1]);
}

// The values of one variable; null marks a fill value.
function values(variable) {
  const text = execFileSync('ncdump', ['-v', variable, FILE], { encoding: 'utf8', maxBuffer: 256 << 20 });
  const start = text.indexOf(`${variable} =`, text.indexOf('\ndata:'));
  const body = text.slice(start + variable.length + 2, text.indexOf(';', start));
  return body.split(',').map((s) => s.trim()).map((s) => (s === '_' ? null : Number(s)));
}

function perpendicular(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const len = Math.hypot(dx, dy);
  if (len === 0) return Math.hypot(p[0] - a[0], p[1] - a[1]);
  return Math.abs(dy * p[0] - dx * p[1] + b[0] * a[1] - b[1] * a[0]) / len;
}

// Iterative Douglas–Peucker; keeps the first and last point.
function simplify(points) {
  if (points.length < 3) return points;
  const keep = new Uint8Array(points.length);
  keep[0] = keep[points.length - 1] = 1;
  const stack = [[0, points.length - 1]];
  while (stack.length) {
    const [from, to] = stack.pop();
    let best = -1, far = 0;
    for (let i = from + 1; i < to; ++i) {
      const d = perpendicular(points[i], points[from], points[to]);
      if (d > far) { far = d; best = i; }
    }
    if (best >= 0 && far > EPSILON) {
      keep[best] = 1;
      stack.push([from, best], [best, to]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

const lines = ['region\tring\tpoints'];
const counts = [];
for (const region of REGIONS) {
  const id = region.replace('.', '');
  const lon = values(`${id}_lon`), lat = values(`${id}_lat`);
  const lonMin = attribute(`${id}_lon`, 'min'), lonScale = attribute(`${id}_lon`, 'scale');
  const latMin = attribute(`${id}_lat`, 'min'), latScale = attribute(`${id}_lat`, 'scale');
  const rings = [];
  let ring = [];
  for (let i = 0; i < lon.length; ++i) {
    if (lon[i] === null || lat[i] === null) {
      if (ring.length) rings.push(ring);
      ring = [];
      continue;
    }
    ring.push([lonMin + lon[i] / lonScale, latMin + lat[i] / latScale]);
  }
  if (ring.length) rings.push(ring);
  let kept = 0, points = 0;
  for (const r of rings) {
    const s = simplify(r);
    if (s.length < 4) continue;   // a triangle closed by its first point at least
    const first = s[0], last = s[s.length - 1];
    if (first[0] !== last[0] || first[1] !== last[1]) s.push(first);
    lines.push(`${region}\t${kept}\t${s.map(([x, y]) => `${x.toFixed(4)},${y.toFixed(4)}`).join(' ')}`);
    ++kept;
    points += s.length;
  }
  counts.push(`${region}: ${kept} of ${rings.length} rings, ${points} points`);
}

fs.writeFileSync(path.join(HERE, '..', 'data', 'map_guangdong.tsv'), lines.join('\n') + '\n');
fs.writeFileSync(path.join(HERE, '..', 'data', 'map_guangdong.PROVENANCE'), `map_guangdong.tsv: the sample map of the map window: province outlines as lon/lat rings.

Source: Debian gmt-dcw ${version} (DCW-GMT, the Digital Chart of the World for the Generic Mapping
Tools; LGPL-3+), file /usr/share/gmt-dcw/dcw-gmt.nc, read with ncdump from Debian netcdf-bin.
Regenerate: apt-get install gmt-dcw netcdf-bin && node tools/gen-map.mjs
Regions: ${REGIONS.join(', ')} (Guangdong and its neighbours).
Rules: coordinate = min + v / scale; a fill value in the lon array starts a ring; each ring
simplified with Douglas-Peucker at ${EPSILON} degrees; rings of fewer than four points after that
are dropped; four decimals.
${counts.join('\n')}
`);
console.log(counts.join('\n'));
