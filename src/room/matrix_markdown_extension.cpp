/*
 * Extends cmark-gfm parsing with custom emotes, links for Matrix ids and mentions, spoilers and
 * LaTeX maths. While parsing, matchInline turns special characters into nodes, insertSpoiler pairs
 * "||", and openMathsBlock and continueMathsBlock gather the lines of "$$" blocks outside the
 * tree. After parsing, postprocess links room ids, and finishDocument, which has to run before
 * rendering, replaces the gathered maths and the line break placeholders. The callbacks reach one
 * State through the extension's private pointer; it holds the decoded text, the maths lines and
 * the plain text of inline HTML.
 */
#include "room/matrix_markdown_extension.h"

#include "api/matrix_permalink.h"
#include "room/html_escape.h"
#include "room/matrix_id_scanner.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
extern "C" {
#include <cmark-gfm/chunk.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace zv {

namespace {

namespace placeholders = markdown_placeholders;

// Group 1 is the optional pack and group 2 the short code: ":cats~wave:" gives "cats" and "wave".
// In ":wave:" group 1 takes no part, so its capture is a null string, which emoteUrl reads as no
// pack given.
const QRegularExpression &emotePattern() {
    static const QRegularExpression pattern(QStringLiteral(":(?:([-\\w]+)~)?([-\\w]+):"));
    return pattern;
}

// The formula may neither start nor end with whitespace, which keeps prices as text: in "$5 and
// $6" a space stands before the second dollar, so nothing matches. It may run over line ends.
const QRegularExpression &inlineMathsPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\$([^\\s$]([^\\$]*[^\\s$])?)\\$"));
    return pattern;
}

// The greedy group reaches to the last "$$" of the line, and whitespace may follow that: "x$$ "
// captures "x".
const QRegularExpression &mathsBlockEndPattern() {
    static const QRegularExpression pattern(QStringLiteral("^(.*)\\$\\$\\s*$"));
    return pattern;
}

// Anchoring at index means that a match begins exactly there or not at all, with no scan ahead for
// a later one.
QRegularExpressionMatch matchAt(const QRegularExpression &pattern, const QString &text,
                                qsizetype index) {
    // The texts are built from decoded code points, so the per-call check of the whole
    // subject (quadratic over a paragraph) is not needed.
    return pattern.match(text, index, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption |
                             QRegularExpression::DontCheckSubjectStringMatchOption);
}

// Whether a Matrix id or a mention may begin after this character.
bool isIdSeparator(QChar c) {
    // isSpace here is Qt's Unicode test, wider than the ASCII whitespace that ends an id in
    // MatrixIdScanner.
    return c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') ||
           c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('(');
}

bool followsIdSeparator(const QString &text, qsizetype index) {
    return index == 0 || isIdSeparator(text[index - 1]);
}

QString literalOf(cmark_node *node) {
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// cmark copies the string, so the temporary UTF-8 buffer may go when the statement ends.
void setLiteral(cmark_node *node, const QString &literal) {
    cmark_node_set_literal(node, literal.toUtf8().constData());
}

// The node comes back without a parent; the caller has to get it linked into the tree, which then
// frees it with the document.
cmark_node *newNode(cmark_node_type type, const QString &literal) {
    cmark_node *node = cmark_node_new_with_mem(type, cmark_get_default_mem_allocator());
    setLiteral(node, literal);
    return node;
}

// Newlines as character references: the converter's later newline handling works on the
// HTML text and would otherwise join or break the lines of the formula.
QString mathsAttribute(const QString &latex) {
    // Escaping comes first, so that the inserted references do not pass through it themselves.
    return htmlAttributeEscape(latex).replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
}

QString pillHtml(const QString &identifier) {
    return QStringLiteral("<a href=\"") +
           htmlAttributeEscape(matrixPermalinkPrefix() + identifier) + QStringLiteral("\">") +
           htmlTextEscape(identifier) + QStringLiteral("</a>");
}

// The UTF-16 form of the inline text being parsed, with the byte offsets of the
// parser mapped to string positions and back.
struct InlineText {
    // Block, address and length identify the text decoded last. A length of -1 fits no real chunk,
    // so the first load decodes.
    const cmark_node *block = nullptr;
    const unsigned char *data = nullptr;
    bufsize_t length = -1;
    QString text;
    // One entry per byte and one for the end; -1 marks the bytes inside a multi-byte character.
    // "é@", three bytes, gives 0, -1, 1, 2.
    std::vector<qsizetype> indexOfByte;
    // One entry per UTF-16 unit and one for the end: 0, 2, 3 for the same text. Both halves of a
    // surrogate pair name the character's first byte.
    std::vector<bufsize_t> byteOfIndex;
    std::optional<MatrixIdScanner> ids;

    void load(const cmark_node *owner, const cmark_chunk &chunk) {
        // matchInline loads at each special character other than "|"; decoding anew each time
        // would take quadratic time on a paragraph full of them.
        if (owner == block && chunk.data == data && chunk.len == length) {
            return;
        }
        block = owner;
        data = chunk.data;
        length = chunk.len;
        text.clear();
        indexOfByte.assign(size_t(length) + 1, -1);
        byteOfIndex.clear();
        bufsize_t i = 0;
        while (i < length) {
            const unsigned char lead = data[i];
            // Kept for a byte that starts no complete sequence. Such a byte is taken alone as
            // U+FFFD, so the loop advances and the maps stay in step with the parser's bytes.
            char32_t codePoint = 0xfffd;
            int size = 1;
            // Tests the bound before reading, so a sequence cut off by the end of the chunk counts
            // as incomplete.
            const auto continuation = [&](int n) {
                return i + n < length && (data[i + n] & 0xc0) == 0x80;
            };
            if (lead < 0x80) {
                codePoint = lead;
            } else if ((lead & 0xe0) == 0xc0 && continuation(1)) {
                codePoint = char32_t(lead & 0x1f) << 6 | (data[i + 1] & 0x3f);
                size = 2;
            } else if ((lead & 0xf0) == 0xe0 && continuation(1) && continuation(2)) {
                codePoint = char32_t(lead & 0x0f) << 12 | char32_t(data[i + 1] & 0x3f) << 6 |
                            (data[i + 2] & 0x3f);
                size = 3;
            } else if ((lead & 0xf8) == 0xf0 && continuation(1) && continuation(2) &&
                       continuation(3)) {
                codePoint = char32_t(lead & 0x07) << 18 | char32_t(data[i + 1] & 0x3f) << 12 |
                            char32_t(data[i + 2] & 0x3f) << 6 | (data[i + 3] & 0x3f);
                size = 4;
            }
            indexOfByte[size_t(i)] = text.size();
            const QString unit = QString::fromUcs4(&codePoint, 1);
            for (qsizetype u = 0; u < unit.size(); ++u) {
                byteOfIndex.push_back(i);
            }
            text += unit;
            i += size;
        }
        // The end entries let a match that reaches the end of the text be turned back into a
        // parser offset.
        indexOfByte[size_t(length)] = text.size();
        byteOfIndex.push_back(length);
        // The scanner's tables belong to one text, so it is rebuilt whenever the text changes.
        ids.emplace(text);
    }
};

struct MathsBlock {
    // Source lines as taken from the parser. The first keeps its opening "$$", which
    // finishDocument cuts off; a closing "$$" has already been removed.
    QStringList lines;
    // Set once the closing "$$" has been taken; the line after it then ends the block.
    bool closed = false;
};

} // namespace

struct MatrixMarkdownExtension::State {
    EmotePacksProvider getEmotePacks;
    // Filled at the first emote looked up and kept as long as this State, so the provider is asked
    // at most once.
    std::optional<EmotePacks> emotePacks;
    MentionResolver getMention;
    cmark_syntax_extension *extension = nullptr;
    InlineText inlineText;
    std::unordered_map<const cmark_node *, MathsBlock> mathsBlocks;

    // Made inline HTML -> what it stands for where only text can go (an image's alt).
    std::unordered_map<const cmark_node *, QString> plainTexts;

    struct Inline {
        // Length of the matched source in UTF-16 units, not of the literal; matchInline maps it to
        // bytes to move the parser on.
        qsizetype length;
        cmark_node_type type;
        QString literal;
        QString plainText;
    };

    cmark_node *newInline(const Inline &found) {
        cmark_node *node = newNode(found.type, found.literal);
        // Text nodes are plain already, so HTML alone needs an entry; finishDocument looks it up
        // by node.
        if (found.type == CMARK_NODE_HTML_INLINE) {
            plainTexts[node] = found.plainText;
        }
        return node;
    }

    // Without a pack name, the first pack that has the short code wins. With one, the first pack
    // of that name decides alone: a miss there ends the search.
    std::optional<QString> emoteUrl(const QString &pack, const QString &shortCode) {
        if (!emotePacks) {
            emotePacks = getEmotePacks ? getEmotePacks() : EmotePacks();
        }
        for (const EmotePack &candidate : std::as_const(*emotePacks)) {
            if (!pack.isNull() && candidate.name != pack) {
                continue;
            }
            const auto found = candidate.emotes.constFind(shortCode);
            if (found != candidate.emotes.constEnd()) {
                return *found;
            }
            if (!pack.isNull()) {
                break;
            }
        }
        return std::nullopt;
    }

    std::optional<Inline> emote(const QString &text, qsizetype index) {
        const QRegularExpressionMatch match = matchAt(emotePattern(), text, index);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const QString shortCode = match.captured(2);
        const std::optional<QString> url = emoteUrl(match.captured(1), shortCode);
        // An unknown emote is still consumed as text with both colons, so its closing colon cannot
        // open another one: in ":a:b:" the parser goes on at "b:".
        if (!url) {
            return Inline{match.capturedLength(), CMARK_NODE_TEXT, match.captured(), {}};
        }
        // The pack is left out, so ":cats~wave:" has ":wave:" as alt and title.
        const QString name = QLatin1Char(':') + shortCode + QLatin1Char(':');
        return Inline{match.capturedLength(), CMARK_NODE_HTML_INLINE,
                      QStringLiteral("<img data-mx-emoticon=\"\" src=\"") +
                          htmlAttributeEscape(*url) + QStringLiteral("\" alt=\"") +
                          htmlAttributeEscape(name) + QStringLiteral("\" title=\"") +
                          htmlAttributeEscape(name) +
                          QStringLiteral("\" height=\"32\" vertical-align=\"middle\" />"),
                      name};
    }

    // index has to be a position in inlineText.text, the string the scanner was built from, and
    // text has to be that same string.
    std::optional<Inline> pill(const QString &text, qsizetype index) {
        const std::optional<qsizetype> end = inlineText.ids->idEnd(index);
        if (!end) {
            return std::nullopt;
        }
        const QString id = text.mid(index, *end - index);
        // In "x@a:b.org" the id follows a letter and becomes plain text. Consuming it whole keeps
        // the parser from finding markup or a mention inside it.
        if (!followsIdSeparator(text, index)) {
            return Inline{id.size(), CMARK_NODE_TEXT, id, {}};
        }
        return Inline{id.size(), CMARK_NODE_HTML_INLINE, pillHtml(id), id};
    }

    std::optional<Inline> mention(const QString &text, qsizetype index) {
        const std::optional<qsizetype> end = inlineText.ids->mentionEnd(index);
        if (!end) {
            return std::nullopt;
        }
        const QString mentionText = text.mid(index, *end - index);
        // Without a resolver, mentions are treated as unresolved and stay text.
        const std::optional<QString> userId =
            getMention ? getMention(mentionText) : std::optional<QString>();
        if (!followsIdSeparator(text, index) || !userId) {
            return Inline{mentionText.size(), CMARK_NODE_TEXT, mentionText, {}};
        }
        // The link goes to the resolved id, while the visible text stays as it was written.
        return Inline{
            mentionText.size(), CMARK_NODE_HTML_INLINE,
            QStringLiteral("<a href=\"") + htmlAttributeEscape(matrixPermalinkPrefix() + *userId) +
                QStringLiteral("\">") + htmlTextEscape(mentionText) + QStringLiteral("</a>"),
            mentionText};
    }

    std::optional<Inline> inlineMaths(const QString &text, qsizetype index) {
        const QRegularExpressionMatch match = matchAt(inlineMathsPattern(), text, index);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const QString latex = match.captured(1);
        // The consumed length includes both dollars, the formula does not: "$x$" takes 3 units and
        // yields "x".
        return Inline{match.capturedLength(), CMARK_NODE_HTML_INLINE,
                      QStringLiteral("<span data-mx-maths=\"") + mathsAttribute(latex) +
                          QStringLiteral("\"><code>") + htmlTextEscape(latex) +
                          QStringLiteral("</code></span>"),
                      latex};
    }
};

namespace {

using State = MatrixMarkdownExtension::State;

State &stateOf(cmark_syntax_extension *extension) {
    return *static_cast<State *>(cmark_syntax_extension_get_private(extension));
}

cmark_node *spoilerDelimiter(cmark_inline_parser *parser) {
    // A lone "|" (a table row's outline, kept as text beyond the table's bounds) delimits
    // nothing: left to the parser, it joins the text around it instead of being a node of
    // its own, which thousands of such rows made a great many of.
    if (cmark_inline_parser_peek_at(parser, cmark_inline_parser_get_offset(parser) + 1) != '|') {
        return nullptr;
    }
    int leftFlanking = 0;
    int rightFlanking = 0;
    int punctuationBefore = 0;
    int punctuationAfter = 0;
    // Scanning also moves the parser past the whole run. Just a run of exactly two can become a
    // delimiter; "|||" stays text.
    const int count = cmark_inline_parser_scan_delimiters(
        parser, INT_MAX, '|', &leftFlanking, &rightFlanking, &punctuationBefore, &punctuationAfter);
    cmark_node *node = newNode(CMARK_NODE_TEXT, QString(count, QLatin1Char('|')));
    if (count == 2 && (leftFlanking || rightFlanking)) {
        // A left-flanking run may open and a right-flanking one may close. The node holds the bars
        // as text, so a "||" that finds no partner shows as written.
        cmark_inline_parser_push_delimiter(parser, '|', leftFlanking, rightFlanking, node);
    }
    return node;
}

cmark_node *matchInline(cmark_syntax_extension *extension, cmark_parser *, cmark_node *block,
                        unsigned char character, cmark_inline_parser *parser) {
    // Spoilers work on the parser's delimiters and need no decoded text, so they branch off before
    // the load.
    if (character == '|') {
        return spoilerDelimiter(parser);
    }
    State &state = stateOf(extension);
    state.inlineText.load(block, *cmark_inline_parser_get_chunk(parser));
    const QString &text = state.inlineText.text;
    const qsizetype index =
        state.inlineText.indexOfByte[size_t(cmark_inline_parser_get_offset(parser))];
    // A negative index means the offset lies inside a multi-byte character; null hands the
    // character back to the parser.
    if (index < 0) {
        return nullptr;
    }
    std::optional<State::Inline> found;
    switch (character) {
    case ':':
        found = state.emote(text, index);
        break;
    case '@':
        // The id is tried first because a mention would match its beginning: "@a" in "@a:x.org".
        found = state.pill(text, index);
        if (!found) {
            found = state.mention(text, index);
        }
        break;
    case '#':
        found = state.pill(text, index);
        break;
    case '$':
        found = state.inlineMaths(text, index);
        break;
    default:
        break;
    }
    if (!found) {
        return nullptr;
    }
    // The parser counts bytes, so the position after the match is mapped back. In "é@a:x.org" the
    // match starts at index 1 and is 8 long; index 9 maps to byte 10, the end.
    cmark_inline_parser_set_offset(
        parser, int(state.inlineText.byteOfIndex[size_t(index + found->length)]));
    return state.newInline(*found);
}

// Closes a spoiler: a reason before the first "|" of the leading text becomes the
// attribute, and the delimiters become the span's tags.
delimiter *insertSpoiler(cmark_syntax_extension *, cmark_parser *, cmark_inline_parser *parser,
                         delimiter *opener, delimiter *closer) {
    // Read now because removing the closer below frees it. The parser carries on from the returned
    // delimiter.
    delimiter *next = closer->next;
    cmark_node *open = opener->inl_text;
    cmark_node *close = closer->inl_text;

    std::vector<cmark_node *> leading;
    QString leadingText;
    // The text may be split over several nodes, so they are joined for the search. The first node
    // of another type ends it, so a bar after markup does not set off a reason.
    for (cmark_node *node = cmark_node_next(open);
         node && node != close && cmark_node_get_type(node) == CMARK_NODE_TEXT;
         node = cmark_node_next(node)) {
        leading.push_back(node);
        leadingText += literalOf(node);
    }
    QString reason;
    const qsizetype bar = leadingText.indexOf(QLatin1Char('|'));
    // A bar at position 0 leaves the reason empty and stays in the text.
    if (bar > 0) {
        reason = leadingText.left(bar);
        qsizetype consumed = 0;
        for (cmark_node *node : leading) {
            const QString literal = literalOf(node);
            // With nodes "wh" and "y|secret" bar is 3: the first node is emptied and the second
            // keeps mid(3 - 2 + 1), "secret". A node that ends right before the bar is emptied as
            // well, and the bar is then cut from the next one.
            if (consumed + literal.size() <= bar) {
                consumed += literal.size();
                setLiteral(node, QString());
                continue;
            }
            setLiteral(node, literal.mid(bar - consumed + 1));
            break;
        }
    }
    bool empty = true;
    for (cmark_node *node = cmark_node_next(open); node && node != close;
         node = cmark_node_next(node)) {
        // Text nodes emptied above do not count as content.
        if (cmark_node_get_type(node) != CMARK_NODE_TEXT || !literalOf(node).isEmpty()) {
            empty = false;
            break;
        }
    }
    // A span without content is closed within its start tag, and the closing node then gets an
    // empty literal.
    const QString startTag = QStringLiteral("<span data-mx-spoiler=\"") +
                             htmlAttributeEscape(reason) +
                             (empty ? QStringLiteral("\" />") : QStringLiteral("\">"));
    // The two delimiter nodes become the tags where they stand, so the content between them does
    // not have to move.
    cmark_node_set_type(open, CMARK_NODE_HTML_INLINE);
    setLiteral(open, startTag);
    cmark_node_set_type(close, CMARK_NODE_HTML_INLINE);
    setLiteral(close, empty ? QString() : QStringLiteral("</span>"));

    // Delimiters left between the pair go too, so that an unmatched "*" inside cannot pair with
    // one outside and overlap the span. previous is read first because removal frees the
    // delimiter.
    for (delimiter *d = closer; d && d != opener;) {
        delimiter *previous = d->previous;
        cmark_inline_parser_remove_delimiter(parser, d);
        d = previous;
    }
    cmark_inline_parser_remove_delimiter(parser, opener);
    return next;
}

int lineEnd(const unsigned char *input, int length) {
    int end = length;
    while (end > 0 && (input[end - 1] == '\n' || input[end - 1] == '\r')) {
        --end;
    }
    return end;
}

// Takes the rest of the line for a maths block, so that nothing else opens on it.
QString takeLine(cmark_parser *parser, unsigned char *input, int length) {
    const int offset = cmark_parser_get_offset(parser);
    // The maximum keeps the length from turning negative when the parser already stands past the
    // text of the line.
    const int end = std::max(offset, lineEnd(input, length));
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char *>(input) + offset, end - offset);
    // The last argument makes the parser count bytes instead of columns, which fits the length of
    // the text taken.
    cmark_parser_advance_offset(parser, reinterpret_cast<const char *>(input), end - offset, 0);
    return line;
}

cmark_node *openMathsBlock(cmark_syntax_extension *extension, int indented, cmark_parser *parser,
                           cmark_node *container, unsigned char *input, int length) {
    State &state = stateOf(extension);
    // Indented lines are left to the parser, and a maths block does not open inside another.
    if (indented || cmark_parser_is_blank(parser) ||
        cmark_node_get_syntax_extension(container) == extension) {
        return nullptr;
    }
    const int offset = cmark_parser_get_offset(parser);
    const int first = cmark_parser_get_first_nonspace(parser);
    if (first - offset > 3 || first + 1 >= length || input[first] != '$' ||
        input[first + 1] != '$') {
        return nullptr;
    }
    // Up to three characters of indentation are accepted, and they must be spaces; a tab rules the
    // block out.
    for (int i = offset; i < first; ++i) {
        if (input[i] != ' ') {
            return nullptr;
        }
    }
    cmark_node *node =
        cmark_parser_add_child(parser, container, CMARK_NODE_CUSTOM_BLOCK, first + 1);
    // Marks the node as this extension's, which makes the parser ask continueMathsBlock about
    // later lines and lets finishDocument recognise it.
    cmark_node_set_syntax_extension(node, extension);
    MathsBlock &block = state.mathsBlocks[node];
    const QString line = takeLine(parser, input, length);
    const QRegularExpressionMatch end = mathsBlockEndPattern().match(line);
    // A lone "$$" matches the end pattern too, but captures nothing, so it opens a block. "$$x$$"
    // captures "$$x" and is closed at once.
    if (end.hasMatch() && !end.captured(1).trimmed().isEmpty()) {
        block.lines.append(end.captured(1));
        block.closed = true;
    } else {
        block.lines.append(line);
    }
    return node;
}

int continueMathsBlock(cmark_syntax_extension *extension, cmark_parser *parser,
                       unsigned char *input, int length, cmark_node *container) {
    State &state = stateOf(extension);
    const auto found = state.mathsBlocks.find(container);
    // Returning 0 ends the block, and the parser then handles the line as ordinary input.
    if (found == state.mathsBlocks.end() || found->second.closed) {
        return 0;
    }
    MathsBlock &block = found->second;
    // Lines are taken whatever they hold, blank ones included, until one ends in "$$".
    const QString line = takeLine(parser, input, length);
    const QRegularExpressionMatch end = mathsBlockEndPattern().match(line);
    if (end.hasMatch()) {
        block.lines.append(end.captured(1));
        block.closed = true;
    } else {
        block.lines.append(line);
    }
    // The closing line still belongs to the block, so it returns 1 as well; the closed flag takes
    // effect on the next line.
    return 1;
}

// The lines live in State::mathsBlocks, not in the tree, so the node refuses each child type and
// nothing nests in it.
int canContainNothing(cmark_syntax_extension *, cmark_node *, cmark_node_type) {
    return 0;
}

// Walks the parents up to the root; the node's own type does not count.
bool hasAncestor(cmark_node *node, std::initializer_list<cmark_node_type> types) {
    for (cmark_node *parent = cmark_node_parent(node); parent; parent = cmark_node_parent(parent)) {
        if (std::find(types.begin(), types.end(), cmark_node_get_type(parent)) != types.end()) {
            return true;
        }
    }
    return false;
}

// Whether the text of this node begins where a Matrix id may begin.
bool startsAfterIdSeparator(cmark_node *text) {
    cmark_node *previous = cmark_node_previous(text);
    // The start of a block is a fitting place, the start of an inline such as emphasis is not: in
    // "*!r:x.org*" the id stays text.
    if (!previous) {
        const cmark_node *parent = cmark_node_parent(text);
        return parent && (cmark_node_get_type(const_cast<cmark_node *>(parent)) &
                          CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
    }
    const cmark_node_type type = cmark_node_get_type(previous);
    if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
        return true;
    }
    if (type == CMARK_NODE_TEXT) {
        const QString literal = literalOf(previous);
        // An empty node, such as one insertSpoiler has cleared, says nothing about what comes
        // before, so the node ahead of it decides.
        return literal.isEmpty() ? startsAfterIdSeparator(previous) : isIdSeparator(literal.back());
    }
    return false;
}

// "!" starts an image in the parser's own inline syntax, so room ids are linked in the
// finished text instead of while parsing.
void linkRoomIds(State &state, cmark_node *text) {
    const QString literal = literalOf(text);
    const MatrixIdScanner ids(literal);
    // written is the end of the part already moved into new nodes, from is where the search goes
    // on. In "see !r:x.org now" the id spans 4 to 12: "see " and the link are inserted before the
    // node, which itself keeps " now".
    qsizetype written = 0;
    qsizetype from = 0;
    qsizetype bang;
    while ((bang = literal.indexOf(QLatin1Char('!'), from)) >= 0) {
        const std::optional<qsizetype> end = ids.idEnd(bang);
        if (!end) {
            from = bang + 1;
            continue;
        }
        // Moves past the id even when it is not linked, so another "!" inside it cannot start a
        // link.
        from = *end;
        // The tree is consulted just for an id at position 0, which comes before anything has been
        // inserted ahead of this node.
        const bool separated =
            bang > 0 ? isIdSeparator(literal[bang - 1]) : startsAfterIdSeparator(text);
        if (!separated) {
            continue;
        }
        if (bang > written) {
            cmark_node_insert_before(
                text, newNode(CMARK_NODE_TEXT, literal.mid(written, bang - written)));
        }
        const QString id = literal.mid(bang, *end - bang);
        cmark_node_insert_before(
            text, state.newInline({id.size(), CMARK_NODE_HTML_INLINE, pillHtml(id), id}));
        written = from;
    }
    if (written > 0) {
        setLiteral(text, literal.mid(written));
    }
}

cmark_node *postprocess(cmark_syntax_extension *extension, cmark_parser *, cmark_node *document) {
    // Nodes are collected first and changed after the walk, because linkRoomIds inserts siblings
    // that would disturb a running iterator.
    std::vector<cmark_node *> texts;
    cmark_iter *iter = cmark_iter_new(document);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node *node = cmark_iter_get_node(iter);
        // Text in a link is skipped because links cannot nest, and text in an image because it
        // ends up as plain alt text.
        if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_TEXT &&
            literalOf(node).contains(QLatin1Char('!')) &&
            !hasAncestor(node, {CMARK_NODE_LINK, CMARK_NODE_IMAGE})) {
            texts.push_back(node);
        }
    }
    cmark_iter_free(iter);
    for (cmark_node *text : texts) {
        linkRoomIds(stateOf(extension), text);
    }
    // Null tells cmark to keep the same document root.
    return nullptr;
}

