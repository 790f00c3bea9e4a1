/*
 * Turns the XML text of a report template into a ReportTemplate, refusing anything it does not
 * know with a UserError that names the source and the line. One Parser reads a QXmlStreamReader
 * forward once. run() finds the <report> root and readReport() takes its attributes, then hands
 * each child to readPipeline, readSection or readBand, which in turn use readGroup, readSubDetail
 * and readItem. Every child loop goes through nextChild(), which also counts elements and rejects
 * stray text, so each reader returns with the stream on its own end tag. report_ must be set
 * before any band is read, because items copy their font from it and labels mark page-count use on
 * it.
 */
#include "reports/template_parser.h"

#include "app/errors.h"
#include "reports/value_format.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace lumbra::reports {

namespace {

// Used once: each parseTemplate() call builds a new Parser, so the element count and the template
// pointer never carry over from one template to the next.
class Parser {
public:
    Parser(const QString &text, const QString &source)
        : xml_(text), source_(source), textBytes_(text.size())
    {
    }

    ReportTemplate run()
    {
        ReportTemplate t;
        // Checked before any XML is read, so an oversized text costs no parsing.
        if (textBytes_ > kMaxTemplateBytes)
            fail(tooLarge());
        t.sourceFile = source_;
        // Skips the prolog, comments and processing instructions that come before the root
        // element.
        while (!xml_.atEnd() && !xml_.isStartElement())
            xml_.readNext();
        // An empty text, or one with no element, ends with PrematureEndOfDocumentError; that case
        // is let through so the clearer "no <report> element" message below is given instead.
        if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            checkXml();
        if (!xml_.isStartElement())
            fail(QStringLiteral("le fichier ne contient aucun élément <report>"));
        if (xml_.name() != QLatin1String("report"))
            fail(QStringLiteral("l'élément racine doit être <report>, pas <%1>")
                     .arg(xml_.name().toString()));
        readReport(t);
        // Reads on after the root so that anything malformed after </report>, such as a second
        // root element, is still reported.
        while (!xml_.atEnd())
            xml_.readNext();
        checkXml();
        // Only readSection adds to sections, so a template needs at least one <body> or
        // <subreport>.
        if (t.sections.isEmpty())
            fail(QStringLiteral("le modèle n'a pas d'élément <body>"));
        return t;
    }

private:
    // A line of -1 means the reader's current line, and a line of 0 leaves out the ", ligne N"
    // part; fail("x", 12) on source "a.rtm" gives « a.rtm », ligne 12 : x.
    [[noreturn]] void fail(const QString &why, qint64 line = -1)
    {
        if (line < 0)
            line = xml_.lineNumber();
        const QString where = line > 0 ? QStringLiteral(", ligne %1").arg(line) : QString();
        throw UserError(QStringLiteral("Modèle de rapport invalide « %1 »%2 : %3")
                            .arg(source_, where, why));
    }

    void checkXml()
    {
        if (xml_.hasError()) {
            fail(QStringLiteral("texte XML mal formé (%1)").arg(xml_.errorString()));
        }
    }

    /// Next child element of the current one; false at its end tag.
    bool nextChild()
    {
        // Skips whitespace, comments and processing instructions. Every start element seen here
        // counts toward kMaxTemplateElements over the whole template, and any non-blank text
        // between elements is refused.
        while (!xml_.atEnd()) {
            xml_.readNext();
            checkXml();
            if (xml_.isStartElement()) {
                if (++elements_ > kMaxTemplateElements)
                    fail(QStringLiteral("plus de %1 éléments").arg(kMaxTemplateElements));
                return true;
            }
            if (xml_.isEndElement())
                return false;
            if (xml_.isCharacters() && !xml_.isWhitespace())
                fail(QStringLiteral("texte inattendu « %1 »").arg(xml_.text().trimmed()));
        }
        // Reached when the data ends inside an element; the reader then holds a premature-end
        // error, so checkXml fails.
        checkXml();
        return false;
    }

    // Refuses any attribute not in names, so a misspelt attribute is an error rather than being
    // ignored; each reader calls it before reading its attributes.
    void allow(const QStringList &names)
    {
        for (const auto &a : xml_.attributes()) {
            if (!names.contains(a.name().toString()))
                fail(QStringLiteral("attribut inconnu « %1 » sur <%2>")
                         .arg(a.name().toString(), xml_.name().toString()));
        }
    }

