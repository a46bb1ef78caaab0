#!/usr/bin/env python3
"""Turns the README's examples into one C++ program that checks them.

    tour.py README.md DIRECTORY

writes into DIRECTORY one program: Tour-NAME.cpp for each example block and
TourBlocks.cpp, the table of blocks with main(); and prints the name of each
block, one a line. Fails,
naming the README line, when a block of a checked section carries no mark or
a comment breaks the conventions below.

Checked sections: the level-2 sections named in CHECKED_SECTIONS. Each
indented block in them follows one of these HTML comments:

    <!-- tour: NAME -->                C++ code, compiled and run
    <!-- tour: NAME after=OTHER -->    runs after OTHER's code, in its scope
    <!-- tour: NAME without=FILE -->   also run once where FILE is missing
    <!-- tour-file: FILE -->           the text of FILE, which is in the
                                       working directory whenever a block runs
    <!-- not code: REASON -->          deliberately not checked

Each block runs in a fresh, empty working directory holding only the files.
An #include line goes to the top of the program; a struct, a class or a
function that starts at the block's left margin becomes a definition of the
block's own namespace; every other line is the body of the block's function.

A comment after a statement that is wholly on its line promises a result:

    EXPR;               // VALUE      EXPR equals VALUE
    TYPE NAME = EXPR;   // VALUE      NAME equals VALUE after the statement
    STATEMENT;          // prints TEXT    the statement writes TEXT (and at
                                          most one newline after it) to
                                          std::cout and std::cerr
    EXPR;               // like "TEXT"    EXPR is a log line like TEXT: the
                                          same but for its time stamp and
                                          thread id (TEXT must have both)

VALUE is a C++ literal (a string, a character, an integer, true or false) or
a constant in capitals such as ENOENT; a comma after it starts prose, which
is not checked. A string compares with a view's whole text exactly. Every
other comment is prose, but one that begins like a value (a digit, a quote,
true or false) and is not one of the forms above is an error. Every check
must be reached when its block runs, or the block fails.
"""

import os
import re
import sys

CHECKED_SECTIONS = ["Coming from `std::string_view`", "A short tour"]

VALUE = r"""(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)+'|[-+]?\d+|true|false|[A-Z][A-Z0-9_]*)"""
STRING = r'"(?:[^"\\]|\\.)*"'
LOOKS_LIKE_VALUE = re.compile(r"""^(?:["'0-9]|true\b|false\b)""")
DECLARATION = re.compile(
    r"^(?:const\s+)?(?P<type>[A-Za-z_][\w:]*(?:<[^;=()]*>)?)"
    r"(?:\s*[&*]+\s*|\s+)(?P<name>[A-Za-z_]\w*)\s*(?:=|\(|\{)")
NOT_TYPES = {"return", "delete", "throw", "else", "case", "goto", "co_return"}
DEFINITION = re.compile(r"^(?:struct|class)\s+\w+|^[A-Za-z_].*\)\s*(?:const\s*)?\{$")
CONTROL = re.compile(r"^(?:if|for|while|switch|catch|do|else|try)\b")
# The name of the document read, as messages and #line directives give it.
document = "README.md"
MARK = re.compile(r"^<!--\s*(tour|tour-file|not code):\s*(.*?)\s*-->$")


class ReadmeError(Exception):
    pass


def fail(line, message):
    raise ReadmeError(f"{document}:{line}: {message}")


def cxx_string(text):
    """A C++ string literal holding `text`, encoded as UTF-8."""
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif " " <= ch <= "~":
            out.append(ch)
        else:
            out.append("\\x%02x\"\"" % byte)
    return '"' + "".join(out) + '"'


def split_comment(code):
    """(code, comment) of one line: the comment without its //, or None."""
    quote = None
    i = 0
    while i < len(code):
        ch = code[i]
        if quote:
            if ch == "\\":
                i += 1
            elif ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
        elif code.startswith("//", i):
            return code[:i].rstrip(), code[i + 2:].strip()
        i += 1
    return code.rstrip(), None


def braces(code):
    """The change in brace depth over the code of one line."""
    code = re.sub(r"\"(?:[^\"\\]|\\.)*\"|'(?:[^'\\]|\\.)*'", "", code)
    return code.count("{") - code.count("}")


