# The benchmark input: the sentences of the treebanks under DATA, repeated in order until
# the file reaches MEGABYTES (a sentence is cut off at no point; the last one may overrun).
# Shared by throughput.sh and identity.sh so that both read the same text.
#
# Usage: python3 bench/make_input.py DATA OUT MEGABYTES
import glob, sys
data, out, mb = sys.argv[1], sys.argv[2], float(sys.argv[3])
lines = []
for f in sorted(glob.glob(data + '/corpora/*/*.conllu')):
    for l in open(f, encoding='utf-8'):
        if l.startswith('# text = '):
            lines.append(l[9:].rstrip('\n'))
if not lines:
    sys.exit('no sentences found under ' + data)
target = int(mb * 1_000_000)
with open(out, 'w', encoding='utf-8') as o:
    n = 0
    while n < target:
        for l in lines:
            o.write(l + '\n')
            n += len(l.encode('utf-8')) + 1
            if n >= target:
                break