    // Returns the value untrimmed; def is used only when the attribute is absent, so name=""
    // yields an empty string, not def.
    QString str(const char *name, const QString &def = {})
    {
        const auto attrs = xml_.attributes();
        return attrs.hasAttribute(QLatin1String(name)) ? attrs.value(QLatin1String(name)).toString()
                                                       : def;
    }

    // An absent or blank attribute fails; the value is returned trimmed.
    QString required(const char *name)
    {
        const QString v = str(name);
        if (v.trimmed().isEmpty())
            fail(QStringLiteral("l'attribut « %1 » est obligatoire sur <%2>")
                     .arg(QLatin1String(name), xml_.name().toString()));
        return v.trimmed();
    }

    // An absent or empty attribute gives def; otherwise the trimmed text must parse in the C
    // locale as a non-negative double: "4.5" gives 4.5, while "4,5" and "-1" fail.
    double num(const char *name, double def)
    {
        const QString v = str(name);
        if (v.isEmpty())
            return def;
        bool ok = false;
        const double d = v.trimmed().toDouble(&ok);
        if (!ok || d < 0)
            fail(QStringLiteral("la valeur « %1 » de l'attribut « %2 » n'est pas un nombre "
                                "positif (millimètres, point décimal)")
                     .arg(v, QLatin1String(name)));
        return d;
    }

    // Trimmed and lowercased: true/1/oui and false/0/non are accepted, absent or blank gives def,
    // and anything else fails, so the function never falls off its end.
    bool flag(const char *name, bool def)
    {
        const QString v = str(name).trimmed().toLower();
        if (v.isEmpty())
            return def;
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("oui"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("non"))
            return false;
        fail(QStringLiteral("l'attribut « %1 » attend true ou false, pas « %2 »")
                 .arg(QLatin1String(name), v));
    }