def parse_check(comment, line):
    """The check a comment promises, as (kind, argument), or None for prose."""
    if comment is None:
        return None
    if comment.startswith("prints "):
        return ("prints", comment[len("prints "):])
    match = re.match(rf"like ({STRING})(?:,|$)", comment)
    if match:
        return ("like", match.group(1))
    match = re.match(rf"({VALUE})(?:,|$)", comment)
    if match:
        return ("value", match.group(1))
    if LOOKS_LIKE_VALUE.match(comment):
        fail(line, f"'// {comment}' begins like a value but is no check: "
                   "write VALUE, then a comma before any prose")
    return None



def checked_line(code, check, line):
    """The C++ for one line of code that carries a check."""
    statement = code.strip()
    indent = code[:len(code) - len(code.lstrip())]
    if not statement.endswith(";"):
        fail(line, "a check needs a statement that ends on its line")
    kind, argument = check
    if kind == "prints":
        return (f"{indent}{{ tour::Printed tourPrinted; {statement} "
                f"tourPrinted.expect({cxx_string(argument)}, {line}); }}")
    declaration = DECLARATION.match(statement)
    if declaration and declaration.group("type") not in NOT_TYPES:
        name = declaration.group("name")
        subject, before = name, statement + " "
    else:
        subject, before = statement[:-1].strip(), ""
    expect = "expectLike" if kind == "like" else "expectValue"
    if before:
        return (f"{indent}{before}tour::{expect}({subject}, {argument}, "
                f"{cxx_string(subject)}, {line});")
    return (f"{indent}{{ auto &&tourValue = {subject}; tour::{expect}(tourValue, "
            f"{argument}, {cxx_string(subject)}, {line}); }}")


class Block:
    def __init__(self, name, options, line, lines):
        self.name = name
        self.line = line
        self.after = options.get("after")
        self.without = options.get("without")
        self.includes = []
        self.definitions = []  # (README line, C++ line)
        self.body = []         # (README line, C++ line)
        self.sites = []
        self.translate(lines)

    def translate(self, lines):
        depth = 0          # brace depth inside a definition; 0 outside one
        in_definition = False
        statement_open = False
        for number, text in lines:
            code, comment = split_comment(text)
            check = parse_check(comment, number)
            if code.startswith("#include"):
                self.includes.append(code)
                continue
            if not in_definition and DEFINITION.match(code) and not CONTROL.match(code):
                in_definition = True
            if check:
                if not code.strip():
                    fail(number, "a check needs a statement on its line")
                if statement_open or in_definition:
                    fail(number, "a check needs a statement that starts on its line "
                                 "in the block's body")
                out = checked_line(code, check, number)
                self.sites.append(number)
            else:
                out = text
            (self.definitions if in_definition else self.body).append((number, out))
            if in_definition:
                depth += braces(code)
                if depth == 0 and code.rstrip().endswith(("}", "};")):
                    in_definition = False
            if code.strip():
                statement_open = not code.rstrip().endswith((";", "{", "}"))


def blocks_of(readme):
    """The marked blocks of the checked sections: ((kind, argument, line of
    the mark), line of the block, [(line, text)])."""
    lines = readme.split("\n")
    seen_sections = set()
    section = None
    mark = None
    i = 0
    while i < len(lines):
        text = lines[i]
        if text.startswith("## "):
            section = text[3:].strip()
            if section in CHECKED_SECTIONS:
                seen_sections.add(section)
            mark = None
        elif section in CHECKED_SECTIONS and text.startswith("    "):
            start = i
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append((i + 1, lines[i][4:]))
                i += 1
            while block and not block[-1][1].strip():
                block.pop()
            if mark is None:
                fail(start + 1, "a block of the tour needs a mark: <!-- tour: NAME -->, "
                                "<!-- tour-file: FILE --> or <!-- not code: REASON -->")
            yield mark, start + 1, block
            mark = None
            continue
        elif text.strip():
            found = MARK.match(text.strip())
            mark = (found.group(1), found.group(2), i + 1) if found else None
        i += 1
    for name in CHECKED_SECTIONS:
        if name not in seen_sections:
            fail(1, f"no section '## {name}'")


