#pragma once
// The node graph of a VRML 1.0, Inventor 2.1 or VRML 2.0 text: nodes with
// their fields, DEF and USE resolved to shared nodes. Field values are kept as
// the span of text they occupy and converted only when read, so that the large
// point and index arrays cost one pass of scanning. PROTO and EXTERNPROTO
// declarations and ROUTE statements are checked for balance and passed over.
#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace QVD {

class qelVRMLScene
{
public:
    struct Node;

    struct Field
    {
        std::string_view name;
        // The text the value spans; its words and strings are the value of a
        // field that holds no nodes.
        std::string_view text;
        std::vector<Node*> nodes;
    };

    struct Node
    {
        std::string_view type;
        std::vector<Field> fields;
        // Nodes written directly in the body (VRML 1.0 and Inventor).
        std::vector<Node*> children;

        const Field* field(std::string_view name) const;
        // The first node of the field, null when it has none.
        Node* fieldNode(std::string_view name) const;
    };

    // Parses the whole text after its header line; false with `error` set when
    // the text is not well formed (unbalanced, truncated, unexpected token,
    // nested too deeply). The text must outlive the scene.
    bool parse(std::string_view text, std::string& error);

    const std::vector<Node*>& roots() const { return m_roots; }

    // Calls f(word) for each word or string of a field value, in order.
    template <class F>
    static void forEachAtom(std::string_view text, F&& f);
    // Calls f(value) for each number of a field value, in order; false at the
    // first word that is not one (the values before it were passed on).
    template <class F>
    static bool forEachNumber(std::string_view text, F&& f);
    template <class F>
    static bool forEachInteger(std::string_view text, F&& f);
    static bool readNumbers(std::string_view text, std::vector<double>& out)
    {
        return forEachNumber(text, [&out](double v) { out.push_back(v); });
    }
    static bool readIntegers(std::string_view text, std::vector<long long>& out)
    {
        return forEachInteger(text, [&out](long long v) { out.push_back(v); });
    }
    // The first string of a field value, without its quotes and with its
    // backslash escapes resolved; empty when there is none.
    static std::string firstString(std::string_view text);

    // The lexical pieces of the text: white space includes commas; '#' starts
    // a comment to the line end outside strings.
    enum class TokenKind
    {
        End,
        Word,
        String,
        OpenBrace,
        CloseBrace,
        OpenBracket,
        CloseBracket,
        Other
    };
    struct Token
    {
        TokenKind kind = TokenKind::End;
        std::string_view text;
    };
    class Lexer
    {
    public:
        explicit Lexer(std::string_view text) : m_text(text) {}
        Token next();
        Token peek();
        // Passes over numbers, blanks and commas (the bulk of point and index
        // arrays) without making tokens; nothing while a token is peeked.
        void skipNumbers();
        bool unterminatedString() const { return m_unterminated; }

    private:
        Token scan();
        std::string_view m_text;
        std::size_t m_pos = 0;
        Token m_peek;
        bool m_hasPeek = false;
        bool m_unterminated = false;
    };

    // Character classes of the lexical rules.
    enum CharClass : unsigned char
    {
        Plain = 0,
        Separator = 1,    // blank or comma
        Punctuation = 2,  // { } [ ] " # ( ) |
        Control = 4       // other bytes below 0x20
    };
    static unsigned char charClass(unsigned char c) { return kCharClasses[c]; }

    // The next word of a value made of words only; false at its end, and
    // with `word` empty at a string, bracket or other punctuation.
    static bool nextWord(const char*& p, const char* end, std::string_view& word);

private:
    static const std::array<unsigned char, 256> kCharClasses;
    static bool parseIntegerWord(std::string_view word, long long& value);
    static bool parseNumberWord(std::string_view word, double& value);

    bool parseStatement(Lexer& lex, const Token& first, std::vector<Node*>& into, int depth);
    bool parseNodeStatement(Lexer& lex, const Token& first, Node*& node, int depth);
    bool parseBody(Lexer& lex, Node& node, int depth);
    bool parseValue(Lexer& lex, Field& field, int depth);
    // Reads up to the token that closes an opening one already read.
    bool skipBalanced(Lexer& lex, TokenKind close);
    bool skipPrototype(Lexer& lex, bool external);
    bool fail(const std::string& message);

    std::deque<Node> m_nodes;
    std::vector<Node*> m_roots;
    std::unordered_map<std::string_view, Node*> m_defs;
    std::string m_error;
};

inline bool qelVRMLScene::nextWord(const char*& p, const char* end, std::string_view& word)
{
    for (;;) {
        while (p != end && charClass(static_cast<unsigned char>(*p)) == Separator)
            ++p;
        if (p == end)
            return false;
        if (*p != '#')
            break;
        while (p != end && *p != '\n')
            ++p;
    }
    const char* start = p;
    while (p != end && charClass(static_cast<unsigned char>(*p)) == Plain)
        ++p;
    word = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
}

template <class F>
bool qelVRMLScene::forEachNumber(std::string_view text, F&& f)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    std::string_view word;
    while (nextWord(p, end, word)) {
        double v = 0.0;
        if (!parseNumberWord(word, v))
            return false;
        f(v);
    }
    return true;
}

template <class F>
bool qelVRMLScene::forEachInteger(std::string_view text, F&& f)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    std::string_view word;
    while (nextWord(p, end, word)) {
        long long v = 0;
        if (!parseIntegerWord(word, v))
            return false;
        f(v);
    }
    return true;
}

template <class F>
void qelVRMLScene::forEachAtom(std::string_view text, F&& f)
{
    Lexer lex(text);
    for (Token t = lex.next(); t.kind != TokenKind::End; t = lex.next())
        if (t.kind == TokenKind::Word || t.kind == TokenKind::String)
            f(t.text);
}

}  // namespace QVD
