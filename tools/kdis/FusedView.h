// The fused view of kdis: the commands as the script loader keeps them after its fusion pass,
// one line each, with every fused opcode spelled out as the commands it stands for
// ("216 = pushn 5; add; assign").
#pragma once

#include <string>
#include <string_view>

namespace kdis {

// Loads the compiled bytes with the script loader and appends the fused view to out.
bool appendFusedView(std::string_view bytes, std::string& out);

}  // namespace kdis
