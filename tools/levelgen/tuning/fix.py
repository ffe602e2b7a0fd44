#!/usr/bin/env python3
# Measures given variants of one level on the tuning seeds and keeps the best.
# usage: fix.py GROUP LEVEL N|H|S TARGET 'json list of {tray, split, bury, drop_frames, extra}'
import os, sys, json, re
sys.path.insert(0,os.path.dirname(os.path.abspath(__file__)))
import search as S
g,l,label,target=int(sys.argv[1]),int(sys.argv[2]),sys.argv[3],float(sys.argv[4])
label={'N':S.N,'H':S.H,'S':S.S}[label]
cands=json.loads(sys.argv[5])
path=S.W+'/resources/levels_src/group%d/level_%03d.lvl'%(g,l)
lines=open(path).read().rstrip('\n').split('\n')
best=None
for c in cands:
    extra=c.pop('extra',[])
    ls=[x for x in lines if not any(x.startswith(e.split()[0]+' ') or x==e.split()[0] for e in extra)]
    text=S.make_variant(ls,label,tray=c.get('tray'),split=c.get('split'),bury=tuple(tuple(b) for b in c.get('bury',[])),drop_frames=c.get('drop_frames',0))
    if extra:
        text=text.replace('\nsplit ','\n'+'\n'.join(extra)+'\nsplit ',1)
    m=S.measure(g,text,plays=60)
    sc=S.score(m,label,target)
    c['extra']=extra
    print('  try',g,l,c,m,round(sc,2),flush=True)
    if m is not None and (best is None or sc>best[0]): best=(sc,c,m,text)
if best:
    open(path,'w').write(best[3].rstrip('\n')+'\n')
    print('KEEP',g,l,best[1],best[2],round(best[0],2),flush=True)
else: print('NOKEEP',g,l)
