#pragma once

#include "room/markdown_to_matrix_html.h"

#include <memory>

struct cmark_node;
struct cmark_syntax_extension;

namespace zv {

// Characters that stand in the markdown source for what the parser must not see: the
// angle brackets of typed HTML and the <br/> of long newline runs. They are noncharacters
// of Unicode; the converter replaces any that the user typed before putting in its own.
namespace markdown_placeholders {
inline constexpr char16_t lessThan = 0xFDD0;
inline constexpr char16_t greaterThan = 0xFDD1;
inline constexpr char16_t lineBreak = 0xFDD2;
inline constexpr char16_t reservedFirst = 0xFDD0;
inline constexpr char16_t reservedLast = 0xFDEF;
} // namespace markdown_placeholders

// The converter's own syntaxes inside the markdown parser: display maths blocks ahead of
// the parser's block syntaxes; spoilers, emotes, Matrix id links, mentions and inline
// maths ahead of its inline ones. One instance serves one conversion.
class MatrixMarkdownExtension {
public:
    MatrixMarkdownExtension(EmotePacksProvider getEmotePacks, MentionResolver getMention);
    ~MatrixMarkdownExtension();
    MatrixMarkdownExtension(const MatrixMarkdownExtension &) = delete;
    MatrixMarkdownExtension &operator=(const MatrixMarkdownExtension &) = delete;

    cmark_syntax_extension *syntaxExtension() const;

    // Before rendering: maths blocks become their HTML, and code keeps the newlines of
    // long newline runs instead of line break tags.
    void finishDocument(cmark_node *document);

    struct State;

private:
    std::unique_ptr<State> state;
};

} // namespace zv
