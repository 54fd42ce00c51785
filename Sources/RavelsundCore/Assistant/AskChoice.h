#pragma once

namespace Ravelsund {

// The user's answer to a permission question.
enum class AskChoice { allowOnce, allowAlways, reject };

} // namespace Ravelsund
