#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QStandardItemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;

namespace lumbra::ui {

class LookupCombo;

/// The main window: menus and toolbar, the company band with the pay-period
/// panel, and the work area over which the non-modal screens are placed.
class TMenu_princ : public QMainWindow {
    Q_OBJECT

public:
    explicit TMenu_princ(QWidget *parent = nullptr);

    /// The main window's creation steps: report-design flag off, configuration
    /// file from folder `currentDir`, "vk.ini" from `programDir`, version, title.
    /// A configuration file that cannot be read is shown in the standard error box
    /// and the paths stay empty.
    void loadConfiguration(const QString &currentDir, const QString &programDir);
    /// Same, from the configuration file named whole (--config); the company change
    /// rewrites that file.
    void loadConfigurationFile(const QString &configFile, const QString &programDir);

    /// Shows the company list and code and the current pay period (after each
    /// creation of the data module and each activation).
    void refreshCompanyAndPeriod();

    /// The company box's choice: the company change, then the settings row is read
    /// again whatever happened.
    void chooseCompany(const QString &code);

    /// "Nb.paie: " + count, written by the pay screen.
    void setPayCount(int count);
    /// "Nb.paie: " with the pay's employees counted again (after every operation that
    /// changes them, and with the period).
    void refreshPayCount();

    QWidget *workArea() const { return workArea_; }
    QMenu *menuPay() const { return menuPay_; }
    QMenu *menuMarketing() const { return menuMarketing_; }
    QMenu *menuReports() const { return menuReports_; }
    QMenu *menuUtilities() const { return menuUtilities_; }
    QToolBar *toolBar() const { return toolBar_; }
    /// A speed button with its caption letter (or picture) and hint. position is its
    /// place in the bar, counted from 0 at the left ("Saisie de la paie forestière")
    /// to 12 (the second "P"); the access-code box ends the bar.
    QAction *addToolButton(int position, const QString &caption, const QString &hint);
    LookupCombo *companyBox() const { return companyBox_; }
    QFrame *periodPanel() const { return periodPanel_; }
    QLabel *periodLabel() const { return periodLabel_; }
    QLabel *payCountLabel() const { return payCountLabel_; }
    QLineEdit *accessCodeBox() const { return accessCodeBox_; }

    /// Compares the code box with the access code: equal turns report-design mode
    /// on and colours the period panel yellow; anything else turns it off.
    void applyAccessCode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildCentralArea();
    /// A docked screen is going away: the focus goes back to where it was before
    /// the screen opened (never into the access-code box), not to whatever box
    /// follows the screen in the tab order.
    void returnFocusFrom(QWidget *screen);

    QMenu *menuPay_ = nullptr;
    QMenu *menuMarketing_ = nullptr;
    QMenu *menuReports_ = nullptr;
    QMenu *menuUtilities_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QAction *toolBarEnd_ = nullptr;
    LookupCombo *companyBox_ = nullptr;
    QStandardItemModel *companies_ = nullptr;
    QString configFile_;
    QString programDir_;
    QFrame *periodPanel_ = nullptr;
    QLabel *periodLabel_ = nullptr;
    QLabel *payCountLabel_ = nullptr;
    QLineEdit *accessCodeBox_ = nullptr;
    QWidget *workArea_ = nullptr;
    /// The last box of this window that had the focus.
    QPointer<QWidget> lastFocus_;
    /// Where the focus was when each docked screen opened.
    QHash<QObject *, QPointer<QWidget>> focusBefore_;
};

}  // namespace lumbra::ui
