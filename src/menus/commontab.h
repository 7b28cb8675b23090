#pragma once

#include <QString>
#include <QWidget>

class QLayout;
class QPushButton;

// A page of a menu dialog. It never calls the controller: it emits PerformControl with an
// action code, and its dialog posts the request; it asks its dialog to close through
// CloseMenu with a close code.
class CommonTab : public QWidget
{
    Q_OBJECT

public:
    // The least height of an entry field, to be touched by a finger.
    static const int FieldHeight = 44;

    // `mainwindow` parents the dialogs and boxes the page opens (the central widget).
    CommonTab(const QString& label, QWidget* mainwindow);

    void setTabLabel(const QString& label) { tabLabel = label; }
    QString getTabLabel() const { return tabLabel; }
    void setTabIndex(int index) { tabIndex = index; }
    int getTabIndex() const { return tabIndex; }

    // Re-reads what the page shows and re-sets its texts; the base has nothing to do.
    virtual void RefreshTab() {}

signals:
    void PerformControl(int action);
    void PerformControl(int action, int value);
    void PerformControl(int action, int a, int b);
    void PerformControl(int action, double number);
    void CloseMenu(int code);

protected:
    void changeEvent(QEvent* e) override;
    // A button that requests `action` when clicked.
    QPushButton* ActionButton(const QString& text, int action);
    // Shows `content` in a vertical scroll area: where the menu is too short for it, as on
    // the smallest screen, it scrolls instead of being squeezed over itself. With
    // `sideways` as needed, content too wide for the menu scrolls sideways as well.
    void ScrollWhenShort(QLayout* content, Qt::ScrollBarPolicy sideways = Qt::ScrollBarAlwaysOff);

    QString tabLabel;
    int tabIndex = -1;
    QWidget* mainwindow;
};
