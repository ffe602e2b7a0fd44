#!/usr/bin/env python3
# The search that set the knobs of the shipped levels: for each level it tries variants of
# split, tray, buried units and frames, measures each with the level checker on the tuning
# seeds (20261227 on; never the check seeds from 1000000 on) and writes back the variant that
# comes nearest to the label's target rate inside the bands. Needs a Release build in
# build/rel (./check-levels makes one). usage: search.py GROUP [LEVEL ...]
import os, re, subprocess, sys, tempfile, shutil, json, math
W=os.path.abspath(os.path.join(os.path.dirname(__file__),'..','..','..'))
LG=W+'/build/rel/tools/levelgen/brindlemoor_levelgen'
BU=W+'/build/rel/tools/bundle/brindlemoor_bundle'
LC=W+'/build/rel/tools/levelcheck/levelcheck'
PLAYS=int(os.environ.get('PLAYS','40'))
N,H,S='普通','困难','超难'

def label_plan(g, l):
    if g==1: return N
    if g==4:
        return {7:H,8:N,9:H,10:H,11:N,12:H,13:H,14:H,15:H,16:S,17:H,18:H}.get(l,N)
    plan={13:H,16:H,18:H,20:H,21:H,23:H,24:H,25:S,27:H,28:H,30:H,31:H,33:H,34:H,35:S,37:H,38:H,39:S,41:H,42:S,43:H,44:S,46:H,47:S,48:S,49:H,50:S}
    return plan.get(l,N)

def target_rate(g, l, label, count):
    t=(l-1)/max(1,count-1)
    if label==N: return 0.93-0.43*t if g!=1 else 0.93-0.40*t
    if label==H: return 0.48-0.26*t
    return 0.26-0.18*t

def parse(text):
    lines=text.split('\n')
    return lines

def make_variant(lines, label, tray=None, split=None, bury=(), drop_frames=0):
    out=[]; frames=[i for i,x in enumerate(lines) if x.startswith('frame ')]
    drop=set(frames[len(frames)-drop_frames:]) if drop_frames else set()
    for i,x in enumerate(lines):
        if i in drop: continue
        if x.startswith('bury '): continue
        if x.startswith('difficulty '): continue
        if x.startswith('tray ') and tray: x='tray %d'%tray
        if x.startswith('split '):
            if split: x='split %d'%split
            for c,r in bury: out.append('bury %d %d'%(c,r))
        if x.startswith('name '):
            out.append(x)
            if label!=N: out.append('difficulty '+label)
            continue
        out.append(x)
    return '\n'.join(out)

def setup(g, text):
    d=tempfile.mkdtemp(prefix='lvs.')
    src=d+'/src'; gd=src+'/group%d'%g; os.makedirs(gd)
    gt=open(W+'/resources/levels_src/group%d/group.txt'%g).read()
    gt=re.sub(r'loop \d+ \d+','loop 0 1',gt); gt=re.sub(r'start \d+','start 0',gt)
    open(gd+'/group.txt','w').write(gt)
    open(gd+'/level_001.lvl','w').write(text)
    out=d+'/out'; shutil.copytree(W+'/resources/levels',out)
    return d,src,out

def units_of(g, text):
    d,src,out=setup(g,text)
    try:
        r=subprocess.run([LG,src,out],capture_output=True,text=True,timeout=120)
        m=re.search(r'(\d+) units',r.stdout)
        return int(m.group(1)) if m else None, r.stderr.strip()
    finally: shutil.rmtree(d)

def measure(g, text, plays=PLAYS, first=0):
    d,src,out=setup(g,text)
    try:
        r=subprocess.run([LG,src,out,'--quiet'],capture_output=True,text=True,timeout=120)
        if r.returncode!=0: return None
        subprocess.run([BU,out,d+'/b.bytes'],capture_output=True,check=True)
        args=[LC,'--difficulty','--group',str(g),'--level','1','--plays',str(plays),'--threads','3',d+'/b.bytes']
        if first: args[1:1]=['--first-seed',str(first)]
        r=subprocess.run(args,capture_output=True,text=True,timeout=900)
        row=r.stdout.split('\n')[1].split()
        # group level file label units random greedy planner secs ...
        pw,pn=row[7].split('/')
        return dict(units=int(row[4]),random=float(row[5][:-1])/100,greedy=float(row[6][:-1])/100,
                    planner=int(pw)/int(pn),secs=float(row[8]))
    finally: shutil.rmtree(d)

