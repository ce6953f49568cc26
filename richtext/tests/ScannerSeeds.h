// Script sources of the scanner tests, also the seeds of fuzz/script_scanner and the body of
// bench_richtext_syntax's script.
#pragma once

namespace scanner_seeds {

inline constexpr const char* kSources[] = {
    "setimg door.png;\n",
    "if (a) message Hello, world;\n",
    "putnpc a.png, b.txt, 1, 2;\n",
    "setcharprop #c, Hello #c #P1;\n",
    "message #v(a+1) coins;\n",
    "sendpm #c(1);\n",
    "say2 a{b,c}d;\n",
    "elseif (x) {\n  x = .5 + 0x1F;\n}\n",
    "y = strlen(abc) + 1; // the length\n",
    "/* a // b */ c\n d */ e;\n",
    "if (keydown(VK_A) xor playertouchsme) { hide; showimg 1, \"pics.png\", x, y; }\n",
    "c = 'a' + \"text \\\"quoted\\\"\";\n",
    "function onCreated() {\n  setshape 1, 32, 32;\n  tokenize #p(0);\n}\n",
};

}  // namespace scanner_seeds
