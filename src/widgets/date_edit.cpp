#include "widgets/date_edit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace lumbra::ui {

namespace {

// The minimum date stands for "no date" and shows as a blank.
const QDate kBlankDate(1752, 9, 14);

}  // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    setCalendarPopup(true);
    setMinimumDate(kBlankDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kBlankDate);
    // The pop-up of a blank box opens on today's month rather than on the blank
    // marker's; selecting today in it would fill the box before the clerk chose.
    if (calendarWidget())
        calendarWidget()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] { emit valueChanged(value()); });
}

bool DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && isBlank()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

QDate DateEdit::value() const
{
    const QDate d = date();
    return d == kBlankDate ? QDate() : d;
}

void DateEdit::setValue(const QDate &d)
{
    setDate(d.isValid() ? d : kBlankDate);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Delete or Ctrl+Backspace blanks the date.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && (event->modifiers() & Qt::ControlModifier)) {
        setValue(QDate());
        return;
    }
    // A blank box shows no sections, so typed digits would pile up as raw text and
    // never make a date: the first digit starts from today's date with the year
    // section selected, and the typing replaces it section by section.
    if (isBlank() && !event->text().isEmpty() && event->text().front().isDigit()) {
        setDate(QDate::currentDate());
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    // A full section moves on by itself: the separator typed after it must not
    // move on once more; "-" and "." stand for the separator too.
    const QString typed = event->text();
    if (typed == QLatin1String("/") || typed == QLatin1String("-") || typed == QLatin1String(".")) {
        const int at = lineEdit()->cursorPosition();
        if (at > 0 && text().at(at - 1) == u'/')
            return;
        QKeyEvent slash(event->type(), Qt::Key_Slash, event->modifiers(), QStringLiteral("/"));
        QDateEdit::keyPressEvent(&slash);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

}  // namespace lumbra::ui
