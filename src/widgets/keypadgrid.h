#pragma once

#include <QString>
#include <functional>

class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;

// The keys the number and address keypads share: the digits in rows 1 to 4 (7 8 9 /
// 4 5 6 / 1 2 3 / 0 in the middle column) and keys that leave the focus on the field.
namespace KeypadGrid {

QPushButton* AddKey(QGridLayout& layout, const QString& text, const char* name, int row,
                    int column);
void AddDigitKeys(QGridLayout& layout, QPushButton* (&keys)[10],
                  const std::function<void(int digit)>& pressed);

// Keeps the field's text unselected when its dialog shows: the keys insert at the cursor,
// so a selection would wrongly suggest that typing replaces the text.
void ShowUnselected(QLineEdit* field);

// Sizes a keypad to its keys: left to Qt, a window is held to two thirds of the screen,
// which cuts the longer key texts of some languages.
void SizeToKeys(QDialog& keypad);

} // namespace KeypadGrid
