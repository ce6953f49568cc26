#!/usr/bin/env python3
"""Checks the seams (base/Seam.h) against the code that calls and provides them.

    check-seams.py ROOT [--report]
    check-seams.py --self-test

A seam is an interface reached through a one-line accessor (`inline X& x() { return
Seam<X>::get(); }`). The product code is every source of the floor plan's folders (KELNO_FOLDERS
in the top CMakeLists.txt), startup/ and tools/, leaving out tests/, testing/, bench/ and fuzz/.
It fails when

- a virtual that product code calls through the accessor has no product `override` (the client
  would run the interface's default while only the tests' fakes answer), unless the method is in
  scripts/seams-allowed.txt with the reason the default is what the product wants;
- an interface has more than one product provider (which one answers would depend on the order
  of the installs); a provider deriving from another counts as that one, unless product code
  installs both (`static C x; ... Seam<I>::install(&x)`);
- a folder at or above every provider of an interface calls it through the accessor, where it
  could include the provider's header and call it directly, unless the interface is listed in
  scripts/seams-allowed.txt as kept, with its reason.

Standard C++ cannot ask at run time whether a virtual is overridden, so this reads the sources:
an interface's virtuals from its class body, callers as `accessor().method(` (or through a
reference bound to the accessor's result), providers as classes deriving from the interface
(directly or through another provider) and their `override`s. --report prints the figures.
"""
import os
import re
import sys

EXCLUDED_PARTS = ("tests", "testing", "bench", "fuzz", "build")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    # String literals may hold parentheses or slashes.
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def read_folders(root):
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"set\(KELNO_FOLDERS([^)]*)\)", text)
    if not match:
        sys.exit("check-seams: KELNO_FOLDERS not found in CMakeLists.txt")
    # startup/ and the programs in tools/ stand above every folder.
    return match.group(1).split() + ["startup", "tools"]


def owning_folder(rel, folders):
    best, best_len = -1, 0
    for index, folder in enumerate(folders):
        if rel.startswith(folder + "/") and len(folder) > best_len:
            best, best_len = index, len(folder)
    return best


