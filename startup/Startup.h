// The start-up list: switches every folder on, bottom-up, starting with installScriptEngine()
// (startup/ScriptStartup.h). The programs (tools/kelno, tools/kshot and the other tools), the
// benchmarks and the fuzz targets call it once before anything else; each folder that lands
// appends its install here. Calling it again changes nothing. Game thread only.
#pragma once

void installEngine();