BANDS={N:(0.40,0.95),H:(0.15,0.55),S:(0.03,0.30)}
GB={N:(0.9,1.0),H:(0,0.7),S:(0,0.4)}
def score(m,label,target,teach=False):
    if m is None: return -1e9
    s=0.0
    lo,hi=BANDS[label]; m_=0.06
    if not teach:
        if m['random']<lo+m_: s-=10*(lo+m_-m['random'])+1
        if m['random']>hi-m_: s-=10*(m['random']-hi+m_)+1
    glo,ghi=GB[label]
    if m['greedy']<glo+ (0.03 if label==N else 0): s-=5
    if m['greedy']>ghi-(0 if label==N else 0.1): s-=5
    if m['planner']<1: s-=8
    if m['units']>(30 if label==N else 70): s-=2+0.05*(m['units']-30)
    if m['secs']<20: s-=0.5
    if m['secs']>60: s-=1+0.05*(m['secs']-60)
    s-=abs(m['random']-target)*3
    return s

def search(g, l, count):
    path=W+'/resources/levels_src/group%d/level_%03d.lvl'%(g,l)
    lines=open(path).read().split('\n')
    label=label_plan(g,l)
    teach=(g==11 and l==1)
    target=1.0 if teach else target_rate(g,l,label,count)
    cur_tray=int(next(x for x in lines if x.startswith('tray ')).split()[1]) if any(x.startswith('tray ') for x in lines) else 6
    cur_split=int(next(x for x in lines if x.startswith('split ')).split()[1]) if any(x.startswith('split ') for x in lines) else 10
    nframes=sum(1 for x in lines if x.startswith('frame '))
    has_split=any(x.startswith('split ') for x in lines)
    cands=[]
    if not has_split or teach:
        cands=[dict()]
    else:
        ulimit=28 if label==N else 60
        splits=sorted(set([cur_split]+[int(round(cur_split*f)) for f in (1.5,2,2.5,3,4)]))
        shapes=[]
        for df in range(0,nframes+1):
            for sp in splits:
                u,err=units_of(g,make_variant(lines,label,split=sp,drop_frames=df))
                if u is not None and u<=ulimit: shapes.append((df,sp,u)); break
        shapes=shapes[:3]
        if label==N:
            buries=[()]
        elif label==H:
            buries=[((0,1),),((1,1),),((0,0),),((0,1),(1,2)),((0,0),(1,0)),((0,1),(1,1),(2,1))]
        else:
            buries=[((0,1),(2,3)),((0,0),(1,2)),((0,1),(1,3),(2,5)),((0,0),(1,0)),((0,1),(1,1),(2,1))]
        if os.environ.get('BURIES'): buries=[tuple(tuple(c) for c in b) for b in json.loads(os.environ['BURIES'])]
        for df,sp,u in shapes:
            for b in buries:
                for tr in ([7,6,8,5] if label==N else [5,6]):
                    cands.append(dict(tray=tr,split=sp,bury=b,drop_frames=df))
    best=None
    for c in cands:
        text=make_variant(lines,label,**c)
        m=measure(g,text)
        sc=score(m,label,target,teach)
        print('  try',g,l,c,m,round(sc,2),flush=True)
        if best is None or sc>best[0]: best=(sc,c,m,text)
        if sc>-0.25: break
    sc,c,m,text=best
    if m is None:
        print('NOKEEP',g,l,flush=True); return
    open(path,'w').write(text if text.endswith('\n') else text+'\n')
    print('KEEP',g,l,label,c,m,round(sc,2),flush=True)

if __name__=='__main__':
    g=int(sys.argv[1]); count=len([f for f in os.listdir(W+'/resources/levels_src/group%d'%g) if f.endswith('.lvl')])
    levels=[int(x) for x in sys.argv[2:]] or list(range(1,count+1))
    for l in levels: search(g,l,count)
