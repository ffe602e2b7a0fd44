#!/usr/bin/env python3
# Tries the wrong-column layout on hard and super hard levels (no stack; a run of late units
# at the first column's front, one late unit at every other free front) and keeps it when the
# digging greedy player (levelcheck --greedy-digs) loses enough. usage: trap.py GROUP LEVEL ...
import sys, os, re, subprocess, shutil
sys.path.insert(0,os.path.dirname(os.path.abspath(__file__)))
import search as S
def measure(g,text,plays=40):
    d,src,out=S.setup(g,text)
    try:
        r=subprocess.run([S.LG,src,out,'--quiet'],capture_output=True,text=True,timeout=120)
        if r.returncode!=0: return None
        subprocess.run([S.BU,out,d+'/b.bytes'],capture_output=True,check=True)
        r=subprocess.run([S.LC,'--difficulty','--greedy-digs','--group',str(g),'--level','1','--plays',str(plays),'--threads','3',d+'/b.bytes'],capture_output=True,text=True,timeout=900)
        row=r.stdout.split('\n')[1].split()
        pw,pn=row[7].split('/')
        return dict(units=int(row[4]),random=float(row[5][:-1])/100,greedy=float(row[6][:-1])/100,planner=int(pw)/int(pn),secs=float(row[8]))
    finally: shutil.rmtree(d)
g=int(sys.argv[1]); count=len([f for f in os.listdir(S.W+'/resources/levels_src/group%d'%g) if f.endswith('.lvl')])
for l in [int(x) for x in sys.argv[2:]]:
    path=S.W+'/resources/levels_src/group%d/level_%03d.lvl'%(g,l)
    text=open(path).read(); lines=text.rstrip('\n').split('\n')
    label=next((x.split()[1] for x in lines if x.startswith('difficulty ')),S.N)
    if label==S.N: continue
    cols=int(next(x.split()[1] for x in lines if x.startswith('columns ')))
    bad=set()
    for x in lines:
        w=x.split()
        if w and w[0]=='lock': bad.add(int(w[1]))
        if w and w[0]=='mysteryunit': bad.add(int(w[1]))
        if w and w[0]=='link':
            for i in range(1,len(w),2): bad.add(int(w[i]))
    free=[c for c in range(cols) if c not in bad]
    if 0 not in free or len(free)<2:
        print('SKIP',g,l,'columns',free,flush=True); continue
    target=S.target_rate(g,l,label,count)
    best=None
    for depth in (3,2,4):
        for tray in (7,6,5,8):
            cells=[(0,r) for r in range(depth)]+[(c,0) for c in free[1:]]
            ls=[x for x in lines if not x.startswith('bury ') and x!='stack' and not x.startswith('tray ')]
            out=[]
            for x in ls:
                if x.startswith('split '):
                    out+=['bury %d %d'%c for c in cells]
                out.append(x)
                if x.startswith('name '): out.append('tray %d'%tray)
            t='\n'.join(out)+'\n'
            m=measure(g,t)
            sc=S.score(m,label,target)
            print('  try',g,l,depth,tray,m,round(sc,2),flush=True)
            if m is not None and (best is None or sc>best[0]): best=(sc,depth,tray,m,t)
            if sc>-0.25: break
        if best and best[0]>-0.25: break
    if best and best[0]>-0.25:
        open(path,'w').write(best[4]); print('KEEP',g,l,best[1:4],flush=True)
    else: print('NOKEEP',g,l,best[1:4] if best else None,flush=True)