QString withoutLineBreakPlaceholders(QString text) {
    return text.replace(QChar(placeholders::lineBreak), QLatin1Char('\n'));
}

bool holdsOnlyLineBreakPlaceholders(cmark_node *paragraph) {
    QString text;
    for (cmark_node *child = cmark_node_first_child(paragraph); child;
         child = cmark_node_next(child)) {
        if (cmark_node_get_type(child) != CMARK_NODE_TEXT) {
            return false;
        }
        text += literalOf(child);
    }
    // The emptiness test is needed because all_of holds for an empty range, and a paragraph
    // without text is no line break.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QChar(placeholders::lineBreak);
    });
}

void replaceWithHtmlBlock(cmark_node *node, const QString &html) {
    // The new block takes its place first, since freeing the old node unlinks it and frees its
    // children. The caller's pointer is dead afterwards.
    cmark_node_insert_before(node, newNode(CMARK_NODE_HTML_BLOCK, html));
    cmark_node_free(node);
}

} // namespace

MatrixMarkdownExtension::MatrixMarkdownExtension(EmotePacksProvider getEmotePacks,
                                                 MentionResolver getMention)
    : state(std::make_unique<State>()) {
    state->getEmotePacks = std::move(getEmotePacks);
    state->getMention = std::move(getMention);
    cmark_mem *mem = cmark_get_default_mem_allocator();
    cmark_syntax_extension *extension = cmark_syntax_extension_new("zavivari-matrix");
    cmark_llist *specialCharacters = nullptr;
    // matchInline is called for these characters, so a new one needs an entry here as well as a
    // case there.
    for (const char c : {'|', ':', '@', '#', '$'}) {
        specialCharacters = cmark_llist_append(mem, specialCharacters,
                                               reinterpret_cast<void *>(static_cast<uintptr_t>(c)));
    }
    cmark_syntax_extension_set_special_inline_chars(extension, specialCharacters);
    cmark_syntax_extension_set_match_inline_func(extension, matchInline);
    cmark_syntax_extension_set_inline_from_delim_func(extension, insertSpoiler);
    cmark_syntax_extension_set_open_block_func(extension, openMathsBlock);
    cmark_syntax_extension_set_match_block_func(extension, continueMathsBlock);
    cmark_syntax_extension_set_can_contain_func(extension, canContainNothing);
    cmark_syntax_extension_set_postprocess_func(extension, postprocess);
    // No free function is given, because the unique_ptr owns the State.
    cmark_syntax_extension_set_private(extension, state.get(), nullptr);
    state->extension = extension;
}

