#include "widgets/date_edit.h"

#include <QCalendarWidget>
#include <QKeyEvent>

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
    // The pop-up opens on today rather than on the blank marker.
    if (calendarWidget())
        calendarWidget()->setSelectedDate(QDate::currentDate());
    connect(this, &QDateEdit::dateChanged, this, [this] { emit valueChanged(value()); });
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
    QDateEdit::keyPressEvent(event);
}

}  // namespace lumbra::ui
