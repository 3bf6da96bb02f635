#!/usr/bin/env python3
"""Generates one binding library's sources from the export table.

Reads exports.tsv (every entity the initializers look up, in lookup order) and ctypes.tsv
(C declarators for the function pointers whose runtime signature is known) and writes, for
the library named by --lib:
  <lib>.h          the C header C programs include
  <lib>_tables.c   the exported globals and the descriptor tables the bind loop walks
  <lib>.map        the ELF version script that exports the initializers and globals only
  <lib>.manifest   every export in byte order, numbered from 1, with its family

The lookup order is part of the interface, so the table is checked, never sorted: a row out
of place fails the build with its line number.
"""

import argparse
import os
import re
import sys

KINDS = {'class', 'method', 'virtual', 'property', 'conversion', 'function',
         'unwritten-class', 'unwritten-method'}
PROPERTY_ACCESS = {'set,get', 'get', 'set', 'set,get,isSet'}
CONVERSION_ACCESS = {'set,get', 'get'}
FUNCTION_EXCEPTIONS = {'Print': '_print', 'Log': '__v_log', 'Logf': '__v_logf', 'Sleep': '__sleep'}
INITIALIZERS = {'Vx', 'vardo', 'Dovra'}
C_KEYWORDS = set('''auto break case char const continue default do double else enum extern float
for goto if inline int long register restrict return short signed sizeof static struct switch
typedef union unsigned void volatile while _Alignas _Alignof _Atomic _Bool _Complex _Generic
_Imaginary _Noreturn _Static_assert _Thread_local'''.split())
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


class TableError(Exception):
    pass


def fail(path, line, message):
    raise TableError('%s:%d: %s' % (path, line, message))


def lower_first(name):
    return name[0].lower() + name[1:] if name and 'A' <= name[0] <= 'Z' else name


def conversion_part(type_name):
    if type_name == 'char *':
        return 'char_ptr'
    return type_name.rsplit('::', 1)[-1]


def byte_key(name):
    return name.encode('utf-8')


class Row:
    def __init__(self, line, init, group, cls, kind, name, access):
        self.line, self.init, self.group, self.cls = line, init, group, cls
        self.kind, self.name, self.access = kind, name, access


def read_table(path):
    rows = []
    header_seen = False
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip('\n')
            if not text or text.startswith('#'):
                continue
            cells = text.split('\t')
            if not header_seen:
                if cells != ['init', 'group', 'class', 'kind', 'name', 'access']:
                    fail(path, number, 'the first row must name the columns')
                header_seen = True
                continue
            if len(cells) != 6:
                fail(path, number, 'expected 6 tab-separated cells, found %d' % len(cells))
            row = Row(number, *cells)
            if row.init not in INITIALIZERS:
                fail(path, number, 'unknown initializer "%s"' % row.init)
            if row.kind not in KINDS:
                fail(path, number, 'unknown kind "%s"' % row.kind)
            if row.kind == 'property' and row.access not in PROPERTY_ACCESS:
                fail(path, number, 'property accessors must be one of %s' % sorted(PROPERTY_ACCESS))
            if row.kind == 'conversion' and row.access not in CONVERSION_ACCESS:
                fail(path, number, 'conversion accessors must be one of %s' % sorted(CONVERSION_ACCESS))
            if row.kind not in ('property', 'conversion') and row.access != '-':
                fail(path, number, 'only properties have accessors')
            if row.kind == 'function' and row.cls != '-':
                fail(path, number, 'a global function has no class')
            if row.kind in ('class', 'unwritten-class') and row.cls != row.name:
                fail(path, number, 'a class row names the class in both cells')
            rows.append(row)
    if not header_seen:
        raise TableError('%s: empty table' % path)
    return rows