MatrixMarkdownExtension::~MatrixMarkdownExtension() {
    // The body runs before the members are destroyed, so the extension goes while the State it
    // points to still exists.
    cmark_syntax_extension_free(cmark_get_default_mem_allocator(), state->extension);
}

// The extension stays owned by this object: callers must not free it, nor use it once the object
// is gone.
cmark_syntax_extension *MatrixMarkdownExtension::syntaxExtension() const {
    return state->extension;
}

void MatrixMarkdownExtension::finishDocument(cmark_node *document) {
    // Nodes are sorted by kind during the walk and edited after it. Freeing one does not
    // invalidate another list's pointers: maths blocks take no children, and line break paragraphs
    // hold nothing but text.
    std::vector<cmark_node *> mathsBlocks;
    std::vector<cmark_node *> codeBlocks;
    std::vector<cmark_node *> lineBreakParagraphs;
    std::vector<cmark_node *> hardBreaks;
    std::vector<cmark_node *> inlineHtmlInImages;
    cmark_iter *iter = cmark_iter_new(document);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER) {
            continue;
        }
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_CUSTOM_BLOCK:
            if (cmark_node_get_syntax_extension(node) == state->extension) {
                mathsBlocks.push_back(node);
            }
            break;
        case CMARK_NODE_CODE_BLOCK:
            codeBlocks.push_back(node);
            break;
        case CMARK_NODE_PARAGRAPH:
            if (holdsOnlyLineBreakPlaceholders(node)) {
                lineBreakParagraphs.push_back(node);
            }
            break;
        case CMARK_NODE_LINEBREAK:
            // Inside an image the renderer writes a break into the alt text as a space, so it can
            // stay as it is.
            if (!hasAncestor(node, {CMARK_NODE_IMAGE})) {
                hardBreaks.push_back(node);
            }
            break;
        case CMARK_NODE_HTML_INLINE:
            if (hasAncestor(node, {CMARK_NODE_IMAGE})) {
                inlineHtmlInImages.push_back(node);
            }
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);

    for (cmark_node *node : mathsBlocks) {
        // Lines "$$a" and "b" are joined, and mid(2) drops the opening dollars. Trimming has to
        // come first, because the first line may begin with spaces that would shift them.
        const QString body = withoutLineBreakPlaceholders(
            state->mathsBlocks[node].lines.join(QLatin1Char('\n')).trimmed());
        const QString latex = body.mid(2).trimmed();
        replaceWithHtmlBlock(node, QStringLiteral("<div data-mx-maths=\"") + mathsAttribute(latex) +
                                       QStringLiteral("\"><pre><code>") + htmlTextEscape(latex) +
                                       QStringLiteral("</code></pre></div>\n"));
    }
    for (cmark_node *node : codeBlocks) {
        const QString literal = literalOf(node);
        if (literal.contains(QChar(placeholders::lineBreak))) {
            setLiteral(node, withoutLineBreakPlaceholders(literal));
        }
    }
    // The renderer would follow "<br />" with a newline, which the converter would turn
    // into a second line break.
    for (cmark_node *node : hardBreaks) {
        cmark_node_insert_before(node, newNode(CMARK_NODE_HTML_INLINE, QStringLiteral("<br />")));
        cmark_node_free(node);
    }
    for (cmark_node *node : inlineHtmlInImages) {
        const auto plain = state->plainTexts.find(node);
        // The renderer would put the tags, escaped, into the alt text. Inline HTML without an
        // entry, such as raw tags in the source, becomes empty text.
        const QString text = plain != state->plainTexts.end() ? plain->second : QString();
        cmark_node_set_type(node, CMARK_NODE_TEXT);
        setLiteral(node, text);
    }
    for (cmark_node *node : lineBreakParagraphs) {
        qsizetype count = 0;
        for (cmark_node *child = cmark_node_first_child(node); child;
             child = cmark_node_next(child)) {
            count += literalOf(child).size();
        }
        // One tag per placeholder, however they are split over text nodes: nodes of two and one
        // give three tags.
        replaceWithHtmlBlock(node, QStringLiteral("<br/>").repeated(count) + QLatin1Char('\n'));
    }
}

} // namespace zv
