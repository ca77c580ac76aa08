#!/usr/bin/env python3
"""Writes the engine's GL entry points (see kite/platform/GLEntryPoints.rules).

Usage: gen_gl_entry_points.py RULES GL2_H GL2EXT_H OUTPUT

Every GL ES 2.0 function of gl2.h, and the extension functions the rules
name from gl2ext.h, gets a definition that calls the driver's own entry
(looked up once through lookupDriverGLFunction), or, on the thread whose
calls GLCallStream queues, queues the call or waits for it as the rules say.
"""
import re
import sys

PROTOTYPE = re.compile(r'^GL_APICALL\s+(.*?)\s*GL_APIENTRY\s+(gl\w+)\s*\((.*)\);\s*$')


class Function:
    def __init__(self, ret, name, params):
        self.ret = ret.strip()
        self.name = name
        self.params = []  # (type, name)
        params = params.strip()
        if params and params != 'void':
            for param in params.split(','):
                param = param.strip()
                m = re.match(r'^(.*?)(\w+)$', param)
                if not m:
                    raise SystemExit('cannot read parameter %r of %s' % (param, name))
                self.params.append((m.group(1).strip(), m.group(2)))

    @property
    def returns(self):
        return self.ret != 'void'

    def pointer_params(self):
        return [n for t, n in self.params if '*' in t]

    def declaration(self):
        params = ', '.join('%s %s' % (t, n) for t, n in self.params) or 'void'
        return '%s GL_APIENTRY %s(%s)' % (self.ret, self.name, params)

    def arguments(self, replace=None):
        replace = replace or {}
        return ', '.join(replace.get(n, n) for _, n in self.params)


def read_prototypes(path):
    functions = {}
    with open(path) as header:
        for line in header:
            m = PROTOTYPE.match(line)
            if m:
                functions[m.group(2)] = Function(m.group(1), m.group(2), m.group(3))
    return functions


