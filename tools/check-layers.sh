#!/usr/bin/env bash
# Fails when an include in src/ points up the layer table outside the allowlist, when a folder of
# src/ is in no row, when an allowlist line matches nothing, and when the table under "## Layers"
# in DEVELOPERS.md differs from this one.
# A folder may include its own row and the rows below it; a subfolder named in the table is a
# folder of its own, any other subfolder belongs to its parent. Tests and benchmarks stand above
# the whole table and are not checked.
#   tools/check-layers.sh            check (CI)
#   tools/check-layers.sh --figures  also prints every upward include (the allowed ones marked)
#                                    and the largest include cycle, with and without them
set -euo pipefail
cd "$(dirname "$0")/.."

# Top to bottom; one row per line, the folders of a row separated by spaces.
layers='
app
window component control dialog menu
undo
plugin/filter plugin/lua plugin/output
render
edit effect anchor render/context
cache
plugin/input plugin
media resource shader
gpu
worker sync event setting translate
system
'

# Upward includes that stay: including file, included file (shell patterns), then the reason. At
# most ten lines; a line that no longer matches an include fails too, so the list only shrinks.
allowed='
system/PreLoadCache.h         sync/Event.h              the loading cache template of the system namespace waits on events
system/PreLoadCache.h         worker/WorkerThread.h     and loads on a worker thread of its own
resource/TransitionMask.cpp   cache/*                   the picture of an image wipe comes from the image and VRAM caches
resource/FigureDraw.cpp       edit/Scene.h              the background figure takes the size of the scene it is drawn for
'

exec python3 - "$layers" "$allowed" "${1:-}" <<'EOF'
import collections, fnmatch, os, re, sys

layers, allowed, mode = sys.argv[1:4]
rank = {}
rows = [row.split() for row in layers.strip().splitlines()]
for index, row in enumerate(rows):
    for folder in row:
        rank[folder] = len(rows) - index
allow = [line.split(None, 2) for line in allowed.strip().splitlines()]

def documented_rows():
    """The first column of the table under "## Layers" in DEVELOPERS.md, row by row."""
    text = open('DEVELOPERS.md', encoding='utf-8').read()
    block = text[text.index('## Layers'):].split('```')[1]
    return [re.split(r'\s{2,}', line)[0].replace(',', ' ').split()
            for line in block.strip('\n').splitlines() if line and not line.startswith(' ')]

def folder_of(path):
    parts = path.split('/')[:-1]
    for length in range(len(parts), 0, -1):
        if '/'.join(parts[:length]) in rank:
            return '/'.join(parts[:length])
    return None

def is_allowed(path, target):
    return any(fnmatch.fnmatch(path, a[0]) and fnmatch.fnmatch(target, a[1]) for a in allow)

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
upward, unknown = [], set()
edges, strict = collections.defaultdict(set), collections.defaultdict(set)
for directory, _, names in sorted(os.walk('src')):
    for name in sorted(names):
        if not name.endswith(('.h', '.cpp')):
            continue
        path = os.path.join(directory, name)[len('src/'):]
        source = folder_of(path)
        if source is None:
            unknown.add(os.path.dirname(path))
            continue
        with open('src/' + path, encoding='utf-8', errors='replace') as file:
            for number, line in enumerate(file, 1):
                match = include.match(line)
                if not match or not os.path.isfile('src/' + match.group(1)):
                    continue
                target = folder_of(match.group(1))
                if target is None or target == source:
                    continue
                edges[source].add(target)
                if rank[target] > rank[source]:
                    upward.append((path, number, match.group(1)))
                    if is_allowed(path, match.group(1)):
                        continue
                strict[source].add(target)

def largest_cycle(graph):
    """The folders of the largest strongly connected component (Tarjan), sorted; none for a DAG."""
    order, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        order[node] = low[node] = len(order)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in order:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], order[next_node])
        if low[node] == order[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            components.append(component)

    for node in sorted(rank):
        if node not in order:
            visit(node)
    largest = max(components, key=len)
    return sorted(largest) if len(largest) > 1 else []


failures = [u for u in upward if not is_allowed(u[0], u[2])]
unused = [a for a in allow if not any(fnmatch.fnmatch(u[0], a[0]) and fnmatch.fnmatch(u[2], a[1]) for u in upward)]
if mode == '--figures':
    for path, number, target in upward:
        print(f'up: src/{path}:{number} -> {target}' + (' (allowed)' if is_allowed(path, target) else ''))
    print(f'upward includes: {len(upward)} in {len(set(u[0] for u in upward))} files, '
          f'{len(failures)} not allowed; allowlist lines: {len(allow)}')
    for name, graph in (('all includes', edges), ('without the allowed ones', strict)):
        largest = largest_cycle(graph)
        print(f'largest include cycle, {name}: {len(largest)} of {len(rank)} folders {" ".join(largest)}')
for folder in sorted(unknown):
    print(f'check-layers: src/{folder} is in no row of the layer table', file=sys.stderr)
for path, number, target in failures:
    print(f'check-layers: src/{path}:{number} includes {target}, which is above it', file=sys.stderr)
table_differs = documented_rows() != rows
if table_differs:
    print('check-layers: the table in DEVELOPERS.md differs from the one here', file=sys.stderr)
if len(allow) > 10:
    print(f'check-layers: the allowlist has {len(allow)} lines, at most 10 are allowed', file=sys.stderr)
for line in unused:
    print(f'check-layers: the allowlist line "{line[0]} {line[1]}" matches no include; remove it', file=sys.stderr)
sys.exit(1 if failures or unknown or unused or table_differs or len(allow) > 10 else 0)
EOF
