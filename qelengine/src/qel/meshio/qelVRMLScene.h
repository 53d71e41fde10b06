#pragma once
// The node graph of a VRML 1.0, Inventor 2.1 or VRML 2.0 text: nodes with
// their fields, DEF and USE resolved to shared nodes. Field values are kept as
// the span of text they occupy and converted only when read, so that the large
// point and index arrays cost one pass of scanning. PROTO and EXTERNPROTO
// declarations and ROUTE statements are checked for balance and passed over.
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
    // The numbers of a field value; false at the first word that is not one.
    static bool readNumbers(std::string_view text, std::vector<double>& out);
    static bool readIntegers(std::string_view text, std::vector<long long>& out);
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
        bool unterminatedString() const { return m_unterminated; }

    private:
        Token scan();
        std::string_view m_text;
        std::size_t m_pos = 0;
        Token m_peek;
        bool m_hasPeek = false;
        bool m_unterminated = false;
    };

private:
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

template <class F>
void qelVRMLScene::forEachAtom(std::string_view text, F&& f)
{
    Lexer lex(text);
    for (Token t = lex.next(); t.kind != TokenKind::End; t = lex.next())
        if (t.kind == TokenKind::Word || t.kind == TokenKind::String)
            f(t.text);
}

}  // namespace QVD
