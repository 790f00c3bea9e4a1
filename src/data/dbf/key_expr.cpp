/*
 * Compiles a FoxPro-style key or filter expression against a record layout into a tree of
 * ExprNode, then evaluates that tree against raw record bytes. Parser is a recursive descent with
 * one method per precedence level, from .OR. down to primaries, and it checks operand types as it
 * builds, so each node carries its result type and, for text, a width fixed at compile time.
 * evalNode, fieldValue and callValue walk the tree once per record, decoding each field at its
 * layout offset and carrying null and blank-date marks in the Value they return. Expression owns
 * the root: compile must run before evaluate, test and the other queries, all of which dereference
 * that root.
 */
#include "data/dbf/key_expr.h"

#include "data/dbf/dbf_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace lumbra::dbf {

namespace {

// Numbers are read and written in the C locale's form whatever the process locale:
// the program runs under the user's (decimal comma), and keys must not change with it.

// What strtod reads in the C locale: leading blanks, a sign, then as much of a number
// as there is; 0 when there is none.
double cNumber(std::string_view s)
{
    // from_chars takes neither leading blanks nor a '+', so both are skipped here and the sign is
    // applied afterwards. For example, " -1.5x" reads 1.5, which is then negated to -1.5. When no
    // digits follow, from_chars leaves v unchanged, so the result is 0.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    double v = 0;
    std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    return negative ? -v : v;
}

// printf's "%.*f" in the C locale; empty when it does not fit the buffer.
std::string fixedText(double v, int decimals)
{
    // Large enough for any double in fixed notation with up to 18 decimals (about 309 integer
    // digits, a sign and a point), which covers every value strOf passes after clamping.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// Used to match dotted operators and function names without regard to case.
std::string upperAscii(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Bounds on what an expression may ask for: FoxPro's own for STR() and literals;
// for whole texts and nesting, far past any key (240 bytes) or field (254).
constexpr long kMaxStrWidth = 255;        // STR() length
constexpr long kMaxDecimals = 18;         // STR() decimals
constexpr std::size_t kMaxLiteral = 255;  // a string literal
constexpr long kMaxText = 65535;          // any text result, and positions within it
constexpr int kMaxNesting = 64;           // parentheses, .NOT. and unary minus

// Eq is the "=" that compares text as a prefix; ExactEq is "==". Str, Num and Log are literals
// whose value sits in ExprNode::literal.
enum class Op {
    Field, Str, Num, Log, Call, Add, Sub, Mul, Div, Neg,
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge, And, Or, Not,
};

// NUL bytes count as blank along with spaces, so a zero-filled D field reads as a blank date
// rather than as a malformed one.
bool isBlank(const std::uint8_t *p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != 0)
            return false;
    return true;
}

bool allDigits(const std::uint8_t *p, std::size_t n)
{
    return std::all_of(p, p + n, [](std::uint8_t c) { return c >= '0' && c <= '9'; });
}

// Julian days of 0001-01-01 and 9999-12-31: DTOS writes only dates in between.
constexpr double kFirstDtosDay = 1721426;
constexpr double kLastDtosDay = 5373484;

}  // namespace

// Type and width are settled at parse time, and evaluation trusts them. The field and nullFlags
// members are copies taken from the layout, so the tree does not refer back to the layout after
// compile. The args vector owns the children.
struct ExprNode {
    Op op = Op::Log;
    ValueType type = ValueType::Logical;
    std::size_t width = 0;  // character results
    std::string name;       // function name
    Value literal;
    FieldInfo field;
    FieldInfo nullFlags;    // the _NullFlags field when the field is nullable
    std::vector<std::unique_ptr<ExprNode>> args;
    std::uint8_t codePage = 0;
};

namespace {

// Keeps references to the expression text and the layout, so both must outlive parse(). pos_ is
// the read cursor, and depth_ counts the levels that are currently open.
class Parser {
public:
    Parser(const std::string &text, const RecordLayout &layout) : s_(text), layout_(layout) {}

    // The whole text must be consumed. For "A B", A parses and then the leftover "B" fails.
    std::unique_ptr<ExprNode> parse()
    {
        auto n = parseOr();
        skipSpace();
        if (pos_ != s_.size())
            fail("texte inattendu « " + s_.substr(pos_) + " »");
        return n;
    }

private:
    // Throws ExprError with the whole expression prepended. Because it never returns, callers need
    // no value after calling it.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw ExprError("expression « " + s_ + " » : " + what);
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }

    // Matches a dotted operator such as ".AND." without regard to case.
    bool acceptDotted(const char *word)
    {
        // Compares an upper-cased slice of the input, so word must be given in upper case. ".and."
        // and ".And." both match ".AND.".
        skipSpace();
        const std::size_t n = std::strlen(word);
        if (pos_ + n > s_.size())
            return false;
        if (upperAscii(s_.substr(pos_, n)) != word)
            return false;
        pos_ += n;
        return true;
    }

    // Case-sensitive, exact token. At the end of the text the compare is non-zero, so nothing is
    // accepted.
    bool accept(const char *tok)
    {
        skipSpace();
        const std::size_t n = std::strlen(tok);
        if (s_.compare(pos_, n, tok) != 0)
            return false;
        pos_ += n;
        return true;
    }

    static std::unique_ptr<ExprNode> make(Op op, ValueType t)
    {
        auto n = std::make_unique<ExprNode>();
        n->op = op;
        n->type = t;
        return n;
    }

    std::unique_ptr<ExprNode> binary(Op op, std::unique_ptr<ExprNode> l,
                                     std::unique_ptr<ExprNode> r, ValueType t)
    {
        auto n = make(op, t);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    void requireLogical(const ExprNode &n, const char *op)
    {
        if (n.type != ValueType::Logical)
            fail(std::string("l'opérateur ") + op + " attend des valeurs logiques");
    }

    // Every nested level passes here or through a unary operator: bounded, so a
    // hostile expression cannot exhaust the stack.
    struct Nesting {
        // The destructor undoes the increment when the scope ends, so depth_ tracks only the
        // levels that are open at that moment.
        Parser &p;
        explicit Nesting(Parser &parser) : p(parser)
        {
            if (++p.depth_ > kMaxNesting)
                p.fail("plus de " + std::to_string(kMaxNesting) + " niveaux imbriqués");
        }
        ~Nesting() { --p.depth_; }
    };

    // Lowest precedence. Parentheses and call arguments re-enter here, which is why the nesting
    // guard sits at this level. The loop builds left-associative trees: "a .OR. b .OR. c" becomes
    // Or(Or(a,b),c).
    std::unique_ptr<ExprNode> parseOr()
    {
        Nesting nesting(*this);
        auto l = parseAnd();
        while (acceptDotted(".OR.")) {
            auto r = parseAnd();
            requireLogical(*l, ".OR.");
            requireLogical(*r, ".OR.");
            l = binary(Op::Or, std::move(l), std::move(r), ValueType::Logical);
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseAnd()
    {
        // Same shape as parseOr, one level tighter, so "a .OR. b .AND. c" groups as a .OR. (b
        // .AND. c).
        auto l = parseNot();
        while (acceptDotted(".AND.")) {
            auto r = parseNot();
            requireLogical(*l, ".AND.");
            requireLogical(*r, ".AND.");
            l = binary(Op::And, std::move(l), std::move(r), ValueType::Logical);
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseNot()
    {
        // A '!' acts as NOT only when it is not the start of "!=". For example, "!DELETED()"
        // becomes Not(Call).
        skipSpace();
        if (acceptDotted(".NOT.") || (s_.compare(pos_, 1, "!") == 0
                                      && s_.compare(pos_, 2, "!=") != 0 && accept("!"))) {
            Nesting nesting(*this);
            auto a = parseNot();
            requireLogical(*a, ".NOT.");
            auto n = make(Op::Not, ValueType::Logical);
            n->args.push_back(std::move(a));
            return n;
        }
        return parseComparison();
    }

    // At most one comparison per level: in "a < b < c" the trailing "< c" is left over and parse()
    // rejects it. In the table, each two-character token comes before its one-character prefix so
    // that "<=" is never read as "<" followed by "=". Date and DateTime operands may be mixed.
    std::unique_ptr<ExprNode> parseComparison()
    {
        auto l = parseAdditive();
        static const std::pair<const char *, Op> ops[] = {
            {"==", Op::ExactEq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"#", Op::Ne},
            {"<=", Op::Le}, {">=", Op::Ge}, {"=", Op::Eq}, {"<", Op::Lt}, {">", Op::Gt},
        };
        for (const auto &[tok, op] : ops) {
            if (accept(tok)) {
                auto r = parseAdditive();
                const bool bothDates = (l->type == ValueType::Date || l->type == ValueType::DateTime)
                    && (r->type == ValueType::Date || r->type == ValueType::DateTime);
                if (l->type != r->type && !bothDates)
                    fail(std::string("comparaison « ") + tok + " » de types différents");
                return binary(op, std::move(l), std::move(r), ValueType::Logical);
            }
        }
        return l;
    }

    // A '-' followed by '>' is left alone, so an arrow is never read as minus followed by
    // greater-than. Type rules: text with text adds widths, capped at kMaxText; number with number
    // gives a number; a date plus or minus a number gives a date; a date minus a date gives a
    // number. Any other mix fails.
    std::unique_ptr<ExprNode> parseAdditive()
    {
        auto l = parseMultiplicative();
        for (;;) {
            skipSpace();
            Op op;
            if (s_.compare(pos_, 1, "+") == 0)
                op = Op::Add;
            else if (s_.compare(pos_, 1, "-") == 0 && s_.compare(pos_, 2, "->") != 0)
                op = Op::Sub;
            else
                return l;
            ++pos_;
            auto r = parseMultiplicative();
            ValueType t = l->type;
            std::size_t w = 0;
            if (l->type == ValueType::Character && r->type == ValueType::Character) {
                w = l->width + r->width;
                if (w > static_cast<std::size_t>(kMaxText))
                    fail("texte de plus de " + std::to_string(kMaxText) + " caractères");
            }
            else if (l->type == ValueType::Numeric && r->type == ValueType::Numeric)
                t = ValueType::Numeric;
            else if (l->type == ValueType::Date && r->type == ValueType::Numeric)
                t = ValueType::Date;
            else if (op == Op::Sub && l->type == ValueType::Date && r->type == ValueType::Date)
                t = ValueType::Numeric;
            else
                fail(std::string("opérateur « ") + (op == Op::Add ? "+" : "-")
                     + " » sur des types incompatibles");
            l = binary(op, std::move(l), std::move(r), t);
            // Non-zero only for text results, where it is the sum of the operand widths.
            l->width = w;
        }
    }

    // Both operands must be numeric, for '/' as well as '*'.
    std::unique_ptr<ExprNode> parseMultiplicative()
    {
        auto l = parseUnary();
        for (;;) {
            Op op;
            if (accept("*"))
                op = Op::Mul;
            else if (accept("/"))
                op = Op::Div;
            else
                return l;
            auto r = parseUnary();
            if (l->type != ValueType::Numeric || r->type != ValueType::Numeric)
                fail("« * » et « / » attendent des nombres");
            l = binary(op, std::move(l), std::move(r), ValueType::Numeric);
        }
    }

    // Unary minus recurses under the nesting guard, so "--5" becomes Neg(Neg(5)). A single '+' is
    // skipped without creating a node.
    std::unique_ptr<ExprNode> parseUnary()
    {
        if (accept("-")) {
            Nesting nesting(*this);
            auto a = parseUnary();
            if (a->type != ValueType::Numeric)
                fail("« - » unaire attend un nombre");
            auto n = make(Op::Neg, ValueType::Numeric);
            n->args.push_back(std::move(a));
            return n;
        }
        accept("+");
        return parsePrimary();
    }

    // The order of the tests matters: a number such as ".5" is tried before the logical literals,
    // because both start with '.'. Identifiers are tried last.
    std::unique_ptr<ExprNode> parsePrimary()
    {
        skipSpace();
        if (pos_ >= s_.size())
            fail("fin inattendue");
        const char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            auto n = parseOr();
            if (!accept(")"))
                fail("parenthèse fermante manquante");
            return n;
        }
        // A literal has no escapes: it runs to the next closing character of its kind, so that
        // character cannot appear inside it. Its width is its length, limited to kMaxLiteral.
        if (c == '"' || c == '\'' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const std::size_t end = s_.find(close, pos_ + 1);
            if (end == std::string::npos)
                fail("chaîne non terminée");
            auto n = make(Op::Str, ValueType::Character);
            n->literal.type = ValueType::Character;
            n->literal.text = s_.substr(pos_ + 1, end - pos_ - 1);
            n->width = n->literal.text.size();
            if (n->width > kMaxLiteral)
                fail("chaîne de plus de " + std::to_string(kMaxLiteral) + " caractères");
            pos_ = end + 1;
            return n;
        }
        if (std::isdigit(static_cast<unsigned char>(c))
            || (c == '.' && pos_ + 1 < s_.size()
                && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            // Takes a run of digits and points. cNumber then reads only as much of it as forms a
            // number, while the cursor still moves past the whole run.
            std::size_t end = pos_;
            while (end < s_.size()
                   && (std::isdigit(static_cast<unsigned char>(s_[end])) || s_[end] == '.'))
                ++end;
            auto n = make(Op::Num, ValueType::Numeric);
            n->literal.type = ValueType::Numeric;
            n->literal.number = cNumber(std::string_view(s_).substr(pos_, end - pos_));
            pos_ = end;
            return n;
        }
        // ".Y." and ".N." are accepted as true and false alongside ".T." and ".F.".
        for (const char *lit : {".T.", ".F.", ".Y.", ".N."}) {
            if (acceptDotted(lit)) {
                auto n = make(Op::Log, ValueType::Logical);
                n->literal.type = ValueType::Logical;
                n->literal.logical = lit[1] == 'T' || lit[1] == 'Y';
                return n;
            }
        }
        // A name followed by '(' is a function call, and its name is upper-cased. For the alias
        // forms only the second name is looked up; the alias is dropped. For "a.AND.b", the '.'
        // that follows "AND" shows it is an operator, so the cursor goes back and "a" is taken
        // alone.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::string id = identifier();
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == '(') {
                ++pos_;
                return call(upperAscii(id));
            }
            // alias->field and alias.field
            if (accept("->")) {
                skipSpace();
                id = identifier();
            } else if (pos_ + 1 < s_.size() && s_[pos_] == '.'
                       && (std::isalpha(static_cast<unsigned char>(s_[pos_ + 1]))
                           || s_[pos_ + 1] == '_')) {
                const std::size_t save = pos_;
                ++pos_;
                std::string second = identifier();
                if (pos_ < s_.size() && s_[pos_] == '.')
                    pos_ = save;  // "a.AND.b": an operator, not an alias
                else
                    id = second;
            }
            return fieldRef(id);
        }
        fail(std::string("caractère inattendu « ") + c + " »");
    }

    // Letters, digits and underscores. An empty name fails.
    std::string identifier()
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size()
               && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        if (start == pos_)
            fail("nom attendu");
        return s_.substr(start, pos_ - start);
    }

    // Names longer than ten characters are retried on their first ten. C, V and Q fields give text
    // whose width is the field length. The offset check matters because evaluation reads each
    // field at its offset with no further bound, so a field reaching past recordLength is refused
    // here.
    std::unique_ptr<ExprNode> fieldRef(const std::string &id)
    {
        const FieldInfo *f = layout_.find(id);
        if (!f && id.size() > 10)
            f = layout_.find(id.substr(0, 10));
        if (!f)
            fail("champ inconnu « " + id + " »");
        auto n = make(Op::Field, ValueType::Character);
        n->field = *f;
        n->codePage = layout_.codePageByte;
        switch (f->type) {
        case 'C': case 'V': case 'Q':
            n->width = f->length;
            break;
        case 'N': case 'F': case 'I': case 'B': case 'Y':
            n->type = ValueType::Numeric;
            break;
        case 'D':
            n->type = ValueType::Date;
            break;
        case 'T':
            n->type = ValueType::DateTime;
            break;
        case 'L':
            n->type = ValueType::Logical;
            break;
        default:
            fail(std::string("champ « ") + f->name + " » de type " + f->type
                 + " non pris en charge dans une expression");
        }
        if (f->nullBit >= 0 && layout_.nullFlagsField >= 0
            && static_cast<std::size_t>(layout_.nullFlagsField) < layout_.fields.size())
            n->nullFlags = layout_.fields[static_cast<std::size_t>(layout_.nullFlagsField)];
        if (f->offset + f->length > layout_.recordLength)
            fail(std::string("champ « ") + f->name + " » hors de l'enregistrement");
        return n;
    }

    // Arguments are comma-separated full expressions, and an empty list is allowed. Each
    // function's arity and argument types are checked, and its width is computed now, so every
    // text result has a known width before any record is read.
    std::unique_ptr<ExprNode> call(const std::string &fn)
    {
        auto n = make(Op::Call, ValueType::Character);
        n->name = fn;
        n->codePage = layout_.codePageByte;
        skipSpace();
        if (!accept(")")) {
            do {
                n->args.push_back(parseOr());
            } while (accept(","));
            if (!accept(")"))
                fail("parenthèse fermante manquante après les arguments de " + fn);
        }
        const std::size_t argc = n->args.size();
        auto want = [&](std::size_t lo, std::size_t hi) {
            if (argc < lo || argc > hi)
                fail("nombre d'arguments incorrect pour " + fn + "()");
        };
        auto argType = [&](std::size_t i, ValueType t) {
            if (n->args[i]->type != t)
                fail("argument " + std::to_string(i + 1) + " de " + fn + "() de mauvais type");
        };
        // A constant within FoxPro's own bounds, checked before any conversion (a
        // literal past a long's range would make the cast undefined).
        auto constInt = [&](std::size_t i, long lo, long hi) -> long {
            argType(i, ValueType::Numeric);
            if (n->args[i]->op != Op::Num)
                fail("la longueur dans " + fn + "() doit être une constante");
            const double v = n->args[i]->literal.number;
            if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)))
                fail("argument " + std::to_string(i + 1) + " de " + fn + "() hors des bornes ("
                     + std::to_string(lo) + " à " + std::to_string(hi) + ")");
            return static_cast<long>(v);
        };
        if (fn == "UPPER" || fn == "LOWER" || fn == "ALLTRIM" || fn == "LTRIM"
            || fn == "RTRIM" || fn == "TRIM") {
            want(1, 1);
            argType(0, ValueType::Character);
            n->width = n->args[0]->width;
        } else if (fn == "STR") {
            want(1, 3);
            argType(0, ValueType::Numeric);
            // STR() defaults to a width of 10. Its decimals are only range-checked here, since
            // they do not change the width.
            n->width = argc >= 2 ? static_cast<std::size_t>(constInt(1, 0, kMaxStrWidth)) : 10;
            if (argc == 3)
                constInt(2, 0, kMaxDecimals);
        } else if (fn == "DTOS") {
            want(1, 1);
            if (n->args[0]->type != ValueType::Date && n->args[0]->type != ValueType::DateTime)
                fail("DTOS() attend une date");
            n->width = 8;
        } else if (fn == "LEFT" || fn == "RIGHT") {
            want(2, 2);
            argType(0, ValueType::Character);
            n->width = std::min<std::size_t>(
                n->args[0]->width,
                static_cast<std::size_t>(std::max(0L, constInt(1, -kMaxText, kMaxText))));
        } else if (fn == "SUBSTR") {
            want(2, 3);
            argType(0, ValueType::Character);
            // Worked example with w=10. Start 3 and no length gives len=8, clamped to at most
            // 10-3+1=8. Start -2 with length 5 is bounded as if it were start 1, giving 5. Start
            // 15 clamps to 0.
            const long start = constInt(1, -kMaxText, kMaxText);
            const long w = static_cast<long>(n->args[0]->width);
            long len = argc == 3 ? constInt(2, -kMaxText, kMaxText) : w - start + 1;
            len = std::clamp(len, 0L, std::max(0L, w - std::max(1L, start) + 1));
            n->width = static_cast<std::size_t>(len);
        } else if (fn == "DELETED") {
            want(0, 0);
            n->type = ValueType::Logical;
        } else {
            fail("fonction non prise en charge « " + fn + "() »");
        }
        return n;
    }

