#!/usr/bin/env bash
# Fails when an include in src/ points up the layer table outside the allowlist, when a header
# forward-declares a type or declares a function that only a folder above it defines, when
# folders of the UI rows include each other both ways, when an effect reaches the GPU context
# (includes gpu/Context.h, names Gpu::Context or the service's context: effects describe passes,
# Media::GpuPass binds and runs them), when a folder of src/ is in no row, when an allowlist line
# matches nothing, and when the table under "## Layers" in DEVELOPERS.md differs from this one.
# In src/, tests/ and benchmarks/ alike, it fails on a service read other than
# System::Singleton<T>::get() and find(): `Singleton<T>::instance` outside src/system and a static
# Get() accessor. In src/ outside src/system it fails on a hand-written install point, a static
# std::function or a static pointer named installed: an install point is a System::Seam<T>.
# A folder may include its own row and the rows below it; a subfolder named in the table is a
# folder of its own, any other subfolder belongs to its parent. Tests and benchmarks stand above
# the whole table and are not checked.
#   tools/check-layers.sh            check (CI)
#   tools/check-layers.sh --figures  also prints every upward include and declaration (the allowed
#                                    ones marked) and the largest include cycle, with and without them
# tools/check-layers-test.sh shows that each fault fails the check.
set -euo pipefail
cd "$(dirname "$0")/.."

# Top to bottom; one row per line, the folders of a row separated by spaces.
layers='
app
menu
component/timeline component/preview component/explorer component/log component/status
component/list
component
control
dialog
window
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