def check_order(path, rows):
    """The ordering rules of one initializer's lookups."""
    phase = 'classes'          # classes, then functions, then unwritten exports
    class_groups = []          # in order of first appearance
    function_groups = []
    group = None
    last_class = None          # name of the last class in the current group
    current = None             # the class the member rows belong to
    member_phase = None        # methods, then properties
    last_method = None
    properties = set()
    last_function = None
    for row in rows:
        if row.kind.startswith('unwritten'):
            phase = 'unwritten'
            continue
        if phase == 'unwritten':
            fail(path, row.line, 'unwritten exports come after every lookup')
        if row.kind == 'class':
            if phase != 'classes':
                fail(path, row.line, 'class "%s" after the global functions' % row.name)
            if row.group != group:
                if row.group in class_groups:
                    fail(path, row.line, 'class group "%s" resumed after another group' % row.group)
                class_groups.append(row.group)
                group, last_class = row.group, None
            if last_class is not None and byte_key(row.name) <= byte_key(last_class):
                fail(path, row.line, 'class "%s" is not in byte order after "%s"' % (row.name, last_class))
            last_class = current = row.name
            member_phase, last_method, properties = 'methods', None, set()
        elif row.kind in ('method', 'virtual', 'property', 'conversion'):
            if phase != 'classes' or current is None:
                fail(path, row.line, 'member "%s" outside a class' % row.name)
            if row.cls != current or row.group != group:
                fail(path, row.line, 'member of "%s" does not follow its class row' % row.cls)
            if row.kind in ('method', 'virtual'):
                if member_phase != 'methods':
                    fail(path, row.line, 'method "%s" after the properties of "%s"' % (row.name, current))
                if last_method is not None and byte_key(row.name) <= byte_key(last_method):
                    fail(path, row.line, 'method "%s" of "%s" is not in byte order after "%s"'
                         % (row.name, current, last_method))
                last_method = row.name
            else:
                member_phase = 'properties'
                key = (row.kind, row.name)
                if key in properties:
                    fail(path, row.line, 'property "%s" of "%s" listed twice' % (row.name, current))
                properties.add(key)
        elif row.kind == 'function':
            if phase == 'classes':
                phase, group = 'functions', None
            if row.group != group:
                if row.group in function_groups:
                    fail(path, row.line, 'function group "%s" resumed after another group' % row.group)
                if row.group not in class_groups:
                    fail(path, row.line, 'function group "%s" has no class group' % row.group)
                if function_groups and class_groups.index(row.group) < class_groups.index(function_groups[-1]):
                    fail(path, row.line, 'function group "%s" out of the class groups\' order' % row.group)
                function_groups.append(row.group)
                group, last_function = row.group, None
            if last_function is not None and byte_key(row.name) <= byte_key(last_function):
                fail(path, row.line, 'function "%s" is not in byte order after "%s"' % (row.name, last_function))
            last_function = row.name


class Export:
    def __init__(self, name, family, init, decl):
        self.name, self.family, self.init, self.decl = name, family, init, decl


class Step:
    def __init__(self, op, name, record, target=None, accessors=None, has_members=False):
        self.op, self.name, self.record, self.target = op, name, record, target
        self.accessors = accessors or {}
        self.has_members = has_members