    // Allows an optional leading $ and at most one dotted part: "EPNUM", "$total" and "client.nom"
    // pass, while "a.b.c" and "2x" fail. Returns v unchanged so callers can use it inline.
    QString identifier(const QString &v, const char *what)
    {
        static const QRegularExpression re(QStringLiteral("^\\$?[A-Za-z_][A-Za-z0-9_]*"
                                                          "(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
        if (!re.match(v).hasMatch())
            fail(QStringLiteral("%1 « %2 » n'est pas un nom valide")
                     .arg(QLatin1String(what), v));
        return v;
    }

    void readReport(ReportTemplate &t)
    {
        allow({QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("paper"),
               QStringLiteral("orientation"), QStringLiteral("margins"),
               QStringLiteral("font-family"), QStringLiteral("font-size"),
               QStringLiteral("print-if-empty")});
        t.name = str("name");
        t.title = str("title");
        // Sizes are width by height in millimetres; the paper defaults to letter and is matched
        // without regard to case.
        const QString paper = str("paper", QStringLiteral("letter")).toLower();
        if (paper == QLatin1String("letter"))
            t.pageSize = QSizeF(215.9, 279.4);
        else if (paper == QLatin1String("legal"))
            t.pageSize = QSizeF(215.9, 355.6);
        else if (paper == QLatin1String("a4"))
            t.pageSize = QSizeF(210.0, 297.0);
        else
            fail(QStringLiteral("format de papier inconnu « %1 » (letter, legal ou a4)")
                     .arg(paper));
        const QString orient = str("orientation", QStringLiteral("portrait")).toLower();
        if (orient != QLatin1String("portrait") && orient != QLatin1String("landscape"))
            fail(QStringLiteral("orientation inconnue « %1 » (portrait ou landscape)")
                     .arg(orient));
        // Any orientation other than portrait and landscape has already failed, so this is the
        // only choice left.
        t.landscape = orient == QLatin1String("landscape");
        const QString margins = str("margins");
        if (!margins.isEmpty()) {
            QList<double> m;
            // Values are separated by spaces; each must be a non-negative number of millimetres.
            for (const QString &part : margins.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                bool ok = false;
                m.append(part.toDouble(&ok));
                if (!ok || m.back() < 0)
                    fail(QStringLiteral("marges invalides « %1 »").arg(margins));
            }
            // With four values, "10 15 20 25" gives top 10, right 15, bottom 20 and left 25; two
            // or three values fail.
            if (m.size() == 1)
                t.margins = QMarginsF(m[0], m[0], m[0], m[0]);
            else if (m.size() == 4)  // top right bottom left, as written in CSS
                t.margins = QMarginsF(m[3], m[0], m[1], m[2]);
            else
                fail(QStringLiteral("marges invalides « %1 » (une ou quatre valeurs)")
                         .arg(margins));
        }
        // Absent font attributes keep the defaults already held in t.font.
        t.font.family = str("font-family", t.font.family);
        t.font.pointSize = num("font-size", t.font.pointSize);
        t.printIfEmpty = flag("print-if-empty", true);
        // Uses t.orientedPageSize(), so the orientation read above counts: left plus right must
        // stay below its width, and top plus bottom below its height.
        const QSizeF page = t.orientedPageSize();
        if (t.margins.left() + t.margins.right() >= page.width()
            || t.margins.top() + t.margins.bottom() >= page.height())
            fail(QStringLiteral("les marges ne laissent aucune place sur la page"));
        // Set before the children are read: readItem copies the report font through it and
        // checkText sets usesPageCount through it. It points at the caller's template and is used
        // only while run() is executing.
        report_ = &t;

        // Children may come in any order; a repeated page-header, page-footer, title or summary
        // fails in readBand.
        while (nextChild()) {
            const auto n = xml_.name();
            if (n == QLatin1String("parameter")) {
                allow({QStringLiteral("name"), QStringLiteral("default")});
                t.parameters.append({identifier(required("name"), "Le paramètre"),
                                     str("default")});
                skipEmpty();
            } else if (n == QLatin1String("pipeline")) {
                readPipeline(t);
            } else if (n == QLatin1String("page-header")) {
                readBand(t.pageHeader, {});
            } else if (n == QLatin1String("page-footer")) {
                readBand(t.pageFooter, {});
            } else if (n == QLatin1String("title")) {
                readBand(t.titleBand, {});
            } else if (n == QLatin1String("summary")) {
                readBand(t.summary, {});
            } else if (n == QLatin1String("body") || n == QLatin1String("subreport")) {
                readSection(t);
            } else {
                unknownElement();
            }
        }
    }

    [[noreturn]] void unknownElement()
    {
        fail(QStringLiteral("élément inconnu <%1>").arg(xml_.name().toString()));
    }

    // Consumes the current element up to its end tag and fails if it has any child element.
    void skipEmpty()
    {
        if (nextChild())
            unknownElement();
    }

    void readPipeline(ReportTemplate &t)
    {
        allow({QStringLiteral("name"), QStringLiteral("table"), QStringLiteral("order"),
               QStringLiteral("sql")});
        PipelineDecl p;
        // Taken before readElementText, which moves the reader on to the end tag.
        p.line = static_cast<int>(xml_.lineNumber());
        p.name = identifier(required("name"), "La source de données");
        p.table = str("table").trimmed();
        p.orderBy = str("order").trimmed();
        p.sql = str("sql").trimmed();
        // The statement may also be the element's text, easier to write on several lines.
        const QString body = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // readElementText flags an error on any child element, and checkXml turns that into a
        // failure. It also consumes the end tag, so the caller's nextChild loop resumes after this
        // element.
        checkXml();
        // The sql attribute wins over the element text when both are given.
        if (p.sql.isEmpty())
            p.sql = body.trimmed();
        // A source has a table or a statement, not both; the error points to the pipeline's own
        // line.
        if (!p.table.isEmpty() && !p.sql.isEmpty())
            fail(QStringLiteral("la source « %1 » a à la fois une table et une requête")
                     .arg(p.name), p.line);
        // Only the table name is checked here; the order text is stored as written.
        if (!p.table.isEmpty())
            identifier(p.table, "La table");
        // Names are unique without regard to case, so "Clients" after "clients" fails.
        for (const auto &other : t.pipelines) {
            if (other.name.compare(p.name, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("la source « %1 » est déclarée deux fois").arg(p.name),
                     p.line);
        }
        t.pipelines.append(p);
    }

    void readSection(ReportTemplate &t)
    {
        const bool sub = xml_.name() == QLatin1String("subreport");
        allow({QStringLiteral("pipeline"), QStringLiteral("start-new-page"),
               QStringLiteral("print-if-empty")});
        SectionDef s;
        s.line = static_cast<int>(xml_.lineNumber());
        s.isSubReport = sub;
        s.pipeline = identifier(required("pipeline"), "La source de données");
        s.startNewPage = flag("start-new-page", false);
        s.printIfEmpty = flag("print-if-empty", true);
        // Holds the section's source; readSubDetail swaps it while it reads a sub-detail and then
        // restores it.
        pipeline_ = s.pipeline;
        while (nextChild()) {
            const auto n = xml_.name();
            if (n == QLatin1String("header")) {
                readBand(s.header, {});
            } else if (n == QLatin1String("footer")) {
                readBand(s.footer, {});
            } else if (n == QLatin1String("group")) {
                // Groups must come before <detail>; a <group> written after it fails.
                if (s.detail.present)
                    fail(QStringLiteral("les groupes se déclarent avant <detail>"));
                readGroup(s);
            } else if (n == QLatin1String("detail")) {
                if (s.detail.present)
                    fail(QStringLiteral("une section n'a qu'un seul <detail>"));
                // Only the detail band gets the section pointer, so only it may hold <subdetail>
                // elements, which go into s.subDetails.
                readBand(s.detail, {QStringLiteral("keep-together")}, &s);
            } else {
                unknownElement();
            }
        }
        // Points to the section's opening line, because the reader is now at its end tag.
        if (!s.detail.present)
            fail(QStringLiteral("la section n'a pas de <detail>"), s.line);
        if (!sub && !t.sections.isEmpty() && !t.sections.front().isSubReport)
            fail(QStringLiteral("un modèle n'a qu'un seul <body>"), s.line);
        t.sections.append(s);
    }

    void readGroup(SectionDef &s)
    {
        allow({QStringLiteral("field"), QStringLiteral("keep-together"),
               QStringLiteral("start-new-page"), QStringLiteral("reprint-header")});
        GroupDef g;
        g.field = identifier(required("field"), "Le champ de groupe");
        g.keepTogether = flag("keep-together", false);
        g.startNewPage = flag("start-new-page", false);
        g.reprintHeader = flag("reprint-header", false);
        // Header and footer may each appear once, through readBand's duplicate check; only the
        // footer accepts keep-with-previous.
        while (nextChild()) {
            if (xml_.name() == QLatin1String("header"))
                readBand(g.header, {});
            else if (xml_.name() == QLatin1String("footer"))
                readBand(g.footer, {QStringLiteral("keep-with-previous")});
            else
                unknownElement();
        }
        s.groups.append(g);
    }

    void readSubDetail(SectionDef &s)
    {
        allow({QStringLiteral("pipeline"), QStringLiteral("link"),
               QStringLiteral("print-if-empty")});
        SubDetailDef d;
        d.pipeline = identifier(required("pipeline"), "La source de données");
        // "EPNUM" or "MASTER=DETAIL", several joined by commas.
        for (const QString &part : required("link").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // For link="EPNUM, CLI=CLIENT" this gives the pairs (EPNUM, EPNUM) and (CLI, CLIENT);
            // "A=B=C" fails, and an empty side fails the identifier check.
            const QStringList sides = part.split(QLatin1Char('='));
            if (sides.size() > 2)
                fail(QStringLiteral("lien invalide « %1 »").arg(part));
            const QString master = identifier(sides[0].trimmed(), "Le champ de lien");
            const QString detail = sides.size() == 2
                                       ? identifier(sides[1].trimmed(), "Le champ de lien")
                                       : master;
            d.links.append({master, detail});
        }
        // Defaults to false here, whereas a section defaults to true.
        d.printIfEmpty = flag("print-if-empty", false);
        // Saved here and restored after the children, so the enclosing section's source is current
        // again once this sub-detail is read.
        const QString outer = pipeline_;
        pipeline_ = d.pipeline;
        while (nextChild()) {
            if (xml_.name() == QLatin1String("header"))
                readBand(d.header, {});
            else if (xml_.name() == QLatin1String("band"))
                readBand(d.band, {QStringLiteral("keep-together")});
            else if (xml_.name() == QLatin1String("footer"))
                readBand(d.footer, {});
            else
                unknownElement();
        }
        pipeline_ = outer;
        // A sub-detail needs a <band>; its header and footer are optional.
        if (!d.band.present)
            fail(QStringLiteral("le sous-détail « %1 » n'a pas de <band>").arg(d.pipeline));
        s.subDetails.append(d);
    }

    void readBand(Band &b, const QStringList &extra, SectionDef *section = nullptr)
    {
        // b is the parent's only slot for this band, so a second element of the same name fails
        // here.
        if (b.present)
            fail(QStringLiteral("la bande <%1> est déclarée deux fois")
                     .arg(xml_.name().toString()));
        // Every band accepts height and print-if-empty. keep-together and keep-with-previous are
        // read for every band but get past allow() only where extra lists them, so elsewhere they
        // stay false.
        QStringList attrs = {QStringLiteral("height"), QStringLiteral("print-if-empty")};
        attrs += extra;
        allow(attrs);
        b.present = true;
        b.height = num("height", 0.0);
        b.keepTogether = flag("keep-together", false);
        b.printIfEmpty = flag("print-if-empty", false);
        b.keepWithPrevious = flag("keep-with-previous", false);
        // Every child is an item, except <subdetail> inside a detail band.
        while (nextChild()) {
            if (section && xml_.name() == QLatin1String("subdetail")) {
                readSubDetail(*section);
                continue;
            }
            b.items.append(readItem());
        }
    }

    void checkText(const QString &text)
    {
        // A token is the text between a { and the next }, with no brace inside. In "Page {page} de
        // {pages}" both page and pages are checked, and a lone { with no closing } stays as plain
        // text.
        static const QRegularExpression token(QStringLiteral("\\{([^{}]*)\\}"));
        for (auto it = token.globalMatch(text); it.hasNext();) {
            const QString why = checkToken(it.next().captured(1));
            if (!why.isEmpty())
                fail(why);
        }
        // Only the exact text {pages} marks the template as needing the total page count.
        if (text.contains(QLatin1String("{pages}")))
            report_->usesPageCount = true;
    }

    ReportItem readItem()
    {
        ReportItem it;
        // Taken before any attribute check, so a failure can name the item's line.
        it.line = static_cast<int>(xml_.lineNumber());
        const auto n = xml_.name();
        // Position, font and alignment attributes are shared by label, field, sum and count;
        // format and blank-zero apply only to the last three.
        const QStringList textAttrs = {
            QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("w"), QStringLiteral("h"),
            QStringLiteral("align"), QStringLiteral("font-size"), QStringLiteral("font-family"),
            QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("stretch")};
        const QStringList valueAttrs = {QStringLiteral("format"), QStringLiteral("blank-zero")};
        if (n == QLatin1String("label")) {
            it.kind = ItemKind::Label;
            allow(textAttrs + QStringList{QStringLiteral("text")});
            it.text = str("text");
            checkText(it.text);
        } else if (n == QLatin1String("field")) {
            it.kind = ItemKind::Field;
            allow(textAttrs + valueAttrs
                  + QStringList{QStringLiteral("field"), QStringLiteral("param")});
            it.field = str("field").trimmed();
            it.param = str("param").trimmed();
            // Exactly one of field and param must be given: both present or both absent fails.
            if (it.field.isEmpty() == it.param.isEmpty())
                fail(QStringLiteral("<field> attend soit « field », soit « param »"));
            if (!it.field.isEmpty())
                identifier(it.field, "Le champ");
            else
                identifier(it.param, "Le paramètre");
        } else if (n == QLatin1String("sum") || n == QLatin1String("count")) {
            it.kind = n == QLatin1String("sum") ? ItemKind::Sum : ItemKind::Count;
            allow(textAttrs + valueAttrs
                  + QStringList{QStringLiteral("field"), QStringLiteral("pipeline")});
            // A sum needs a field; a count may omit it and is then left with an empty field.
            it.field = it.kind == ItemKind::Sum ? identifier(required("field"), "Le champ")
                                                : str("field").trimmed();
            it.pipeline = str("pipeline").trimmed();
            if (!it.pipeline.isEmpty())
                identifier(it.pipeline, "La source de données");
        } else if (n == QLatin1String("line")) {
            it.kind = ItemKind::Line;
            allow({QStringLiteral("x1"), QStringLiteral("y1"), QStringLiteral("x2"),
                   QStringLiteral("y2"), QStringLiteral("pen")});
            // A line runs from (x1, y1) to (x2, y2), each defaulting to 0, with a default pen
            // width of 0.2.
            it.rect = QRectF(QPointF(num("x1", 0), num("y1", 0)),
                             QPointF(num("x2", 0), num("y2", 0)));
            it.penWidth = num("pen", 0.2);
            skipEmpty();
            // Lines, boxes and images return early, so none of the text attributes below applies
            // to them.
            return it;
        } else if (n == QLatin1String("box") || n == QLatin1String("image")) {
            const bool box = n == QLatin1String("box");
            it.kind = box ? ItemKind::Box : ItemKind::Image;
            QStringList a = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("w"),
                             QStringLiteral("h")};
            a += box ? QStringList{QStringLiteral("pen"), QStringLiteral("fill")}
                     : QStringList{QStringLiteral("src")};
            allow(a);
            it.rect = QRectF(num("x", 0), num("y", 0), num("w", 0), num("h", 0));
            it.penWidth = num("pen", 0.2);
            // Read for images too, but allow() has already refused fill on them, so it is empty
            // there.
            it.fill = str("fill");
            it.source = box ? QString() : required("src");
            skipEmpty();
            return it;
        } else {
            unknownElement();
        }
        // Text items default to 30 by 4.5 mm at x 0, y 0.
        it.rect = QRectF(num("x", 0), num("y", 0), num("w", 30), num("h", 4.5));
        const QString align = str("align", QStringLiteral("left")).toLower();
        if (align == QLatin1String("left"))
            it.align = Align::Left;
        else if (align == QLatin1String("right"))
            it.align = Align::Right;
        else if (align == QLatin1String("center"))
            it.align = Align::Center;
        else
            fail(QStringLiteral("alignement inconnu « %1 » (left, center ou right)").arg(align));
        // Starts from the report font so an item changes only what it names; bold and italic
        // default to false rather than being taken from the report font.
        it.font = report_->font;
        it.font.family = str("font-family", it.font.family);
        it.font.pointSize = num("font-size", it.font.pointSize);
        it.font.bold = flag("bold", false);
        it.font.italic = flag("italic", false);
        it.stretch = flag("stretch", false);
        it.format = str("format").trimmed();
        // The format text is refused whenever isKnownFormat rejects it.
        if (!isKnownFormat(it.format))
            fail(QStringLiteral("format inconnu « %1 »").arg(it.format));
        it.blankZero = flag("blank-zero", false);
        skipEmpty();
        return it;
    }

    QString tooLarge() const
    {
        // Given in whole MiB: 4 * 1024 * 1024 gives "4".
        return QStringLiteral("le texte dépasse %1 Mio").arg(kMaxTemplateBytes / (1024 * 1024));
    }

    QXmlStreamReader xml_;
    QString source_;
    qint64 textBytes_ = 0;  // characters, at most the bytes of the UTF-8 file
    // Start elements counted by nextChild over the whole template.
    int elements_ = 0;
    // Null until readReport has read the report's attributes; afterwards it points at the template
    // that run() is filling.
    ReportTemplate *report_ = nullptr;
    QString pipeline_;
};

}  // namespace

// Matched with case: {page} passes but {Page} fails. param: and field: take the same name form as
// identifier() without the leading $, so field:client.nom passes.
QString checkToken(const QString &token)
{
    static const QSet<QString> plain = {QStringLiteral("page"), QStringLiteral("pages"),
                                        QStringLiteral("date"), QStringLiteral("time"),
                                        QStringLiteral("title")};
    static const QRegularExpression named(QStringLiteral(
        "^(param|field):[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (plain.contains(token) || named.match(token).hasMatch())
        return {};
    return QStringLiteral("code inconnu « {%1} » dans le texte (page, pages, date, time, "
                          "title, param:NOM, field:NOM)")
        .arg(token);
}

ReportTemplate parseTemplate(const QString &text, const QString &sourceName)
{
    // A fresh Parser for each call, so separate templates share no parser state.
    return Parser(text, sourceName).run();
}

}  // namespace lumbra::reports
