// The start-up list: switches every folder on, bottom-up, in one list (startup/EngineList.h).
// The programs (tools/kelno, tools/kshot and the other tools), the benchmarks and the fuzz
// targets call it once before anything else; each folder that lands adds its install to that
// list, in its place among the folders. Calling it again changes nothing. Game thread only.
#pragma once

void installEngine();
