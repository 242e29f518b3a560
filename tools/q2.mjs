import * as Q from 'qieyun';
const chars = new Set(); let n=0; const yb = new Map(); const mu=new Map(); const hu=new Map();
for (const p of Q.資料.iter音韻地位()) for (const r of Q.資料.query音韻地位(p)) {
  chars.add(r.字頭); n++;
  const k = r.韻部原貌 + ':' + p.韻 + p.聲; yb.set(k,(yb.get(k)||0)+1);
  mu.set(p.母,(mu.get(p.母)||0)+1);
  const h = p.韻 + (p.呼??'-'); hu.set(h,(hu.get(h)||0)+1);
}
console.log('readings', n, 'chars', chars.size);
let nonbmp=0, pua=0; for (const c of chars){ const cp=c.codePointAt(0); if(cp>0xffff) nonbmp++; if(cp>=0xe000&&cp<=0xf8ff) pua++; if([...c].length!==1) console.log('multi',c);} console.log('nonbmp',nonbmp,'pua',pua);
console.log([...mu.keys()].join(''));
console.log([...hu.entries()].map(([k,v])=>k+v).join(' '));
const byYb = new Map(); for (const [k,v] of yb) { const [a,b]=k.split(':'); if(!byYb.has(a)) byYb.set(a,[]); byYb.get(a).push(b+v); }
console.log([...byYb.entries()].map(([a,l])=>a+'<'+l.join(',')+'>').join(' '));
