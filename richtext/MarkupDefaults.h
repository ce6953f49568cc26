// Fixed values the markup engine starts from: the colour of a rule line and the space around an
// image whose tag gives none.
#pragma once

#include "scriptlib/Geometry.h"

namespace richtext {

// The filled rectangle drawn across a laid-out line that carries a rule.
inline constexpr ColorI horizontalRuleColor{64, 64, 64, 255};
// Layout pixels beside and above/below an image tag without "hspace" / "vspace".
inline constexpr int defaultImageHSpace = 5;
inline constexpr int defaultImageVSpace = 0;

}  // namespace richtext
