/*
 * Turns the text of a VRML or Inventor file into a graph of nodes, each with a type, child nodes
 * and named fields. A lexer cuts the text into tokens and holds one token of lookahead, which
 * decides whether a word starts a node or a field. Parsing is by recursive descent: parse hands
 * statements to parseStatement, and parseNodeStatement, parseBody and parseValue call one another
 * as nodes nest. Field values stay as raw stretches of the source, converted later by the static
 * helpers at the end. Nodes live in m_nodes and are linked by plain pointers, while a failing step
 * records its message through fail and returns false up the chain.
 */
#include "qel/meshio/qelVRMLScene.h"

#include "qel/io/qelTextScan.h"

namespace QVD {

namespace {

// Deeper nesting than any real file, shallow enough for the stack.
constexpr int kMaxDepth = 200;

// The comma counts as white space, so "1, 2" and "1 2" give the same tokens.
bool isSeparator(unsigned char c)
{
    return qelTextScan::isBlank(static_cast<char>(c)) || c == ',';
}

// These characters end a word even without white space before them: "Shape{" is a word and a
// brace.
bool isPunctuation(unsigned char c)
{
    return c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#' || c == '(' || c == ')' ||
           c == '|';
}

// Control bytes other than white space only occur in binary files.
bool isControl(unsigned char c)
{
    return c < 0x20 && !isSeparator(c);
}

// Characters of numbers and of the white space between them.
struct NumberTable
{
    // White space and the comma are in the table too, so one loop can run over a whole list of
    // numbers instead of stopping after each.
    bool plain[256] = {};
    NumberTable()
    {
        for (const unsigned char c : std::string_view("0123456789+-.eE \t\r\n,"))
            plain[c] = true;
    }
};
const NumberTable kNumberChars;

// Looks at the first character alone: "-1" and ".5" pass, "TRUE" does not, but "1abc" passes too.
// Real conversion is left to parseNumberWord and parseIntegerWord.
bool isNumberLike(std::string_view w)
{
    const char c = w.empty() ? '\0' : w.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// For error messages: cuts the text to 40 characters, marks the cut with dots and replaces control
// bytes, so a binary file cannot flood the message.
std::string quoted(std::string_view s)
{
    constexpr std::size_t kShown = 40;
    std::string shown(s.substr(0, kShown));
    for (char& c : shown)
        if (isControl(static_cast<unsigned char>(c)))
            c = '?';
    return "'" + shown + (s.size() > kShown ? "...'" : "'");
}

}  // namespace

// When a name occurs twice in a node, the first field wins. Null means the node has no such field.
const qelVRMLScene::Field* qelVRMLScene::Node::field(std::string_view name) const
{
    for (const Field& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Null covers two cases, a missing field and a field without a node, such as one set to NULL. Of a
// list of nodes it gives the first.
qelVRMLScene::Node* qelVRMLScene::Node::fieldNode(std::string_view name) const
{
    const Field* f = field(name);
    return f && !f->nodes.empty() ? f->nodes.front() : nullptr;
}

// Reads on from m_pos and knows nothing of m_peek, so callers go through next and peek to keep
// tokens in order. At the end of the text it returns an empty token, which they see as End.
qelVRMLScene::Token qelVRMLScene::Lexer::scan()
{
    const std::size_t n = m_text.size();
    while (m_pos < n) {
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
        if (isSeparator(c)) {
            ++m_pos;
        } else if (c == '#') {
            // A comment without a line end runs to the end of the text. The file's header line
            // starts with '#' and is dropped here as well.
            const std::size_t eol = m_text.find('\n', m_pos);
            m_pos = eol == std::string_view::npos ? n : eol + 1;
        } else {
            break;
        }
    }
    if (m_pos >= n)
        return {};
    const std::size_t start = m_pos;
    const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
    switch (c) {
    case '{':
        ++m_pos;
        return {TokenKind::OpenBrace, m_text.substr(start, 1)};
    case '}':
        ++m_pos;
        return {TokenKind::CloseBrace, m_text.substr(start, 1)};
    case '[':
        ++m_pos;
        return {TokenKind::OpenBracket, m_text.substr(start, 1)};
    case ']':
        ++m_pos;
        return {TokenKind::CloseBracket, m_text.substr(start, 1)};
    case '"': {
        std::size_t i = start + 1;
        // A backslash takes the next character with it, so an escaped quote does not close the
        // string. In "a\"b" the index goes 1, 2, 4, 5 and the token spans all six characters. The
        // bound keeps a final backslash from stepping past the end.
        while (i < n && m_text[i] != '"')
            i += (m_text[i] == '\\' && i + 1 < n) ? 2 : 1;
        if (i >= n) {
            // The result looks like the end of the file; the flag lets parse tell the two apart
            // when the string stands outside the nodes.
            m_unterminated = true;
            m_pos = n;
            return {};
        }
        m_pos = i + 1;
        return {TokenKind::String, m_text.substr(start, m_pos - start)};
    }
    default:
        break;
    }
    // Only parentheses, '|' and control bytes get here, the rest having been handled above. Taking
    // one byte makes sure the scan moves on.
    if (isPunctuation(c) || isControl(c)) {
        ++m_pos;
        return {TokenKind::Other, m_text.substr(start, 1)};
    }
    // The first character is known to be plain, so the word is never empty. A dot is plain too,
    // which makes "Node.event" a single word.
    while (m_pos < n && charClass(static_cast<unsigned char>(m_text[m_pos])) == Plain)
        ++m_pos;
    return {TokenKind::Word, m_text.substr(start, m_pos - start)};
}

// A fast path for long coordinate and index lists, which would otherwise be cut into a token per
// number. It stops at the first character no number uses, such as ']' or '#'.
void qelVRMLScene::Lexer::skipNumbers()
{
    // m_pos is already behind a peeked token, so skipping now would drop text that follows a token
    // not yet handed out.
    if (m_hasPeek)
        return;
    const std::size_t n = m_text.size();
    const char* p = m_text.data();
    std::size_t i = m_pos;
    // The letter 'e' belongs to numbers but also starts words: in "1 2 eye" this loop stops at
    // 'y', and the next one goes back to the 'e' so that the word comes out whole.
    while (i < n && kNumberChars.plain[static_cast<unsigned char>(p[i])])
        ++i;
    // Never stop inside a word: back up to its start.
    while (i > m_pos && i < n && !isSeparator(static_cast<unsigned char>(p[i])) &&
           !isPunctuation(static_cast<unsigned char>(p[i])) &&
           !isSeparator(static_cast<unsigned char>(p[i - 1])))
        --i;
    m_pos = i;
}

qelVRMLScene::Token qelVRMLScene::Lexer::next()
{
    if (m_hasPeek) {
        m_hasPeek = false;
        return m_peek;
    }
    return scan();
}

// Repeated calls give the same token until next takes it.
qelVRMLScene::Token qelVRMLScene::Lexer::peek()
{
    if (!m_hasPeek) {
        m_peek = scan();
        m_hasPeek = true;
    }
    return m_peek;
}

// Keeps the first message, the one nearest to the cause. The constant result lets callers report
// and leave in one statement.
bool qelVRMLScene::fail(const std::string& message)
{
    if (m_error.empty())
        m_error = message;
    return false;
}

bool qelVRMLScene::parse(std::string_view text, std::string& error)
{
    // Clearing the nodes invalidates pointers obtained from an earlier parse, so the roots and
    // names that refer to them go as well.
    m_nodes.clear();
    m_roots.clear();
    m_defs.clear();
    m_error.clear();
    Lexer lex(text);
    bool ok = true;
    for (Token t = lex.next(); ok && t.kind != TokenKind::End; t = lex.next())
        ok = parseStatement(lex, t, m_roots, 0);
    if (ok && lex.unterminatedString())
        ok = fail("VRML file format error: string without its closing quote");
    error = m_error;
    return ok;
}

// Handles one statement whose first token has already been taken. Prototypes, routes, NULL and a
// USE of an unknown name succeed without adding to the given list.
bool qelVRMLScene::parseStatement(Lexer& lex, const Token& first, std::vector<Node*>& into, int depth)
{
    if (first.kind != TokenKind::Word)
        return fail("VRML file format error: unexpected " + quoted(first.text));
    // Prototype bodies are passed over, not expanded: a later instance is read as an ordinary node
    // whose type is the prototype's name.
    if (first.text == "PROTO" || first.text == "EXTERNPROTO")
        return skipPrototype(lex, first.text == "EXTERNPROTO");
    if (first.text == "ROUTE") {
        // The three words are the source event, TO and the target event.
        for (int i = 0; i < 3; ++i)
            if (lex.next().kind != TokenKind::Word)
                return fail("VRML file format error: incomplete ROUTE");
        return true;
    }
    Node* node = nullptr;
    if (!parseNodeStatement(lex, first, node, depth))
        return false;
    if (node)
        into.push_back(node);
    return true;
}

// Success does not mean there is a node: NULL and a USE of an unknown name return true with node
// null.
bool qelVRMLScene::parseNodeStatement(Lexer& lex, const Token& first, Node*& node, int depth)
{
    node = nullptr;
    // Roots have depth 0 and each nested body adds one, so 201 nodes inside one another pass and
    // the next level fails.
    if (depth > kMaxDepth)
        return fail("VRML file format error: nodes nested too deeply");
    if (first.text == "NULL")
        return true;
    if (first.text == "USE") {
        const Token name = lex.next();
        if (name.kind != TokenKind::Word)
            return fail("VRML file format error: USE without a name");
        // A name never defined (or defined inside a prototype) stands for no node.
        const auto it = m_defs.find(name.text);
        // USE gives out the same Node rather than a copy, so a node can have several parents.
        node = it == m_defs.end() ? nullptr : it->second;
        return true;
    }
    std::string_view defName;
    Token type = first;
    if (first.text == "DEF") {
        const Token name = lex.next();
        type = lex.next();
        if (name.kind != TokenKind::Word || type.kind != TokenKind::Word)
            return fail("VRML file format error: DEF without a name and a node");
        // A name defined again replaces the earlier entry; a USE between the two definitions keeps
        // the first node.
        defName = name.text;
    }
    if (lex.next().kind != TokenKind::OpenBrace)
        return fail("VRML file format error: " + quoted(type.text) + " is not followed by '{'");
    // This reference is held while parseBody adds further nodes to m_nodes, and other nodes keep
    // such addresses. The container must therefore not move its elements when it grows.
    Node& created = m_nodes.emplace_back();
    created.type = type.text;
    if (!parseBody(lex, created, depth + 1))
        return false;
    // Registered once complete, so a node can never reach itself through USE.
    if (!defName.empty())
        m_defs[defName] = &created;
    node = &created;
    return true;
}

// Starts behind the opening brace and takes the closing one. Each word is sorted into child node,
// skipped statement, declaration or field, in that order.
bool qelVRMLScene::parseBody(Lexer& lex, Node& node, int depth)
{
    for (;;) {
        const Token t = lex.next();
        if (t.kind == TokenKind::CloseBrace)
            return true;
        if (t.kind == TokenKind::End)
            return fail("VRML file format error: the file ends inside " + quoted(node.type));
        if (t.kind != TokenKind::Word)
            return fail("VRML file format error: unexpected " + quoted(t.text) + " in " + quoted(node.type));
        // Tested before the lookahead, because a name and not a brace follows these words.
        if (t.text == "DEF" || t.text == "USE") {
            Node* child = nullptr;
            if (!parseNodeStatement(lex, t, child, depth))
                return false;
            if (child)
                node.children.push_back(child);
            continue;
        }
        if (t.text == "PROTO" || t.text == "EXTERNPROTO" || t.text == "ROUTE") {
            // Stays empty, as these three keywords add no node.
            std::vector<Node*> none;
            if (!parseStatement(lex, t, none, depth))
                return false;
            continue;
        }
        // In "field SFFloat size 1" the keyword is followed by a type and a name, and the value is
        // stored under "size". An event declaration such as "eventIn SFBool on" ends after the
        // name.
        const bool declaresValue = t.text == "field" || t.text == "exposedField";
        const bool declaresEvent = t.text == "eventIn" || t.text == "eventOut";
        Token name = t;
        if (declaresValue || declaresEvent) {
            const Token type = lex.next();
            name = lex.next();
            if (type.kind != TokenKind::Word || name.kind != TokenKind::Word)
                return fail("VRML file format error: incomplete declaration in " + quoted(node.type));
        }
        const Token after = lex.peek();
        if (after.kind == TokenKind::OpenBrace && !declaresValue && !declaresEvent) {
            Node* child = nullptr;
            // The brace was only peeked at, so parseNodeStatement still finds it as its next
            // token.
            if (!parseNodeStatement(lex, t, child, depth))
                return false;
            node.children.push_back(child);
            continue;
        }
        // Tested before events are left, since an event declaration can carry IS too. Both words
        // must be taken, or IS would be read as the next field's name. No field is stored.
        if (after.kind == TokenKind::Word && after.text == "IS") {
            lex.next();
            if (lex.next().kind != TokenKind::Word)
                return fail("VRML file format error: IS without a name");
            continue;
        }
        if (declaresEvent)
            continue;
        Field field;
        field.name = name.text;
        if (!parseValue(lex, field, depth))
            return false;
        node.fields.push_back(std::move(field));
    }
}

// Finds where a value ends without knowing the field's type, and stores its raw text, its nodes,
// or both for a bracketed list.
bool qelVRMLScene::parseValue(Lexer& lex, Field& field, int depth)
{
    const Token t = lex.peek();
    switch (t.kind) {
    case TokenKind::End:
        return fail("VRML file format error: the file ends in field " + quoted(field.name));
    // A field name without a value is kept with empty text. The brace stays unread, because
    // parseBody needs it to end the node.
    case TokenKind::CloseBrace:
        return true;
    case TokenKind::String:
        lex.next();
        // The quotes and backslashes are still in the text; firstString removes them.
        field.text = t.text;
        return true;
    case TokenKind::OpenBracket: {
        lex.next();
        const char* begin = t.text.data() + 1;
        for (;;) {
            // For "[0 1 2 -1]" this jumps straight to the bracket, and the field's text becomes "0
            // 1 2 -1".
            lex.skipNumbers();
            const Token u = lex.next();
            switch (u.kind) {
            case TokenKind::CloseBracket:
                // The text is everything between the brackets, comments included, so whoever reads
                // it has to expect them.
                field.text = std::string_view(begin, static_cast<std::size_t>(u.text.data() - begin));
                return true;
            case TokenKind::End:
                return fail("VRML file format error: the file ends in field " + quoted(field.name));
            case TokenKind::OpenBrace:
            case TokenKind::OpenBracket:
            case TokenKind::CloseBrace:
                return fail("VRML file format error: unexpected " + quoted(u.text) + " in field " +
                            quoted(field.name));
            case TokenKind::Word:
                // Other words need no action, as the raw text covers them. NULL entries leave no
                // gap in nodes.
                if (u.text == "DEF" || u.text == "USE" || u.text == "NULL" ||
                    lex.peek().kind == TokenKind::OpenBrace) {
                    Node* node = nullptr;
                    if (!parseNodeStatement(lex, u, node, depth))
                        return false;
                    if (node)
                        field.nodes.push_back(node);
                }
                break;
            // Strings arrive as whole tokens, so a ']' inside quotes does not end the list.
            default:
                break;
            }
        }
    }
    // A set of flags such as "(SIDES | TOP)" is checked for its closing parenthesis and consumed,
    // but its words are not stored: the field's text stays empty.
    case TokenKind::Other: {
        if (t.text != "(")
            return fail("VRML file format error: unexpected " + quoted(t.text) + " in field " +
                        quoted(field.name));
        lex.next();
        for (Token u = lex.next(); !(u.kind == TokenKind::Other && u.text == ")"); u = lex.next())
            if (u.kind != TokenKind::Word && u.kind != TokenKind::Other)
                return fail("VRML file format error: unbalanced '(' in field " + quoted(field.name));
        return true;
    }
    case TokenKind::Word: {
        lex.next();
        if (t.text == "DEF" || t.text == "USE" || t.text == "NULL" ||
            lex.peek().kind == TokenKind::OpenBrace) {
            Node* node = nullptr;
            if (!parseNodeStatement(lex, t, node, depth))
                return false;
            if (node)
                field.nodes.push_back(node);
            return true;
        }
        const char* end = t.text.data() + t.text.size();
        if (isNumberLike(t.text)) {
            // Values of several numbers need no brackets. In "translation 1 0 2.5 children" the
            // text becomes "1 0 2.5", and "children" stays peeked as the next field. A word such
            // as TRUE is taken alone.
            while (lex.peek().kind == TokenKind::Word && isNumberLike(lex.peek().text)) {
                const Token u = lex.next();
                end = u.text.data() + u.text.size();
            }
        }
        field.text = std::string_view(t.text.data(), static_cast<std::size_t>(end - t.text.data()));
        return true;
    }
    // What remains is '{' and ']', neither of which can begin a value.
    default:
        return fail("VRML file format error: unexpected " + quoted(t.text) + " in field " +
                    quoted(field.name));
    }
}

// The caller has already taken the opening bracket; close is what must match it. The top of the
// stack is the closer due next, so "[ { ]" fails at the ']'. With no recursion, nesting here needs
// no depth limit.
bool qelVRMLScene::skipBalanced(Lexer& lex, TokenKind close)
{
    std::vector<TokenKind> stack{close};
    while (!stack.empty()) {
        const Token t = lex.next();
        switch (t.kind) {
        case TokenKind::End:
            return fail("VRML file format error: the file ends inside a prototype");
        case TokenKind::OpenBrace:
            stack.push_back(TokenKind::CloseBrace);
            break;
        case TokenKind::OpenBracket:
            stack.push_back(TokenKind::CloseBracket);
            break;
        case TokenKind::CloseBrace:
        case TokenKind::CloseBracket:
            if (t.kind != stack.back())
                return fail("VRML file format error: unbalanced " + quoted(t.text) + " in a prototype");
            stack.pop_back();
            break;
        default:
            break;
        }
    }
    return true;
}

bool qelVRMLScene::skipPrototype(Lexer& lex, bool external)
{
    // The operands run from left to right, so the name is taken first and then the bracket.
    if (lex.next().kind != TokenKind::Word || lex.next().kind != TokenKind::OpenBracket)
        return fail("VRML file format error: prototype without a name and an interface");
    if (!skipBalanced(lex, TokenKind::CloseBracket))
        return false;
    const Token body = lex.next();
    if (!external) {
        if (body.kind != TokenKind::OpenBrace)
            return fail("VRML file format error: prototype without a body");
        return skipBalanced(lex, TokenKind::CloseBrace);
    }
    // The url is either one string or a bracketed list of them.
    if (body.kind == TokenKind::String)
        return true;
    if (body.kind != TokenKind::OpenBracket)
        return fail("VRML file format error: EXTERNPROTO without a url");
    return skipBalanced(lex, TokenKind::CloseBracket);
}

// Built once so that the word loop in scan needs a single lookup per character.
const std::array<unsigned char, 256> qelVRMLScene::kCharClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        classes[u] = isSeparator(u)     ? Separator
                     : isPunctuation(u) ? Punctuation
                     : isControl(u)     ? Control
                                        : Plain;
    }
    return classes;
}();

bool qelVRMLScene::parseNumberWord(std::string_view word, double& value)
{
    return !word.empty() && qelTextScan::parseDouble(word, value);
}

bool qelVRMLScene::parseIntegerWord(std::string_view word, long long& value)
{
    // Short plain integers directly; signs and overflow by the scanner.
    if (!word.empty() && word.size() < 18) {
        const bool negative = word[0] == '-';
        std::size_t i = negative ? 1 : 0;
        // A lone "-" has no digits and goes on to the scanner.
        bool digits = i < word.size();
        long long v = 0;
        for (; i < word.size() && digits; ++i) {
            // Characters below '0' wrap to huge unsigned values, so one comparison rejects both
            // sides. "-42" gives 4, then 42, then -42; "+7" fails at the sign and is left to the
            // scanner.
            const unsigned d = static_cast<unsigned>(word[i] - '0');
            digits = d < 10;
            v = v * 10 + d;
        }
        if (digits) {
            value = negative ? -v : v;
            return true;
        }
    }
    return !word.empty() && qelTextScan::parseInteger(word, value);
}

// Scans a field's raw text again and returns its first quoted string, skipping other tokens. No
// string and an empty string both give an empty result.
std::string qelVRMLScene::firstString(std::string_view text)
{
    Lexer lex(text);
    for (Token t = lex.next(); t.kind != TokenKind::End; t = lex.next()) {
        if (t.kind != TokenKind::String)
            continue;
        std::string s;
        // Safe to cut both quotes, since scan returns a String only once it has found the closing
        // one.
        const std::string_view inner = t.text.substr(1, t.text.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // The escaped character is taken as it is: \" becomes a quote and \n the letter n.
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            s.push_back(inner[i]);
        }
        return s;
    }
    return {};
}

}  // namespace QVD