def read_rules(path):
    extensions, copies, hooks, answers, images = [], {}, set(), set(), {}
    with open(path) as rules:
        for number, line in enumerate(rules, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == 'extension' and len(words) == 2:
                extensions.append(words[1])
            elif words[0] == 'copy' and len(words) == 5:
                copies[words[1]] = (words[2], words[3], words[4])
            elif words[0] == 'hook' and len(words) == 2:
                hooks.add(words[1])
            elif words[0] == 'answer' and len(words) == 2:
                answers.add(words[1])
            elif words[0] == 'image' and len(words) == 3:
                images[words[1]] = words[2]
            else:
                raise SystemExit('%s:%d: cannot read %r' % (path, number, line))
    return extensions, copies, hooks, answers, images


def definition(f, copies, hooks, answers, images):
    out = []
    out.append('extern "C" %s' % f.declaration())
    out.append('{')
    out.append('    const auto fn = kite::driverCalls().%s;' % f.name)
    zero = ('static_cast<%s>(nullptr)' if '*' in f.ret else '%s()') % f.ret if f.returns else ''
    call = 'fn(%s)' % f.arguments()
    if f.returns:
        out.append('    if (!fn)')
        out.append('        return %s;' % zero)
        out.append('    if (!kite::GLCallStream::queuesHere())')
        out.append('        return %s;' % call)
    else:
        out.append('    if (!fn)')
        out.append('        return;')
        out.append('    if (!kite::GLCallStream::queuesHere()) {')
        out.append('        %s;' % call)
        out.append('        return;')
        out.append('    }')

    if f.name in answers:
        if f.returns:
            out.append('    return kite::GLStateShadow::%s(%s);' % (f.name, f.arguments()))
            out.append('}')
            return '\n'.join(out)
        out.append('    if (kite::GLStateShadow::%s(%s))' % (f.name, f.arguments()))
        out.append('        return;')
    if f.name in images:
        arg = images[f.name]
        out.append('    const long long bytes = kite::GLStateShadow::unpackedImageBytes(width, height, format, type);')
        out.append('    if (%s && bytes < 0) {' % arg)
        out.append('        kite::GLCallStream::run([&] { %s; });' % call)
        out.append('        return;')
        out.append('    }')
        out.append('    const auto copied = static_cast<decltype(%s)>(kite::GLCallStream::copy(%s, bytes, 1));' % (arg, arg))
        out.append('    kite::GLCallStream::post([=] { fn(%s); });' % f.arguments({arg: 'copied'}))
        out.append('}')
        return '\n'.join(out)
    queued = not f.returns and (f.name in hooks or f.name in copies or not f.pointer_params())
    if queued:
        if f.name in hooks:
            out.append('    if (!kite::GLStateShadow::%s(%s)) {' % (f.name, f.arguments()))
            out.append('        kite::GLCallStream::run([&] { %s; });' % call)
            out.append('        return;')
            out.append('    }')
        replace = {}
        if f.name in copies:
            arg, count, each = copies[f.name]
            if arg not in [n for _, n in f.params]:
                raise SystemExit('%s has no argument %s' % (f.name, arg))
            count_expr = count if count.isdigit() else 'static_cast<long long>(%s)' % count
            out.append('    const auto copied = static_cast<decltype(%s)>(kite::GLCallStream::copy(%s, %s, %s));'
                       % (arg, arg, count_expr, each))
            replace[arg] = 'copied'
        out.append('    kite::GLCallStream::post([=] { fn(%s); });' % f.arguments(replace))
    elif f.returns:
        out.append('    %s result = %s;' % (f.ret, zero))
        out.append('    kite::GLCallStream::run([&] { result = %s; });' % call)
        out.append('    return result;')
    else:
        out.append('    kite::GLCallStream::run([&] { %s; });' % call)
    out.append('}')
    return '\n'.join(out)


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    rules, gl2, gl2ext, output = sys.argv[1:]
    extensions, copies, hooks, answers, images = read_rules(rules)
    core = read_prototypes(gl2)
    ext_all = read_prototypes(gl2ext)
    functions = list(core.values())
    for name in extensions:
        if name not in ext_all:
            raise SystemExit('%s: no %s in %s' % (rules, name, gl2ext))
        functions.append(ext_all[name])
    known = {f.name for f in functions}
    for name in list(copies) + sorted(hooks) + sorted(answers) + sorted(images):
        if name not in known:
            raise SystemExit('%s: %s is no GL entry point here' % (rules, name))

    lines = [
        '// Generated by tools/gen_gl_entry_points.py from the GL headers and',
        '// kite/platform/GLEntryPoints.rules. Do not edit.',
        '#include <GLES2/gl2.h>',
        '#include <GLES2/gl2ext.h>',
        '',
        '#include <cstring>',
        '',
        '// The extension entries, declared here: gl2ext.h declares them only',
        '// where GL_GLEXT_PROTOTYPES stood before its first inclusion.',
        'extern "C" {',
    ]
    for name in extensions:
        lines.append('GL_APICALL %s;' % ext_all[name].declaration())
    lines += [
        '}',
        '',
        '#include "kite/platform/GLCallStream.h"',
        '#include "kite/platform/GLEntryPoints.h"',
        '#include "kite/platform/GLFunctionLookup.h"',
        '#include "kite/platform/GLStateShadow.h"',
        '',
        'namespace kite {',
        'namespace {',
        '',
        'struct DriverCalls',
        '{',
    ]
    for f in functions:
        lines.append('    decltype(&::%s) %s = nullptr;' % (f.name, f.name))
    lines += [
        '};',
        '',
        'const DriverCalls& driverCalls()',
        '{',
        '    static const DriverCalls calls = [] {',
        '        DriverCalls c;',
    ]
    for f in functions:
        lines.append('        c.%s = reinterpret_cast<decltype(c.%s)>(lookupDriverGLFunction("%s"));'
                     % (f.name, f.name, f.name))
    lines += [
        '        return c;',
        '    }();',
        '    return calls;',
        '}',
        '',
        '} // namespace',
        '',
        'GLFunction engineGLEntryPoint(const char* name)',
        '{',
    ]
    lines.append('    static const struct { const char* name; GLFunction entry; } entries[] = {')
    for f in functions:
        lines.append('        {"%s", reinterpret_cast<GLFunction>(&::%s)},' % (f.name, f.name))
    lines += [
        '    };',
        '    for (const auto& e : entries)',
        '        if (std::strcmp(name, e.name) == 0)',
        '            return e.entry;',
        '    return nullptr;',
        '}',
        '',
        '} // namespace kite',
        '',
    ]
    for f in functions:
        lines.append(definition(f, copies, hooks, answers, images))
        lines.append('')
    text = '\n'.join(lines)
    try:
        with open(output) as old:
            if old.read() == text:
                return
    except OSError:
        pass
    with open(output, 'w') as out:
        out.write(text)


if __name__ == '__main__':
    main()