    const std::string &s_;
    const RecordLayout &layout_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// Commas become points, so "1,5" reads as 1.5. The work is done on a copy because the record bytes
// are const.
double parseNumber(const std::uint8_t *p, std::size_t n)
{
    std::string s(reinterpret_cast<const char *>(p), n);
    for (char &c : s)
        if (c == ',')
            c = '.';
    return cNumber(s);
}

// Pads with spaces or cuts, so a text result always has the width fixed at compile time.
std::string fixWidth(std::string s, std::size_t w)
{
    s.resize(w, ' ');
    return s;
}

// FoxPro's STR(): right-aligned, rounded; asterisks when the value does not fit.
std::string strOf(double v, long len, long dec)
{
    if (len <= 0)
        return {};
    dec = std::clamp(dec, 0L, 18L);
    // FoxPro rounds halves away from zero; printf would round them to even.
    const double scale = std::pow(10.0, static_cast<double>(dec));
    v = std::round(v * scale) / scale;
    std::string s = fixedText(v, static_cast<int>(dec));
    if (static_cast<long>(s.size()) > len) {
        // Drop decimals before giving up, as FoxPro does.
        s = fixedText(std::round(v), 0);
        if (s.empty() || static_cast<long>(s.size()) > len)
            return std::string(static_cast<std::size_t>(len), '*');
    }
    s.insert(0, static_cast<std::size_t>(len) - s.size(), ' ');
    return s;
}

// With prefixOnly, only the first min(a, b) bytes are compared, so "SMITHSON" = "SMITH" is true.
// Otherwise the shorter side is padded with blanks: "AB" == "AB  " is true. Bytes compare as
// unsigned.
int compareText(const std::string &a, const std::string &b, bool prefixOnly)
{
    // "=" with SET EXACT OFF: a shorter right side compares as a prefix.
    const std::size_t n = prefixOnly ? std::min(a.size(), b.size()) : std::max(a.size(), b.size());
    if (prefixOnly && b.size() <= a.size())
        return a.compare(0, b.size(), b) < 0 ? -1 : a.compare(0, b.size(), b) > 0 ? 1 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Declared ahead because fieldValue and callValue both recurse into it.
Value evalNode(const ExprNode &n, const std::uint8_t *rec);

Value fieldValue(const ExprNode &n, const std::uint8_t *rec)
{
    const FieldInfo &f = n.field;
    const std::uint8_t *p = rec + f.offset;
    Value v;
    v.type = n.type;
    if (f.nullBit >= 0 && n.nullFlags.length > 0) {
        const std::size_t byte = static_cast<std::size_t>(f.nullBit) / 8;
        if (byte < n.nullFlags.length
            && (rec[n.nullFlags.offset + byte] >> (f.nullBit % 8)) & 1) {
            v.isNull = true;
            if (n.type == ValueType::Character)
                v.text.assign(f.length, ' ');
            return v;
        }
    }
    switch (f.type) {
    case 'C': case 'V': case 'Q':
        v.text.assign(reinterpret_cast<const char *>(p), f.length);
        break;
    case 'N': case 'F':
        v.number = parseNumber(p, f.length);
        break;
    case 'I': {
        std::int32_t i = 0;
        if (f.length >= 4)
            std::memcpy(&i, p, 4);
        v.number = i;
        break;
    }
    case 'B': {
        double d = 0;
        if (f.length >= 8)
            std::memcpy(&d, p, 8);
        v.number = d;
        break;
    }
    case 'Y': {
        std::int64_t i = 0;
        if (f.length >= 8)
            std::memcpy(&i, p, 8);
        v.number = static_cast<double>(i) / 10000.0;
        break;
    }
    case 'D': {
        // A damaged date (not eight digits) reads as blank, not as a day computed
        // from stray bytes.
        if (f.length < 8 || isBlank(p, 8) || !allDigits(p, 8)) {
            v.blankDate = true;
            break;
        }
        int y = 0, m = 0, d = 0;
        for (int i = 0; i < 4; ++i)
            y = y * 10 + (p[i] - '0');
        m = (p[4] - '0') * 10 + (p[5] - '0');
        d = (p[6] - '0') * 10 + (p[7] - '0');
        v.number = static_cast<double>(julianDay(y, m, d));
        break;
    }
    case 'T': {
        std::int32_t day = 0, ms = 0;
        if (f.length >= 8) {
            std::memcpy(&day, p, 4);
            std::memcpy(&ms, p + 4, 4);
        }
        v.blankDate = day == 0 && ms == 0;
        v.number = day + ms / 86400000.0;
        break;
    }
    case 'L':
        // Only T, t, Y and y are true; any other byte is false.
        v.logical = *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y';
        break;
    default:
        break;
    }
    return v;
}

// DELETED() reads the record's first byte, where '*' marks a deleted record. For every other
// function all arguments are evaluated first, and a null in any one of them makes the result null.
Value callValue(const ExprNode &n, const std::uint8_t *rec)
{
    Value r;
    r.type = n.type;
    if (n.name == "DELETED") {
        r.logical = rec[0] == '*';
        return r;
    }
    std::vector<Value> a;
    a.reserve(n.args.size());
    for (const auto &arg : n.args) {
        a.push_back(evalNode(*arg, rec));
        r.isNull = r.isNull || a.back().isNull;
    }
    const std::string &fn = n.name;
    if (fn == "UPPER" || fn == "LOWER") {
        r.text = a[0].text;
        for (char &c : r.text) {
            const auto b = static_cast<std::uint8_t>(c);
            // UPPER goes through upperByte with the field's code page; LOWER uses std::tolower.
            c = static_cast<char>(fn == "UPPER" ? upperByte(b, n.codePage)
                                                : static_cast<std::uint8_t>(std::tolower(b)));
        }
    } else if (fn == "ALLTRIM" || fn == "LTRIM" || fn == "RTRIM" || fn == "TRIM") {
        std::string s = a[0].text;
        if (fn != "LTRIM") {
            const auto end = s.find_last_not_of(' ');
            s.erase(end == std::string::npos ? 0 : end + 1);
        }
        if (fn == "ALLTRIM" || fn == "LTRIM")
            s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
        // The result is padded back to the compiled width: ALLTRIM("  AB  ") with width 6 gives
        // "AB    ".
        r.text = fixWidth(s, n.width);
    } else if (fn == "STR") {
        // The length and decimals arguments are numeric literals checked by call(), so these casts
        // stay within their bounds.
        const long len = n.args.size() >= 2 ? static_cast<long>(a[1].number) : 10;
        const long dec = n.args.size() == 3 ? static_cast<long>(a[2].number) : 0;
        r.text = strOf(a[0].number, len, dec);
    } else if (fn == "DTOS") {
        // A damaged datetime can hold any day number: outside years 1 to 9999 it keys
        // as blank, so that the key keeps its eight characters.
        const double day = a[0].number;
        // Adding 1 to the upper bound lets a datetime late on the last day pass. Any value outside
        // the range keys as eight blanks.
        if (a[0].blankDate || !(day >= kFirstDtosDay && day < kLastDtosDay + 1)) {
            r.text.assign(8, ' ');
        } else {
            int y, m, d;
            // The cast drops the time-of-day fraction, keeping only the day.
            civilFromJulian(static_cast<long>(a[0].number), y, m, d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
            r.text = buf;
        }
    } else if (fn == "LEFT") {
        r.text = a[0].text.substr(0, n.width);
    } else if (fn == "RIGHT") {
        r.text = a[0].text.substr(a[0].text.size() - n.width);
    } else if (fn == "SUBSTR") {
        // SUBSTR is 1-based and a start below 1 counts as 1. A start past the end gives blanks of
        // the compiled width.
        const std::size_t start = static_cast<std::size_t>(std::max(1.0, a[1].number)) - 1;
        r.text = fixWidth(start < a[0].text.size() ? a[0].text.substr(start, n.width) : "",
                          n.width);
    }
    return r;
}

// .AND. and .OR. skip the right side when the left decides the result, and in that case return the
// left Value itself. .NOT. and unary minus change their operand's Value in place, so its null mark
// carries through.
Value evalNode(const ExprNode &n, const std::uint8_t *rec)
{
    switch (n.op) {
    case Op::Field:
        return fieldValue(n, rec);
    case Op::Str: case Op::Num: case Op::Log:
        return n.literal;
    case Op::Call:
        return callValue(n, rec);
    case Op::Not: {
        Value v = evalNode(*n.args[0], rec);
        v.logical = !v.logical;
        return v;
    }
    case Op::And: case Op::Or: {
        const Value l = evalNode(*n.args[0], rec);
        if (n.op == Op::And ? !l.logical : l.logical)
            return l;
        return evalNode(*n.args[1], rec);
    }
    case Op::Neg: {
        Value v = evalNode(*n.args[0], rec);
        v.number = -v.number;
        return v;
    }
    default:
        break;
    }
    const Value l = evalNode(*n.args[0], rec);
    const Value r = evalNode(*n.args[1], rec);
    Value v;
    v.type = n.type;
    // A null on either side makes the result null. test() then treats that result as false.
    v.isNull = l.isNull || r.isNull;
    switch (n.op) {
    case Op::Add:
        if (n.type == ValueType::Character)
            v.text = l.text + r.text;
        else
            v.number = l.number + r.number;
        // Date plus a number keeps the left side's blank mark, so a blank date stays blank.
        v.blankDate = l.blankDate;
        return v;
    case Op::Sub:
        // Example: "AB  " - "CD" at width 6 gives "ABCD" padded to "ABCD  ".
        if (n.type == ValueType::Character) {
            // FoxPro's "-" moves the left side's trailing blanks to the end.
            const auto end = l.text.find_last_not_of(' ');
            std::string s = l.text.substr(0, end == std::string::npos ? 0 : end + 1) + r.text;
            v.text = fixWidth(s, n.width);
        } else {
            v.number = l.number - r.number;
        }
        return v;
    case Op::Mul:
        v.number = l.number * r.number;
        return v;
    case Op::Div:
        // Raised per record at evaluation time, not at compile time.
        if (r.number == 0)
            throw ExprError("division par zéro");
        v.number = l.number / r.number;
        return v;
    default:
        break;
    }
    // The comparison kind follows the left operand's type. Dates and datetimes compare by their
    // day numbers, so Date against DateTime works. For logicals, false sorts before true.
    int c = 0;
    if (l.type == ValueType::Character)
        c = compareText(l.text, r.text, n.op == Op::Eq || n.op == Op::Ne);
    else if (l.type == ValueType::Logical)
        c = static_cast<int>(l.logical) - static_cast<int>(r.logical);
    else
        c = l.number < r.number ? -1 : l.number > r.number ? 1 : 0;
    switch (n.op) {
    case Op::Eq: case Op::ExactEq: v.logical = c == 0; break;
    case Op::Ne: v.logical = c != 0; break;
    case Op::Lt: v.logical = c < 0; break;
    case Op::Le: v.logical = c <= 0; break;
    case Op::Gt: v.logical = c > 0; break;
    case Op::Ge: v.logical = c >= 0; break;
    default: break;
    }
    return v;
}

// A compile-time answer: true when any field in the tree is nullable, whatever a particular record
// holds.
bool nodeCanBeNull(const ExprNode &n)
{
    if (n.op == Op::Field)
        return n.field.nullBit >= 0;
    for (const auto &a : n.args)
        if (nodeCanBeNull(*a))
            return true;
    return false;
}

// Counts the text fields an expression reads, and among them the binary ones.
void countTextFields(const ExprNode &n, int &text, int &binary)
{
    // A field counts as binary when it carries the binary flag or has type Q or W.
    if (n.op == Op::Field && n.type == ValueType::Character) {
        ++text;
        if ((n.field.flags & format::kFieldFlagBinary) != 0 || n.field.type == 'Q' || n.field.type == 'W')
            ++binary;
    }
    for (const auto &a : n.args)
        countTextFields(*a, text, binary);
}

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

// text_ keeps the text as given, while parsing uses a copy with trailing spaces and NULs removed.
// The parser borrows that copy, and the finished tree keeps no reference to it.
Expression Expression::compile(const std::string &text, const RecordLayout &layout)
{
    Expression e;
    e.text_ = text;
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\0'))
        trimmed.pop_back();
    if (trimmed.find_first_not_of(' ') == std::string::npos)
        throw ExprError("expression vide");
    e.root_ = Parser(trimmed, layout).parse();
    return e;
}

// record must be a whole record of the compiled layout: fields are read at their layout offsets,
// and DELETED() reads byte 0.
Value Expression::evaluate(const std::uint8_t *record) const
{
    return evalNode(*root_, record);
}

// A result that is not logical, or that is null, counts as false.
bool Expression::test(const std::uint8_t *record) const
{
    const Value v = evaluate(record);
    return v.type == ValueType::Logical && !v.isNull && v.logical;
}

ValueType Expression::type() const { return root_->type; }
std::size_t Expression::width() const { return root_->width; }

// Non-null only when the whole expression is a single field reference. The pointer stays valid as
// long as this Expression lives.
const FieldInfo *Expression::bareField() const
{
    return root_->op == Op::Field ? &root_->field : nullptr;
}

bool Expression::canBeNull() const { return nodeCanBeNull(*root_); }

// False when the expression reads no text field at all.
bool Expression::readsOnlyBinaryText() const
{
    int text = 0, binary = 0;
    countTextFields(*root_, text, binary);
    return text > 0 && text == binary;
}

// ASCII a to z are always raised. Other bytes change only for code page byte 0x03: 0xE0 to 0xFE,
// except 0xF7, move down by 0x20, and the listed bytes map as shown.
std::uint8_t upperByte(std::uint8_t b, std::uint8_t codePageByte)
{
    if (b >= 'a' && b <= 'z')
        return static_cast<std::uint8_t>(b - 0x20);
    if (codePageByte != 0x03)
        return b;
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<std::uint8_t>(b - 0x20);
    switch (b) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return b;
    }
}

// Worked example: 2000-01-01 gives a=1, y=6799 and m=10, so 1+306+2481635+1699-67+16-32045 =
// 2451545. Month and day are not range-checked.
long julianDay(int year, int month, int day)
{
    const int a = (14 - month) / 12;
    const long y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of julianDay. For 2451545: a=2483589, b=67, c=36465, d=99, e=306 and m=10, which gives
// day 1, month 1 and year 2000.
void civilFromJulian(long jd, int &year, int &month, int &day)
{
    const long a = jd + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

}  // namespace lumbra::dbf
