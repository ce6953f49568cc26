// The start-up list: switches every folder on, bottom-up. The programs (tools/kelno, tools/krun),
// the benchmarks and the fuzz targets call it once before anything else; each folder that lands
// appends its install here. Calling it again changes nothing. Game thread only.
#pragma once

void installEngine();
