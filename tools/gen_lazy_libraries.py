#!/usr/bin/env python3
"""Writes the entry points of the libraries the engine opens on first use.

Usage: gen_lazy_libraries.py OUTPUT LIBRARY...

Every function a LIBRARY (a shared object's file, as the build would link it)
exports gets a definition of the same name in OUTPUT, hidden inside the
program and weak (a function of the program's own of that name takes its
place, as it would the library's): it jumps to the library's own function once that is known, and
before that into kite/platform/linux/LazyLibraries.cpp, which opens the
library by its SONAME (dlopen, as the dynamic linker would have at start) and
looks its functions up, keeping the arguments as they were passed. The
program links OUTPUT instead of the libraries, so the dynamic linker neither
maps them nor resolves their symbols at start.

Only functions can be reached this way: a program that reads one of the
libraries' variables fails to link, naming the variable. The ELF files are
read here directly (64-bit little-endian: x86-64).
"""
import struct
import sys

SHT_DYNAMIC, SHT_DYNSYM, SHT_GNU_VERSYM = 6, 11, 0x6fffffff
DT_NULL, DT_SONAME = 0, 14
STT_FUNC, STT_GNU_IFUNC = 2, 10
STB_GLOBAL, STB_WEAK = 1, 2
VERSYM_HIDDEN = 0x8000


def read_library(path):
    """(soname, [exported function names]) of a shared object."""
    with open(path, 'rb') as f:
        data = f.read()
    # The entry points are x86-64 code (EM_X86_64, 62).
    if data[:4] != b'\x7fELF' or data[4] != 2 or data[5] != 1 or struct.unpack_from('<H', data, 0x12)[0] != 62:
        raise SystemExit('gen_lazy_libraries: %s is not an x86-64 ELF file' % path)
    shoff, = struct.unpack_from('<Q', data, 0x28)
    shentsize, shnum = struct.unpack_from('<HH', data, 0x3a)
    sections = []
    for i in range(shnum):
        name, kind, flags, addr, offset, size, link, info, align, entsize = struct.unpack_from(
            '<IIQQQQIIQQ', data, shoff + i * shentsize)
        sections.append((kind, offset, size, link, entsize))

    def string(table, at):
        start = sections[table][1] + at
        return data[start:data.index(b'\0', start)].decode()

    soname, functions = None, []
    versym = next((s for s in sections if s[0] == SHT_GNU_VERSYM), None)
    for kind, offset, size, link, entsize in sections:
        if kind == SHT_DYNAMIC:
            for at in range(offset, offset + size, 16):
                tag, value = struct.unpack_from('<qQ', data, at)
                if tag == DT_NULL:
                    break
                if tag == DT_SONAME:
                    soname = string(link, value)
        elif kind == SHT_DYNSYM:
            for index in range(1, size // entsize):
                name, info, other, shndx, value, _ = struct.unpack_from('<IBBHQQ', data, offset + index * entsize)
                if shndx == 0 or (info >> 4) not in (STB_GLOBAL, STB_WEAK):
                    continue
                if (info & 0xf) not in (STT_FUNC, STT_GNU_IFUNC):
                    continue
                # A non-default version of a name is not what the name binds to.
                if versym and struct.unpack_from('<H', data, versym[1] + index * 2)[0] & VERSYM_HIDDEN:
                    continue
                functions.append(string(link, name))
    if not soname:
        raise SystemExit('gen_lazy_libraries: %s has no SONAME' % path)
    return soname, sorted(set(functions))


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    output, paths = sys.argv[1], sys.argv[2:]
    # firsts: where each library's functions start in symbols, numbered one
    # after another, and the end of the last.
    libraries, owner, symbols, firsts = [], {}, [], []
    for path in paths:
        soname, functions = read_library(path)
        if soname in libraries:
            continue
        libraries.append(soname)
        firsts.append(len(symbols))
        for function in functions:
            if function in owner:
                raise SystemExit('gen_lazy_libraries: %s is exported by both %s and %s' %
                                 (function, owner[function], soname))
            owner[function] = soname
            symbols.append((function, len(libraries) - 1))

    firsts.append(len(symbols))
    offsets, at = [], 0
    for name, _ in symbols:
        offsets.append(at)
        at += len(name) + 1
    out = [
        '// Written by tools/gen_lazy_libraries.py: the entry points of the libraries',
        '// opened on first use (see kite/platform/linux/LazyLibraries.cpp).',
        '#include <cstdint>',
        '',
        'extern "C" {',
        '',
        '__attribute__((visibility("hidden"))) extern const unsigned kite_lazy_library_count = %d;' % len(libraries),
        '__attribute__((visibility("hidden"))) extern const char* const kite_lazy_library_names[] = {',
    ]
    out += ['    "%s",' % soname for soname in libraries]
    out += [
        '};',
        '__attribute__((visibility("hidden"))) extern const unsigned kite_lazy_library_first_symbols[] = {',
        '    ' + ', '.join(str(first) for first in firsts) + ',',
        '};',
        '__attribute__((visibility("hidden"))) extern const unsigned kite_lazy_symbol_count = %d;' % len(symbols),
        '__attribute__((visibility("hidden"))) extern const std::uint16_t kite_lazy_symbol_libraries[] = {',
    ]
    for start in range(0, len(symbols), 24):
        out.append('    ' + ', '.join(str(lib) for _, lib in symbols[start:start + 24]) + ',')
    out += ['};', '__attribute__((visibility("hidden"))) extern const std::uint32_t kite_lazy_symbol_name_offsets[] = {']
    for start in range(0, len(offsets), 16):
        out.append('    ' + ', '.join(str(o) for o in offsets[start:start + 16]) + ',')
    out += ['};', '__attribute__((visibility("hidden"))) extern const char kite_lazy_symbol_names[] =']
    for name, _ in symbols:
        out.append('    "%s\\0"' % name)
    out += [
        '    ;',
        '// The functions found so far, by the order above; zero until the first call.',
        '__attribute__((visibility("hidden"))) void* kite_lazy_slots[%d];' % max(1, len(symbols)),
        '',
        '} // extern "C"',
        '',
        '// Each entry point jumps to its function once found, else to the resolver',
        '// with its number in %r11, which no argument travels in.',
        '__asm__(',
        '    ".pushsection .text\\n"',
    ]
    for index, (name, _) in enumerate(symbols):
        out += [
            '    ".p2align 4\\n"',
            '    ".weak %s\\n"' % name,
            '    ".hidden %s\\n"' % name,
            '    ".type %s, @function\\n"' % name,
            '    "%s:\\n"' % name,
            '    "movq kite_lazy_slots+%d(%%rip), %%r11\\n"' % (8 * index),
            '    "testq %r11, %r11\\n"',
            '    "je 1f\\n"',
            '    "jmpq *%r11\\n"',
            '    "1: movl $%d, %%r11d\\n"' % index,
            '    "jmp kite_lazy_resolve_trampoline\\n"',
            '    ".size %s, .-%s\\n"' % (name, name),
        ]
    out += ['    ".popsection\\n");', '']
    with open(output, 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