def build(rows, init):
    """The exports and the bind steps of one initializer."""
    exports, steps = [], []
    members = {}
    for row in rows:
        if row.kind in ('method', 'virtual', 'property', 'conversion'):
            members[row.cls] = True

    def export(name, family, decl):
        exports.append(Export(name, family, init, decl))
        return name

    for row in rows:
        c, n = row.cls, row.name
        if row.kind == 'class':
            record = export('class_' + c, 'class', 'vClass*')
            steps.append(Step('class', n, record, has_members=members.get(c, False)))
        elif row.kind == 'unwritten-class':
            export('class_' + c, 'class', 'vClass*')
        elif row.kind == 'unwritten-method':
            export('method_%s_%s' % (c, lower_first(n)), 'method', 'vMethod*')
        elif row.kind in ('method', 'virtual'):
            m = lower_first(n)
            record = export('method_%s_%s' % (c, m), 'method', 'vMethod*')
            if row.kind == 'virtual':
                target = export('%s_%s_vTblID' % (c, m), 'vTblID', 'int32_t')
            else:
                target = export('%s_%s' % (c, m), 'methodFunction', 'fn')
            steps.append(Step(row.kind, n, record, target))
        elif row.kind == 'property':
            p = lower_first(n)
            record = export('property_%s_%s' % (c, p), 'property', 'vProperty*')
            accessors = {}
            for word in row.access.split(','):
                accessors[word] = export('%s_%s_%s' % (c, word, p), word, 'fn')
            steps.append(Step('property', n, record, accessors=accessors))
        elif row.kind == 'conversion':
            t = conversion_part(n)
            record = export('property_%s_%s' % (c, t), 'property', 'vProperty*')
            accessors = {}
            for word in row.access.split(','):
                accessors[word] = export('%s_%s_%s' % (c, 'from' if word == 'set' else 'to', t),
                                         'from' if word == 'set' else 'to', 'fn')
            steps.append(Step('property', n, record, accessors=accessors))
        elif row.kind == 'function':
            f = FUNCTION_EXCEPTIONS.get(n, lower_first(n))
            record = export('function_' + f, 'functionRecord', 'vGlobalFunction*')
            target = export(f, 'function', 'fn')
            steps.append(Step('function', n, record, target))
    if init == 'Vx':
        export('__thisModule', 'thisModule', 'vModule*')
    return exports, steps


def read_types(path):
    types = {}
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip('\n')
            if not text or text.startswith('#'):
                continue
            cells = text.split('\t')
            if len(cells) != 2 or '@' not in cells[1]:
                fail(path, number, 'expected: export name, tab, C declarator with @ for the name')
            if cells[0] in types:
                fail(path, number, '"%s" typed twice' % cells[0])
            types[cells[0]] = (number, cells[1])
    return types


INIT_SIGNATURES = {
    'Vx': 'vInstance* Vx_init(vModule* fromModule, int32_t loadVardo, int32_t guiApp, int32_t argc, char** argv)',
    'vardo': 'vModule* vardo_init(vModule* module)',
    'Dovra': 'vModule* Dovra_init(vModule* fromModule)',
}


def declarator(e, types):
    if e.decl == 'fn':
        if e.name in types:
            return types[e.name][1].replace('@', e.name)
        return 'vardo_fn ' + e.name
    return '%s %s' % (e.decl, e.name)


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, path)