def read_blocks(readme):
    blocks, files = {}, []
    for (kind, argument, mark_line), line, lines in blocks_of(readme):
        if kind == "tour-file":
            files.append((argument, "".join(text + "\n" for _, text in lines)))
        elif kind == "tour":
            words = argument.split()
            if not words or not re.fullmatch(r"[A-Za-z]\w*", words[0]):
                fail(mark_line, "a tour block needs a name")
            options = {}
            for word in words[1:]:
                key, _, value = word.partition("=")
                if key not in ("after", "without") or not value:
                    fail(mark_line, f"unknown option '{word}'")
                options[key] = value
            if words[0] in blocks:
                fail(mark_line, f"a second block named {words[0]}")
            block = Block(words[0], options, line, lines)
            if block.after and block.after not in blocks:
                fail(mark_line, f"after={block.after}: no earlier block of that name")
            blocks[block.name] = block
    return blocks, files


def chain(blocks, block):
    """The block and those it builds on, first first."""
    order = []
    while block:
        order.insert(0, block)
        block = blocks.get(block.after)
    return order


def header():
    return f"// Generated from {document} by tests/readme/tour.py; do not edit."


def with_lines(numbered):
    return "".join(f'#line {number} "{document}"\n{text}\n' for number, text in numbered)


def block_source(blocks, block):
    """The translation unit of one block: its includes, definitions and run()."""
    order = chain(blocks, block)
    includes = list(dict.fromkeys(inc for b in order for inc in b.includes))
    return "\n".join([
        header(), '#include "TourCheck.h"', *includes, "",
        f"namespace tour_{block.name} {{",
        with_lines([d for b in order for d in b.definitions]),
        "void run() {",
        with_lines([s for b in order for s in b.body]),
        "}",
        f"}} // namespace tour_{block.name}", ""])


def table_source(blocks, files):
    """The files, the blocks with the lines of their checks, and main()."""
    out = [header(), '#include "TourCheck.h"', ""]
    for block in blocks.values():
        out.append(f"namespace tour_{block.name} {{ void run(); }}")
    out += ["", "namespace {", "const tour::File files[] = {"]
    for name, text in files:
        out.append(f"    {{{cxx_string(name)}, {cxx_string(text)}}},")
    out.append("};")
    for block in blocks.values():
        sites = ", ".join(str(site) for b in chain(blocks, block) for site in b.sites)
        out.append(f"const int sites_{block.name}[] = {{{sites or '0'}}};")
    out.append("const tour::Block blocks[] = {")
    for block in blocks.values():
        count = sum(len(b.sites) for b in chain(blocks, block))
        out.append(f"    {{{cxx_string(block.name)}, {block.line}, tour_{block.name}::run, "
                   f"{cxx_string(block.without or '')}, sites_{block.name}, {count}}},")
    out += ["};", "} // namespace", "",
            "int main(int argc, char **argv) {",
            f"  return tour::runBlock(argc, argv, {cxx_string(document)}, files, blocks);",
            "}", ""]
    return "\n".join(out)



def write_if_changed(path, text):
    """Writes the file unless it already holds `text`, to spare a rebuild."""
    try:
        with open(path, encoding="utf-8") as old:
            if old.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    global document
    if len(sys.argv) != 3:
        sys.exit("usage: tour.py README.md OUTPUT_DIRECTORY")
    document = os.path.basename(sys.argv[1])
    with open(sys.argv[1], encoding="utf-8") as readme:
        text = readme.read()
    try:
        blocks, files = read_blocks(text)
    except ReadmeError as error:
        sys.exit(str(error))
    if not blocks:
        sys.exit(f"{document}: no tour block")
    if not files:
        sys.exit(f"{document}: no tour file")
    for block in blocks.values():
        write_if_changed(f"{sys.argv[2]}/Tour-{block.name}.cpp", block_source(blocks, block))
    write_if_changed(f"{sys.argv[2]}/TourBlocks.cpp", table_source(blocks, files))
    for name in blocks:
        print(name)


if __name__ == "__main__":
    main()
