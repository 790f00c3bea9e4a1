#pragma once

#include <QDateEdit>

namespace lumbra::ui {

/// The program's date picker: "yyyy/MM/dd", a calendar pop-up, and an empty state
/// (a blank box) for dates not given.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    /// The date shown; a null QDate when the box is blank.
    QDate value() const;
    /// Shows d; a null or invalid date blanks the box.
    void setValue(const QDate &d);
    bool isBlank() const { return value().isNull(); }

signals:
    /// The user (or setValue) changed the date; null when blanked.
    void valueChanged(const QDate &d);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace lumbra::ui
