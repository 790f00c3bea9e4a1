// Screens and shared widgets call the operations of their subsystem: no SQL text in
// any file under a ui/ folder of src, nor under src/widgets. The scanner reads the
// string literals of C++ (adjacent ones joined, raw strings included) and the quoted
// parts of comments, so code such as `grid->select()` or French captions never count.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

/// A run of text that may hold SQL: adjacent string literals joined, or a quoted
/// part of a comment; line is where it starts (1-based).
struct TextRun {
    int line = 0;
    QString text;
};

/// The quoted parts of a comment, each a run of its own.
void quotedParts(const QString &comment, int line, std::vector<TextRun> &runs)
{
    static const QRegularExpression quoted(u("\"([^\"\\n]*)\""));
    for (auto it = quoted.globalMatch(comment); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        runs.push_back({line + int(comment.left(m.capturedStart()).count(u'\n')), m.captured(1)});
    }
}

/// The literals and quoted comment parts of a C++ source, in order.
std::vector<TextRun> textRuns(const QString &source)
{
    std::vector<TextRun> runs;
    int line = 1;
    bool joinable = false;  // only blanks and comments since the last literal
    const qsizetype n = source.size();
    const auto addLiteral = [&](int at, const QString &text) {
        if (joinable && !runs.empty())
            runs.back().text += text;
        else
            runs.push_back({at, text});
        joinable = true;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'/' && (next == u'/' || next == u'*')) {
            const bool block = next == u'*';
            const qsizetype end = block ? source.indexOf(u("*/"), i + 2) : source.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : (block ? end + 2 : end);
            const QString comment = source.mid(i, stop - i);
            quotedParts(comment, line, runs);
            line += int(comment.count(u'\n'));
            i = stop;
            continue;  // a comment keeps adjacent literals joined
        }
        if (c == u'R' && next == u'"' && (i == 0 || !source[i - 1].isLetterOrNumber())) {
            const qsizetype open = source.indexOf(u'(', i + 2);
            if (open > 0) {
                const QString close = u(")") + source.mid(i + 2, open - i - 2) + u("\"");
                qsizetype end = source.indexOf(close, open + 1);
                if (end < 0)
                    end = n;
                const QString body = source.mid(open + 1, end - open - 1);
                addLiteral(line, body);
                line += int(source.mid(i, end + close.size() - i).count(u'\n'));
                i = end + close.size();
                continue;
            }
        }
        if (c == u'"') {
            QString text;
            qsizetype j = i + 1;
            for (; j < n && source[j] != u'"' && source[j] != u'\n'; ++j) {
                if (source[j] == u'\\' && j + 1 < n)
                    ++j;
                text += source[j];
            }
            addLiteral(line, text);
            i = j + 1;
            continue;
        }
        if (c == u'\'' && !(i > 0 && source[i - 1].isDigit())) {  // not a digit separator
            qsizetype j = i + 1;
            for (; j < n && source[j] != u'\'' && source[j] != u'\n'; ++j) {
                if (source[j] == u'\\')
                    ++j;
            }
            i = j + 1;
            joinable = false;
            continue;
        }
        if (c == u'\n')
            ++line;
        else if (!c.isSpace())
            joinable = false;
        ++i;
    }
    return runs;
}