def generate(args):
    rows = read_table(args.data)
    by_init = {}
    for row in rows:
        by_init.setdefault(row.init, []).append(row)
    for init_rows in by_init.values():
        check_order(args.data, init_rows)
    types = read_types(args.types)

    inits = args.inits.split(',')
    exports, steps = [], {}
    for init in inits:
        if init not in by_init:
            raise TableError('no rows for the initializer "%s"' % init)
        e, s = build(by_init[init], init)
        exports += e
        steps[init] = s

    # One global per name; only a class looked up by two initializers shares its global.
    unique, seen = [], {}
    for e in exports:
        if e.name in seen:
            first = seen[e.name]
            if e.family == 'class' and first.family == 'class' and first.init != e.init:
                continue
            raise TableError('export "%s" formed twice (%s and %s)' % (e.name, first.init, e.init))
        if not IDENT.match(e.name) or e.name in C_KEYWORDS:
            raise TableError('export "%s" is not a C identifier' % e.name)
        seen[e.name] = e
        unique.append(e)
    every_export = {}
    for i in by_init:
        for x in build(by_init[i], i)[0]:
            every_export.setdefault(x.name, x)
    for name, (number, _) in types.items():
        if name not in every_export:
            fail(args.types, number, '"%s" is not an export of any library' % name)
        if every_export[name].decl != 'fn':
            fail(args.types, number, '"%s" is not a function pointer' % name)

    lib = args.lib
    os.makedirs(args.out, exist_ok=True)
    initializer_names = [i + '_init' for i in inits]
    all_names = sorted([e.name for e in unique] + initializer_names, key=byte_key)

    # Header.
    guard = 'VARDO_BINDINGS_%s_H' % re.sub(r'[^A-Za-z0-9]', '_', lib).upper()
    h = ['/* Generated from the export table; do not edit. */',
         '#ifndef ' + guard, '#define ' + guard, '',
         '#include <vardo/vardo_abi.h>', '',
         '#ifdef __cplusplus', 'extern "C" {', '#endif', '',
         '#ifndef VARDO_FN_DEFINED', '#define VARDO_FN_DEFINED',
         '/* A runtime function whose signature this header does not spell out: cast it to the',
         '   entity\'s own type before calling it. */',
         'typedef void (*vardo_fn)(void);', '#endif', '',
         '/* Every global is null (or zero) until its initializer runs. A look-up that fails',
         '   writes only the record global (class_, method_, property_, function_) and leaves the',
         '   index and pointer globals that depend on it as they were, so test the record',
         '   global before using them. */', '']
    for init in inits:
        h.append('extern %s;' % INIT_SIGNATURES[init])
    h.append('')
    for e in unique:
        h.append('extern %s;' % declarator(e, types))
    h += ['', '#ifdef __cplusplus', '}', '#endif', '', '#endif', '']
    write_if_changed(os.path.join(args.out, lib + '.h'), '\n'.join(h))

    # Globals and descriptor tables.
    t = ['/* Generated from the export table; do not edit. */',
         '#include "%s.h"' % lib, '#include "bindings/bind_step.h"', '']
    for e in unique:
        t.append('%s;' % declarator(e, types))
    op_names = {'class': 'vardo_bind_class', 'method': 'vardo_bind_method',
                'virtual': 'vardo_bind_virtual', 'property': 'vardo_bind_property',
                'function': 'vardo_bind_function'}

    def ref(name):
        return '&' + name if name else '0'

    for init in inits:
        t += ['', 'const vardo_bind_step vardo_bind_steps_%s[] = {' % init]
        for s in steps[init]:
            a = s.accessors
            t.append('  {%s, %d, "%s", %s, %s, %s, %s, %s},' % (
                op_names[s.op], 1 if s.has_members else 0, s.name.replace('"', '\\"'),
                ref(s.record), ref(s.target), ref(a.get('set')), ref(a.get('get')), ref(a.get('isSet'))))
        t += ['};', 'const size_t vardo_bind_count_%s = sizeof vardo_bind_steps_%s / sizeof vardo_bind_steps_%s[0];'
              % (init, init, init)]
    t.append('')
    write_if_changed(os.path.join(args.out, lib + '_tables.c'), '\n'.join(t))

    # Version script: no version node, so the export table holds the names alone.
    m = ['/* Generated from the export table; do not edit. */', '{', '  global:']
    m += ['    %s;' % n for n in all_names]
    m += ['  local:', '    *;', '};', '']
    write_if_changed(os.path.join(args.out, lib + '.map'), '\n'.join(m))

    families = {e.name: (e.family, e.init) for e in unique}
    for i in inits:
        families[i + '_init'] = ('initializer', i)
    mf = ['# index\tname\tfamily\tinitializer']
    for index, n in enumerate(all_names, 1):
        mf.append('%d\t%s\t%s\t%s' % (index, n, families[n][0], families[n][1]))
    mf.append('')
    write_if_changed(os.path.join(args.out, lib + '.manifest'), '\n'.join(mf))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--data', required=True)
    parser.add_argument('--types', required=True)
    parser.add_argument('--lib', required=True)
    parser.add_argument('--inits', required=True, help='initializers, comma-separated, in order')
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    try:
        generate(args)
    except TableError as e:
        print('error: %s' % e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