def product_sources(root, folders):
    sources = {}
    for top in sorted({f.split("/")[0] for f in folders}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = [d for d in dirnames if d not in EXCLUDED_PARTS]
            for name in filenames:
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(dirpath, name)
                    rel = os.path.relpath(path, root)
                    if owning_folder(rel, folders) >= 0:
                        sources[rel] = strip_comments(open(path, encoding="utf-8", errors="replace").read())
    return sources


def class_body(text, start):
    """The text between the braces of the class whose head begins at start."""
    open_brace = text.find("{", start)
    depth = 0
    for i in range(open_brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[open_brace + 1:i]
    return text[open_brace + 1:]


def top_level(body):
    """The body with the insides of nested braces blanked (function bodies, nested classes)."""
    out, depth = [], 0
    for ch in body:
        if ch == "}":
            depth -= 1
        if depth == 0 or ch in "{}":
            out.append(ch)
        else:
            out.append(" ")
        if ch == "{":
            depth += 1
    return "".join(out)


def virtuals_of(body):
    names = set()
    for match in re.finditer(r"\bvirtual\b([^;{]*?)\b(\w+)\s*\(", top_level(body)):
        if "~" not in match.group(0):
            names.add(match.group(2))
    return names


def overrides_of(body):
    names = set()
    flat = top_level(body)
    for match in re.finditer(r"\boverride\b", flat):
        head = flat[:match.start()]
        cut = max(head.rfind(";"), head.rfind("}"), head.rfind("{"), head.rfind(":\n"))
        decl = head[cut + 1:]
        name = re.search(r"\b(\w+)\s*\(", decl)
        if name:
            names.add(name.group(1))
    return names


def load_allowed(path):
    methods, bodies, kept = {}, {}, {}
    if not os.path.exists(path):
        return methods, bodies, kept
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        if len(parts) < 3 or parts[0] not in ("default", "bodies", "kept"):
            sys.exit(f"check-seams: {path}:{number}: expected 'default I::m', 'bodies I' or "
                     "'kept I[@folder]', then the reason")
        {"default": methods, "bodies": bodies, "kept": kept}[parts[0]][parts[1]] = parts[2]
    return methods, bodies, kept


def check(root, report=False):
    """The failures of the tree at root; with report, prints each seam's figures."""
    folders = read_folders(root)
    sources = product_sources(root, folders)
    allowed_methods, bodies, kept = load_allowed(os.path.join(root, "scripts", "seams-allowed.txt"))

    # Interfaces: accessor name -> interface, and each interface's virtuals and folder.
    accessor_re = re.compile(r"inline\s+(\w+)\s*&\s*(\w+)\s*\(\s*\)\s*\{\s*return\s+Seam<(\w+)>::get\(\)\s*;")
    interfaces = {}
    for rel, text in sources.items():
        for match in accessor_re.finditer(text):
            name, accessor = match.group(3), match.group(2)
            head = re.search(r"\b(?:class|struct)\s+" + name + r"\b[^;{]*\{", text)
            if not head:
                continue
            interfaces[name] = {
                "accessor": accessor, "file": rel, "folder": owning_folder(rel, folders),
                "virtuals": virtuals_of(class_body(text, head.start())),
                "calls": {}, "providers": {},
            }

    # Providers: classes deriving from an interface or from another provider.
    class_re = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{")
    classes = {}
    for rel, text in sources.items():
        for match in class_re.finditer(text):
            bases = re.findall(r"(?:public|protected|private)?\s*([\w:]+)(?:<[^>]*>)?", match.group(2))
            bases = [b.split("::")[-1] for b in bases if b and b not in ("public", "protected", "private", "virtual")]
            classes[match.group(1)] = (rel, bases, overrides_of(class_body(text, match.start())))

    def interfaces_of(cls, seen=()):
        if cls in seen or cls not in classes:
            return set()
        found = set()
        for base in classes[cls][1]:
            if base in interfaces:
                found.add(base)
            found |= interfaces_of(base, seen + (cls,))
        return found

    def overrides_along(cls, interface, seen=()):
        if cls in seen or cls not in classes:
            return set()
        names = set(classes[cls][2]) & interfaces[interface]["virtuals"]
        for base in classes[cls][1]:
            names |= overrides_along(base, interface, seen + (cls,))
        return names

    # A program of tools/ may install its own provider (a level inspector that records NPC
    # lines); the client's providers are those of the floor plan's folders.
    for cls, (rel, _, _) in classes.items():
        if folders[owning_folder(rel, folders)] in ("startup", "tools"):
            continue
        for interface in interfaces_of(cls):
            interfaces[interface]["providers"][cls] = (rel, overrides_along(cls, interface))

    # Installs: `static C x;` then `Seam<I>::install(&x)` in the same product source.
    static_re = re.compile(r"\bstatic\s+(\w+)\s+(\w+)\s*(?:;|\{|\()")
    install_re = re.compile(r"\bSeam<(\w+)>::install\(\s*&\s*(\w+)\s*\)")
    installed = {}
    for rel, text in sources.items():
        if folders[owning_folder(rel, folders)] in ("startup", "tools"):
            continue
        variables = {m.group(2): m.group(1) for m in static_re.finditer(text)}
        for m in install_re.finditer(text):
            if m.group(1) in interfaces and m.group(2) in variables:
                installed.setdefault(m.group(1), set()).add(variables[m.group(2)])

    # Calls: accessor().method( and references bound to accessor().
    by_accessor = {info["accessor"]: name for name, info in interfaces.items()}
    call_re = re.compile(r"\b(" + "|".join(map(re.escape, by_accessor)) + r")\s*\(\s*\)\s*\.\s*(\w+)\s*\(")
    bind_re = re.compile(r"\b(\w+)\s*&\s*(\w+)\s*=\s*(" + "|".join(map(re.escape, by_accessor)) + r")\s*\(\s*\)\s*;")
    for rel, text in sources.items():
        found = [(m.group(1), m.group(2)) for m in call_re.finditer(text)]
        for bind in bind_re.finditer(text):
            found += [(bind.group(3), m.group(1))
                      for m in re.finditer(r"\b" + bind.group(2) + r"\s*\.\s*(\w+)\s*\(", text)]
        for accessor, method in found:
            calls = interfaces[by_accessor[accessor]]["calls"]
            calls.setdefault(method, []).append(rel)

    failures = []
    total_calls = direct_calls = 0
    for name, info in sorted(interfaces.items()):
        # A provider that derives from another provider of the same interface is the one installed,
        # unless the base is installed as well: then each answers in turn, by the installs' order.
        installs = installed.get(name, set())
        providers = {cls: p for cls, p in info["providers"].items()
                     if cls in installs
                     or not any(cls in classes[other][1] for other in info["providers"] if other != cls)}
        overridden = set()
        for _, methods in providers.values():
            overridden |= methods
        if len(providers) > 1:
            failures.append(f"{name}: {len(providers)} product providers ({', '.join(sorted(providers))}); "
                            "which answers depends on the order of the installs")
        provider_folders = [owning_folder(p[0], folders) for p in providers.values()]
        top_provider = max(provider_folders) if provider_folders else None
        for method, callers in sorted(info["calls"].items()):
            if method not in info["virtuals"]:
                continue
            total_calls += len(callers)
            if (method not in overridden and name not in bodies
                    and f"{name}::{method}" not in allowed_methods):
                failures.append(f"{name}::{method}: called by {', '.join(sorted(set(callers)))} "
                                "and overridden by no product provider")
            for rel in callers:
                folder = folders[owning_folder(rel, folders)]
                if top_provider is None or owning_folder(rel, folders) < top_provider:
                    continue
                direct_calls += 1
                if name not in kept and f"{name}@{folder}" not in kept:
                    failures.append(f"{name}::{method}: {rel} stands at or above every provider "
                                    f"({', '.join(sorted(p[0] for p in providers.values()))}): call it directly")
        if report:
            calls = sum(len(c) for c in info["calls"].values())
            print(f"{name:26} {info['file']:28} providers {len(providers)}  calls {calls}")
    for entry in allowed_methods:
        interface, _, method = entry.partition("::")
        if interface not in interfaces or method not in interfaces[interface]["virtuals"]:
            failures.append(f"scripts/seams-allowed.txt: {entry} names no seam method")
    for entry in list(bodies) + [k.split("@")[0] for k in kept]:
        if entry not in interfaces:
            failures.append(f"scripts/seams-allowed.txt: {entry} names no seam")
    if report:
        print(f"{len(interfaces)} seams, {total_calls} calls through their accessors, "
              f"{direct_calls} from folders at or above every provider")
    return failures


SAMPLE = {
    "CMakeLists.txt": "set(KELNO_FOLDERS low high)\n",
    "low/hooks.h": """
class Up {
public:
    virtual ~Up() = default;
    virtual int provided() { return 0; }
    virtual int unprovided() { return 0; }  // a comment (with parentheses) is no declaration
};
inline Up& up() { return Seam<Up>::get(); }
""",
    "low/Use.cpp": "int use() { Up& seam = up(); return up().provided() + seam.unprovided(); }\n",
    "high/Provider.cpp": "class HighUp final : public Up {\n    int provided() override { return 1; }\n};\n",
    "high/Second.cpp": "class OtherUp final : public Up {\n    int provided() override { return 2; }\n};\n",
    "high/Caller.cpp": "int call() { return up().provided(); }\n",
    "low/tests/Fake.cpp": "class TestUp final : public Up {\n    int unprovided() override { return 3; }\n};\n",
}


def self_test():
    """The check finds each kind of fault in a small tree made for it."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        for rel, text in SAMPLE.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            open(os.path.join(root, rel), "w", encoding="utf-8").write(text)
        failures = check(root)
    expected = ["Up::unprovided: called by low/Use.cpp and overridden by no product provider",
                "Up: 2 product providers",
                "Up::provided: high/Caller.cpp stands at or above every provider"]
    missing = [e for e in expected if not any(f.startswith(e) for f in failures)]
    if missing or len(failures) != len(expected):
        print("check-seams self-test: expected\n  " + "\n  ".join(expected) +
              "\ngot\n  " + "\n  ".join(failures))
        return 1
    print("check-seams self-test: each kind of fault is found")
    return 0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--self-test":
        return self_test()
    failures = check(sys.argv[1], report="--report" in sys.argv[2:])
    if failures:
        print("Seams broken:\n  " + "\n  ".join(failures))
        return 1
    print("Seams: every seam method the client calls is provided, and no call could be direct")
    return 0


if __name__ == "__main__":
    sys.exit(main())
