#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class QVBoxLayout;

// The busy indicator: an animated spinner of 100 by 100 pixels, without frame or
// background, centred over its parent, blocking input to the parent window while shown.
class InProgress : public QDialog
{
    Q_OBJECT

public:
    // A `delayTime` of 0 or less shows the spinner until clear(). A parent is required.
    InProgress(QWidget* parent, int delayTime);

    // With a delay: shows the spinner modally for that long. Without: modally until
    // clear() when `block`, else opens it and returns at once.
    void display(bool block);

    // Shows a spinner over `parent` for `delayTime` milliseconds, or opens and closes one
    // at once for 0.
    static void ShowWait(QWidget* parent, int delayTime);

public slots:
    void clear();

private:
    QVBoxLayout* layout;
    QMovie* movie;
    QLabel* movieLabel;
    int delayTime;
};
