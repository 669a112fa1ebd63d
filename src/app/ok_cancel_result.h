#pragma once

namespace zv {

// The answer of a question dialog; a dialog closed without an answer gives none.
enum class OkCancelResult { ok, cancel };

} // namespace zv
