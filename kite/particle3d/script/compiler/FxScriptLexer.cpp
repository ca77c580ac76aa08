/*
 * Cuts script text into tokens with a state machine that reads one character at a time. openLexer
 * gathers a lexeme and passes it to setToken, which picks the type from the lexeme's text alone
 * and appends the token. previous holds the preceding character and decides comments, escapes and
 * the line count, so it must be updated last in each round. Comments are recognised only where a
 * token could start, so a//b stays one word.
 */
#include "kite/particle3d/script/compiler/FxScriptLexer.h"

#include <cstdio>

namespace kite {

namespace {

enum class FxScriptLexerState
{
    Ready,
    LineComment,
    BlockComment,
    Word,
    Quote,
    Variable,
    PossibleComment,
};

bool fxScriptLexerIsNewline(signed char c)
{
    return c == '\n' || c == '\r';
}

// \r satisfies both this test and the newline test, so callers must test for a newline first;
// otherwise a \r would end a word without giving a Newline token.
bool fxScriptLexerIsWhitespace(signed char c)
{
    return c == '\t' || c == '\r' || c == ' ';
}

} // namespace

void FxScriptLexer::openLexer(const std::string& text, const std::string& source, std::vector<FxScriptToken*>& tokens)
{
    using State = FxScriptLexerState;
    State state = State::Ready;
    std::string lexeme;
    signed char previous = '\0';
    int line = 1;

    for (char raw : text) {
        const signed char c = static_cast<signed char>(raw);
        // "/" starts a word that may still turn into a comment.
        if (state == State::PossibleComment) {
            if (c == '/' && previous == '/') {
                lexeme.clear();
                state = State::LineComment;
            } else if (c == '*' && previous == '/') {
                lexeme.clear();
                state = State::BlockComment;
            } else {
                // The switch below then handles this same character in the Word case, so a slash
                // followed by a space gives the word /.
                state = State::Word;
            }
        }

        switch (state) {
        case State::Ready:
            if (c == '/' && previous == '/') {
                lexeme.clear();
                state = State::LineComment;
            } else if (c == '*' && previous == '/') {
                lexeme.clear();
                state = State::BlockComment;
            } else if (c == '"') {
                lexeme = "\"";
                state = State::Quote;
            } else if (fxScriptLexerIsNewline(c)) {
                lexeme.assign(1, raw);
                setToken(lexeme, line, source, &tokens);
            } else if (c == '$') {
                lexeme = "$";
                state = State::Variable;
            } else if (!fxScriptLexerIsWhitespace(c)) {
                lexeme.assign(1, raw);
                state = c == '/' ? State::PossibleComment : State::Word;
            }
            break;
        case State::LineComment:
            // The line end ends the comment and gives no token of its own.
            if (fxScriptLexerIsNewline(c))
                state = State::Ready;
            break;
        case State::BlockComment:
            if (c == '/' && previous == '*')
                state = State::Ready;
            break;
        case State::Word:
        case State::Variable:
            if (fxScriptLexerIsNewline(c)) {
                setToken(lexeme, line, source, &tokens);
                lexeme.assign(1, raw);
                setToken(lexeme, line, source, &tokens);
                state = State::Ready;
            } else if (fxScriptLexerIsWhitespace(c)) {
                setToken(lexeme, line, source, &tokens);
                state = State::Ready;
            } else if (c == '{' || c == '}' || c == ':') {
                // A delimiter ends the word and is a token itself: box{ gives box and {.
                setToken(lexeme, line, source, &tokens);
                lexeme.assign(1, raw);
                setToken(lexeme, line, source, &tokens);
                state = State::Ready;
            } else {
                lexeme += raw;
            }
            break;
        case State::Quote:
            if (c == '\\') {
                // Kept only when the next character is not a quote.
            } else if (c == '"') {
                // An escaped quote is added without its backslash and does not end the text, so
                // a\"b is stored as a"b. Before another character the backslash is kept. Line ends
                // are stored too, so a quote may span lines and then carries the number of its
                // last line.
                lexeme += '"';
                if (previous != '\\') {
                    setToken(lexeme, line, source, &tokens);
                    state = State::Ready;
                }
            } else {
                if (previous == '\\')
                    lexeme += '\\';
                lexeme += raw;
            }
            break;
        case State::PossibleComment:
            break; // resolved above
        }

        // \r\n counts once: the \r steps the line and the \n after it does not. This runs after
        // the switch, so a newline token carries the number of the line it ends.
        if (c == '\r' || (c == '\n' && previous != '\r'))
            ++line;
        previous = c;
    }

    // A word or variable at the very end has no delimiter after it and is emitted here; an
    // unclosed quote gives a message and no token.
    if ((state == State::Word || state == State::Variable) && !lexeme.empty())
        setToken(lexeme, line, source, &tokens);
    else if (state == State::Quote)
        std::printf("Exception\n");
}

void FxScriptLexer::setToken(const std::string& lexeme, int line, const std::string& source,
                             std::vector<FxScriptToken*>* tokens)
{
    auto* token = new FxScriptToken();
    token->lexeme = lexeme;
    token->line = static_cast<uint32_t>(line);
    token->file = source;

    // Lexemes are compared whole, so a quoted {, three characters with its quotes, becomes a Quote
    // and not a brace.
    if (lexeme.size() == 1 && fxScriptLexerIsNewline(lexeme[0])) {
        if (!tokens->empty() && tokens->back()->type == FxTokenType::Newline) {
            delete token;
            return;
        }
        token->type = FxTokenType::Newline;
    } else if (lexeme == "{") {
        token->type = FxTokenType::LeftBrace;
    } else if (lexeme == "}") {
        token->type = FxTokenType::RightBrace;
    } else if (lexeme == ":") {
        token->type = FxTokenType::Colon;
    } else if (!lexeme.empty() && lexeme[0] == '$') {
        token->type = FxTokenType::Variable;
    } else if (lexeme.size() >= 2 && lexeme.front() == '"' && lexeme.back() == '"') {
        token->type = FxTokenType::Quote;
    } else {
        token->type = FxTokenType::Word;
    }
    tokens->push_back(token);
}

} // namespace kite