/// The lines of source ("line: text") whose literals or quoted comment parts hold SQL:
/// a statement (SELECT … FROM, INSERT INTO, UPDATE … SET, DELETE FROM), or either
/// half of one built in pieces (a SELECT list, a FROM clause with its condition).
QStringList sqlIn(const QString &source)
{
    static const QRegularExpression sql(
        u("\\bSELECT\\b[\\s\\S]*\\bFROM\\b"
          "|\\bINSERT\\s+INTO\\b"
          "|\\bUPDATE\\s+\\S+\\s+SET\\b"
          "|\\bDELETE\\s+FROM\\b"
          "|^\\s*SELECT\\s+(\\*|DISTINCT\\b|[\\w.]+\\s*(,|\\(|$))"
          "|\\bFROM\\s+[\\w.]+\\s+(WHERE|ORDER\\s+BY|GROUP\\s+BY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const TextRun &run : textRuns(source)) {
        if (sql.match(run.text).hasMatch())
            found << QStringLiteral("%1: %2").arg(run.line).arg(run.text.simplified());
    }
    return found;
}

TEST(ScreensHoldNoSql, TheScannerFindsStatementsAndOnlyThem)
{
    struct Case {
        const char *name;
        const char *source;
        QStringList found;
    };
    const Case cases[] = {
        {"statement in a literal", "q(s(\"SELECT CONTRAT FROM ACTIVITE WHERE CODE_ACT = ?\"));",
         {u("1: SELECT CONTRAT FROM ACTIVITE WHERE CODE_ACT = ?")}},
        {"lower case, split over two literals",
         "x;\nm->setQuery(u(\"select * from cumule where \"\n   \"EPNUM = ?\"), {e});",
         {u("2: select * from cumule where EPNUM = ?")}},
        {"a comment between the pieces keeps them one statement",
         "s(\"DELETE \" // why\n  \"FROM Tra_real\");", {u("1: DELETE FROM Tra_real")}},
        {"raw string", "auto q = R\"sql(\nUPDATE Emp_pay\n SET MEMO_PAIE = ?)sql\";",
         {u("1: UPDATE Emp_pay SET MEMO_PAIE = ?")}},
        {"insert", "QStringLiteral(\"INSERT INTO Emp_pay (EPNUM) VALUES (?)\")",
         {u("1: INSERT INTO Emp_pay (EPNUM) VALUES (?)")}},
        {"a statement built in pieces",
         "QString q = s(\"SELECT EPNUM, EPNOM\");\nq += s(\" FROM Emp_pay WHERE EPNUM = ?\");",
         {u("1: SELECT EPNUM, EPNOM"), u("2: FROM Emp_pay WHERE EPNUM = ?")}},
        {"example in a doc comment", "/// m->setQuery(\"SELECT CONUM FROM CONTRA\");\nint x;",
         {u("1: SELECT CONUM FROM CONTRA")}},
        {"calls and names are code, not text",
         "employees_->select();\nconst QModelIndex &from = i; update(); set(1);\n"
         "nav->setButtons(RecordNavigator::Insert | RecordNavigator::Delete);", {}},
        {"French captions and English comments",
         "s(\"Sélectionnez les employés à partir de la liste\"); s(\"Mise à jour\");\n"
         "// select the rows from the grid, then delete from the list\n"
         "s(\"Supprimer\"); s(\"Choisir dans la liste (select)\"); s(\"deleteEmployee\");", {}},
        // Lexed wrongly, each of these would hide the statement or show another.
        {"quotes in character literals, digit separators",
         "if (c == '\"') f(\"SELECT a FROM b\");\n"
         "int big = 1'000; g(\"DELETE FROM y\"); char q = 'a';",
         {u("1: SELECT a FROM b"), u("2: DELETE FROM y")}},
        {"an escaped quote stays inside its literal", "s(\"le \\\"SELECT\\\" FROM x\");",
         {u("1: le \"SELECT\" FROM x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sqlIn(u(c.source)), c.found);
    }
}

TEST(ScreensHoldNoSql, NoFileOfTheScreensOrWidgetsHoldsSql)
{
    const QString src = u(LUMBRA_SOURCE_DIR "/src");
    int scanned = 0;
    QStringList offenders;
    for (QDirIterator it(src, {u("*.cpp"), u("*.h")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = path.mid(src.size() + 1);
        const QStringList folders = relative.split(u'/').mid(0, relative.count(u'/'));
        if (!folders.contains(u("ui")) && folders.value(0) != u("widgets"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        for (const QString &hit : sqlIn(QString::fromUtf8(file.readAll())))
            offenders << u("src/") + relative + u(":") + hit;
    }
    EXPECT_GT(scanned, 20);  // the tree was found, not an empty folder
    EXPECT_EQ(offenders, QStringList()) << "SQL in a screen or widget file; move it into an "
                                           "operation of its subsystem";
}

}  // namespace