# What points up and stays: the including or declaring file, the included file or the file that
# defines the declared name (shell patterns), then the reason. At most ten lines; a line that no
# longer matches fails too, so the list only shrinks.
allowed='
system/PreLoadCache.h        sync/Event.h                the loading cache template of the system namespace waits on events
system/PreLoadCache.h        worker/WorkerThread.h       and loads on a worker thread of its own
resource/TransitionMask.cpp  cache/*                     the picture of an image wipe comes from the image and VRAM caches
resource/Figure*             edit/Scene.h                the background figure takes the size of the scene it is drawn for
cache/CacheKey.h             edit/Scene.h                the scene lookup start-up installs hands the caches the scenes they read
effect/item/EffectItem*.h    component/item/*            the control makers start-up installs make the item controls of the setting window
effect/item/EffectItem.h     window/*                    and put them in the panel given to them
event/EventService.h         edit/Object.h               the listeners of the focus object receive it
event/EventService.h         render/RenderVideoWorker.h  the listeners of the render tasks receive their kind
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
# The UI: every row above the undo row.
ui = {folder for folder in rank if rank[folder] > rank['undo']}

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

# Preprocessor lines, comments and literals become blanks of their length, so that braces in them
# count for nothing and offsets still give line numbers.
hidden = re.compile(r'^[ \t]*#(?:\\\n|[^\n])*|//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                    r"'(?:\\.|[^'\\\n])*'", re.S | re.M)
type_head = re.compile(r'(?:^|\s)(?:class|struct|union|enum(?: class| struct)?) (?:\[\[[^\]]*\]\] )?(\w+)\b')
function_head = re.compile(r'(?:^|[\s*&>:])((?:\w+::)*)(~?\w+) ?\(')
type_declaration = re.compile(r'(?:class|struct|union|enum(?: class| struct)?) (\w+)(?: ?: ?[\w:]+)?')

def namespace_scope(text):
    """The types and functions a file defines or declares outside any class or function: (is a
    declaration, "type" or "function", namespace, name, line)."""
    text = hidden.sub(lambda match: re.sub(r'[^\n]', ' ', match.group(0)), text)
    stack, start, found = [], 0, []
    for token in re.finditer(r'[{};]', text):
        segment = text[start:token.start()]
        head = re.sub(r'^template ?<[^{};]*> ?', '', re.sub(r'\s+', ' ', segment).strip())
        line = text.count('\n', 0, start + len(segment) - len(segment.lstrip())) + 1
        outside = all(kind == 'namespace' for kind, _ in stack)
        namespace = '::'.join(name for _, name in stack if name)

        def function(match):
            return '::'.join(filter(None, [namespace, match.group(1).rstrip(':')])), match.group(2)

        start = token.end()
        if token.group() == '}':
            if stack:
                stack.pop()
            continue
        if token.group() == '{':
            opener = re.fullmatch(r'(?:inline )?namespace ?([\w:]*)|extern ?', head)
            if opener is not None:
                stack.append(('namespace', opener.group(1) or ''))
                continue
            stack.append(('body', None))
            if not outside or '=' in head.split('(')[0]:
                continue
            kind, call = type_head.search(head), function_head.search(head)
            if kind and (not call or kind.start() < call.start()):
                found.append((False, 'type', namespace, kind.group(1), line))
            elif call:
                found.append((False, 'function', *function(call), line))
            continue
        if not outside or not head or re.match(r'(using|typedef|friend|static_assert|return)\b', head):
            continue
        kind = type_declaration.fullmatch(head)
        call = function_head.search(head)
        if kind:
            found.append((True, 'type', namespace, kind.group(1), line))
        elif call and '=' not in head.split('(')[0] and re.search(r'\)[\s\w]*$', head):
            found.append((True, 'function', *function(call), line))
    return found

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# What only the pass type may touch: the context of the GPU.
gpu_context = 'gpu/Context.h'
context_use = re.compile(r'(?:\.|->)\s*context\b|\bGpu::Context\b')
upward, unknown, declarations, context_uses = [], set(), [], []
definitions = collections.defaultdict(set)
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
        text = open('src/' + path, encoding='utf-8', errors='replace').read()
        if source == 'effect':
            code = hidden.sub(lambda match: re.sub(r'[^\n]', ' ', match.group(0)), text)
            for match in context_use.finditer(code):
                context_uses.append((path, code.count('\n', 0, match.start()) + 1, match.group(0)))
            for number, line in enumerate(text.splitlines(), 1):
                match = include.match(line)
                if match and match.group(1) == gpu_context:
                    context_uses.append((path, number, f'#include "{gpu_context}"'))
        for declared, kind, namespace, symbol, number in namespace_scope(text):
            if declared:
                declarations.append((path, number, kind, namespace, symbol))
            else:
                definitions[(kind, namespace, symbol)].add(path)
        for number, line in enumerate(text.splitlines(), 1):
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

# A declaration points up when every definition of its name is in a folder above the declaring one.
upward_declarations = []
for path, number, kind, namespace, symbol in declarations:
    defined = sorted(definitions.get((kind, namespace, symbol), ()))
    if defined and all(rank[folder_of(place)] > rank[folder_of(path)] for place in defined):
        upward_declarations.append((path, number, f'{namespace}::{symbol}', defined[0]))

# The one read form of a service: `instance` is System::Singleton's own, and no class offers a
# static Get() of its own beside it.
instance_read = re.compile(r'\bSingleton\s*<(?:[^;{}()]|\([^;{}]*\))*?>\s*::\s*instance\b')
static_get = re.compile(r'\bstatic\b[^;{}()]*\bGet\s*\(\s*\)')
service_reads = []
# The shapes install points had before System::Seam: a static function object, a static pointer
# to what was installed.
hand_install = re.compile(r'\bstatic\s+(?:inline\s+)?(?:std::function\s*<|[^;{}()=]*\*\s*installed\w*\b)')
hand_installs = []
for top in ('src', 'tests', 'benchmarks'):
    for directory, _, names in sorted(os.walk(top)):
        for name in sorted(names):
            path = os.path.join(directory, name)
            if not name.endswith(('.h', '.cpp')) or directory == 'src/system':
                continue
            text = hidden.sub(lambda match: re.sub(r'[^\n]', ' ', match.group(0)),
                              open(path, encoding='utf-8', errors='replace').read())
            for pattern, what in ((instance_read, 'reads Singleton<...>::instance'),
                                  (static_get, 'declares a static Get() accessor')):
                for match in pattern.finditer(text):
                    service_reads.append((path, text.count('\n', 0, match.start()) + 1, what))
            if top == 'src':
                for match in hand_install.finditer(text):
                    hand_installs.append((path, text.count('\n', 0, match.start()) + 1))

def cycles(graph, nodes):
    """The strongly connected components of more than one folder (Tarjan), each sorted."""
    order, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        order[node] = low[node] = len(order)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node] & nodes):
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
            components.append(sorted(component))

    for node in sorted(nodes):
        if node not in order:
            visit(node)
    return [component for component in components if len(component) > 1]

def largest_cycle(graph):
    return max(cycles(graph, set(rank)), key=len, default=[])


failures = [u for u in upward if not is_allowed(u[0], u[2])]
context_failures = [u for u in context_uses if not is_allowed(u[0], gpu_context)]
declaration_failures = [d for d in upward_declarations if not is_allowed(d[0], d[3])]
ui_cycles = cycles(strict, ui)
pointing = ([(u[0], u[2]) for u in upward] + [(d[0], d[3]) for d in upward_declarations] +
            [(u[0], gpu_context) for u in context_uses])
unused = [a for a in allow if not any(fnmatch.fnmatch(p, a[0]) and fnmatch.fnmatch(t, a[1]) for p, t in pointing)]
if mode == '--figures':
    for path, number, target in upward:
        print(f'up: src/{path}:{number} -> {target}' + (' (allowed)' if is_allowed(path, target) else ''))
    for path, number, symbol, target in upward_declarations:
        print(f'up: src/{path}:{number} declares {symbol} -> {target}' +
              (' (allowed)' if is_allowed(path, target) else ''))
    print(f'upward includes: {len(upward)} in {len(set(u[0] for u in upward))} files, '
          f'{len(failures)} not allowed; upward declarations: {len(upward_declarations)} in '
          f'{len(set(d[0] for d in upward_declarations))} files, {len(declaration_failures)} not allowed; '
          f'allowlist lines: {len(allow)}')
    for name, graph in (('all includes', edges), ('without the allowed ones', strict)):
        largest = largest_cycle(graph)
        print(f'largest include cycle, {name}: {len(largest)} of {len(rank)} folders {" ".join(largest)}')
for folder in sorted(unknown):
    print(f'check-layers: src/{folder} is in no row of the layer table', file=sys.stderr)
for path, number, target in failures:
    print(f'check-layers: src/{path}:{number} includes {target}, which is above it', file=sys.stderr)
for path, number, symbol, target in declaration_failures:
    print(f'check-layers: src/{path}:{number} declares {symbol}, which only {target} above it defines; '
          'include a header of its own row or below, or reach it through a seam', file=sys.stderr)
for path, number, use in context_failures:
    print(f'check-layers: src/{path}:{number} reaches the GPU context ({use}); describe the pass with '
          'Media::GpuPass instead', file=sys.stderr)
for path, number, what in service_reads:
    print(f'check-layers: {path}:{number} {what}; read a service with System::Singleton<T>::get(), or '
          'find() where it may be missing', file=sys.stderr)
for path, number in hand_installs:
    print(f'check-layers: {path}:{number} holds an install point by hand; declare a System::Seam<T> with its '
          'default (src/system/Seam.h)', file=sys.stderr)
for component in ui_cycles:
    print(f'check-layers: the UI folders {" ".join(component)} include each other in a cycle', file=sys.stderr)
table_differs = documented_rows() != rows
if table_differs:
    print('check-layers: the table in DEVELOPERS.md differs from the one here', file=sys.stderr)
if len(allow) > 10:
    print(f'check-layers: the allowlist has {len(allow)} lines, at most 10 are allowed', file=sys.stderr)
for line in unused:
    print(f'check-layers: the allowlist line "{line[0]} {line[1]}" matches nothing; remove it', file=sys.stderr)
sys.exit(1 if failures or declaration_failures or context_failures or ui_cycles or unknown or unused or table_differs
         or service_reads or hand_installs or len(allow) > 10 else 0)
EOF
